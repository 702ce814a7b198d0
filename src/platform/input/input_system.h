// The keyboard and mouse of one window: the fronts feed it from the window's events, the programs
// read it through devices made by CreateDevice. Starts with the window in the foreground, no key
// or button down, and both devices present.
#pragma once

#include <memory>

#include "platform/hresult.h"
#include "platform/input/input_device.h"
#include "platform/input/input_feed.h"

namespace tervalo {
namespace input_detail {
struct SharedState;
}

class InputSystem final : public InputFeed {
 public:
  InputSystem();
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Makes a new, unacquired device in *device; DIERR_DEVICENOTREG (and *device reset) when the
  // window has no such device, E_INVALIDARG for a null pointer.
  HRESULT CreateDevice(InputDeviceKind kind, std::unique_ptr<InputDevice>* device);
  // Tests: whether a keyboard or mouse exists for CreateDevice (devices already made keep working).
  void SetDevicePresent(InputDeviceKind kind, bool present);

  // Key and button events arriving while the window has no focus are ignored.
  void KeyDown(int keyCode) override;
  void KeyUp(int keyCode) override;
  void MouseMoved(int dx, int dy) override;
  void WheelTurned(int delta) override;
  void MouseButton(int button, bool down) override;
  void FocusGained() override;
  void FocusLost() override;

  bool foreground() const;
  bool IsKeyDown(int keyCode) const;

 private:
  std::shared_ptr<input_detail::SharedState> state_;
};

}  // namespace tervalo
