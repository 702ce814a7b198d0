// The live keyboard and mouse of one window, shared by the input system and its devices.
// Internal to platform/input.
#pragma once

#include <array>
#include <cstdint>

namespace tervalo::input_detail {

struct SharedState {
  std::array<std::uint8_t, 256> keys{};  // bit 7 set = down
  std::array<std::uint8_t, 4> buttons{};
  // Running totals: each mouse device reports the difference to what it saw last.
  std::int64_t totalX = 0;
  std::int64_t totalY = 0;
  std::int64_t totalWheel = 0;
  bool foreground = true;
  // Counts focus losses; a foreground device acquired before the latest one is lost.
  std::uint64_t focusLosses = 0;
  bool keyboardPresent = true;
  bool mousePresent = true;
};

}  // namespace tervalo::input_detail
