/*
 * Drives the camera controller through simulated keys and a hand-set clock, and checks where the
 * camera ends up. A key pressed in the input system is read by the binding dispatch, which sends
 * pressed and held messages to the controller; the controller steps the camera on held messages
 * and writes the new view to a recording device. The clock matters as much as the keys, because a
 * step needs 100 ms since the last one. Some tests call the message handler directly to leave the
 * dispatch out.
 */
#include "viewer/camera_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render/recording_camera_device.h"
#include "support/manual_clock.h"
#include "platform/input/dik_codes.h"
#include "platform/input/input_system.h"
#include "render/axis_lines.h"
#include "render/viewer_camera.h"
#include "viewer/input_devices.h"
#include "viewer/target_system.h"

namespace tervalo {
namespace {

using test::ExpectNear;
using test::RecordingCameraDevice;

// A viewer with its keyboard, bindings and camera; one pass every 10 ms.
struct Rig {
  // The members are built before this body runs, so the controller already exists when the camera
  // is reset to its start at (0, 500, -2500), looking along +z. EXPECT is used because the ASSERT
  // macros return from the function and cannot be used in a constructor.
  Rig() {
    EXPECT_EQ(input.OpenInput(keys, false), S_OK);
    ResetViewerCamera(camera, device);
  }
  // The clock moves before the dispatch, so pass n sees the time n * 10 ms when the clock began at
  // 0. A key already down is reported as pressed in the first pass and as held from the second.
  void RunPasses(int count) {
    for (int i = 0; i < count; ++i) {
      clock.Advance(10);
      DispatchKeyBindings(system, input);
      TickTargets(system);
    }
  }
  ManualClock clock;
  InputSystem keys;
  InputDevices input;
  TargetSystem system;
  ViewerCamera camera;
  RecordingCameraDevice device;
  // Declared last because it is handed references to the members above. They are constructed
  // before it and destroyed after it, so its destructor can still unbind from the system.
  CameraController controller{system, clock, camera, device};
};

class CameraControllerTest : public ::testing::Test, protected Rig {};

// The binding order is part of the contract: when two keys are held, the earlier binding is served
// first and takes the step. The length is asserted before the loop because the loop dereferences
// At(i), which is null for an empty place.
TEST_F(CameraControllerTest, RegistersAndBindsTheSixKeysInOrder) {
  EXPECT_EQ(controller.type(), 1);
  EXPECT_EQ(controller.drawPriority(), 1);
  EXPECT_EQ(system.registry.At(controller.registryIndex()), &controller);
  const int keysInOrder[] = {DIK_A, DIK_D, DIK_W, DIK_S, DIK_Q, DIK_E};
  ASSERT_EQ(system.bindings.usedLength(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(system.bindings.At(i)->keyCode, keysInOrder[i]);
    EXPECT_EQ(system.bindings.At(i)->target, &controller);
  }
}

// A second system keeps the fixture's own controller out of the counts. It is declared outside the
// inner block because it must outlive the temporary, whose destructor removes its six bindings and
// its registry place.
TEST_F(CameraControllerTest, DestructionUnbindsAndLeavesTheRegistry) {
  TargetSystem other;
  {
    CameraController temporary(other, clock, camera, device);
    EXPECT_EQ(other.bindings.usedLength(), 6);
  }
  EXPECT_EQ(other.bindings.usedLength(), 0);
  EXPECT_EQ(other.registry.Count(), 0);
}

// The passes cover 10 to 1000 ms. Steps fall at 100, 200 and so on to 1000, ten in all, so z goes
// from -2500 to -2490.
TEST_F(CameraControllerTest, HoldingWForASecondMovesAboutTenUnits) {
  keys.KeyDown(DIK_W);
  RunPasses(100);
  ExpectNear(camera.position, {0.0f, 500.0f, -2490.0f}, 1e-3f);
}

// Movement keys shift the position by one unit and leave look alone, while Q and E turn look by
// one degree and leave the position alone: sin 1° = 0.0174524 and cos 1° = 0.9998477. Each row
// gets a new Rig, so no camera state or step time carries over.
TEST(CameraController, EachKeyStepsItsWay) {
  const struct {
    int key;
    Vector3 position;
    Vector3 look;
  } rows[] = {
      {DIK_A, {-1.0f, 500.0f, -2500.0f}, {0, 0, 1}},
      {DIK_D, {1.0f, 500.0f, -2500.0f}, {0, 0, 1}},
      {DIK_W, {0.0f, 500.0f, -2499.0f}, {0, 0, 1}},
      {DIK_S, {0.0f, 500.0f, -2501.0f}, {0, 0, 1}},
      // E turns look from +z towards +x, screen right; Q the other way.
      {DIK_Q, {0.0f, 500.0f, -2500.0f}, {-0.0174524f, 0.0f, 0.9998477f}},
      {DIK_E, {0.0f, 500.0f, -2500.0f}, {0.0174524f, 0.0f, 0.9998477f}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    Rig rig;
    rig.keys.KeyDown(row.key);
    // Pressed at 10 ms, held from 20 ms; the first step once 100 ms have passed since time 0.
    rig.RunPasses(9);
    ExpectNear(rig.camera.position, {0.0f, 500.0f, -2500.0f}, 0.0f);
    rig.RunPasses(1);
    ExpectNear(rig.camera.position, row.position, 1e-4f);
    ExpectNear(rig.camera.look, row.look, 1e-6f);
    ExpectNear(rig.camera.up, {0, 1, 0}, 0.0f);
    EXPECT_EQ(rig.controller.lastStepTime(), 100u);
    // The device must have received the view of the stepped camera. The same function on the same
    // inputs gives the same floats, so exact equality holds.
    Matrix4 expected;
    MatrixViewAlong(expected, rig.camera.position, rig.camera.look, rig.camera.up);
    EXPECT_EQ(rig.device.view, expected);
  }
}

// A long wait earns one step and not five: at 500 ms the held message moves z by one unit and sets
// the last step time to 500. The next held message finds 0 ms elapsed and does nothing.
TEST_F(CameraControllerTest, PressingAloneDoesNotStep) {
  clock.Set(500);
  keys.KeyDown(DIK_W);
  DispatchKeyBindings(system, input);  // pressed only
  EXPECT_EQ(camera.position.z, -2500.0f);
  DispatchKeyBindings(system, input);  // held, and 500 ms since the start
  EXPECT_EQ(camera.position.z, -2499.0f);
  EXPECT_EQ(controller.lastStepTime(), 500u);
  DispatchKeyBindings(system, input);  // held, but no time has passed
  EXPECT_EQ(camera.position.z, -2499.0f);
}

// Both keys share one step time. A is bound before W, so in a pass where a step is due A takes it,
// and W then finds no time elapsed. Ten steps therefore all go to x and z stays at -2500.
TEST_F(CameraControllerTest, AWithWMovesOnlyLeft) {
  keys.KeyDown(DIK_A);
  keys.KeyDown(DIK_W);
  RunPasses(100);
  ExpectNear(camera.position, {-10.0f, 500.0f, -2500.0f}, 1e-3f);
}

// Calls the handler directly, with the clock 100 ms further before each message so that no step is
// refused. The turn may gather rounding error over 360 steps, hence the tolerance on look; the
// position must stay exact.
TEST_F(CameraControllerTest, ThreeHundredSixtyStepsOfEReturn) {
  for (int i = 0; i < 360; ++i) {
    clock.Advance(100);
    EXPECT_EQ(controller.HandleMessage(TM_KEY_HELD, DIK_E, 0), 1);
  }
  ExpectNear(camera.look, {0.0f, 0.0f, 1.0f}, 1e-4f);
  ExpectNear(camera.position, {0.0f, 500.0f, -2500.0f}, 0.0f);
}

TEST_F(CameraControllerTest, OtherMessagesAndKeysDoNothing) {
  const Matrix4 before = device.view;
  // At 1000 ms a step is long overdue, so when nothing moves it is due to the message or the key
  // and not to the clock.
  clock.Set(1000);
  EXPECT_EQ(controller.HandleMessage(TM_KEY_PRESSED, DIK_W, 0), 1);
  EXPECT_EQ(controller.HandleMessage(TM_KEY_RELEASED, DIK_W, 0), 1);
  EXPECT_EQ(controller.HandleMessage(TM_TICK, 0, 0), 1);
  EXPECT_EQ(controller.HandleMessage(TM_KEY_HELD, DIK_R, 0), 1);
  EXPECT_EQ(controller.HandleMessage(8, 0, 0), 1);
  EXPECT_EQ(device.view, before);
  EXPECT_EQ(controller.lastStepTime(), 0u);  // an unbound key takes no step time either
}

// Draws once through the registry and once by calling the axis drawing on a second device, then
// compares the two recordings. Changing the axes therefore needs no change here, as long as the
// controller draws nothing else.
TEST_F(CameraControllerTest, DrawsTheAxisLinesAsItsDrawPass) {
  DrawTargets(system);
  RecordingCameraDevice alone;
  DrawAxisLines(alone);
  EXPECT_EQ(device.calls, alone.calls);
  ASSERT_EQ(device.lines.size(), alone.lines.size());
  for (std::size_t i = 0; i < alone.lines.size(); ++i) {
    EXPECT_EQ(device.lines[i].material.diffuse, alone.lines[i].material.diffuse);
    EXPECT_EQ(device.lines[i].vertices.size(), alone.lines[i].vertices.size());
  }
}

}  // namespace
}  // namespace tervalo
