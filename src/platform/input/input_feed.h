// What a window's event handlers tell the input devices: the only way state gets into them.
#pragma once

namespace tervalo {

class InputFeed {
 public:
  virtual ~InputFeed() = default;
  // A key went down or up, by keyboard key code (DIK_*, 0 to 255; other codes are ignored).
  virtual void KeyDown(int keyCode) = 0;
  virtual void KeyUp(int keyCode) = 0;
  // The pointer moved by dx, dy (pixels, +y down); the wheel turned by delta (120 per notch).
  virtual void MouseMoved(int dx, int dy) = 0;
  virtual void WheelTurned(int delta) = 0;
  // Button 0 left, 1 right, 2 middle, 3 the first extra button; others are ignored.
  virtual void MouseButton(int button, bool down) = 0;
  // The window gained or lost the keyboard focus. Losing it lets go of every key and button and
  // takes foreground devices away from the program until they are acquired again.
  virtual void FocusGained() = 0;
  virtual void FocusLost() = 0;
};

}  // namespace tervalo
