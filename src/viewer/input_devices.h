// The viewer's keyboard and mouse: the devices it opens on the window's input system and the
// state it last read from them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/hresult.h"
#include "platform/input/input_device.h"
#include "platform/input/mouse_state.h"

namespace tervalo {

class InputSystem;

class InputDevices {
 public:
  static constexpr int kMouseBufferSize = 16;
  static constexpr int kKeyboardBufferSize = 32;
  // ReadKeyboard and ReadMouse when the device does not exist.
  static constexpr HRESULT kNoDevice = -1;

  // Opens the keyboard (non-exclusive, foreground) and the mouse (exclusive when fullscreen, else
  // non-exclusive; foreground) on system, which must outlive the devices. Returns the first
  // failure of creating or setting up a device; a device that exists but cannot be acquired yet
  // (the window has no focus) is acquired by the next read instead. Closes what was open first.
  HRESULT OpenInput(InputSystem& system, bool fullscreen);
  // Unacquires and releases both devices; harmless when nothing is open.
  void CloseInput();

  // Reads the 256 key bytes into keyState(): 0, kNoDevice, or the failure of the read or of the
  // acquire a lost device needs. The state is left as it was on failure.
  HRESULT ReadKeyboard();
  // The same for the 16-byte mouse state.
  HRESULT ReadMouse();

  // Indexed by keyboard key code (DIK_*); bit 7 set = down.
  const std::array<std::uint8_t, 256>& keyState() const { return keyState_; }
  // False for codes outside 0 to 255.
  bool IsKeyDown(int keyCode) const;
  const MouseState& mouseState() const { return mouseState_; }
  InputDevice* keyboard() const { return keyboard_.get(); }
  InputDevice* mouse() const { return mouse_.get(); }

 private:
  std::unique_ptr<InputDevice> keyboard_;
  std::unique_ptr<InputDevice> mouse_;
  std::array<std::uint8_t, 256> keyState_{};
  MouseState mouseState_;
};

}  // namespace tervalo
