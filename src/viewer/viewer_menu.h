// The viewer's menu IDR_MENU and its command ids.
#pragma once

#include <vector>

#include "platform/ui/menu_table.h"

namespace tervalo {

inline constexpr int kCommandExit = 40001;
inline constexpr int kCommandLoad = 40002;
inline constexpr int kCommandTopView = 40003;
inline constexpr int kCommandLeftView = 40004;
inline constexpr int kCommandFrontView = 40005;
inline constexpr int kCommandWireFrame = 40006;
inline constexpr int kCommandGouraudShade = 40008;
inline constexpr int kCommandFlatShade = 40009;
inline constexpr int kCommandChsSave = 40010;

// The string table's one text (for command 40010); the program never shows it.
inline constexpr const char* kChsSaveDescription = "ASE 파일을 CHS로 저장";

// "&File" (Load, CHS Save, separator, Exit), "Camera" (Top, Left, Front View) and "Options"
// (WireFrame, separator, Gouraud Shade, Flat Shade), with their command ids; then the view aids'
// "&View" menu, and File's "Save &Picture..." before its separator.
std::vector<MenuEntry> ViewerMenu();

}  // namespace tervalo
