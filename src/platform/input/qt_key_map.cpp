/*
 * Turns a Qt key number into a pair of key codes by searching fixed tables. MapQtKey sets the
 * order: a keypad key is sought in the keypad table first and then, like other keys, in the
 * general one, with Find doing the search in both. A Qt number may stand in both tables with
 * different codes, so the flag decides: Key_1 gives DIK_NUMPAD1 with it and DIK_1 without. Nothing
 * is kept between calls.
 */
#include "platform/input/qt_key_map.h"

#include <Qt>

#include "platform/input/dik_codes.h"
#include "platform/input/virtual_keys.h"

namespace tervalo {
namespace {

// One table row. Rows may share codes, but a qtKey should stand once per table, since the search
// stops at the first match.
struct Entry {
  int qtKey;
  KeyCodes codes;
};

// Rows used only with the keypad flag set. Those for navigation keys pair the digit key's dik with
// the navigation vk: Key_End gives {DIK_NUMPAD1, VK_END}, so the key state sees the same key
// whatever num lock says, while key-down handlers see End. Key_Equal has vk 0, so callers must
// cope with a dik that has no vk.
constexpr Entry kKeypadKeys[] = {
    {Qt::Key_0, {DIK_NUMPAD0, VK_NUMPAD0}},
    {Qt::Key_1, {DIK_NUMPAD1, VK_NUMPAD1}},
    {Qt::Key_2, {DIK_NUMPAD2, VK_NUMPAD2}},
    {Qt::Key_3, {DIK_NUMPAD3, VK_NUMPAD3}},
    {Qt::Key_4, {DIK_NUMPAD4, VK_NUMPAD4}},
    {Qt::Key_5, {DIK_NUMPAD5, VK_NUMPAD5}},
    {Qt::Key_6, {DIK_NUMPAD6, VK_NUMPAD6}},
    {Qt::Key_7, {DIK_NUMPAD7, VK_NUMPAD7}},
    {Qt::Key_8, {DIK_NUMPAD8, VK_NUMPAD8}},
    {Qt::Key_9, {DIK_NUMPAD9, VK_NUMPAD9}},
    // With num lock off the keypad digits arrive as navigation keys.
    {Qt::Key_Insert, {DIK_NUMPAD0, VK_INSERT}},
    {Qt::Key_End, {DIK_NUMPAD1, VK_END}},
    {Qt::Key_Down, {DIK_NUMPAD2, VK_DOWN}},
    {Qt::Key_PageDown, {DIK_NUMPAD3, VK_NEXT}},
    {Qt::Key_Left, {DIK_NUMPAD4, VK_LEFT}},
    {Qt::Key_Clear, {DIK_NUMPAD5, VK_CLEAR}},
    {Qt::Key_Right, {DIK_NUMPAD6, VK_RIGHT}},
    {Qt::Key_Home, {DIK_NUMPAD7, VK_HOME}},
    {Qt::Key_Up, {DIK_NUMPAD8, VK_UP}},
    {Qt::Key_PageUp, {DIK_NUMPAD9, VK_PRIOR}},
    {Qt::Key_Delete, {DIK_DECIMAL, VK_DELETE}},
    {Qt::Key_Period, {DIK_DECIMAL, VK_DECIMAL}},
    {Qt::Key_Comma, {DIK_DECIMAL, VK_DECIMAL}},
    {Qt::Key_Slash, {DIK_DIVIDE, VK_DIVIDE}},
    {Qt::Key_Asterisk, {DIK_MULTIPLY, VK_MULTIPLY}},
    {Qt::Key_Minus, {DIK_SUBTRACT, VK_SUBTRACT}},
    {Qt::Key_Plus, {DIK_ADD, VK_ADD}},
    {Qt::Key_Enter, {DIK_NUMPADENTER, VK_RETURN}},
    {Qt::Key_Return, {DIK_NUMPADENTER, VK_RETURN}},
    {Qt::Key_Equal, {DIK_NUMPADEQUALS, 0}},
    {Qt::Key_NumLock, {DIK_NUMLOCK, VK_NUMLOCK}},
};

// Rows for keys without the keypad flag, and for keypad keys the table above lacks. Plain and
// shifted symbols have a row each because Qt reports the symbol typed: 1 and ! both give {DIK_1,
// '1'}, so the codes match with Shift down or up. Key_Backtab is there because Qt reports
// Shift+Tab that way. Letters need one row, since Qt uses one key value for both cases.
constexpr Entry kKeys[] = {
    {Qt::Key_Escape, {DIK_ESCAPE, VK_ESCAPE}},
    {Qt::Key_Tab, {DIK_TAB, VK_TAB}},
    {Qt::Key_Backtab, {DIK_TAB, VK_TAB}},
    {Qt::Key_Backspace, {DIK_BACK, VK_BACK}},
    {Qt::Key_Return, {DIK_RETURN, VK_RETURN}},
    {Qt::Key_Enter, {DIK_NUMPADENTER, VK_RETURN}},
    {Qt::Key_Insert, {DIK_INSERT, VK_INSERT}},
    {Qt::Key_Delete, {DIK_DELETE, VK_DELETE}},
    {Qt::Key_Pause, {DIK_PAUSE, VK_PAUSE}},
    {Qt::Key_Print, {DIK_SYSRQ, VK_SNAPSHOT}},
    {Qt::Key_SysReq, {DIK_SYSRQ, VK_SNAPSHOT}},
    {Qt::Key_Clear, {DIK_NUMPAD5, VK_CLEAR}},
    {Qt::Key_Home, {DIK_HOME, VK_HOME}},
    {Qt::Key_End, {DIK_END, VK_END}},
    {Qt::Key_Left, {DIK_LEFT, VK_LEFT}},
    {Qt::Key_Up, {DIK_UP, VK_UP}},
    {Qt::Key_Right, {DIK_RIGHT, VK_RIGHT}},
    {Qt::Key_Down, {DIK_DOWN, VK_DOWN}},
    {Qt::Key_PageUp, {DIK_PRIOR, VK_PRIOR}},
    {Qt::Key_PageDown, {DIK_NEXT, VK_NEXT}},
    {Qt::Key_Shift, {DIK_LSHIFT, VK_SHIFT}},
    {Qt::Key_Control, {DIK_LCONTROL, VK_CONTROL}},
    {Qt::Key_Alt, {DIK_LMENU, VK_MENU}},
    {Qt::Key_AltGr, {DIK_RMENU, VK_MENU}},
    {Qt::Key_Meta, {DIK_LWIN, VK_LWIN}},
    {Qt::Key_Super_L, {DIK_LWIN, VK_LWIN}},
    {Qt::Key_Super_R, {DIK_RWIN, VK_RWIN}},
    {Qt::Key_Menu, {DIK_APPS, VK_APPS}},
    {Qt::Key_CapsLock, {DIK_CAPITAL, VK_CAPITAL}},
    {Qt::Key_NumLock, {DIK_NUMLOCK, VK_NUMLOCK}},
    {Qt::Key_ScrollLock, {DIK_SCROLL, VK_SCROLL}},
    {Qt::Key_Space, {DIK_SPACE, VK_SPACE}},
    {Qt::Key_0, {DIK_0, '0'}},
    {Qt::Key_1, {DIK_1, '1'}},
    {Qt::Key_2, {DIK_2, '2'}},
    {Qt::Key_3, {DIK_3, '3'}},
    {Qt::Key_4, {DIK_4, '4'}},
    {Qt::Key_5, {DIK_5, '5'}},
    {Qt::Key_6, {DIK_6, '6'}},
    {Qt::Key_7, {DIK_7, '7'}},
    {Qt::Key_8, {DIK_8, '8'}},
    {Qt::Key_9, {DIK_9, '9'}},
    {Qt::Key_ParenRight, {DIK_0, '0'}},
    {Qt::Key_Exclam, {DIK_1, '1'}},
    {Qt::Key_At, {DIK_2, '2'}},
    {Qt::Key_NumberSign, {DIK_3, '3'}},
    {Qt::Key_Dollar, {DIK_4, '4'}},
    {Qt::Key_Percent, {DIK_5, '5'}},
    {Qt::Key_AsciiCircum, {DIK_6, '6'}},
    {Qt::Key_Ampersand, {DIK_7, '7'}},
    {Qt::Key_Asterisk, {DIK_8, '8'}},
    {Qt::Key_ParenLeft, {DIK_9, '9'}},
    {Qt::Key_Minus, {DIK_MINUS, VK_OEM_MINUS}},
    {Qt::Key_Underscore, {DIK_MINUS, VK_OEM_MINUS}},
    {Qt::Key_Equal, {DIK_EQUALS, VK_OEM_PLUS}},
    {Qt::Key_Plus, {DIK_EQUALS, VK_OEM_PLUS}},
    {Qt::Key_BracketLeft, {DIK_LBRACKET, VK_OEM_4}},
    {Qt::Key_BraceLeft, {DIK_LBRACKET, VK_OEM_4}},
    {Qt::Key_BracketRight, {DIK_RBRACKET, VK_OEM_6}},
    {Qt::Key_BraceRight, {DIK_RBRACKET, VK_OEM_6}},
    {Qt::Key_Backslash, {DIK_BACKSLASH, VK_OEM_5}},
    {Qt::Key_Bar, {DIK_BACKSLASH, VK_OEM_5}},
    {Qt::Key_Semicolon, {DIK_SEMICOLON, VK_OEM_1}},
    {Qt::Key_Colon, {DIK_SEMICOLON, VK_OEM_1}},
    {Qt::Key_Apostrophe, {DIK_APOSTROPHE, VK_OEM_7}},
    {Qt::Key_QuoteDbl, {DIK_APOSTROPHE, VK_OEM_7}},
    {Qt::Key_QuoteLeft, {DIK_GRAVE, VK_OEM_3}},
    {Qt::Key_AsciiTilde, {DIK_GRAVE, VK_OEM_3}},
    {Qt::Key_Comma, {DIK_COMMA, VK_OEM_COMMA}},
    {Qt::Key_Less, {DIK_COMMA, VK_OEM_COMMA}},
    {Qt::Key_Period, {DIK_PERIOD, VK_OEM_PERIOD}},
    {Qt::Key_Greater, {DIK_PERIOD, VK_OEM_PERIOD}},
    {Qt::Key_Slash, {DIK_SLASH, VK_OEM_2}},
    {Qt::Key_Question, {DIK_SLASH, VK_OEM_2}},
    {Qt::Key_A, {DIK_A, 'A'}},
    {Qt::Key_B, {DIK_B, 'B'}},
    {Qt::Key_C, {DIK_C, 'C'}},
    {Qt::Key_D, {DIK_D, 'D'}},
    {Qt::Key_E, {DIK_E, 'E'}},
    {Qt::Key_F, {DIK_F, 'F'}},
    {Qt::Key_G, {DIK_G, 'G'}},
    {Qt::Key_H, {DIK_H, 'H'}},
    {Qt::Key_I, {DIK_I, 'I'}},
    {Qt::Key_J, {DIK_J, 'J'}},
    {Qt::Key_K, {DIK_K, 'K'}},
    {Qt::Key_L, {DIK_L, 'L'}},
    {Qt::Key_M, {DIK_M, 'M'}},
    {Qt::Key_N, {DIK_N, 'N'}},
    {Qt::Key_O, {DIK_O, 'O'}},
    {Qt::Key_P, {DIK_P, 'P'}},
    {Qt::Key_Q, {DIK_Q, 'Q'}},
    {Qt::Key_R, {DIK_R, 'R'}},
    {Qt::Key_S, {DIK_S, 'S'}},
    {Qt::Key_T, {DIK_T, 'T'}},
    {Qt::Key_U, {DIK_U, 'U'}},
    {Qt::Key_V, {DIK_V, 'V'}},
    {Qt::Key_W, {DIK_W, 'W'}},
    {Qt::Key_X, {DIK_X, 'X'}},
    {Qt::Key_Y, {DIK_Y, 'Y'}},
    {Qt::Key_Z, {DIK_Z, 'Z'}},
    {Qt::Key_F1, {DIK_F1, VK_F1}},
    {Qt::Key_F2, {DIK_F2, VK_F2}},
    {Qt::Key_F3, {DIK_F3, VK_F3}},
    {Qt::Key_F4, {DIK_F4, VK_F4}},
    {Qt::Key_F5, {DIK_F5, VK_F5}},
    {Qt::Key_F6, {DIK_F6, VK_F6}},
    {Qt::Key_F7, {DIK_F7, VK_F7}},
    {Qt::Key_F8, {DIK_F8, VK_F8}},
    {Qt::Key_F9, {DIK_F9, VK_F9}},
    {Qt::Key_F10, {DIK_F10, VK_F10}},
    {Qt::Key_F11, {DIK_F11, VK_F11}},
    {Qt::Key_F12, {DIK_F12, VK_F12}},
};

// Taking the array by reference keeps its length N known to the range loop, so one function serves
// tables of different sizes. The pointer returned leads into the static table and stays valid;
// null means no row matched.
template <std::size_t N>
const KeyCodes* Find(const Entry (&table)[N], int qtKey) {
  for (const Entry& entry : table) {
    if (entry.qtKey == qtKey) return &entry.codes;
  }
  return nullptr;
}

}  // namespace

KeyCodes MapQtKey(int qtKey, bool keypad) {
  // The keypad table must come first: otherwise Key_Home from the keypad would give DIK_HOME
  // instead of DIK_NUMPAD7. A miss here is not final, as the general table is tried next.
  if (keypad) {
    if (const KeyCodes* codes = Find(kKeypadKeys, qtKey)) return *codes;
  }
  if (const KeyCodes* codes = Find(kKeys, qtKey)) return *codes;
  // A key in neither table, such as F13, ends here with both codes 0.
  return {};
}

}  // namespace tervalo
