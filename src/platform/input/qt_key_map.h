// The window toolkit's key numbers turned into the programs' two kinds of key code.
#pragma once

namespace tervalo {

// dik: keyboard key code (DIK_*) for the key state; vk: virtual-key code (VK_*) for key-down
// handlers. 0 means the key has no such code.
struct KeyCodes {
  int dik = 0;
  int vk = 0;
  friend bool operator==(const KeyCodes&, const KeyCodes&) = default;
};

// qtKey is a Qt::Key value; keypad tells a key of the numeric keypad (Qt::KeypadModifier).
// Keys are placed as on a US layout: a shifted symbol maps to the key that carries it ("!" is
// DIK_1 and '1'); Shift, Control and Alt map to their left-hand key codes.
KeyCodes MapQtKey(int qtKey, bool keypad);

}  // namespace tervalo
