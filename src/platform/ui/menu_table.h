// A window menu as data: the programs' cores describe their menus with it and the Qt front builds
// the real menus from it, so the menu's texts and command ids can be checked without a window.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tervalo {

enum class MenuEntryKind { kCommand, kSeparator, kPopup };

// The radio group of an entry that belongs to none.
inline constexpr int kNoRadioGroup = 0;

struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::kCommand;
  std::string text;              // UTF-8; '&' marks the mnemonic; empty for separators
  int command = 0;               // what choosing a command entry sends; 0 otherwise
  std::vector<MenuEntry> items;  // a popup's entries, in order
  // Command entries of one menu table with the same group id (not kNoRadioGroup) form a radio
  // group: their marks are bullets and at most one of them carries one.
  int radioGroup = kNoRadioGroup;

  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

inline MenuEntry MenuCommand(std::string text, int command) {
  return {MenuEntryKind::kCommand, std::move(text), command, {}, kNoRadioGroup};
}
// A command entry of radio group group (not kNoRadioGroup).
inline MenuEntry MenuRadioCommand(std::string text, int command, int group) {
  return {MenuEntryKind::kCommand, std::move(text), command, {}, group};
}
inline MenuEntry MenuSeparator() { return {MenuEntryKind::kSeparator, {}, 0, {}, kNoRadioGroup}; }
inline MenuEntry MenuPopup(std::string text, std::vector<MenuEntry> items) {
  return {MenuEntryKind::kPopup, std::move(text), 0, std::move(items), kNoRadioGroup};
}

}  // namespace tervalo
