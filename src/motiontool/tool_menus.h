// The motion tool's menus as data: the main menu IDR_MENU and the first submenu of context menu
// 103. The front builds its menus from these tables.
#pragma once

#include <vector>

#include "platform/ui/menu_table.h"

namespace tervalo {

// The menu bar: "&File", "&Edit", "&Setting", "&Option", each a popup. "&Setting" also holds
// "Motion &List..." (kCmdMotionList) after "&Motion"; "&File" also "Save &Picture..." before its
// last separator, and the view aids' "&View" menu comes last.
const std::vector<MenuEntry>& ToolMainMenu();
// The popup "Popup" of menu 103, whose entries are shown as the context menu.
const MenuEntry& ToolContextMenu();

}  // namespace tervalo
