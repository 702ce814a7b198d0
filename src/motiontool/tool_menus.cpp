/*
 * Builds the menu bar and the context menu as nested tables of labels, command numbers and radio
 * groups, with no behaviour of their own. Each table is a static local, built on the first call
 * and returned by const reference, so callers share one copy. Commands found in both menus carry
 * the same numbers and radio groups, which lets one handler and one set of check marks serve both.
 * The current check states are not stored here; they come from ToolMenuChecks.
 */
#include "motiontool/tool_menus.h"

#include "motiontool/tool_commands.h"
#include "render/view_aid_menu.h"

namespace tervalo {

// The & in a label marks its mnemonic letter. The picture entry and the last popup come from the
// view aids, with command numbers that are not in tool_commands.h. A radio entry's group number
// must be that of the command array it belongs to, as the marks are set array by array.
const std::vector<MenuEntry>& ToolMainMenu() {
  static const std::vector<MenuEntry> menu = {
      MenuPopup("&File",
                {MenuCommand("&New File", kCmdNew), MenuSeparator(),
                 MenuCommand("T&CE Load", kCmdTceLoad), MenuCommand("T&AE Lode", kCmdTaeLoad),
                 SavePictureMenuEntry(), MenuSeparator(), MenuCommand("E&xit", kCmdExit)}),
      MenuPopup("&Edit",
                {MenuRadioCommand("&Move", kCmdMove, kDragModeRadioGroup),
                 MenuRadioCommand("&Rotate", kCmdRotate, kDragModeRadioGroup), MenuSeparator(),
                 MenuPopup("&Transform", {MenuRadioCommand("X", kCmdAxisX, kAxisRadioGroup),
                                          MenuRadioCommand("Y", kCmdAxisY, kAxisRadioGroup),
                                          MenuRadioCommand("Z", kCmdAxisZ, kAxisRadioGroup)})}),
      MenuPopup("&Setting", {MenuPopup("&Camera", {MenuCommand("&Top View", kCmdTopView),
                                                   MenuCommand("&Left View", kCmdLeftView),
                                                   MenuCommand("&Front View", kCmdFrontView)}),
                             MenuCommand("&Motion", kCmdMotion),
                             MenuCommand("Motion &List...", kCmdMotionList)}),
      MenuPopup(
          "&Option",
          {MenuPopup("&Rendering",
                     {MenuRadioCommand("&WireFrame", kCmdWireFrame, kRenderModeRadioGroup),
                      MenuRadioCommand("&Gouraud Shade", kCmdGouraudShade, kRenderModeRadioGroup),
                      MenuRadioCommand("&Flat Shade", kCmdFlatShade, kRenderModeRadioGroup)})}),
      ViewAidsMenu(),
  };
  return menu;
}

// A separate table, not a part of the main one: a command added there does not appear here. It
// leaves out the two motion entries of the setting menu, the picture entry and the view aids.
const MenuEntry& ToolContextMenu() {
  static const MenuEntry popup = MenuPopup(
      "Popup",
      {MenuCommand("&New", kCmdNew), MenuSeparator(), MenuCommand("T&CE Load", kCmdTceLoad),
       MenuCommand("T&AE Lode", kCmdTaeLoad), MenuSeparator(),
       MenuRadioCommand("&Move", kCmdMove, kDragModeRadioGroup),
       MenuRadioCommand("&Rotate", kCmdRotate, kDragModeRadioGroup), MenuSeparator(),
       MenuPopup("&Transform", {MenuRadioCommand("&X", kCmdAxisX, kAxisRadioGroup),
                                MenuRadioCommand("&Y", kCmdAxisY, kAxisRadioGroup),
                                MenuRadioCommand("&Z", kCmdAxisZ, kAxisRadioGroup)}),
       MenuPopup("&Setting", {MenuPopup("&Camera", {MenuCommand("&Top View", kCmdTopView),
                                                    MenuCommand("&Left View", kCmdLeftView),
                                                    MenuCommand("&Front View", kCmdFrontView)})}),
       MenuPopup(
           "&Option",
           {MenuPopup("&Rendering",
                      {MenuRadioCommand("&WireFrame", kCmdWireFrame, kRenderModeRadioGroup),
                       MenuRadioCommand("&Gouraud Shade", kCmdGouraudShade, kRenderModeRadioGroup),
                       MenuRadioCommand("&Flat Shade", kCmdFlatShade, kRenderModeRadioGroup)})}),
       MenuSeparator(), MenuCommand("E&xit", kCmdExit)});
  return popup;
}

}  // namespace tervalo
