// The motion tool's core driven headless: a software display on a fake platform with a window in
// memory, recorded dialogs and messages, a manual clock and a recording window host.
#include "motiontool/tool_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "motiontool/tool_commands.h"
#include "platform/input/virtual_keys.h"
#include "recording_window_host.h"
#include "render/view_aid_menu.h"
#include "support/fake_gfx_platform.h"
#include "support/manual_clock.h"
#include "support/recording_ui.h"
#include "tool_sample_files.h"

namespace tervalo {
namespace {

using testing::RecordingWindowHost;

// A view device that drops the matrix it is given. The camera functions need a device to report
// to, so expected views can be worked out through it without touching the display under test.
class NullViewDevice final : public ToolViewDevice {
 public:
  void SetViewTransform(const Matrix4&) override {}
};

class ToolShellTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite and writes the samples into the working
  // directory. Tests load them by bare name and share them, so a test that alters one must put it
  // back.
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(testing::WriteSampleFiles(".", &error)) << error;
  }

  // Opens the display as window creation does.
  void Start() { ASSERT_EQ(shell.Start(), S_OK); }

  // The character has to come first, because a motion is refused while none is loaded. With
  // motions, walk.tae becomes motion 0 and run.tae motion 1, the numbers the tests rely on. A
  // failed ASSERT here leaves this helper but not the calling test.
  void LoadHero(bool withMotions) {
    ASSERT_EQ(shell.LoadCharacterFile("hero.tce"), S_OK);
    if (withMotions) {
      ASSERT_EQ(shell.LoadMotionFile("walk.tae"), S_OK);
      ASSERT_EQ(shell.LoadMotionFile("run.tae"), S_OK);
    }
  }

  // The camera as the reset leaves it, for building expected views.
  static ToolCamera ResetCamera() {
    ToolCamera camera;
    NullViewDevice device;
    ResetToolCamera(camera, device);
    return camera;
  }

  // Reads the view back from the device instead of from the shell's camera, so comparing the two
  // shows that the matrix really arrived there. It needs an open display, so call it after Start.
  Matrix4 DeviceView() {
    D3DMATRIX m;
    EXPECT_EQ(display.Device()->GetTransform(D3DTRANSFORMSTATE_VIEW, &m), S_OK);
    return FromD3DMatrix(m);
  }

  // Members are built in this order and destroyed in reverse. The platform wraps the software one,
  // the display is built on platform and window, and the shell on the display, the dialogs, the
  // clock and the host, so the shell has to stay last.
  ScopedRecordingUi recording;
  SoftwareGfxPlatform software;
  FakeGfxPlatform platform{software, FakeGfxConfig{}};
  CapturedWindow window{kToolClientWidth, kToolClientHeight, 100, 50};
  DisplayDevice display{platform, &window};
  // A start well past zero matters to the frame rate test: the shell's rateTime begins at 0, so
  // 5000 is already more than a second later on the first frame.
  ManualClock clock{5000};
  RecordingWindowHost host;
  ToolShell shell{display, recording.ui, clock, host};
};

TEST_F(ToolShellTest, StartOpensTheDisplayAndResetsTheCamera) {
  EXPECT_EQ(shell.state().ready, 0);
  Start();
  EXPECT_EQ(shell.state().ready, 1);
  EXPECT_TRUE(display.IsOpen());
  EXPECT_EQ(display.RenderWidth(), 640);
  EXPECT_EQ(display.RenderHeight(), 480);
  // Camera and device are checked separately: the first shows that the reset ran, the second that
  // its view was also sent to the device.
  EXPECT_EQ(shell.camera().view, ResetCamera().view);
  EXPECT_EQ(DeviceView(), ResetCamera().view);
  EXPECT_EQ(shell.sceneState().lightPosition, Vector3(4, 4, -4));
  EXPECT_TRUE(recording.ui.messages.empty());
}

TEST_F(ToolShellTest, StartOnADisplayThatCannotOpenSetsUpNothing) {
  // Set before Start, since the depth is looked at while the display opens. An 8-bit desktop makes
  // the opening fail.
  platform.config().desktopBitDepth = 8;
  EXPECT_TRUE(FAILED(shell.Start()));
  EXPECT_EQ(shell.state().ready, 0);
  // A failed start asks for the window to be closed as well as reporting one message. The shell
  // object lives on with ready at 0.
  EXPECT_TRUE(display.closeRequested());
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_NE(recording.ui.messages[0].text.find("디바이스 정의에 실패했습니다."), std::string::npos);
  // With ready still 0 a frame returns a failure code instead of drawing on a device that was
  // never set up.
  EXPECT_TRUE(FAILED(shell.RunToolFrame()));
}

// Each mode and axis: which coordinate is watched, and the camera operation a greater and a
// smaller value run. The other coordinate is moved too and must not count.
TEST_F(ToolShellTest, DragStepTable) {
  enum Op { kPan, kOrbit };
  const struct {
    int modeCommand;
    int axisCommand;
    bool watchesX;
    Op op;
    ToolCameraAxis axis;
  } rows[] = {
      {kCmdMove, kCmdAxisX, true, kPan, ToolCameraAxis::kSide},
      {kCmdMove, kCmdAxisY, false, kPan, ToolCameraAxis::kUp},
      {kCmdMove, kCmdAxisZ, false, kPan, ToolCameraAxis::kLook},
      {kCmdRotate, kCmdAxisX, false, kOrbit, ToolCameraAxis::kSide},
      {kCmdRotate, kCmdAxisY, true, kOrbit, ToolCameraAxis::kUp},
      {kCmdRotate, kCmdAxisZ, true, kOrbit, ToolCameraAxis::kLook},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.modeCommand << " " << row.axisCommand);
    // A new shell for each row starts with last values of 0 and no button held, so rows cannot
    // affect one another. It is not started: the drag arithmetic is checked on the camera alone.
    ToolShell fresh(display, recording.ui, clock, host);
    // Without Start nothing has reset this camera yet. The front view command brings it to the
    // same view as ResetCamera, the base from which the expected view is built.
    fresh.OnCommand(kCmdFrontView);
    fresh.OnCommand(row.modeCommand);
    fresh.OnCommand(row.axisCommand);
    ToolCamera expected = ResetCamera();
    NullViewDevice device;
    // Applies one expected step to the running expected camera: 1 unit for a pan, 5 degrees for an
    // orbit. The sign is -1 for a growing watched value and +1 for a shrinking one.
    auto step = [&](float sign) {
      if (row.op == kPan) {
        PanToolCamera(expected, row.axis, sign * 1.0f, device);
      } else {
        OrbitToolCamera(expected, row.axis, sign * 5.0f, device);
      }
    };
    // Puts the watched value into x or y as the row says and the other value into the remaining
    // coordinate, so one sequence of moves serves all six rows.
    auto move = [&](int watched, int other) {
      if (row.watchesX) {
        fresh.OnMouseMove(watched, other);
      } else {
        fresh.OnMouseMove(other, watched);
      }
    };
    // This move must not be remembered either. If 7 were stored here, the same move after the
    // button press would compare equal and take no step.
    move(7, 3);  // no button: nothing
    EXPECT_EQ(fresh.camera().view, expected.view);
    fresh.OnLButtonDown();
    move(7, 3);  // greater than the last value 0, however far: one step with the first amount
    step(-1.0f);
    EXPECT_EQ(fresh.camera().view, expected.view);
    move(7, 90);  // equal watched value: nothing, whatever the other coordinate does
    EXPECT_EQ(fresh.camera().view, expected.view);
    move(2, 90);  // smaller: the second amount
    step(1.0f);
    EXPECT_EQ(fresh.camera().view, expected.view);
    move(-30000, 90);  // signed coordinates left of or above the client area
    step(1.0f);
    EXPECT_EQ(fresh.camera().view, expected.view);
    // Only the watched coordinate is remembered during a drag. The other one was sent as 3 and
    // then 90, yet its stored value must still be the initial 0.
    const int lastWatched = row.watchesX ? fresh.state().lastX : fresh.state().lastY;
    const int lastOther = row.watchesX ? fresh.state().lastY : fresh.state().lastX;
    EXPECT_EQ(lastWatched, -30000);
    EXPECT_EQ(lastOther, 0);
    fresh.OnLButtonUp();
    // After release, 50 is far greater than the stored -30000 and would cause a step if the button
    // still counted as held.
    move(50, 50);
    EXPECT_EQ(fresh.camera().view, expected.view);
  }
}

TEST_F(ToolShellTest, DragIsAppliedToTheDevicesView) {
  Start();
  shell.OnLButtonDown();
  shell.OnMouseMove(10, 0);  // rotate about Y (the start state): -5 degrees
  EXPECT_NE(shell.camera().view, ResetCamera().view);
  // Compares the device with the turned camera, so a drag that updated the shell's own view
  // without passing it on would fail here.
  EXPECT_EQ(DeviceView(), shell.camera().view);
  // The value 5 is still right of the start, but smaller than the last value 10. Direction comes
  // from the previous message and not from where the button went down.
  shell.OnMouseMove(5, 0);  // +5 degrees back
  for (int i = 0; i < 16; ++i) {
    // The two turns cancel only up to float rounding, so the sixteen elements are compared with a
    // tolerance instead of exactly.
    EXPECT_NEAR(shell.camera().view.Data()[i], ResetCamera().view.Data()[i], 1e-5f);
  }
}

TEST_F(ToolShellTest, LightKeysMoveTheLightAndTheDevicesLight) {
  Start();
  const struct {
    int key;
    Vector3 change;
  } rows[] = {
      {VK_LEFT, {0.2f, 0, 0}}, {VK_RIGHT, {-0.2f, 0, 0}}, {VK_HOME, {0, 0.2f, 0}},
      {VK_END, {0, -0.2f, 0}}, {VK_UP, {0, 0, 0.2f}},     {VK_DOWN, {0, 0, -0.2f}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    // Read again for each row because the keys act on wherever the previous row left the light.
    // LEFT takes x from 4 to about 4.2, and RIGHT then starts from there.
    const Vector3 before = shell.sceneState().lightPosition;
    shell.OnKeyDown(row.key);
    const Vector3 after = shell.sceneState().lightPosition;
    EXPECT_EQ(after, before + row.change);
    D3DLIGHT7 light;
    ASSERT_EQ(display.Device()->GetLight(0, &light), S_OK);
    EXPECT_EQ(light.position.x, after.x);
    EXPECT_EQ(light.position.y, after.y);
    EXPECT_EQ(light.position.z, after.z);
    // SetLight replaces the whole light record, so a key handler that filled in just the position
    // would wipe the attenuation. This checks that the rest is sent along too.
    EXPECT_EQ(light.attenuation0, 1.0f);
  }
}

TEST_F(ToolShellTest, MotionKeys) {
  Start();
  LoadHero(false);
  // A reference into the shell's own character, not a copy. The test reads results through it and
  // also writes it to set up the rows below.
  PlaybackState& playback = shell.character().playback;
  // Without motions INSERT and DELETE do nothing.
  shell.OnKeyDown(VK_INSERT);
  shell.OnKeyDown(VK_DELETE);
  EXPECT_EQ(playback.transitioning, 0);
  EXPECT_EQ(playback.currentMotion, 0);

  ASSERT_EQ(shell.LoadMotionFile("walk.tae"), S_OK);
  ASSERT_EQ(shell.LoadMotionFile("run.tae"), S_OK);
  // Loading the same name twice adds a second entry instead of replacing the first. That gives
  // three motions, enough to tell a middle step from the wrap after the last.
  ASSERT_EQ(shell.LoadMotionFile("walk.tae"), S_OK);  // a third, under the same name
  const struct {
    int key;
    int from;
    int to;
  } rows[] = {
      {VK_INSERT, 0, 1}, {VK_INSERT, 1, 2}, {VK_INSERT, 2, 0},  // wraps after the last
      {VK_DELETE, 2, 1}, {VK_DELETE, 1, 0}, {VK_DELETE, 0, 0},  // stops at 0
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.key << " from " << row.from);
    // Set directly so that a row does not depend on the previous one. Clearing transitioning
    // matters as well: otherwise a key that did nothing would still show the 1 left by the row
    // before.
    playback.currentMotion = row.from;
    playback.transitioning = 0;
    shell.OnKeyDown(row.key);
    EXPECT_EQ(playback.currentMotion, row.to);
    EXPECT_EQ(playback.transitioning, 1);  // also DELETE on motion 0: its blend restarts
    EXPECT_EQ(playback.previousMotion, row.from);
    EXPECT_EQ(playback.currentFrame, 4.0f);  // the start frame of every sample motion
  }
}

TEST_F(ToolShellTest, PlayAndFrameKeys) {
  Start();
  LoadHero(true);
  PlaybackState& playback = shell.character().playback;
  // Space toggles: the first press sets playing to 1 and the second sets it back to 0. No tool
  // frame is run in this test, so any change of currentFrame comes from the keys alone.
  shell.OnKeyDown(VK_SPACE);
  EXPECT_EQ(playback.playing, 1);
  shell.OnKeyDown(VK_SPACE);
  EXPECT_EQ(playback.playing, 0);

  shell.OnKeyDown(VK_SPACE);
  shell.OnKeyDown(VK_OEM_PERIOD);  // stops play and steps forward
  EXPECT_EQ(playback.playing, 0);
  EXPECT_EQ(playback.currentFrame, 1.0f);
  shell.OnKeyDown(VK_OEM_PERIOD);
  EXPECT_EQ(playback.currentFrame, 2.0f);
  shell.OnKeyDown(VK_SPACE);
  shell.OnKeyDown(VK_OEM_COMMA);
  EXPECT_EQ(playback.playing, 0);
  EXPECT_EQ(playback.currentFrame, 1.0f);
  // The frame stands at 1, so the first press reaches 0 and the second has to stay there instead
  // of going to -1.
  shell.OnKeyDown(VK_OEM_COMMA);
  shell.OnKeyDown(VK_OEM_COMMA);  // clamped at 0
  EXPECT_EQ(playback.currentFrame, 0.0f);
  // A step while a blend is pending only cancels it.
  shell.OnKeyDown(VK_INSERT);
  // INSERT moved to motion 1 and put the frame at its start, 4. The next key uses itself up on
  // ending the blend and leaves 4, and the one after that steps to 5.
  ASSERT_EQ(playback.transitioning, 1);
  shell.OnKeyDown(VK_OEM_PERIOD);
  EXPECT_EQ(playback.transitioning, 0);
  EXPECT_EQ(playback.currentFrame, 4.0f);
  shell.OnKeyDown(VK_OEM_PERIOD);
  EXPECT_EQ(playback.currentFrame, 5.0f);
}

TEST_F(ToolShellTest, FramesPlayTheMotionAndBlendToTheNext) {
  Start();
  LoadHero(true);
  PlaybackState& playback = shell.character().playback;
  shell.OnKeyDown(VK_SPACE);
  // Speed 30: one frame per 30 ms at most.
  for (int i = 0; i < 6; ++i) {
    // Six passes 15 ms apart cover 90 ms, which at 30 ms a frame gives three steps. Passes that
    // come before a frame is due draw without advancing it.
    clock.Advance(15);
    EXPECT_EQ(shell.RunToolFrame(), S_OK);
  }
  EXPECT_EQ(playback.currentFrame, 3.0f);
  // Starts the blend to motion 1 while playing. The frame is held at that motion's start for the
  // whole blend, so it still reads 4 once the blend is over.
  shell.OnKeyDown(VK_INSERT);
  for (int step = 1; step <= 10; ++step) {
    clock.Advance(20);
    shell.RunToolFrame();
    // The blend takes ten steps: transitioning stays 1 through the ninth and drops to 0 on the
    // tenth. The step number is printed if this fails.
    EXPECT_EQ(playback.transitioning, step < 10 ? 1 : 0) << step;
  }
  EXPECT_EQ(playback.currentMotion, 1);
  EXPECT_EQ(playback.currentFrame, 4.0f);
  // With the blend over, ordinary play resumes, and 30 ms later the frame goes from 4 to 5.
  clock.Advance(30);
  shell.RunToolFrame();
  EXPECT_EQ(playback.currentFrame, 5.0f);
  // The posed frame differs from the bind pose that an unplayed character shows.
  const ToolObject& body = shell.character().objects.back();
  // An ASSERT because the next comparison has to differ in values. Vectors of unequal length, such
  // as a deformed list that was never filled, would also compare unequal and pass for the wrong
  // reason.
  ASSERT_EQ(body.deformedVertices.size(), body.vertices.size());
  EXPECT_NE(body.deformedVertices, body.vertices);
}

TEST_F(ToolShellTest, FrameRateCountsFramesOfMoreThanASecond) {
  Start();
  // rateTime starts at 0 and the clock at 5000: the first frame already closes a period.
  shell.RunToolFrame();
  EXPECT_EQ(shell.state().frameRate, 1);
  EXPECT_EQ(shell.state().rateTime, 5000u);
  for (int i = 0; i < 9; ++i) {
    clock.Advance(100);
    shell.RunToolFrame();  // up to 5900: not more than a second yet
  }
  EXPECT_EQ(shell.state().frameRate, 1);
  clock.Advance(100);
  shell.RunToolFrame();  // 6000: exactly a second is not more
  EXPECT_EQ(shell.state().frameRate, 1);
  clock.Advance(1);
  shell.RunToolFrame();
  // The period from 5000 to 6001 holds nine frames up to 5900, one at 6000 and the one at 6001
  // that closes it, so 11. The closing frame belongs to the period it ends.
  EXPECT_EQ(shell.state().frameRate, 11);
  EXPECT_EQ(shell.state().frameCounter, 0);
  EXPECT_EQ(shell.state().rateTime, 6001u);
  EXPECT_EQ(shell.StatusLines()[1].text, "11");
}

TEST_F(ToolShellTest, StatusLines) {
  Start();
  // Each entry is x, y and text. The rate line reads 0 because no frame has run, and the rows down
  // the left edge are 16 pixels apart.
  std::vector<TextLine> expected = {
      {300, 0, "x:4.000000 y:4.000000 z:-4.000000"},
      {0, 0, "0"},
      {0, 16, "Texture Cnt : 0"},
      {0, 32, "Motion : 0, CurMotion : 0, CurFrame : 0.0000"},
  };
  EXPECT_EQ(shell.StatusLines(), expected);  // no motion line without motions

  LoadHero(true);
  // Chooses motion 1, run.tae, which also places the frame at 4. RIGHT then takes 0.2 off the
  // light's x, giving the 3.8 expected below.
  shell.OnKeyDown(VK_INSERT);
  shell.OnKeyDown(VK_RIGHT);
  expected = {
      {300, 0, "x:3.800000 y:4.000000 z:-4.000000"},
      {0, 0, "0"},
      {0, 16, "Texture Cnt : 1"},
      {0, 32, "Motion : 2, CurMotion : 1, CurFrame : 4.0000"},
      {0, 48, "1 : Motion Name : run.tae, S-F : 4, E-F : 34, P-S : 30"},
  };
  EXPECT_EQ(shell.StatusLines(), expected);
}

TEST_F(ToolShellTest, FrameShowsBlueWithTheStatusText) {
  Start();
  ASSERT_EQ(shell.RunToolFrame(), S_OK);
  EXPECT_EQ(window.framesShown(), 1);
  const ArgbImage& shown = window.pixels();
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  // The mask drops the alpha byte, so only the colour is compared. The centre and the last pixel
  // of the last row together show that the clear covers the full 640 by 480.
  EXPECT_EQ(shown.At(320, 240) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(shown.At(639, 479) & 0xFFFFFF, 0x0000FFu);
  // The motion line (0, 32) has text on the blue; the row band below the last line has none.
  int textPixels = 0;
  int pixelsBelow = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 300; ++x) {
      // Any pixel that is not the background blue counts as text, so the test depends on neither
      // the font nor the exact glyph shapes.
      if ((shown.At(x, 32 + y) & 0xFFFFFF) != 0x0000FF) ++textPixels;
      if ((shown.At(x, 64 + y) & 0xFFFFFF) != 0x0000FF) ++pixelsBelow;
    }
  }
  EXPECT_GT(textPixels, 100);
  EXPECT_EQ(pixelsBelow, 0);
}

TEST_F(ToolShellTest, FrameDrawsTheCharacterAndTheLightViewPreview) {
  Start();
  LoadHero(true);
  ASSERT_EQ(shell.RunToolFrame(), S_OK);
  const ArgbImage& shown = window.pixels();
  // The character stands on the screen's centre line, its torso around (320, 120); the preview
  // quad at (200, 0)-(232, 32) is the white light view with its dark silhouette.
  EXPECT_NE(shown.At(320, 120) & 0xFFFFFF, 0x0000FFu);
  // A point on the same centre line below the character is still background, so the pixel tested
  // above is the figure and not a wrong clear colour.
  EXPECT_EQ(shown.At(320, 300) & 0xFFFFFF, 0x0000FFu);
  int white = 0;
  int dark = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 200; x < 232; ++x) {
      const std::uint32_t p = shown.At(x, y) & 0xFFFFFF;
      if (p == 0xFFFFFF) ++white;
      if (p == 0) ++dark;
    }
  }
  // The quad holds 32 by 32, or 1024 pixels. Loose lower bounds show that both the white ground
  // and the silhouette are there without fixing the exact outline.
  EXPECT_GT(white, 200);
  EXPECT_GT(dark, 10);
}

TEST_F(ToolShellTest, NewResetsAxisAndModeWithTheirCheckMarks) {
  Start();
  LoadHero(true);
  // Axis, mode and shading are all moved off their start values first, so the checks after New can
  // tell a reset from a setting that never changed.
  shell.OnCommand(kCmdAxisX);
  shell.OnCommand(kCmdMove);
  shell.OnCommand(kCmdFlatShade);
  EXPECT_TRUE(host.checks[kCmdAxisX]);
  EXPECT_FALSE(host.checks[kCmdAxisY]);
  EXPECT_TRUE(host.checks[kCmdMove]);
  EXPECT_FALSE(host.checks[kCmdRotate]);
  shell.OnLButtonDown();
  // A drag in move mode shifts the camera, so the view comparison after New shows a real reset.
  shell.OnMouseMove(3, 3);
  shell.OnLButtonUp();

  shell.OnCommand(kCmdNew);
  // 1 stands for Y here and 1 for rotate in the next check, as the check marks expected further
  // down confirm.
  EXPECT_EQ(shell.state().axis, 1);
  EXPECT_EQ(shell.state().dragMode, 1);
  EXPECT_EQ(shell.state().renderMode, 2);  // New leaves the rendering as it was
  EXPECT_EQ(shell.character().ObjectCount(), 0);
  EXPECT_EQ(shell.character().motionTable.MotionCount(), 0);
  EXPECT_EQ(shell.textures().TextureCount(), 0);
  EXPECT_EQ(shell.camera().view, ResetCamera().view);
  // Emptied so that the map afterwards holds just what opening the menu sets. Comparing whole maps
  // then fails on an entry too many as well as on one too few.
  host.checks.clear();
  shell.OnInitMenuPopup();
  const std::map<int, bool> expected = {
      {kCmdWireFrame, false}, {kCmdGouraudShade, false}, {kCmdFlatShade, true}, {kCmdAxisX, false},
      {kCmdAxisY, true},      {kCmdAxisZ, false},        {kCmdMove, false},     {kCmdRotate, true},
  };
  EXPECT_EQ(host.checks, expected);
  // Dragging now rotates about Y: x is watched.
  ToolCamera turned = ResetCamera();
  NullViewDevice device;
  OrbitToolCamera(turned, ToolCameraAxis::kUp, -5.0f, device);
  shell.OnLButtonDown();
  shell.OnMouseMove(4, 3);  // x greater than the last 3
  EXPECT_EQ(shell.camera().view, turned.view);
}

TEST_F(ToolShellTest, ContextMenuShowsTheStatesCheckMarks) {
  shell.OnCommand(kCmdWireFrame);
  shell.OnCommand(kCmdAxisZ);
  // No Start in this test: the marks are taken from the shell's state, so an open display is not
  // needed. The negative y must reach the host unchanged.
  shell.OnContextMenu(120, -5);
  ASSERT_EQ(host.contextMenus.size(), 1u);
  EXPECT_EQ(host.contextMenus[0].x, 120);
  EXPECT_EQ(host.contextMenus[0].y, -5);
  const ToolMenuChecks& checks = host.contextMenus[0].checks;
  EXPECT_TRUE(checks.IsChecked(kCmdWireFrame));
  EXPECT_FALSE(checks.IsChecked(kCmdGouraudShade));
  EXPECT_TRUE(checks.IsChecked(kCmdAxisZ));
  // Rotate was never chosen here; it is marked because it is the mode the shell starts in.
  EXPECT_TRUE(checks.IsChecked(kCmdRotate));
  EXPECT_FALSE(checks.IsChecked(kCmdExit));
}

TEST_F(ToolShellTest, RenderModeCommandsSetTheDeviceStates) {
  Start();
  const struct {
    int command;
    std::uint32_t fill;
    std::uint32_t shade;
  } rows[] = {
      {kCmdFlatShade, 3, D3DSHADE_FLAT},
      {kCmdGouraudShade, 3, D3DSHADE_GOURAUD},
      {kCmdWireFrame, 2, D3DSHADE_GOURAUD},  // wireframe leaves the shading alone
  };
  // The order of the rows matters. Wireframe does not touch the shading, so its row expects
  // Gouraud just because the Gouraud row ran before it; after the flat row it would have to expect
  // flat.
  for (const auto& row : rows) {
    shell.OnCommand(row.command);
    std::uint32_t fill = 0;
    std::uint32_t shade = 0;
    display.Device()->GetRenderState(D3DRENDERSTATE_FILLMODE, &fill);
    display.Device()->GetRenderState(D3DRENDERSTATE_SHADEMODE, &shade);
    EXPECT_EQ(fill, row.fill) << row.command;
    EXPECT_EQ(shade, row.shade) << row.command;
  }
}

TEST_F(ToolShellTest, TaeLoadIsRefusedWithoutACharacter) {
  Start();
  // An answer is queued on purpose. If the command opened its dialog in spite of the refusal, it
  // would find a valid file and the motion count would show it.
  recording.ui.openAnswers.push_back({"walk.tae"});
  shell.OnCommand(kCmdTaeLoad);
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_EQ(recording.ui.messages[0].title, kNoticeTitle);
  EXPECT_EQ(recording.ui.messages[0].text, kNoCharacterNotice);
  EXPECT_TRUE(recording.ui.dialogRequests.empty());  // no dialog was opened
  EXPECT_EQ(shell.character().motionTable.MotionCount(), 0);
}

TEST_F(ToolShellTest, LoadCommandsUseTheirDialogs) {
  Start();
  // Answers are used up in order, one per dialog: the character, then a motion name, then an empty
  // answer that stands for cancelling.
  recording.ui.openAnswers = {{"hero.tce"}, {"walk.TAE"}, {}};
  shell.OnCommand(kCmdTceLoad);
  ASSERT_EQ(recording.ui.dialogRequests.size(), 1u);
  EXPECT_EQ(recording.ui.dialogRequests[0].filter, "Tervalo Character files (*.TCE)|*.tce");
  EXPECT_EQ(recording.ui.dialogRequests[0].defaultExtension, "Tce");
  EXPECT_TRUE(recording.ui.dialogRequests[0].mustExist);
  EXPECT_EQ(shell.character().ObjectCount(), 8);
  EXPECT_EQ(shell.textures().TextureCount(), 1);

  // walk.TAE does not exist under that name: the extension passes, and the file is named.
  shell.OnCommand(kCmdTaeLoad);
  ASSERT_EQ(recording.ui.dialogRequests.size(), 2u);
  EXPECT_EQ(recording.ui.dialogRequests[1].filter, "Tervalo Animation files (*.TAE)|*.tae");
  EXPECT_EQ(recording.ui.dialogRequests[1].defaultExtension, "Tae");
  EXPECT_EQ(shell.character().motionTable.MotionCount(), 0);
  // The single message is the open failure. Loading the character before it was silent, so a
  // success must add nothing to this list.
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_EQ(recording.ui.messages[0].text, "walk.TAE: the file cannot be opened");
  recording.ui.messages.clear();

  shell.OnCommand(kCmdTaeLoad);  // cancelled
  EXPECT_EQ(shell.character().motionTable.MotionCount(), 0);
  EXPECT_TRUE(recording.ui.messages.empty());

  recording.ui.openAnswers = {{"walk.tae"}};
  shell.OnCommand(kCmdTaeLoad);
  EXPECT_EQ(shell.character().motionTable.MotionCount(), 1);
}

TEST_F(ToolShellTest, TceLoadOfAnotherExtensionOnlyResetsTheCamera) {
  Start();
  LoadHero(false);
  // Moves the camera away from the reset view first; otherwise the comparison after the refused
  // load would hold even if nothing had reset it.
  shell.OnCommand(kCmdTopView);
  // The name contains .tce but does not end in it. The end of the name decides, so the file is
  // passed over and the loaded character stays.
  recording.ui.openAnswers = {{"hero.tce.bak"}};
  shell.OnCommand(kCmdTceLoad);
  EXPECT_EQ(shell.character().ObjectCount(), 8);  // still loaded
  EXPECT_EQ(shell.camera().view, ResetCamera().view);
  // S_FALSE is a success code, so SUCCEEDED() is true for it. A caller that needs to know whether
  // a file was really loaded has to compare with S_OK.
  EXPECT_EQ(shell.LoadCharacterFile("notes.txt"), S_FALSE);
  EXPECT_EQ(shell.LoadMotionFile("walk.tae.txt"), S_FALSE);
}

TEST_F(ToolShellTest, ANewCharacterStartsPlaybackAfresh) {
  Start();
  LoadHero(true);
  // INSERT goes to motion 1 at frame 4, the first period key ends the blend and the second steps
  // on to 5. Both values then differ from the zeros expected after the new load.
  shell.OnKeyDown(VK_INSERT);
  shell.OnKeyDown(VK_OEM_PERIOD);
  shell.OnKeyDown(VK_OEM_PERIOD);
  ASSERT_EQ(shell.character().playback.currentMotion, 1);
  LoadHero(false);
  EXPECT_EQ(shell.character().playback.currentMotion, 0);
  EXPECT_EQ(shell.character().playback.currentFrame, 0.0f);
  ASSERT_EQ(shell.LoadMotionFile("walk.tae"), S_OK);
  EXPECT_EQ(shell.StatusLines().size(), 5u);  // the motion line names the new motion 0
}

// What the user has of a loaded character: its objects' tracks per motion, the motion table,
// the playback, the textures, the camera and the status lines.
struct ToolSnapshot {
  std::vector<std::string> tracks;
  std::vector<std::string> motions;
  PlaybackState playback;
  int lastFrame = 0;
  int textures = 0;
  Matrix4 view;
  std::vector<std::string> status;

  // Copies values and keeps no references, so a snapshot taken before a command stays as it was
  // while the shell changes.
  static ToolSnapshot Of(ToolShell& shell) {
    ToolSnapshot s;
    const ToolCharacter& c = shell.character();
    for (const ToolObject& o : c.objects) {
      std::string line = o.name;
      // Goes through all motion slots up to the capacity and not just the loaded ones. Keys left
      // behind in an unused slot by a half-finished load would therefore show as a difference.
      for (int m = 0; m < kMotionCapacity; ++m) {
        line += " " + std::to_string(o.positionKeys[m].size()) + "/" +
                std::to_string(o.rotationKeys[m].size());
      }
      s.tracks.push_back(line);
    }
    for (const MotionListEntry& e : shell.MotionList()) {
      s.motions.push_back(e.name + " " + std::to_string(e.startFrame) + "-" +
                          std::to_string(e.endFrame) + " " + std::to_string(e.speed));
    }
    s.playback = c.playback;
    s.lastFrame = c.lastFrame;
    s.textures = shell.textures().TextureCount();
    s.view = shell.camera().view;
    for (const TextLine& line : shell.StatusLines()) s.status.push_back(line.text);
    return s;
  }
  // The playback fields are compared one at a time so that a failure names the field. lastTickTime
  // is among them: a refused load must not disturb the timing of a motion that is playing.
  void ExpectSame(const ToolSnapshot& o) const {
    EXPECT_EQ(tracks, o.tracks);
    EXPECT_EQ(motions, o.motions);
    EXPECT_EQ(playback.playing, o.playback.playing);
    EXPECT_EQ(playback.currentFrame, o.playback.currentFrame);
    EXPECT_EQ(playback.currentMotion, o.playback.currentMotion);
    EXPECT_EQ(playback.transitioning, o.playback.transitioning);
    EXPECT_EQ(playback.lastTickTime, o.playback.lastTickTime);
    EXPECT_EQ(lastFrame, o.lastFrame);
    EXPECT_EQ(textures, o.textures);
    EXPECT_EQ(view, o.view);
    EXPECT_EQ(status, o.status);
  }
};

// A refused or unreadable file of either kind leaves the character, its motions, the playback
// and the camera as they were, and says why naming the file.
TEST_F(ToolShellTest, RefusedFilesLeaveEverythingAsItWas) {
  // Uses EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void and this one returns the bytes.
  const auto readAll = [](const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadWholeFile(path, &bytes, &error)) << error;
    return bytes;
  };
  // Returns the name it wrote, so that the table below can create a file in the same expression
  // that fills in its path.
  const auto write = [](const char* name, std::vector<std::uint8_t> bytes) {
    EXPECT_TRUE(WriteFileAtomically(name, bytes.data(), bytes.size())) << name;
    return std::string(name);
  };
  const auto cut = [](std::vector<std::uint8_t> bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
  };
  std::vector<std::uint8_t> otherBones = readAll("walk.tae");
  const std::string head = "Bip01 Head";
  auto at = std::search(otherBones.begin(), otherBones.end(), head.begin(), head.end());
  // Must hold before the overwrite below, which dereferences the position found. "Bip01 " takes
  // offsets 0 to 5 and H is 6, so offset 7 is the e and the name becomes "Bip01 Hxad". The length
  // is unchanged, which leaves the layout of the file intact.
  ASSERT_NE(at, otherBones.end());
  *(at + 7) = 'x';  // "Bip01 Hexd"
  // Revision-1 and version-1 headers with no objects.
  std::vector<std::uint8_t> revision1(24, 0);
  revision1[0] = 1;
  const std::string error = std::string(kErrorTitle) + ": ";
  const std::string notice = std::string(kNoticeTitle) + ": ";
  // Filling this table writes the damaged files to disk as a side effect. Each message starts with
  // its title, which tells the rows expecting an error from those expecting a notice.
  const struct {
    const char* label;
    bool character;  // loaded with the TCE command, else the TAE command
    std::string path;
    std::string message;  // the beginning of the one message
  } rows[] = {
      {"TCE cut short", true, write("cut.tce", cut(readAll("hero.tce"))), error + "cut.tce: "},
      {"TCE empty", true, write("empty.tce", {}), error + "empty.tce: the data ends early"},
      {"TCE of the other revision", true, write("old.tce", revision1),
       notice + "File Version이 다릅니다."},
      {"TCE that is not there", true, "gone.tce", error + "gone.tce: the file cannot be opened"},
      {"TAE cut short", false, write("cut.tae", cut(readAll("walk.tae"))), error + "cut.tae: "},
      {"TAE naming another bone", false, write("other.tae", otherBones),
       notice + "Biped 정보가 일치하지 않습니다."},
      {"TAE of the other version", false, write("old.tae", revision1),
       notice + "File Version이 다릅니다."},
      {"TAE that is not there", false, "gone.tae", error + "gone.tae: the file cannot be opened"},
  };
  Start();
  LoadHero(true);
  // Brings the shell into a state unlike its defaults: motion 1, playing, past its blend and seen
  // from the top. A refused load that quietly reset any of this would then be noticed.
  shell.ChooseMotion(1);
  shell.OnKeyDown(VK_SPACE);
  for (int i = 0; i < 12; ++i) {
    clock.Advance(40);
    shell.RunToolFrame();
  }
  shell.OnCommand(kCmdTopView);
  ASSERT_GT(shell.character().playback.currentFrame, 0.0f);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Taken anew for each row, so damage done by one file is reported for that row and not again
    // for those after it.
    const ToolSnapshot before = ToolSnapshot::Of(shell);
    // Messages pile up over the test. Emptying the list lets each row insist on exactly one.
    recording.ui.messages.clear();
    recording.ui.openAnswers = {{row.path}};
    shell.OnCommand(row.character ? kCmdTceLoad : kCmdTaeLoad);
    ToolSnapshot::Of(shell).ExpectSame(before);
    ASSERT_EQ(recording.ui.messages.size(), 1u);
    const std::string shown = recording.ui.messages[0].title + ": " + recording.ui.messages[0].text;
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // details after a prefix such as "cut.tce: " are left open, and the full text is printed on
    // failure.
    EXPECT_EQ(shown.rfind(row.message, 0), 0u) << shown;
  }
}

// A motion whose dump cannot be written is loaded, plays, and is reported as loaded: the one
// notice names the dump.
TEST_F(ToolShellTest, AMotionWhoseDumpCannotBeWrittenIsLoadedAndSaysSo) {
  Start();
  LoadHero(false);
  // An earlier load of walk.tae may have left a dump file of this name, and create_directory would
  // fail on it.
  std::filesystem::remove_all("walk.tae.txt");
  std::filesystem::create_directory("walk.tae.txt");  // a folder where the dump should go
  recording.ui.messages.clear();
  std::vector<std::string> failed;
  // LoadFiles still returns true and lists nothing as failed: a dump that could not be written
  // does not count against the motion itself.
  EXPECT_TRUE(shell.LoadFiles({"walk.tae"}, nullptr, &failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(shell.character().motionTable.MotionCount(), 1);
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_EQ(recording.ui.messages[0].title, kNoticeTitle);
  EXPECT_EQ(recording.ui.messages[0].text,
            "walk.tae: loaded, but its dump walk.tae.txt could not be written");
  // Removes the folder again so that later tests loading walk.tae can write their dump.
  std::filesystem::remove_all("walk.tae.txt");
}

TEST_F(ToolShellTest, LoadFilesTakesCharactersFirst) {
  Start();
  std::vector<std::string> skipped;
  std::vector<std::string> failed;
  // The result is false although nothing failed, because a skipped file also counts. hero.tce is
  // third in the list but is loaded before walk.tae, which would otherwise be refused.
  EXPECT_FALSE(
      shell.LoadFiles({"walk.tae", "notes.txt", "hero.tce", "run.tae"}, &skipped, &failed));
  EXPECT_EQ(skipped, std::vector<std::string>{"notes.txt"});
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(shell.character().ObjectCount(), 8);
  const std::vector<MotionListEntry> list = shell.MotionList();
  ASSERT_EQ(list.size(), 2u);
  // Moving the character to the front does not reorder the motions: they keep the order in which
  // they were given.
  EXPECT_EQ(list[0].name, "walk.tae");
  EXPECT_EQ(list[1].name, "run.tae");
  EXPECT_EQ(list[1].index, 1);
  // The played range 4 to 34 lies inside the file's own range 0 to 38, and the entry reports both
  // pairs.
  EXPECT_EQ(list[1].startFrame, 4);
  EXPECT_EQ(list[1].endFrame, 34);
  EXPECT_EQ(list[1].fileFirstFrame, 0);
  EXPECT_EQ(list[1].fileLastFrame, 38);
  EXPECT_EQ(list[1].speed, 30);

  shell.OnCommand(kCmdNew);
  failed.clear();
  // New has removed the character, so the motion is now listed as failed, and null is accepted for
  // the list of skipped files.
  EXPECT_FALSE(shell.LoadFiles({"run.tae"}, nullptr, &failed));
  EXPECT_EQ(failed, std::vector<std::string>{"run.tae"});
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_EQ(recording.ui.messages[0].text, kNoCharacterNotice);
  EXPECT_TRUE(shell.LoadFiles({"hero.tce", "walk.tae"}, nullptr, nullptr));
  failed.clear();
  EXPECT_FALSE(shell.LoadFiles({"missing.tce"}, nullptr, &failed));
  EXPECT_EQ(failed, std::vector<std::string>{"missing.tce"});
}

TEST_F(ToolShellTest, MotionListChoosesAMotion) {
  Start();
  LoadHero(true);
  // The host's answers in order: motion 1 for the first list, then -1, which means that nothing
  // was chosen.
  host.motionAnswers = {1, -1};
  shell.OnCommand(kCmdMotionList);
  ASSERT_EQ(host.motionLists.size(), 1u);
  EXPECT_EQ(host.motionLists[0].size(), 2u);
  EXPECT_EQ(host.listCurrentMotions[0], 0);
  EXPECT_EQ(shell.character().playback.currentMotion, 1);
  EXPECT_EQ(shell.character().playback.transitioning, 1);
  // Cleared by hand so that the second list can show a difference: choosing motion 1 again would
  // set it back to 1.
  shell.character().playback.transitioning = 0;
  shell.OnCommand(kCmdMotionList);  // nothing chosen
  EXPECT_EQ(host.listCurrentMotions[1], 1);
  EXPECT_EQ(shell.character().playback.transitioning, 0);
  shell.OnCommand(kCmdMotion);  // the menu's Motion command does nothing
  // Still two lists, so the command has not opened the motion list either.
  EXPECT_EQ(host.motionLists.size(), 2u);
}

TEST_F(ToolShellTest, FocusAndSizeDriveTheFrameLoop) {
  Start();
  EXPECT_FALSE(shell.WantsFrames());  // not active before the window is shown or focused
  shell.OnSize(WindowSizeKind::kRestored);
  EXPECT_TRUE(shell.WantsFrames());
  shell.OnKillFocus();
  EXPECT_FALSE(shell.WantsFrames());
  shell.OnSetFocus();
  EXPECT_TRUE(shell.WantsFrames());
  shell.OnSize(WindowSizeKind::kMinimized);
  EXPECT_FALSE(shell.WantsFrames());
  // One request to repaint over the whole sequence of size and focus changes, not one per change.
  EXPECT_EQ(host.invalidations, 1);
}

TEST_F(ToolShellTest, RestoringRebuildsTheDisplayAndItsTextures) {
  Start();
  LoadHero(true);
  shell.OnCommand(kCmdWireFrame);
  // Moves the light off its set-up position, and the drag below turns the camera. After the
  // rebuild the light must be back at its start, while the view and the render mode must be kept.
  shell.OnKeyDown(VK_LEFT);
  shell.OnLButtonDown();
  shell.OnMouseMove(9, 0);
  shell.OnSize(WindowSizeKind::kMinimized);
  // Read after minimizing, so the comparison below counts just the device made by the restore.
  const int devices = platform.counters().devicesCreated;
  // The window changes size while minimized. The rebuild has to ask the window for its size again,
  // which is why the render width becomes 320 and does not stay 640.
  window.Resize(320, 200);
  shell.OnSize(WindowSizeKind::kRestored);
  EXPECT_EQ(platform.counters().devicesCreated, devices + 1);
  EXPECT_EQ(shell.state().ready, 1);
  EXPECT_EQ(display.RenderWidth(), 320);
  EXPECT_EQ(shell.textures().TextureCount(), 1);
  // The count alone could survive the rebuild without any surface behind it, so the surface and
  // the character's own render texture are checked as well.
  EXPECT_NE(shell.textures().Surface(0), nullptr);
  ASSERT_NE(shell.character().renderTexture, nullptr);
  EXPECT_EQ(shell.sceneState().lightPosition, Vector3(4, 4, -4));  // the set-up's light again
  std::uint32_t fill = 0;
  display.Device()->GetRenderState(D3DRENDERSTATE_FILLMODE, &fill);
  EXPECT_EQ(fill, 2u);  // still the wireframe the menu shows
  // The new device starts without the tool's view. The dragged camera has to be sent to it again,
  // or the character would be drawn from the wrong place.
  EXPECT_EQ(DeviceView(), shell.camera().view);
  EXPECT_EQ(shell.RunToolFrame(), S_OK);
  EXPECT_EQ(window.pixels().width, 320);
}

TEST_F(ToolShellTest, MoveChangesOnlyTheScreenRectangle) {
  Start();
  window.MoveTo(300, 200);
  shell.OnMove(300, 200);
  // The size stays 640 by 480: 300 + 640 = 940 and 200 + 480 = 680.
  EXPECT_EQ(display.ScreenRect(), (RECT{300, 200, 940, 680}));
  EXPECT_EQ(shell.RunToolFrame(), S_OK);
  // Pixels are counted from the window's client corner, so the picture is found at the same place
  // after the move.
  EXPECT_EQ(window.pixels().At(10, 470) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ToolShellTest, ExitAndDestroy) {
  Start();
  LoadHero(false);
  shell.OnCommand(kCmdExit);
  EXPECT_EQ(host.destroyRequests, 1);
  EXPECT_TRUE(display.IsOpen());  // the window's destruction does the rest
  // Makes the shell active first. Otherwise WantsFrames would be false already and the check after
  // OnDestroy would show nothing.
  shell.OnSize(WindowSizeKind::kRestored);
  shell.OnDestroy();
  EXPECT_FALSE(shell.WantsFrames());
  EXPECT_EQ(shell.state().ready, 0);
  EXPECT_FALSE(display.IsOpen());
  EXPECT_EQ(shell.textures().TextureCount(), 0);
  // Comparing the whole list shows that quit was posted exactly once, with code 0.
  EXPECT_EQ(host.quitCodes, std::vector<int>{0});
  EXPECT_TRUE(FAILED(shell.RunToolFrame()));
}

}  // namespace
}  // namespace tervalo

namespace tervalo {
namespace {

// Compares component by component, so the tolerance applies to each axis and not to the distance
// between the points. A failure names the axis.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ToolShellTest, ViewAidsFrameTheHeroKeepingTheDirectionAndFitEveryLoad) {
  Start();
  LoadHero(false);
  // A copy, so it keeps the reset direction while the shell's camera moves.
  const ToolCamera reset = shell.camera();
  shell.OnKeyDown('F');
  // Framing may move the eye but not turn it: look and up have to match the camera from before.
  ExpectNear(shell.camera().look, reset.look);
  ExpectNear(shell.camera().up, reset.up);
  EXPECT_EQ(DeviceView(), shell.camera().view);
  // Framing also sets the pivot of the mouse camera to the character's centre, which the test uses
  // here as its measure of where the hero stands.
  const Vector3 centre = shell.aids().mouse.pivot();
  EXPECT_GT(centre.y, 0.0f);
  // The camera stands straight back from the centre, inside the far plane.
  EXPECT_NEAR(shell.camera().eye.x, centre.x, 1e-3f);
  EXPECT_NEAR(shell.camera().eye.y, centre.y, 1e-3f);
  // The camera looks along +z, so the difference in z is the distance to the centre. Beyond the
  // far plane the character would be clipped away.
  EXPECT_LT(centre.z - shell.camera().eye.z, shell.sceneState().farPlane);

  // The preference: the TCE load resets the camera, and the fit frames it again.
  shell.OnCommand(kCmdFitToCharacter);
  EXPECT_TRUE(shell.aids().fitToCharacter);
  const Matrix4 framed = shell.camera().view;
  std::vector<std::string> failed;
  // The view is the same afterwards because the same character is fitted from the same reset
  // direction, starting from the camera the load has just reset.
  EXPECT_TRUE(shell.LoadFiles({"hero.tce"}, nullptr, &failed));
  EXPECT_EQ(shell.camera().view, framed);
  shell.OnCommand(kCmdFramedTopView);
  ExpectNear(shell.camera().look, {0, -1, 0});
  EXPECT_GT(shell.camera().eye.y, centre.y);
}

TEST_F(ToolShellTest, ViewAidsScrubTheMotionAndPlayAtTheTimelinesSpeed) {
  Start();
  LoadHero(true);
  const TimelineRange range = shell.PlayRange();
  const MotionRecord* walk = shell.character().motionTable.GetMotion(0);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(range.first, static_cast<float>(walk->startFrame));
  EXPECT_EQ(range.last, static_cast<float>(walk->endFrame));
  shell.character().playback.playing = 1;
  // Scrubbing has to stop play, or the next due frame would move on from the place chosen. With
  // the samples' start frame of 4 this goes to frame 7.
  shell.ScrubTo(range.first + 3);
  EXPECT_EQ(shell.character().playback.playing, 0);
  EXPECT_EQ(shell.character().playback.currentFrame, range.first + 3);
  char shown[32];
  std::snprintf(shown, sizeof shown, "CurFrame : %2.4f", static_cast<double>(range.first + 3));
  EXPECT_NE(shell.StatusLines()[3].text.find(shown), std::string::npos)
      << shell.StatusLines()[3].text;

  // Four times as fast, one frame a due pass: the motion's speed is its milliseconds a frame.
  shell.aids().speed = 4.0f;
  shell.character().playback.playing = 1;
  const float start = shell.character().playback.currentFrame;
  // Keeps the interval used below meaningful: a quarter of the motion's speed must come to more
  // than a millisecond.
  ASSERT_GT(walk->speed, 4);
  for (int i = 0; i < 5; ++i) {
    // One millisecond over a quarter of the frame time, so that each pass is due. For a speed of
    // 30 that is 8 ms against the 7.5 ms a frame takes at four times the speed.
    clock.Advance(static_cast<std::uint32_t>(walk->speed / 4 + 1));
    shell.RunToolFrame();
  }
  EXPECT_EQ(shell.character().playback.currentFrame, start + 4);  // the first pass starts the clock
}

TEST_F(ToolShellTest, ViewAidsSkeletonToggleAndTheMouseCamera) {
  Start();
  EXPECT_FALSE(shell.SkeletonShown());
  LoadHero(false);
  EXPECT_FALSE(shell.SkeletonShown());
  // The key and the menu command work the same switch: B turns the skeleton on and the command
  // turns it off again.
  shell.OnKeyDown('B');
  EXPECT_TRUE(shell.SkeletonShown());
  shell.OnCommand(kCmdSkeleton);
  EXPECT_FALSE(shell.SkeletonShown());

  shell.OnCommand(kCmdFrameCharacter);
  const Vector3 pivot = shell.aids().mouse.pivot();
  // Measured from the pivot that framing has just set. Turning with the mouse must keep this
  // distance, and the wheel must change it.
  const float distance = VectorLength(shell.camera().eye - pivot);
  shell.MouseCameraPress(10, 10, false);
  shell.MouseCameraMove(50, 10);
  shell.MouseCameraRelease();
  EXPECT_NEAR(VectorLength(shell.camera().eye - pivot), distance, 1e-3f);
  // Dragging 40 pixels to the right swings the eye towards smaller x. The distance check alone
  // would also pass if nothing had moved.
  EXPECT_LT(shell.camera().eye.x, pivot.x);
  EXPECT_EQ(DeviceView(), shell.camera().view);
  shell.MouseCameraWheel(-120);
  // 120 is one wheel notch. Turned backwards, it divides the distance by kDollyPerNotch.
  EXPECT_NEAR(VectorLength(shell.camera().eye - pivot), distance / kDollyPerNotch, 1e-3f);
  // The documented left drag still turns by 5 degrees a message.
  shell.OnLButtonDown();
  const Matrix4 before = shell.camera().view;
  // One more than the stored x is sure to count as greater, whatever the mouse camera did before.
  // An equal value would take no step.
  shell.OnMouseMove(shell.state().lastX + 1, 0);
  EXPECT_NE(shell.camera().view, before);
}

}  // namespace
}  // namespace tervalo

namespace tervalo {
namespace {

TEST_F(ToolShellTest, ReloadKeepsTheViewTheMotionAndTheFrameAndAReloadRefusedKeepsAll) {
  Start();
  std::vector<std::string> failed;
  ASSERT_TRUE(shell.LoadFiles({"hero.tce", "walk.tae", "run.tae"}, nullptr, &failed));
  // The list keeps the loading order with the character first, which is also the order a reload
  // needs.
  EXPECT_EQ(shell.loadedFiles(), (std::vector<std::string>{"hero.tce", "walk.tae", "run.tae"}));
  shell.OnCommand(kCmdFramedLeftView);
  ASSERT_TRUE(shell.ChooseMotion(1));
  // Choosing a motion starts a blend. It is ended by hand so that the scrub below leaves a settled
  // motion and frame to compare after the reload.
  shell.character().playback.transitioning = 0;
  shell.ScrubTo(shell.PlayRange().first + 5);
  const Matrix4 view = shell.camera().view;
  const float frame = shell.character().playback.currentFrame;

  // A reload hands its error back as text and opens no box; an empty string means that it
  // succeeded.
  EXPECT_EQ(shell.ReloadFiles(), "");
  EXPECT_TRUE(recording.ui.messages.empty());
  EXPECT_EQ(shell.character().motionTable.MotionCount(), 2);
  EXPECT_EQ(shell.character().playback.currentMotion, 1);
  EXPECT_EQ(shell.character().playback.currentFrame, frame);
  EXPECT_EQ(shell.camera().view, view);
  EXPECT_EQ(DeviceView(), view);

  // A character file cut short by an export in progress: refused without a box.
  std::filesystem::copy_file("hero.tce", "kept.tce");
  { std::ofstream("hero.tce", std::ios::binary | std::ios::trunc) << "TCE"; }
  // The stream above is a temporary that closes at the end of its statement, so the three bytes
  // are on disk by now. The text returned is the only report of the refusal.
  EXPECT_FALSE(shell.ReloadFiles().empty());
  EXPECT_TRUE(recording.ui.messages.empty());
  EXPECT_EQ(shell.character().motionTable.MotionCount(), 2);
  EXPECT_EQ(shell.character().playback.currentMotion, 1);
  EXPECT_EQ(shell.camera().view, view);
  // Puts the full sample back over the short one, since the other tests of the suite load the same
  // file.
  std::filesystem::rename("kept.tce", "hero.tce");
  shell.OnCommand(kCmdNew);
  // New also forgets the file names, so a later reload cannot bring back what the user has
  // cleared.
  EXPECT_TRUE(shell.loadedFiles().empty());
}

}  // namespace
}  // namespace tervalo
