/*
 * Checks how the keyboard and mouse are opened, read, lost and closed, against a simulated input
 * system that the tests steer. A read copies the device state into the InputDevices object, and
 * the key and mouse queries answer from that copy. A failed read therefore changes no answer, and
 * a new event shows only after the next successful read. Devices that lost the focus are acquired
 * again by the reads themselves.
 */
#include "viewer/input_devices.h"

#include <gtest/gtest.h>

#include "platform/input/dik_codes.h"
#include "platform/input/input_system.h"

namespace tervalo {
namespace {

// The fullscreen flag changes the mouse alone: it becomes exclusive, while the keyboard stays
// nonexclusive in both rows. The pointers are asserted before they are dereferenced below.
TEST(InputDevices, OpenSetsUpBothDevices) {
  const struct {
    bool fullscreen;
    std::uint32_t mouseLevel;
  } rows[] = {{false, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND},
              {true, DISCL_EXCLUSIVE | DISCL_FOREGROUND}};
  for (const auto& row : rows) {
    InputSystem system;
    InputDevices input;
    ASSERT_EQ(input.OpenInput(system, row.fullscreen), S_OK);
    ASSERT_NE(input.keyboard(), nullptr);
    ASSERT_NE(input.mouse(), nullptr);
    EXPECT_EQ(input.keyboard()->cooperativeLevel(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(input.mouse()->cooperativeLevel(), row.mouseLevel);
    EXPECT_EQ(input.keyboard()->bufferSize(), InputDevices::kKeyboardBufferSize);
    EXPECT_EQ(input.mouse()->bufferSize(), InputDevices::kMouseBufferSize);
    EXPECT_TRUE(input.keyboard()->acquired());
    EXPECT_TRUE(input.mouse()->acquired());
  }
}

// Two failures are told apart: reading before any open gives kNoDevice, while opening with the
// keyboard absent passes on the system's DIERR_DEVICENOTREG.
TEST(InputDevices, ReadsWithoutDevicesReportTheMissingDevice) {
  InputDevices input;
  EXPECT_EQ(input.ReadKeyboard(), InputDevices::kNoDevice);
  EXPECT_EQ(input.ReadMouse(), InputDevices::kNoDevice);
  InputSystem system;
  system.SetDevicePresent(InputDeviceKind::kKeyboard, false);
  EXPECT_EQ(input.OpenInput(system, false), DIERR_DEVICENOTREG);
  EXPECT_EQ(input.mouse(), nullptr);  // the open stopped at the keyboard
  input.CloseInput();
  input.CloseInput();  // twice is harmless
}

TEST(InputDevices, ReadsKeysAndMouseAndReacquiresAfterFocusLoss) {
  InputSystem system;
  InputDevices input;
  ASSERT_EQ(input.OpenInput(system, false), S_OK);
  system.KeyDown(DIK_W);
  system.MouseMoved(4, -2);
  system.MouseButton(1, true);
  ASSERT_EQ(input.ReadKeyboard(), S_OK);
  ASSERT_EQ(input.ReadMouse(), S_OK);
  EXPECT_TRUE(input.IsKeyDown(DIK_W));
  // A key that is down is stored as 0x80, the high bit of its byte, and mouse buttons use the same
  // value.
  EXPECT_EQ(input.keyState()[DIK_W], 0x80);
  EXPECT_FALSE(input.IsKeyDown(DIK_S));
  // 999 lies outside the 256 key codes, so the query has to answer false without indexing the
  // state.
  EXPECT_FALSE(input.IsKeyDown(999));
  EXPECT_EQ(input.mouseState().dx, 4);
  EXPECT_EQ(input.mouseState().dy, -2);
  EXPECT_EQ(input.mouseState().buttons[1], 0x80);

  system.FocusLost();
  EXPECT_EQ(input.ReadKeyboard(), DIERR_OTHERAPPHASPRIO);
  EXPECT_EQ(input.ReadMouse(), DIERR_OTHERAPPHASPRIO);
  EXPECT_TRUE(input.IsKeyDown(DIK_W));  // a failed read leaves the last state
  // No KeyUp was sent for W and no release for button 1. Both are up after the focus returns
  // because the loss of focus let them go, and the successful read replaces the old copy.
  system.FocusGained();
  EXPECT_EQ(input.ReadKeyboard(), S_OK);
  EXPECT_EQ(input.ReadMouse(), S_OK);
  EXPECT_FALSE(input.IsKeyDown(DIK_W));
  EXPECT_EQ(input.mouseState().buttons[1], 0);
}

// Failing to acquire is no failure to open: OpenInput gives S_OK and keeps the devices,
// unacquired. Reads then report the lost focus until it returns, after which the first read
// acquires the device and delivers its state at once.
TEST(InputDevices, OpenedWithoutTheFocusTheFirstReadAcquires) {
  InputSystem system;
  system.FocusLost();
  InputDevices input;
  EXPECT_EQ(input.OpenInput(system, false), S_OK);
  ASSERT_NE(input.mouse(), nullptr);
  EXPECT_FALSE(input.keyboard()->acquired());
  EXPECT_EQ(input.ReadKeyboard(), DIERR_OTHERAPPHASPRIO);
  system.FocusGained();
  system.KeyDown(DIK_A);
  EXPECT_EQ(input.ReadKeyboard(), S_OK);
  EXPECT_EQ(input.ReadMouse(), S_OK);
  EXPECT_TRUE(input.IsKeyDown(DIK_A));
}

// After closing, the object is back in its state before opening: both pointers are null and a read
// gives kNoDevice.
TEST(InputDevices, CloseReleasesTheDevices) {
  InputSystem system;
  InputDevices input;
  ASSERT_EQ(input.OpenInput(system, false), S_OK);
  input.CloseInput();
  EXPECT_EQ(input.keyboard(), nullptr);
  EXPECT_EQ(input.mouse(), nullptr);
  EXPECT_EQ(input.ReadKeyboard(), InputDevices::kNoDevice);
}

}  // namespace
}  // namespace tervalo
