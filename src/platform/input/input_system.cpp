/*
 * Turns window events into the one state block that the devices made here read through a shared
 * pointer. Key and button bytes are set or cleared in place, while movement only accumulates. A
 * focus loss clears the bytes and raises a counter, by which foreground devices find out that they
 * are lost.
 */
#include "platform/input/input_system.h"

#include "platform/input/input_shared_state.h"

namespace tervalo {

InputSystem::InputSystem() : state_(std::make_shared<input_detail::SharedState>()) {}

InputSystem::~InputSystem() = default;

HRESULT InputSystem::CreateDevice(InputDeviceKind kind, std::unique_ptr<InputDevice>* device) {
  if (device == nullptr) return E_INVALIDARG;
  const bool present =
      kind == InputDeviceKind::kKeyboard ? state_->keyboardPresent : state_->mousePresent;
  if (!present) {
    device->reset();
    return DIERR_DEVICENOTREG;
  }
  *device = std::make_unique<InputDevice>(kind, state_);
  return S_OK;
}

void InputSystem::SetDevicePresent(InputDeviceKind kind, bool present) {
  (kind == InputDeviceKind::kKeyboard ? state_->keyboardPresent : state_->mousePresent) = present;
}

void InputSystem::KeyDown(int keyCode) {
  // A press needs the focus, since FocusLost has already cleared the keys and a late one could
  // stay down; KeyUp takes releases regardless.
  if (keyCode < 0 || keyCode >= static_cast<int>(state_->keys.size()) || !state_->foreground)
    return;
  state_->keys[keyCode] = 0x80;
}

void InputSystem::KeyUp(int keyCode) {
  if (keyCode < 0 || keyCode >= static_cast<int>(state_->keys.size())) return;
  state_->keys[keyCode] = 0;
}

void InputSystem::MouseMoved(int dx, int dy) {
  // Not reset by reads, so two mouse devices each get the full movement from their own baselines.
  state_->totalX += dx;
  state_->totalY += dy;
}

void InputSystem::WheelTurned(int delta) { state_->totalWheel += delta; }

void InputSystem::MouseButton(int button, bool down) {
  if (button < 0 || button >= static_cast<int>(state_->buttons.size())) return;
  if (down && !state_->foreground) return;
  state_->buttons[button] = down ? 0x80 : 0;
}

void InputSystem::FocusGained() { state_->foreground = true; }

void InputSystem::FocusLost() {
  // The window no longer hears the releases, so every key and button is let go now rather than
  // left down for good.
  state_->keys.fill(0);
  state_->buttons.fill(0);
  // Counts only the change from foreground, so a repeated FocusLost adds nothing.
  if (state_->foreground) ++state_->focusLosses;
  state_->foreground = false;
}

bool InputSystem::foreground() const { return state_->foreground; }

bool InputSystem::IsKeyDown(int keyCode) const {
  if (keyCode < 0 || keyCode >= static_cast<int>(state_->keys.size())) return false;
  return (state_->keys[keyCode] & 0x80) != 0;
}

}  // namespace tervalo
