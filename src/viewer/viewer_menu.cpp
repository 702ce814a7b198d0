/*
 * Builds the menu as a table that the window receives at construction; the view aids supply their
 * own entries, so their labels and ids are not set here.
 */
#include "viewer/viewer_menu.h"

#include "render/view_aid_menu.h"

namespace tervalo {

std::vector<MenuEntry> ViewerMenu() {
  // An & marks the next letter as the keyboard mnemonic: x in "E&xit".
  return {
      MenuPopup("&File",
                {MenuCommand("&Load", kCommandLoad), MenuCommand("&CHS Save", kCommandChsSave),
                 SavePictureMenuEntry(), MenuSeparator(), MenuCommand("E&xit", kCommandExit)}),
      MenuPopup("Camera", {MenuCommand("Top View", kCommandTopView),
                           MenuCommand("Left View", kCommandLeftView),
                           MenuCommand("Front View", kCommandFrontView)}),
      MenuPopup("Options", {MenuCommand("WireFrame", kCommandWireFrame), MenuSeparator(),
                            MenuCommand("Gouraud Shade", kCommandGouraudShade),
                            MenuCommand("Flat Shade", kCommandFlatShade)}),
      ViewAidsMenu(),
  };
}

}  // namespace tervalo
