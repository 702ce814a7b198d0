// The motion tool's command numbers (menu items and the string table), the numbers of its
// context menu resource, and the three groups of commands shown as radio check marks.
#pragma once

namespace tervalo {

inline constexpr int kCmdExit = 40001;
inline constexpr int kCmdTceLoad = 40002;
inline constexpr int kCmdNew = 40003;
inline constexpr int kCmdTopView = 40004;
inline constexpr int kCmdLeftView = 40005;
inline constexpr int kCmdFrontView = 40006;
inline constexpr int kCmdWireFrame = 40007;
inline constexpr int kCmdGouraudShade = 40008;
inline constexpr int kCmdFlatShade = 40009;
inline constexpr int kCmdLocalAxes = 40010;  // no menu item, no action
inline constexpr int kCmdAxisX = 40012;
inline constexpr int kCmdAxisY = 40013;
inline constexpr int kCmdAxisZ = 40014;
inline constexpr int kCmdMove = 40015;
inline constexpr int kCmdRotate = 40016;
inline constexpr int kCmdTaeLoad = 40017;
inline constexpr int kCmdMotionFile = 40018;  // no menu item, no action
inline constexpr int kCmdMotion = 40019;      // "&Motion": does nothing
// The list of loaded motions, where one can be chosen for play (the "&Setting" menu).
inline constexpr int kCmdMotionList = 40020;

// The context menu's resource number; its first submenu is the one shown.
inline constexpr int kContextMenuResource = 103;

// Each group's commands, in the order of the values they stand for (render mode 0 wireframe,
// 1 Gouraud, 2 flat; axis 0 X, 1 Y, 2 Z; drag mode 0 move, 1 rotate).
inline constexpr int kRenderModeCommands[] = {kCmdWireFrame, kCmdGouraudShade, kCmdFlatShade};
inline constexpr int kAxisCommands[] = {kCmdAxisX, kCmdAxisY, kCmdAxisZ};
inline constexpr int kDragModeCommands[] = {kCmdMove, kCmdRotate};
// The radio groups of the menu tables, one per group above.
inline constexpr int kRenderModeRadioGroup = 1;
inline constexpr int kAxisRadioGroup = 2;
inline constexpr int kDragModeRadioGroup = 3;

}  // namespace tervalo
