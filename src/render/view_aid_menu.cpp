/*
 * Builds menu entries as plain values that pair a label with a command number; the caller places
 * them in its own menus.
 */
#include "render/view_aid_menu.h"

namespace tervalo {

MenuEntry ViewAidsMenu() {
  // Text after \t is only displayed beside the label. The key itself is handled elsewhere, so
  // changing a letter here does not change the shortcut.
  return MenuPopup("&View", {MenuCommand("&Frame Character\tF", kCmdFrameCharacter),
                             MenuCommand("Framed &Top View", kCmdFramedTopView),
                             MenuCommand("Framed &Left View", kCmdFramedLeftView),
                             MenuCommand("Framed F&ront View", kCmdFramedFrontView),
                             MenuSeparator(), MenuCommand("Fit to &Character", kCmdFitToCharacter),
                             MenuCommand("S&keleton\tB", kCmdSkeleton),
                             MenuCommand("T&imeline\tT", kCmdTimeline),
                             MenuCommand("&Reload on Change", kCmdWatchFiles),
                             MenuCommand("&Problems\tP", kCmdProblems)});
}

MenuEntry SavePictureMenuEntry() { return MenuCommand("Save &Picture...", kCmdSavePicture); }

}  // namespace tervalo
