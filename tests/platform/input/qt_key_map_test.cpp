/*
 * Checks how Qt key codes become pairs of DIK position and virtual key, and how Qt events become
 * calls on an InputFeed. The table test asks MapQtKey directly. The forwarder tests pass
 * hand-built events to a QtInputForwarder whose feed is a RecordingFeed; that feed turns a call
 * into a short string, so one vector comparison at the end checks arguments, order and the absence
 * of extra calls. Those tests need a QGuiApplication first, which EnsureGuiApplication provides
 * once per process.
 */
#include "platform/input/qt_key_map.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "platform/input/dik_codes.h"
#include "platform/input/qt_input_forwarder.h"
#include "platform/input/virtual_keys.h"

namespace tervalo {
namespace {

TEST(MapQtKey, GivesKeyPositionAndVirtualKey) {
  const struct {
    int qtKey;
    bool keypad;
    // Position code first, virtual key second. The keypad flag can change one without the other:
    // keypad Left gives DIK_NUMPAD4 but the plain VK_LEFT. {0, 0} is the result for a key without
    // a mapping.
    KeyCodes expected;
  } rows[] = {
      {Qt::Key_W, false, {DIK_W, 'W'}},
      {Qt::Key_A, false, {DIK_A, 'A'}},
      {Qt::Key_Space, false, {DIK_SPACE, VK_SPACE}},
      {Qt::Key_Comma, false, {DIK_COMMA, VK_OEM_COMMA}},
      {Qt::Key_Period, false, {DIK_PERIOD, VK_OEM_PERIOD}},
      {Qt::Key_Less, false, {DIK_COMMA, VK_OEM_COMMA}},  // shifted ","
      {Qt::Key_Exclam, false, {DIK_1, '1'}},             // shifted "1"
      {Qt::Key_Insert, false, {DIK_INSERT, VK_INSERT}},
      {Qt::Key_Delete, false, {DIK_DELETE, VK_DELETE}},
      {Qt::Key_Home, false, {DIK_HOME, VK_HOME}},
      {Qt::Key_End, false, {DIK_END, VK_END}},
      {Qt::Key_Left, false, {DIK_LEFT, VK_LEFT}},
      {Qt::Key_Up, false, {DIK_UP, VK_UP}},
      {Qt::Key_Right, false, {DIK_RIGHT, VK_RIGHT}},
      {Qt::Key_Down, false, {DIK_DOWN, VK_DOWN}},
      {Qt::Key_Shift, false, {DIK_LSHIFT, VK_SHIFT}},
      {Qt::Key_F12, false, {DIK_F12, VK_F12}},
      {Qt::Key_7, true, {DIK_NUMPAD7, VK_NUMPAD7}},
      {Qt::Key_Left, true, {DIK_NUMPAD4, VK_LEFT}},  // keypad 4 with num lock off
      {Qt::Key_Enter, true, {DIK_NUMPADENTER, VK_RETURN}},
      {Qt::Key_Space, true, {DIK_SPACE, VK_SPACE}},  // not a keypad key: the main table
      {Qt::Key_Launch0, false, {0, 0}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MapQtKey(row.qtKey, row.keypad), row.expected)
        << "key 0x" << std::hex << row.qtKey << " keypad " << row.keypad;
  }
}

class RecordingFeed final : public InputFeed {
 public:
  std::vector<std::string> calls;
  void KeyDown(int keyCode) override { calls.push_back("down " + std::to_string(keyCode)); }
  void KeyUp(int keyCode) override { calls.push_back("up " + std::to_string(keyCode)); }
  void MouseMoved(int dx, int dy) override {
    calls.push_back("move " + std::to_string(dx) + " " + std::to_string(dy));
  }
  void WheelTurned(int delta) override { calls.push_back("wheel " + std::to_string(delta)); }
  void MouseButton(int button, bool down) override {
    calls.push_back("button " + std::to_string(button) + (down ? " down" : " up"));
  }
  void FocusGained() override { calls.push_back("focus in"); }
  void FocusLost() override { calls.push_back("focus out"); }
};

void EnsureGuiApplication() {
  // QGuiApplication keeps references to argc and argv, so they are static and outlive this call.
  static int argc = 1;
  static char name[] = "test_input";
  static char* argv[] = {name, nullptr};
  // The static initializer runs on the first call only. An application that already exists is left
  // in use, as Qt allows just one.
  static QGuiApplication* app =
      QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
}

QKeyEvent KeyEvent(QEvent::Type type, int key, quint32 scanCode, bool repeat = false) {
  return QKeyEvent(type, key, Qt::NoModifier, scanCode, 0, 0, QString(), repeat);
}

TEST(QtInputForwarder, KeyStateFollowsRealPressesAndReleases) {
  EnsureGuiApplication();
  RecordingFeed feed;
  QtInputForwarder forwarder(feed);
  EXPECT_EQ(forwarder.Key(KeyEvent(QEvent::KeyPress, Qt::Key_W, 25)), (KeyCodes{DIK_W, 'W'}));
  // Auto-repeat: a key-down message each time, the key state untouched.
  EXPECT_EQ(forwarder.Key(KeyEvent(QEvent::KeyRelease, Qt::Key_W, 25, true)), KeyCodes{});
  // A repeated press still returns its codes, for the key-down message, yet adds no second "down
  // 17" to the feed.
  EXPECT_EQ(forwarder.Key(KeyEvent(QEvent::KeyPress, Qt::Key_W, 25, true)), (KeyCodes{DIK_W, 'W'}));
  EXPECT_EQ(forwarder.Key(KeyEvent(QEvent::KeyRelease, Qt::Key_W, 25)), KeyCodes{});
  // Pressed with Shift as "!", released after Shift as "1": goes up as the same key.
  forwarder.Key(KeyEvent(QEvent::KeyPress, Qt::Key_Exclam, 10));
  // Key_Exclam and Key_1 both map to DIK_1, and both events carry scan code 10, so the feed gets
  // "down 2" and then "up 2".
  forwarder.Key(KeyEvent(QEvent::KeyRelease, Qt::Key_1, 10));
  // An unknown key feeds nothing.
  EXPECT_EQ(forwarder.Key(KeyEvent(QEvent::KeyPress, Qt::Key_Launch0, 200)), KeyCodes{});
  // The feed gets position codes in decimal: DIK_W is 17, neither 'W' (87) nor the native scan
  // code 25.
  const std::vector<std::string> expected = {"down 17", "up 17", "down 2", "up 2"};
  EXPECT_EQ(feed.calls, expected);
}

TEST(QtInputForwarder, MouseMovesButtonsWheelAndFocus) {
  EnsureGuiApplication();
  RecordingFeed feed;
  QtInputForwarder forwarder(feed);
  const auto mouse = [&](QEvent::Type type, int x, int y, Qt::MouseButton button) {
    forwarder.Mouse(
        QMouseEvent(type, QPointF(x, y), QPointF(x, y), button, button, Qt::NoModifier));
  };
  mouse(QEvent::MouseMove, 10, 10, Qt::NoButton);  // first position: no movement yet
  // A press carries a position too, so the step from (10, 10) is fed before the button: 12 - 10 =
  // 2 and 7 - 10 = -3.
  mouse(QEvent::MouseButtonPress, 12, 7, Qt::LeftButton);
  // Same position as the press, so no "move 0 0" is recorded.
  mouse(QEvent::MouseMove, 12, 7, Qt::NoButton);
  mouse(QEvent::MouseButtonRelease, 11, 7, Qt::LeftButton);
  mouse(QEvent::MouseButtonPress, 11, 7, Qt::RightButton);
  forwarder.Wheel(QWheelEvent(QPointF(11, 7), QPointF(11, 7), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
  forwarder.FocusOut();
  // If the old position survived the focus loss, this would add "move 29 33" (40 - 11 and 40 - 7).
  mouse(QEvent::MouseMove, 40, 40, Qt::NoButton);  // after focus out the position starts again
  forwarder.FocusIn();
  const std::vector<std::string> expected = {"move 2 -3",   "button 0 down", "move -1 0",
                                             "button 0 up", "button 1 down", "wheel 120",
                                             "focus out",   "focus in"};
  EXPECT_EQ(feed.calls, expected);
}

}  // namespace
}  // namespace tervalo
