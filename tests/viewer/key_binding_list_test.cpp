/*
 * Covers the list that ties key codes to targets and the dispatch that walks it. Each pass reads
 * the devices, compares a key's state with what its binding last saw, and sends the target a
 * pressed, held or released message. The list keeps holes where bindings were removed, so indices
 * of the others stay put, and its used length ends at the highest occupied place. Recording
 * targets write what they receive into a shared log, which the tests compare whole, order
 * included.
 */
#include "viewer/key_binding_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/input/dik_codes.h"
#include "platform/input/input_system.h"
#include "recording_target.h"
#include "viewer/input_devices.h"
#include "viewer/target_system.h"

namespace tervalo {
namespace {

using test_support::Received;
using test_support::RecordingTarget;

// Unbinding b leaves a hole at 1 and the length at 3, since place 2 is still occupied. Unbinding a
// later empties places 0 and 2, and the length shrinks to 2 because place 1 is then the highest in
// use.
TEST(KeyBindingList, BindsIntoTheFirstEmptyPlaceAndUnbindsByTarget) {
  TargetSystem system;
  std::vector<Received> log;
  RecordingTarget a(system, &log, "a"), b(system, &log, "b");
  KeyBindingList& list = system.bindings;
  EXPECT_EQ(list.usedLength(), 0);
  EXPECT_EQ(list.BindKey(DIK_W, &a), 0);
  EXPECT_EQ(list.BindKey(DIK_S, &b), 1);
  EXPECT_EQ(list.BindKey(DIK_A, &a), 2);
  EXPECT_EQ(list.At(1)->keyCode, DIK_S);
  EXPECT_EQ(list.At(1)->down, 0);
  EXPECT_EQ(list.At(1)->enabled, 1);
  list.UnbindTarget(&b);
  EXPECT_EQ(list.At(1), nullptr);
  EXPECT_EQ(list.usedLength(), 3);
  // The hole is reused; the answer is the highest occupied index.
  EXPECT_EQ(list.BindKey(DIK_D, &b), 2);
  EXPECT_EQ(list.At(1)->keyCode, DIK_D);
  list.UnbindTarget(&a);
  EXPECT_EQ(list.usedLength(), 2);
  // Codes outside the key state are refused.
  EXPECT_EQ(list.BindKey(256, &a), -1);
  EXPECT_EQ(list.BindKey(-1, &a), -1);
  EXPECT_EQ(list.usedLength(), 2);
}

// A binding with a null target still occupies its place, so the list can be filled without any
// target. At answers null for an index past the end, as it does for an empty place.
TEST(KeyBindingList, FullListRefusesTheBinding) {
  KeyBindingList list;
  for (int i = 0; i < KeyBindingList::kCapacity; ++i) ASSERT_EQ(list.BindKey(DIK_W, nullptr), i);
  EXPECT_EQ(list.BindKey(DIK_S, nullptr), -1);
  EXPECT_EQ(list.usedLength(), KeyBindingList::kCapacity);
  EXPECT_EQ(list.At(KeyBindingList::kCapacity), nullptr);
}

// Log and system are fixture members, so they outlive the targets that the tests create as locals
// and that unregister on destruction.
class DispatchTest : public ::testing::Test {
 protected:
  // The devices are opened here and not in a constructor because ASSERT_EQ needs a function
  // returning void.
  void SetUp() override { ASSERT_EQ(input.OpenInput(keyboardAndMouse, false), S_OK); }
  // Clearing the log first makes each comparison cover this one pass, including the messages that
  // handlers cause within it.
  void Pass() {
    log.clear();
    DispatchKeyBindings(system, input);
  }
  InputSystem keyboardAndMouse;
  InputDevices input;
  TargetSystem system;
  std::vector<Received> log;
};

// The binding remembers whether its key was down, which turns a steady key state into four cases:
// up to down is pressed, down to down is held, down to up is released, and up to up sends nothing.
TEST_F(DispatchTest, KeyGoesPressedHeldHeldReleased) {
  RecordingTarget a(system, &log, "a");
  system.bindings.BindKey(DIK_W, &a);
  Pass();
  EXPECT_TRUE(log.empty());
  keyboardAndMouse.KeyDown(DIK_W);
  const int expected[] = {TM_KEY_PRESSED, TM_KEY_HELD, TM_KEY_HELD};
  for (int code : expected) {
    Pass();
    EXPECT_EQ(log, (std::vector<Received>{{"a", code, DIK_W, 0}}));
  }
  keyboardAndMouse.KeyUp(DIK_W);
  Pass();
  EXPECT_EQ(log, (std::vector<Received>{{"a", TM_KEY_RELEASED, DIK_W, 0}}));
  Pass();
  EXPECT_TRUE(log.empty());
}

// Target b is created second but bound first, so the expected log shows that the order of the
// bindings counts and not that of registration.
TEST_F(DispatchTest, TwoBindingsOfOneKeyBothHearInListOrder) {
  RecordingTarget a(system, &log, "a"), b(system, &log, "b");
  system.bindings.BindKey(DIK_Q, &b);
  system.bindings.BindKey(DIK_Q, &a);
  keyboardAndMouse.KeyDown(DIK_Q);
  Pass();
  EXPECT_EQ(log, (std::vector<Received>{{"b", TM_KEY_PRESSED, DIK_Q, 0},
                                        {"a", TM_KEY_PRESSED, DIK_Q, 0}}));
}

// Place 0 has a target but is disabled, and place 1 is enabled but has no target. Either condition
// alone must stop the message.
TEST_F(DispatchTest, SkipsDisabledAndTargetlessBindings) {
  RecordingTarget a(system, &log, "a");
  system.bindings.BindKey(DIK_W, &a);
  system.bindings.BindKey(DIK_W, nullptr);
  system.bindings.At(0)->enabled = 0;
  keyboardAndMouse.KeyDown(DIK_W);
  Pass();
  EXPECT_TRUE(log.empty());
}

// Opens the fixture's input again, on a system without a mouse. W is down and bound, yet nothing
// is sent, because a pass serves bindings only when both devices can be read.
TEST_F(DispatchTest, WithoutAMouseNoBindingIsServed) {
  InputSystem keyboardOnly;
  keyboardOnly.SetDevicePresent(InputDeviceKind::kMouse, false);
  EXPECT_EQ(input.OpenInput(keyboardOnly, false), DIERR_DEVICENOTREG);
  EXPECT_EQ(input.ReadMouse(), InputDevices::kNoDevice);
  RecordingTarget a(system, &log, "a");
  system.bindings.BindKey(DIK_W, &a);
  keyboardOnly.KeyDown(DIK_W);
  Pass();
  EXPECT_TRUE(log.empty());
}

TEST_F(DispatchTest, FocusLossStopsDispatchAndReturnReacquires) {
  RecordingTarget a(system, &log, "a");
  system.bindings.BindKey(DIK_W, &a);
  keyboardAndMouse.KeyDown(DIK_W);
  Pass();
  // The failed pass leaves the binding marked as down. That is why the pass after the return finds
  // a change and sends the released message the target would otherwise miss.
  keyboardAndMouse.FocusLost();
  Pass();
  EXPECT_TRUE(log.empty());  // the devices cannot be reacquired in the background
  keyboardAndMouse.FocusGained();
  Pass();  // reacquired: the key was let go while away
  EXPECT_EQ(log, (std::vector<Received>{{"a", TM_KEY_RELEASED, DIK_W, 0}}));
  keyboardAndMouse.KeyDown(DIK_W);
  Pass();
  EXPECT_EQ(log, (std::vector<Received>{{"a", TM_KEY_PRESSED, DIK_W, 0}}));
}

TEST_F(DispatchTest, HandlerMayDestroyTargetsAndBindKeys) {
  RecordingTarget first(system, &log, "first");
  // Allocated with new and not owned here, because handling TM_DESTROY deletes the target.
  auto* doomed = new RecordingTarget(system, &log, "doomed");
  system.bindings.BindKey(DIK_E, &first);
  system.bindings.BindKey(DIK_E, doomed);
  first.onMessage = [&](int code, int key, int) {
    // The filter lets the body run once. On the held message of the next pass doomed is already
    // deleted, and the R messages must not bind further keys.
    if (code != TM_KEY_PRESSED || key != DIK_E) return;
    // Destroys the target of the next binding while the dispatch is at it; the two new bindings
    // take its place 1 (still inside the length the pass took) and place 2 (past it).
    SendTargetMessage(doomed, TM_DESTROY, 0, 0);
    system.bindings.BindKey(DIK_R, &first);
    system.bindings.BindKey(DIK_R, &first);
  };
  keyboardAndMouse.KeyDown(DIK_E);
  keyboardAndMouse.KeyDown(DIK_R);
  Pass();
  EXPECT_EQ(log, (std::vector<Received>{{"first", TM_KEY_PRESSED, DIK_E, 0},
                                        {"doomed", TM_DESTROY, 0, 0},
                                        {"first", TM_KEY_PRESSED, DIK_R, 0}}));
  // Place 0 holds E and place 1 holds R, both seen down in the last pass, so they send held. Place
  // 2 lay past the length of 2 taken by that pass and is served now for the first time, so it
  // sends pressed.
  Pass();
  EXPECT_EQ(log, (std::vector<Received>{{"first", TM_KEY_HELD, DIK_E, 0},
                                        {"first", TM_KEY_HELD, DIK_R, 0},
                                        {"first", TM_KEY_PRESSED, DIK_R, 0}}));
}

}  // namespace
}  // namespace tervalo
