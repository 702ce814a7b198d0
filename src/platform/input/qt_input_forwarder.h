// Turns a widget's key, mouse and focus events into input feed calls. For the Qt fronts only.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/input/input_feed.h"
#include "platform/input/qt_key_map.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace tervalo {

// The feed is not owned and must outlive the forwarder. Mouse movement is taken as the difference
// between successive event positions, so the widget needs mouse tracking for moves without a
// button held.
class QtInputForwarder {
 public:
  explicit QtInputForwarder(InputFeed& feed) : feed_(feed) {}

  // A key press or release. The key state follows real presses and releases only (auto-repeats
  // are skipped); a release goes to the code its press went down with. Returns the key's codes,
  // for presses and auto-repeats alike, so the front can send key-down messages as the window
  // system repeats them; {0, 0} for unknown keys.
  KeyCodes Key(const QKeyEvent& event);
  // Presses, releases and moves.
  void Mouse(const QMouseEvent& event);
  void Wheel(const QWheelEvent& event);
  void FocusIn();
  void FocusOut();

 private:
  InputFeed& feed_;
  std::unordered_map<std::uint32_t, int> downByScanCode_;
  bool havePosition_ = false;
  int lastX_ = 0;
  int lastY_ = 0;
};

}  // namespace tervalo
