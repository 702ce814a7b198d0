/*
 * Translates Qt key, mouse, wheel and focus events into calls on the input feed. Key remembers
 * which code each scan code went down with, and Mouse remembers the last position to turn absolute
 * positions into steps. FocusOut drops both memories, so neither carries over into the next spell
 * of focus.
 */
#include "platform/input/qt_input_forwarder.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tervalo {
namespace {

int ButtonIndex(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 0;
    case Qt::RightButton:
      return 1;
    case Qt::MiddleButton:
      return 2;
    case Qt::BackButton:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

KeyCodes QtInputForwarder::Key(const QKeyEvent& event) {
  const bool press = event.type() == QEvent::KeyPress;
  if (!press && event.type() != QEvent::KeyRelease) return {};
  const KeyCodes codes =
      MapQtKey(event.key(), (event.modifiers() & Qt::KeypadModifier) != Qt::NoModifier);
  // Auto-repeat of a held key does not reach the feed, where the key is already down; repeated
  // presses still return their codes to the caller.
  if (event.isAutoRepeat()) return press ? codes : KeyCodes{};
  const std::uint32_t scanCode = event.nativeScanCode();
  if (press) {
    if (codes.dik == 0) return codes;
    // The release may carry another key number (Shift let go first turns "!" back into "1"),
    // so it goes up by the code this physical key went down with.
    if (scanCode != 0) downByScanCode_[scanCode] = codes.dik;
    feed_.KeyDown(codes.dik);
    return codes;
  }
  int dik = codes.dik;
  if (scanCode != 0) {
    if (auto it = downByScanCode_.find(scanCode); it != downByScanCode_.end()) {
      dik = it->second;
      downByScanCode_.erase(it);
    }
  }
  if (dik != 0) feed_.KeyUp(dik);
  return {};
}

void QtInputForwarder::Mouse(const QMouseEvent& event) {
  const QPoint position = event.position().toPoint();
  // The first event after FocusOut only sets the base, so the jump from the old position is not
  // reported as movement.
  if (havePosition_) {
    const int dx = position.x() - lastX_;
    const int dy = position.y() - lastY_;
    if (dx != 0 || dy != 0) feed_.MouseMoved(dx, dy);
  }
  havePosition_ = true;
  lastX_ = position.x();
  lastY_ = position.y();
  // Qt sends a double-click event in place of the second press, so it must count as a press too.
  if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick) {
    feed_.MouseButton(ButtonIndex(event.button()), true);
  } else if (event.type() == QEvent::MouseButtonRelease) {
    feed_.MouseButton(ButtonIndex(event.button()), false);
  }
}

void QtInputForwarder::Wheel(const QWheelEvent& event) {
  const int delta = event.angleDelta().y();
  if (delta != 0) feed_.WheelTurned(delta);
}

void QtInputForwarder::FocusIn() { feed_.FocusGained(); }

void QtInputForwarder::FocusOut() {
  downByScanCode_.clear();
  havePosition_ = false;
  feed_.FocusLost();
}

}  // namespace tervalo
