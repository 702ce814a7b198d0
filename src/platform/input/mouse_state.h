// The 16-byte state a mouse device reports.
#pragma once

#include <cstdint>

namespace tervalo {

// Movement is relative: the mickeys moved since the device's previous read (or since it was
// acquired); wheel in the window system's units (120 per notch). A button is down when bit 7 of
// its byte is set; buttons 0 to 3 are left, right, middle and the first extra button.
struct MouseState {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int32_t wheel = 0;
  std::uint8_t buttons[4] = {0, 0, 0, 0};
};
static_assert(sizeof(MouseState) == 16);

}  // namespace tervalo
