/*
 * Checks what keyboard and mouse devices report for events fed into an InputSystem, and which
 * result codes they give for calls made out of order or with bad arguments. Events and focus
 * changes go into the system, while state is read back through the devices created from it. A
 * device goes through creation, data format, cooperative level and Acquire before its state can be
 * read. Focus is shared by the devices of one system, so each device test builds its own system
 * and nothing carries over between tests.
 */
#include "platform/input/input_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/input/dik_codes.h"
#include "platform/input/input_system.h"
#include "platform/input/mouse_state.h"

namespace tervalo {
namespace {

// Returns a device that is set up but not yet acquired, because the format and level can only be
// changed before Acquire. The checks are EXPECT since gtest's ASSERT macros work only in functions
// returning void.
std::unique_ptr<InputDevice> MakeDevice(InputSystem& system, InputDeviceKind kind,
                                        std::uint32_t level = DISCL_NONEXCLUSIVE |
                                                              DISCL_FOREGROUND) {
  std::unique_ptr<InputDevice> device;
  EXPECT_EQ(system.CreateDevice(kind, &device), S_OK);
  const InputDataFormat format =
      kind == InputDeviceKind::kKeyboard ? InputDataFormat::kKeyboard : InputDataFormat::kMouse;
  EXPECT_EQ(device->SetDataFormat(format), DI_OK);
  EXPECT_EQ(device->SetCooperativeLevel(level), DI_OK);
  return device;
}

// Reads the whole key table and checks the result code, so a test can also call it just to confirm
// a failure and ignore the returned array.
std::array<std::uint8_t, 256> ReadKeys(InputDevice& keyboard, HRESULT expected = DI_OK) {
  std::array<std::uint8_t, 256> keys{};
  EXPECT_EQ(keyboard.GetDeviceState(keys.data(), keys.size()), expected);
  return keys;
}

TEST(InputCodes, KeyCodesAreTheKeyboardScanCodes) {
  const struct {
    int code;
    int value;
  } rows[] = {{DIK_ESCAPE, 1},
              {DIK_1, 2},
              {DIK_0, 11},
              {DIK_Q, 16},
              {DIK_W, 17},
              {DIK_E, 18},
              {DIK_A, 30},
              {DIK_S, 31},
              {DIK_D, 32},
              {DIK_Z, 44},
              {DIK_M, 50},
              {DIK_SPACE, 57},
              {DIK_F1, 59},
              {DIK_F10, 68},
              {DIK_NUMPAD0, 82},
              {DIK_F12, 88},
              {DIK_NUMPADENTER, 156},
              {DIK_RCONTROL, 157},
              {DIK_DIVIDE, 181},
              {DIK_RMENU, 184},
              {DIK_HOME, 199},
              {DIK_UP, 200},
              {DIK_LEFT, 203},
              {DIK_RIGHT, 205},
              {DIK_DOWN, 208},
              {DIK_INSERT, 210},
              {DIK_DELETE, 211},
              {DIK_APPS, 221}};
  // The codes above 127 are extended keys: the plain scan code with bit 7 set, as in 29 + 128 =
  // 157 for right Ctrl.
  for (const auto& row : rows) EXPECT_EQ(row.code, row.value);
  // Three 4-byte axes and four button bytes, as in DirectInput's DIMOUSESTATE.
  static_assert(sizeof(MouseState) == 16);
}

TEST(InputDevice, KeyStateHasBit7ForHeldKeys) {
  InputSystem system;
  auto keyboard = MakeDevice(system, InputDeviceKind::kKeyboard);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  // Acquiring twice is harmless: DI_NOEFFECT is a success code, not an error.
  EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
  system.KeyDown(DIK_W);
  system.KeyDown(DIK_DELETE);
  system.KeyDown(300);  // out of range: ignored
  auto keys = ReadKeys(*keyboard);
  EXPECT_EQ(keys[DIK_W], 0x80);
  EXPECT_EQ(keys[DIK_DELETE], 0x80);
  EXPECT_EQ(keys[DIK_A], 0);
  // Releasing one key must leave the other held, as the checks below confirm.
  system.KeyUp(DIK_W);
  keys = ReadKeys(*keyboard);
  EXPECT_EQ(keys[DIK_W], 0);
  EXPECT_EQ(keys[DIK_DELETE], 0x80);
}

TEST(InputDevice, RefusesWrongSetUpAndBuffers) {
  InputSystem system;
  std::unique_ptr<InputDevice> keyboard;
  ASSERT_EQ(system.CreateDevice(InputDeviceKind::kKeyboard, &keyboard), S_OK);
  EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  EXPECT_EQ(keyboard->SetDataFormat(InputDataFormat::kMouse), DIERR_INVALIDPARAM);
  // A level must name exactly one of exclusive and nonexclusive; this call gives both and the next
  // gives neither.
  EXPECT_EQ(keyboard->SetCooperativeLevel(DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetCooperativeLevel(DISCL_FOREGROUND), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->SetBufferSize(-1), DIERR_INVALIDPARAM);
  ASSERT_EQ(keyboard->SetDataFormat(InputDataFormat::kKeyboard), DI_OK);
  // Succeeds although both SetCooperativeLevel calls were refused, so a data format is all that
  // Acquire strictly needs here.
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  // While acquired, the setup is frozen, and even setting the format it already has is refused.
  EXPECT_EQ(keyboard->SetDataFormat(InputDataFormat::kKeyboard), DIERR_ACQUIRED);
  EXPECT_EQ(keyboard->SetCooperativeLevel(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DIERR_ACQUIRED);
  std::uint8_t small[16];
  // The size must fit the device's format: a keyboard read needs 256 bytes, one per key code.
  EXPECT_EQ(keyboard->GetDeviceState(small, sizeof small), DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard->GetDeviceState(nullptr, 256), DIERR_INVALIDPARAM);
  EXPECT_EQ(system.CreateDevice(InputDeviceKind::kMouse, nullptr), E_INVALIDARG);
}

TEST(InputDevice, AbsentDeviceIsNotCreated) {
  InputSystem system;
  system.SetDevicePresent(InputDeviceKind::kMouse, false);
  // Starts out non-null so that the check after the failed call can show that CreateDevice clears
  // the pointer.
  std::unique_ptr<InputDevice> mouse =
      std::make_unique<InputDevice>(InputDeviceKind::kMouse, nullptr);
  EXPECT_EQ(system.CreateDevice(InputDeviceKind::kMouse, &mouse), DIERR_DEVICENOTREG);
  EXPECT_EQ(mouse, nullptr);
  std::unique_ptr<InputDevice> keyboard;
  // Presence is kept per kind, so a missing mouse does not affect the keyboard.
  EXPECT_EQ(system.CreateDevice(InputDeviceKind::kKeyboard, &keyboard), S_OK);
}

TEST(InputDevice, FocusLossLosesForegroundDevicesUntilReacquired) {
  InputSystem system;
  auto keyboard = MakeDevice(system, InputDeviceKind::kKeyboard);
  // A second keyboard on the same system, differing only in its background level, shows which
  // effects of the focus loss depend on that level.
  auto background =
      MakeDevice(system, InputDeviceKind::kKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  ASSERT_EQ(background->Acquire(), DI_OK);
  system.KeyDown(DIK_W);

  system.FocusLost();
  EXPECT_FALSE(system.foreground());
  EXPECT_FALSE(keyboard->acquired());
  EXPECT_EQ(keyboard->Poll(), DIERR_INPUTLOST);
  ReadKeys(*keyboard, DIERR_INPUTLOST);
  ReadKeys(*keyboard, DIERR_INPUTLOST);  // stays lost, read after read
  // A foreground device cannot be acquired again until the focus is back.
  EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
  // A background device keeps reading; the focus loss let go of the key.
  EXPECT_EQ(ReadKeys(*background)[DIK_W], 0);
  system.KeyDown(DIK_S);  // the window hears no keys while unfocused
  EXPECT_EQ(ReadKeys(*background)[DIK_S], 0);

  system.FocusGained();
  ReadKeys(*keyboard, DIERR_INPUTLOST);  // the focus coming back does not reacquire
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  system.KeyDown(DIK_S);
  EXPECT_EQ(ReadKeys(*keyboard)[DIK_S], 0x80);

  EXPECT_EQ(keyboard->Unacquire(), DI_OK);
  EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);
  // Giving the device up on purpose yields DIERR_NOTACQUIRED, whereas losing it with the focus
  // yielded DIERR_INPUTLOST.
  EXPECT_EQ(keyboard->Poll(), DIERR_NOTACQUIRED);
  ReadKeys(*keyboard, DIERR_NOTACQUIRED);
}

TEST(InputDevice, ForegroundAcquireNeedsTheFocus) {
  InputSystem system;
  system.FocusLost();
  // Creating and configuring a device works without the focus; only Acquire is refused.
  auto keyboard = MakeDevice(system, InputDeviceKind::kKeyboard);
  EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
  // The device was never acquired, so there was nothing to lose and the code is not
  // DIERR_INPUTLOST.
  ReadKeys(*keyboard, DIERR_NOTACQUIRED);
  system.FocusGained();
  EXPECT_EQ(keyboard->Acquire(), DI_OK);
  ReadKeys(*keyboard);
}

TEST(InputDevice, MouseReportsMovementSinceItsLastRead) {
  InputSystem system;
  auto first = MakeDevice(system, InputDeviceKind::kMouse);
  auto second = MakeDevice(system, InputDeviceKind::kMouse);
  system.MouseMoved(50, 50);  // before any acquire: not reported
  ASSERT_EQ(first->Acquire(), DI_OK);
  ASSERT_EQ(second->Acquire(), DI_OK);
  system.MouseMoved(3, -4);
  system.MouseMoved(2, 1);
  system.WheelTurned(-120);
  system.MouseButton(0, true);
  system.MouseButton(3, true);
  system.MouseButton(4, true);  // no such button
  MouseState state;
  ASSERT_EQ(first->GetDeviceState(&state, sizeof state), DI_OK);
  // Movements add up between reads: 3 + 2 = 5 across and -4 + 1 = -3 down.
  EXPECT_EQ(state.dx, 5);
  EXPECT_EQ(state.dy, -3);
  EXPECT_EQ(state.wheel, -120);
  EXPECT_EQ(state.buttons[0], 0x80);
  EXPECT_EQ(state.buttons[1], 0);
  EXPECT_EQ(state.buttons[3], 0x80);

  system.MouseMoved(1, 1);
  system.MouseButton(0, false);
  ASSERT_EQ(first->GetDeviceState(&state, sizeof state), DI_OK);
  // The first read cleared the movement and wheel totals, so only the latest move shows. Buttons
  // are current state instead, and button 0 reads 0 because it was released.
  EXPECT_EQ(state.dx, 1);
  EXPECT_EQ(state.dy, 1);
  EXPECT_EQ(state.wheel, 0);
  EXPECT_EQ(state.buttons[0], 0);
  // Each device counts from its own last read.
  ASSERT_EQ(second->GetDeviceState(&state, sizeof state), DI_OK);
  // This device had not been read before, so it gets all three moves: 3 + 2 + 1 = 6 and -4 + 1 + 1
  // = -2.
  EXPECT_EQ(state.dx, 6);
  EXPECT_EQ(state.dy, -2);

  system.FocusLost();
  system.MouseMoved(9, 9);
  system.FocusGained();
  // Needed because the focus loss took the device away and regaining focus does not restore it.
  // The total then starts afresh: 1, not 9 + 1 = 10.
  ASSERT_EQ(first->Acquire(), DI_OK);
  system.MouseMoved(1, 0);
  ASSERT_EQ(first->GetDeviceState(&state, sizeof state), DI_OK);
  EXPECT_EQ(state.dx, 1);          // movement while the device was lost is dropped
  EXPECT_EQ(state.buttons[3], 0);  // the focus loss let go of the buttons
}

}  // namespace
}  // namespace tervalo
