#include "viewer/input_devices.h"

#include "platform/input/input_system.h"

namespace tervalo {
namespace {

HRESULT OpenDevice(InputSystem& system, InputDeviceKind kind, InputDataFormat format,
                   std::uint32_t level, int bufferSize, std::unique_ptr<InputDevice>* device) {
  HRESULT hr = system.CreateDevice(kind, device);
  if (FAILED(hr)) return hr;
  hr = (*device)->SetDataFormat(format);
  if (FAILED(hr)) return hr;
  hr = (*device)->SetCooperativeLevel(level);
  if (FAILED(hr)) return hr;
  (*device)->SetBufferSize(bufferSize);
  // Without the focus the acquire fails; stopping here would leave the program without a mouse
  // (and so without key bindings) for the whole run, so the first read acquires it instead.
  (*device)->Acquire();
  return S_OK;
}

// Reads once more after each acquire of a lost or never-acquired device; a device that keeps
// losing its input gives up after a few rounds rather than looping.
HRESULT ReadState(InputDevice* device, void* data, std::size_t size) {
  if (device == nullptr) return InputDevices::kNoDevice;
  device->Poll();
  HRESULT hr = device->GetDeviceState(data, size);
  for (int attempt = 0; attempt < 4 && (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED);
       ++attempt) {
    const HRESULT acquired = device->Acquire();
    if (FAILED(acquired)) return acquired;
    hr = device->GetDeviceState(data, size);
  }
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT InputDevices::OpenInput(InputSystem& system, bool fullscreen) {
  CloseInput();
  HRESULT hr = OpenDevice(system, InputDeviceKind::kKeyboard, InputDataFormat::kKeyboard,
                          DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, kKeyboardBufferSize, &keyboard_);
  if (FAILED(hr)) return hr;
  const std::uint32_t mouseLevel =
      (fullscreen ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) | DISCL_FOREGROUND;
  return OpenDevice(system, InputDeviceKind::kMouse, InputDataFormat::kMouse, mouseLevel,
                    kMouseBufferSize, &mouse_);
}

void InputDevices::CloseInput() {
  if (keyboard_) keyboard_->Unacquire();
  keyboard_.reset();
  if (mouse_) mouse_->Unacquire();
  mouse_.reset();
}

HRESULT InputDevices::ReadKeyboard() {
  std::array<std::uint8_t, 256> keys;
  const HRESULT hr = ReadState(keyboard_.get(), keys.data(), keys.size());
  if (SUCCEEDED(hr)) keyState_ = keys;
  return hr;
}

HRESULT InputDevices::ReadMouse() {
  MouseState mouse;
  const HRESULT hr = ReadState(mouse_.get(), &mouse, sizeof mouse);
  if (SUCCEEDED(hr)) mouseState_ = mouse;
  return hr;
}

bool InputDevices::IsKeyDown(int keyCode) const {
  if (keyCode < 0 || keyCode >= static_cast<int>(keyState_.size())) return false;
  return (keyState_[keyCode] & 0x80) != 0;
}

}  // namespace tervalo
