/*
 * Drives the character viewer through its window events, menu commands, keys and frame passes, and
 * checks the camera, scene, device state, pixels and messages that result. The tests build one or
 * more Viewer objects, whose shell draws in software into an in-memory window, gets scripted
 * dialog answers and reads a clock that the test moves. A usual run is Start, focus, loads through
 * queued dialog answers, then idle passes that let time go by before the outcome is read. Order
 * matters: a dialog answer must be queued before its command, and the first passes after the start
 * draw nothing. Character and animation files are written into a scratch folder by the test that
 * loads them.
 */
#include "viewer/viewer_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "charfile/chs_file.h"
#include "charfile/version_message.h"
#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/gfx.h"
#include "platform/input/dik_codes.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_keys.h"
#include "render/directx.h"
#include "render/scene_setup.h"
#include "render/textures.h"
#include "render/timeline.h"
#include "render/view_aid_menu.h"
#include "render/view_aids.h"
#include "support/fake_gfx_platform.h"
#include "support/manual_clock.h"
#include "support/recording_ui.h"
#include "viewer/viewer_file_kind.h"
#include "viewer/viewer_menu.h"
#include "viewer_files.h"

namespace tervalo {
namespace {

// Counts the shell's requests and carries none of them out. After a close request the shell
// therefore still stands, and a test that wants the teardown must call OnDestroy itself.
class FakeHost final : public ViewerWindowHost {
 public:
  void CloseWindow() override { ++closes; }
  void InvalidateWindow() override { ++invalidates; }
  int closes = 0;
  int invalidates = 0;
};

// The whole viewer without a screen: software display on a window in memory, recorded messages
// and dialogs, a clock that moves only when told.
struct Viewer {
  // The config decides which failures the fake platform plays; it can also be changed later
  // through fake.config(), as the failed-rebuild test does.
  explicit Viewer(const FakeGfxConfig& config = {}) : fake(soft, config) {}

  // Start and focus; the first frame then needs three passes (the start tick, 10 ms, 20 ms).
  void StartAndFocus() {
    // A fatal assertion inside a helper leaves only the helper. The calling test runs on with a
    // shell that is neither started nor focused, so look for the first failure in the output.
    ASSERT_TRUE(shell.Start());
    // The input system and the shell are told of the focus separately: the one for reading keys,
    // the other for running frames.
    keys.FocusGained();
    shell.OnFocusGained();
  }
  // count idle passes, the clock moving step ms before each.
  void Passes(int count, std::uint32_t step = 10) {
    for (int i = 0; i < count; ++i) {
      // The clock moves before the pass, so from 5000 the first pass of 10 ms runs at 5010 and
      // makes that the start tick. Passes(3) then reaches 5030, 20 ms later, and draws one frame.
      clock.Advance(step);
      shell.Idle();
    }
  }
  void LoadThroughMenu(const std::string& path) {
    // The command runs the dialog before it returns, so the answer has to be waiting. With no
    // answer queued, the dialog counts as cancelled.
    recording.ui.openAnswers.push_back({path});
    shell.OnCommand(kCommandLoad);
  }
  std::uint32_t RenderState(std::uint32_t state) {
    // Filled beforehand with a value no test expects, so a read that stores nothing fails the
    // comparison instead of passing as state 0. The display must be open, as the device pointer is
    // used unchecked.
    std::uint32_t value = 0xDEADBEEF;
    display.Device()->GetRenderState(state, &value);
    return value;
  }
  // Reads the view back from the device rather than from the shell, so tests can tell that a
  // camera change really reached it.
  Matrix4 DeviceView() {
    D3DMATRIX m;
    display.Device()->GetTransform(D3DTRANSFORMSTATE_VIEW, &m);
    return FromD3DMatrix(m);
  }
  // Joins title and text as "title: text". Expected strings are built the same way, so a notice
  // shown under the error title fails too.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : recording.ui.messages) texts.push_back(m.title + ": " + m.text);
    return texts;
  }

  ScopedRecordingUi recording;
  // Starting at 5000 and not at 0 keeps a start tick of 5000 apart from an unset one, and puts the
  // first frame more than a second after rate time 0.
  ManualClock clock{5000};
  InputSystem keys;
  // The order of these members matters: the fake platform is built on the software one, the
  // display on the fake and the window, and the shell on nearly all of them. Moving one above what
  // it is built from would hand over an object not yet constructed.
  SoftwareGfxPlatform soft;
  FakeGfxPlatform fake;
  CapturedWindow window{kWidth, kHeight, 40, 30};
  DisplayDevice display{fake, &window};
  FakeHost host;
  // Last, so it is also destroyed first, while the display, clock and input system it was given
  // still exist.
  ViewerShell shell{recording.ui, clock, keys, display, host};

  // Small enough to draw fast in software. The tests take (80, 60) as the middle of the picture.
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;
};

// The tolerance holds for each component by itself, not for the distance between the points.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The alpha byte is masked out, so 0x00FFFFFF and 0xFFFFFFFF are both white.
bool IsWhite(std::uint32_t argb) { return (argb & 0xFFFFFF) == 0xFFFFFF; }
// Limits instead of an exact colour, because lighting and blending change the shade. White fails
// on its green and blue, and a dark red of 90 fails on its red.
bool IsReddish(std::uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return r > 100 && g < 60 && b < 60;
}

// The rows fix the edges: a dot in a folder name does not count, the whole extension must match
// ("tcex" is not "tce"), and a name that is nothing but an extension still has a kind.
TEST(ViewerFileKind, ExtensionAfterTheLastDotIgnoringCase) {
  const struct {
    const char* path;
    ViewerFileKind kind;
  } cases[] = {
      {"hero.ase", ViewerFileKind::kAse},       {"HERO.ASE", ViewerFileKind::kAse},
      {"a/b/hero.Tce", ViewerFileKind::kTce},   {"walk.tae", ViewerFileKind::kTae},
      {"x.y.CHS", ViewerFileKind::kChs},        {"hero.txt", ViewerFileKind::kOther},
      {"hero", ViewerFileKind::kOther},         {"hero.tcex", ViewerFileKind::kOther},
      {"dir.tce/file", ViewerFileKind::kOther}, {"", ViewerFileKind::kOther},
      {".tae", ViewerFileKind::kTae},
  };
  for (const auto& c : cases) EXPECT_EQ(ViewerFileKindOf(c.path), c.kind) << c.path;
  // Animations go behind the rest, and both groups keep their own order: w1, hero, w2, x becomes
  // hero, x, w1, w2. A TAE needs a loaded character to go onto, which is why it must wait.
  EXPECT_EQ(OrderForLoading({"w1.tae", "hero.tce", "w2.TAE", "x.txt"}),
            (std::vector<std::string>{"hero.tce", "x.txt", "w1.tae", "w2.TAE"}));
}

// The command numbers are written out instead of taken from the constants, so renumbering a
// constant shows up here.
TEST(ViewerMenuTable, HoldsTheThreeMenusWithTheirCommandsThenTheViewAids) {
  const std::vector<MenuEntry> menu = ViewerMenu();
  ASSERT_EQ(menu.size(), 4u);
  const std::vector<MenuEntry> expected = {
      MenuPopup("&File", {MenuCommand("&Load", 40002), MenuCommand("&CHS Save", 40010),
                          MenuCommand("Save &Picture...", 40108), MenuSeparator(),
                          MenuCommand("E&xit", 40001)}),
      MenuPopup("Camera", {MenuCommand("Top View", 40003), MenuCommand("Left View", 40004),
                           MenuCommand("Front View", 40005)}),
      MenuPopup("Options", {MenuCommand("WireFrame", 40006), MenuSeparator(),
                            MenuCommand("Gouraud Shade", 40008), MenuCommand("Flat Shade", 40009)}),
      ViewAidsMenu(),
  };
  EXPECT_EQ(menu, expected);
}

// Checks the state on both sides of Start. Before it Idle returns false because the shell is not
// ready, after it because the window has no focus yet.
TEST(ViewerShellStart, OpensEverythingAndSetsReady) {
  Viewer v;
  EXPECT_FALSE(v.shell.ready());
  EXPECT_FALSE(v.shell.Idle());
  ASSERT_TRUE(v.shell.Start());
  EXPECT_TRUE(v.shell.ready());
  EXPECT_TRUE(v.display.IsOpen());
  EXPECT_NE(v.shell.inputDevices().keyboard(), nullptr);
  EXPECT_NE(v.shell.inputDevices().mouse(), nullptr);
  ASSERT_NE(v.shell.cameraController(), nullptr);
  // The controller must be registered under the index it reports, or messages sent through the
  // registry would not reach it.
  EXPECT_EQ(v.shell.targets().registry.At(v.shell.cameraController()->registryIndex()),
            v.shell.cameraController());
  ExpectNear(v.shell.camera().position, {0, 500, -2500});
  EXPECT_EQ(v.DeviceView(), v.shell.camera().view);
  EXPECT_EQ(v.RenderState(D3DRENDERSTATE_SHADEMODE), D3DSHADE_GOURAUD);
  // Not focused yet: the loop polls but draws nothing.
  EXPECT_FALSE(v.shell.Idle());
  EXPECT_TRUE(v.recording.ui.messages.empty());
}

// An 8-bit desktop makes the display refuse to open. Start must then report it once, ask the host
// to close, and leave input devices and camera controller uncreated.
TEST(ViewerShellStart, ADisplayThatCannotOpenClosesTheWindowAndSetsNothingUp) {
  FakeGfxConfig config;
  config.desktopBitDepth = 8;
  Viewer v(config);
  EXPECT_FALSE(v.shell.Start());
  EXPECT_FALSE(v.shell.ready());
  EXPECT_EQ(v.host.closes, 1);
  EXPECT_EQ(v.shell.cameraController(), nullptr);
  EXPECT_EQ(v.shell.inputDevices().keyboard(), nullptr);
  ASSERT_EQ(v.recording.ui.messages.size(), 1u);
  EXPECT_EQ(v.recording.ui.messages[0].title, kErrorTitle);
  EXPECT_NE(v.recording.ui.messages[0].text.find("디바이스 정의에 실패했습니다."),
            std::string::npos);
  // Focus may still arrive while the window is closing. It must not start frames on a shell that
  // never became ready.
  v.shell.OnFocusGained();
  EXPECT_FALSE(v.shell.Idle());
}

// Calls RunFrame directly, without Idle's checks, and sets the clock to exact times, since the
// limits tested here are one millisecond wide.
TEST(ViewerShellFrames, TheFirstTenMillisecondsDrawNothingThenEveryPassDraws) {
  Viewer v;
  v.StartAndFocus();
  v.shell.RunFrame();  // at 5000: the start tick
  EXPECT_EQ(v.shell.startTick(), 5000u);
  v.clock.Set(5010);
  v.shell.RunFrame();
  EXPECT_EQ(v.shell.framesDrawn(), 0);
  EXPECT_EQ(v.window.framesShown(), 0);
  // The wait must be exceeded, not just reached: 5010 is 10 ms after the start tick and draws
  // nothing, 5011 is 11 ms after it and draws.
  v.clock.Set(5011);
  v.shell.RunFrame();
  EXPECT_EQ(v.shell.framesDrawn(), 1);
  EXPECT_EQ(v.window.framesShown(), 1);
  // The first frame is more than a second after rate time 0: the rate is that one frame.
  EXPECT_EQ(v.shell.frameRate(), 1);
  EXPECT_EQ(v.shell.frameCounter(), 0);
  EXPECT_EQ(v.shell.rateTime(), 5011u);
  // Passes every 10 ms: the counter passes 1000 ms at the 101st pass, at 6021.
  for (int i = 1; i <= 100; ++i) {
    v.clock.Set(5011 + 10 * i);
    v.shell.RunFrame();
  }
  // The loop's last pass is at 5011 + 1000 = 6011. Exactly 1000 ms is not yet enough for a new
  // rate, so the old one stays while the counter has reached 100.
  EXPECT_EQ(v.shell.frameRate(), 1);
  EXPECT_EQ(v.shell.frameCounter(), 100);
  v.clock.Set(6021);
  v.shell.RunFrame();
  // The rate is the plain count of frames since the last update, not scaled to one second: 101
  // frames in 1010 ms give 101, not 100.
  EXPECT_EQ(v.shell.frameRate(), 101);
  EXPECT_EQ(v.shell.frameCounter(), 0);
  EXPECT_EQ(v.shell.rateTime(), 6021u);
  // One frame at 5011, a hundred in the loop and one at 6021.
  EXPECT_EQ(v.shell.framesDrawn(), 102);
}

// Compares the frame count and the animation position before and after passes that must do
// nothing. The clock runs on meanwhile, so a shell that kept animating unseen would be caught.
TEST(ViewerShellFrames, NoFramesAndNoAnimationWithoutFocusOrWhileMinimised) {
  Viewer v;
  v.StartAndFocus();
  v.LoadThroughMenu(test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1));
  v.LoadThroughMenu(test::WriteAnimation(test::ScratchDir() / "slide.tae", kTaeVersion1));
  v.shell.OnKeyDown(VK_SPACE);
  v.Passes(5, 40);
  const std::int64_t drawn = v.shell.framesDrawn();
  const float frame = v.shell.animation().currentFrame;
  // Without these two checks the comparisons below would also hold for a viewer that never drew or
  // played.
  EXPECT_GT(drawn, 0);
  EXPECT_GT(frame, 0.0f);

  v.shell.OnFocusLost();
  v.Passes(5, 40);
  EXPECT_EQ(v.shell.framesDrawn(), drawn);
  EXPECT_EQ(v.shell.animation().currentFrame, frame);

  v.shell.OnFocusGained();
  // Focus was given back just before, so it is the minimising alone that turns the shell inactive.
  // It also asks for one repaint, the first of the whole test.
  v.shell.OnSize(true);
  EXPECT_EQ(v.host.invalidates, 1);
  EXPECT_FALSE(v.shell.active());
  v.Passes(5, 40);
  EXPECT_EQ(v.shell.framesDrawn(), drawn);
  EXPECT_EQ(v.shell.animation().currentFrame, frame);
}

// Looks at real pixels, first without a character and then with one, at places where only one
// thing can have been drawn.
TEST(ViewerShellFrames, AFramePresentsTheCharacterOnWhiteWithTheAxesAndTheOverlay) {
  Viewer v;
  v.StartAndFocus();
  v.Passes(3);
  // A copy, since the next frame draws over the window's own picture.
  const ArgbImage empty = v.window.pixels();
  // No character: white, the frame rate at the top left, the red X axis from the origin, which
  // the start camera sees below the middle of the picture.
  EXPECT_TRUE(IsWhite(empty.At(Viewer::kWidth / 2, Viewer::kHeight / 2)));
  bool overlayInk = false;
  // Any pixel that is not white will do: the text itself is left open, so a change of font or
  // wording does not break the test.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) overlayInk |= !IsWhite(empty.At(x, y));
  }
  EXPECT_TRUE(overlayInk);
  // (0, 0, 0) seen from (0, 500, -2500): y on screen = 60 + 60 * 2.8 * 500 / 2500 = 93.6.
  bool redAxis = false;
  // A few rows and columns around the computed point leave room for rounding. One red pixel among
  // them is enough.
  for (int y = 91; y <= 96; ++y) {
    for (int x = 80; x <= 83; ++x) redAxis |= IsReddish(empty.At(x, y));
  }
  EXPECT_TRUE(redAxis);

  v.LoadThroughMenu(test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1));
  v.Passes(1);
  const ArgbImage loaded = v.window.pixels();
  EXPECT_TRUE(IsReddish(loaded.At(Viewer::kWidth / 2, Viewer::kHeight / 2)))
      << std::hex << loaded.At(Viewer::kWidth / 2, Viewer::kHeight / 2);
  // The quad ends about 60 * 2.8 * 400 / 2500 = 27 rows below the middle, near row 87, so row 118
  // must still show the background.
  EXPECT_TRUE(IsWhite(loaded.At(Viewer::kWidth - 2, Viewer::kHeight - 2)));
  // The picture read back from the display must equal the one the window was shown, pixel for
  // pixel.
  ArgbImage back;
  ASSERT_EQ(v.display.ReadBackBuffer(&back), S_OK);
  EXPECT_EQ(back, loaded);
}

// Besides toggling, this pins which code set OnKeyDown takes. DIK_SPACE is in the list because
// mixing up the two sets would still compile.
TEST(ViewerShellKeys, SpaceTogglesPlayAndOtherKeysDoNot) {
  Viewer v;
  v.StartAndFocus();
  EXPECT_FALSE(v.shell.animation().playing);
  v.shell.OnKeyDown(VK_SPACE);
  EXPECT_TRUE(v.shell.animation().playing);
  // Key-down messages carry virtual-key codes: the keyboard code of SPACE is another key.
  for (int key : {VK_RETURN, int{'P'}, VK_ESCAPE, DIK_SPACE}) v.shell.OnKeyDown(key);
  EXPECT_TRUE(v.shell.animation().playing);
  v.shell.OnKeyDown(VK_SPACE);
  EXPECT_FALSE(v.shell.animation().playing);
}

// Follows one animation through to the vertices: nothing moves while paused, the position advances
// in whole frames while playing, and it holds again after the second SPACE.
TEST(ViewerShellKeys, PlayingAdvancesOneFramePerFrameSpeedAndSkinsTheMesh) {
  Viewer v;
  v.StartAndFocus();
  const auto dir = test::ScratchDir();
  v.LoadThroughMenu(test::WriteCharacter(dir / "quad.tce", kTceRevision1));
  v.LoadThroughMenu(test::WriteAnimation(dir / "slide.tae", kTaeVersion1));
  // The streamed part is evaluated only when the assertion fails, and then there is at least one
  // message, so index 0 exists.
  ASSERT_TRUE(v.recording.ui.messages.empty()) << v.MessageTexts()[0];
  // Also takes the viewer past its start tick and first wait, so that the nine passes below are
  // all drawn.
  v.Passes(10);
  EXPECT_EQ(v.shell.animation().currentFrame, 0.0f);  // paused
  v.shell.OnKeyDown(VK_SPACE);
  // Frame speed 30 ms: passes every 10 ms give a frame every third pass.
  v.Passes(9);
  EXPECT_EQ(v.shell.animation().currentFrame, 3.0f);
  // Object 0 is the bone and object 1 the quad. Only the quad has vertices to deform.
  const CharacterObject* body = v.shell.scene().Object(1);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->deformedVertices.size(), 4u);
  // The bone is at x = 300 at frame 3; the quad follows it.
  EXPECT_NEAR(body->deformedVertices[0].position.x, -400.0f + 300.0f, 1e-2f);
  v.shell.OnKeyDown(VK_SPACE);
  v.Passes(9);
  EXPECT_EQ(v.shell.animation().currentFrame, 3.0f);
}

// Keys that are held come from the input system by keyboard code, unlike SPACE, which arrives as a
// window message with a virtual-key code.
TEST(ViewerShellKeys, HoldingWThroughThePassesMovesTheCameraOnTheDevice) {
  Viewer v;
  v.StartAndFocus();
  v.keys.KeyDown(DIK_W);
  v.Passes(101);  // 1010 ms: the press, then a step every 100 ms
  v.keys.KeyUp(DIK_W);
  v.Passes(1);
  // Ten steps of one unit in 1010 ms, forward along +z. The pass after the release is included and
  // must add nothing.
  EXPECT_NEAR(v.shell.camera().position.z, -2500.0f + 10.0f, 1e-3f);
  EXPECT_EQ(v.DeviceView(), v.shell.camera().view);
  // The view lives in three places, the camera, the device and the scene state, and a move has to
  // bring them all into line.
  EXPECT_EQ(v.shell.sceneState().view, v.shell.camera().view);
}

// The plain presets put the camera at fixed places ten units from the origin, whatever is loaded.
// The framed variants are tested further down.
TEST(ViewerShellCommands, ViewPresetsPlaceTheCameraAndTheDeviceView) {
  const struct {
    int command;
    Vector3 position, look, up;
  } cases[] = {
      {kCommandTopView, {0, 10, 0}, {0, -1, 0}, {0, 0, 1}},
      {kCommandLeftView, {-10, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {kCommandFrontView, {0, 0, -10}, {0, 0, 1}, {0, 1, 0}},
  };
  // One viewer for the whole table, so each preset must replace everything the one before it set,
  // the up vector included.
  Viewer v;
  v.StartAndFocus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    v.shell.OnCommand(c.command);
    ExpectNear(v.shell.camera().position, c.position);
    ExpectNear(v.shell.camera().look, c.look);
    ExpectNear(v.shell.camera().up, c.up);
    // Built by the matrix function from the same three vectors, which allows an exact comparison
    // instead of a tolerance.
    Matrix4 expected;
    MatrixViewAlong(expected, c.position, c.look, c.up);
    EXPECT_EQ(v.DeviceView(), expected);
  }
  // Top view: +z is up on the screen, so a point ahead in z lies above the middle.
  Vector3 p;
  v.shell.OnCommand(kCommandTopView);
  // The camera is at (0, 10, 0) with up along +z, so the point (0, 0, 5) lands 5 units above the
  // view's middle. An up vector turned round would give -5.
  TransformPoint(p, {0, 0, 5}, v.shell.camera().view);
  EXPECT_GT(p.y, 0.0f);
}

// Wireframe changes only the fill and leaves the shading. Both shade commands also switch back to
// solid fill, which is how the user leaves wireframe.
TEST(ViewerShellCommands, FillAndShadeModes) {
  const struct {
    int command;
    std::uint32_t fill, shade;
  } cases[] = {
      {kCommandWireFrame, D3DFILL_WIREFRAME, D3DSHADE_GOURAUD},
      {kCommandFlatShade, D3DFILL_SOLID, D3DSHADE_FLAT},
      {kCommandWireFrame, D3DFILL_WIREFRAME, D3DSHADE_FLAT},
      {kCommandGouraudShade, D3DFILL_SOLID, D3DSHADE_GOURAUD},
  };
  // The rows share this viewer and depend on their order: the third expects flat shading only
  // because the second row set it.
  Viewer v;
  v.StartAndFocus();
  for (const auto& c : cases) {
    v.shell.OnCommand(c.command);
    EXPECT_EQ(v.RenderState(D3DRENDERSTATE_FILLMODE), c.fill) << c.command;
    EXPECT_EQ(v.RenderState(D3DRENDERSTATE_SHADEMODE), c.shade) << c.command;
  }
}

// There is no device before Start, so the mode commands must do without one. Top View still works
// because the camera belongs to the shell. The last three numbers match no menu command and must
// be ignored.
TEST(ViewerShellCommands, CommandsBeforeTheDisplayIsOpenChangeOnlyTheCamera) {
  Viewer v;
  for (int command : {kCommandWireFrame, kCommandFlatShade, kCommandGouraudShade, kCommandTopView,
                      40007, 0, -1}) {
    v.shell.OnCommand(command);
  }
  ExpectNear(v.shell.camera().position, {0, 10, 0});
  EXPECT_EQ(v.host.closes, 0);
}

// Exit only asks the host to close. The release happens in OnDestroy, which the window would send
// later and the test calls by hand.
TEST(ViewerShellCommands, ExitClosesTheWindowAndDestroyReleasesEverything) {
  Viewer v;
  v.StartAndFocus();
  v.LoadThroughMenu(test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1));
  v.shell.OnCommand(kCommandExit);
  EXPECT_EQ(v.host.closes, 1);
  v.shell.OnDestroy();
  EXPECT_FALSE(v.shell.ready());
  EXPECT_FALSE(v.shell.active());
  EXPECT_FALSE(v.display.IsOpen());
  EXPECT_EQ(v.shell.inputDevices().keyboard(), nullptr);
  EXPECT_EQ(v.shell.scene().header, nullptr);
  EXPECT_FALSE(v.shell.Idle());
  v.shell.OnDestroy();  // twice is harmless
}

TEST(ViewerShellCommands, MoveChangesOnlyTheScreenRectangle) {
  Viewer v;
  v.StartAndFocus();
  // Kept from before the move: the same pointer afterwards shows that the display was not rebuilt.
  IDirect3DDevice7* device = v.display.Device();
  v.shell.OnMove(100, 50);
  EXPECT_EQ(v.display.ScreenRect().left, 100);
  EXPECT_EQ(v.display.ScreenRect().top, 50);
  EXPECT_EQ(v.display.ScreenRect().right, 100 + Viewer::kWidth);
  EXPECT_EQ(v.display.Device(), device);
}

// Each row loads files in order through the Load command, then checks the scene.
TEST(ViewerShellLoad, DispatchesByExtension) {
  const auto dir = test::ScratchDir();
  const std::string r1 = test::WriteCharacter(dir / "quad.tce", kTceRevision1);
  const std::string r1Upper = test::WriteCharacter(dir / "QUAD2.TCE", kTceRevision1);
  const std::string r21 = test::WriteCharacter(dir / "quad21.tce", kTceRevision21);
  const std::string walk = test::WriteAnimation(dir / "slide.tae", kTaeVersion1);
  const std::string walk21 = test::WriteAnimation(dir / "slide21.tae", kTaeVersion21);
  const std::string chs = test::DataFile("demo/hero.chs");
  // The viewer's ASE load writes "ani.txt" beside the file: load a copy, not the fixture.
  std::filesystem::copy_file(test::DataFile("ase/rig.ase"), dir / "rig.ase",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string ase = (dir / "rig.ase").string();
  // A valid character under a wrong extension, so only the name can be the reason it is not
  // loaded. Without an overwrite option copy_file throws if the target exists, so the scratch
  // folder must start without it.
  std::filesystem::copy_file(r1, dir / "quad.txt");
  const std::string notice = std::string(kNoticeTitle) + ": ";

  // The third row and the last loads show the rules between files: an animation needs a character,
  // and a new character drops the animation of the old one, so the key count falls from 2 to 0.
  const struct {
    const char* name;
    std::vector<std::string> files;
    bool loaded;
    int objects;           // -1: the count of the file named last
    int bonePositionKeys;  // position keys of object 0
    std::vector<std::string> messages;
  } cases[] = {
      {"TCE revision 1", {r1}, true, 2, 0, {}},
      {"upper-case extension", {r1Upper}, true, 2, 0, {}},
      {"TAE with no character", {walk}, false, 0, 0, {notice + "TCE 파일이 로드되지 않았습니다."}},
      {"TAE onto the character", {r1, walk}, true, 2, 2, {}},
      {"TCE 2.1 is refused", {r21}, false, 0, 0, {notice + kFileVersionMessage}},
      // The version notice, and the character loaded before stays.
      {"a 2.1 TCE keeps the character loaded before", {r1, r21}, true, 2, 0,
       {notice + kFileVersionMessage}},
      {"TAE 2.1 is refused", {r1, walk21}, true, 2, 0, {notice + kFileVersionMessage}},
      {"another extension does nothing", {r1, walk, (dir / "quad.txt").string()}, true, 2, 2, {}},
      {"a second character replaces the first", {r1, walk, r1Upper}, true, 2, 0, {}},
      {"CHS", {chs}, true, -1, -1, {}},
      {"ASE", {ase}, true, -1, -1, {}},
      {"TCE after CHS", {chs, r1}, true, 2, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh viewer per row, so that no row finds a character left by the one before.
    Viewer v;
    v.StartAndFocus();
    for (const std::string& f : c.files) v.LoadThroughMenu(f);
    const Scene& scene = v.shell.scene();
    EXPECT_EQ(scene.header != nullptr, c.loaded);
    if (c.objects >= 0) {
      EXPECT_EQ(scene.ObjectCount(), c.objects);
    } else {
      EXPECT_GT(scene.ObjectCount(), 0);
    }
    // Rows that load no character have a null header, so the object may be looked at only when
    // there is one.
    if (c.bonePositionKeys >= 0 && scene.header) {
      EXPECT_EQ(scene.header->objects[0].positionKeyCount(), c.bonePositionKeys);
    }
    EXPECT_EQ(v.MessageTexts(), c.messages);
    // Every load asked the dialog once, and frames go on drawing whatever was loaded.
    EXPECT_EQ(v.recording.ui.dialogRequests.size(), c.files.size());
    v.Passes(3);
    EXPECT_GT(v.shell.framesDrawn(), 0);
  }
}

// What the user sees of a loaded character: the scene as the CHS writer takes it, its
// textures, the animation clock and the camera.
struct ViewerSnapshot {
  // Bytes of a CHS file instead of a copy of the scene: equal bytes cover what the format holds
  // without a list of fields to keep up to date here.
  std::vector<std::uint8_t> scene;
  std::vector<std::string> textures;
  ViewerAnimationState animation;
  ViewerCamera camera;

  // Returns values that share nothing with the shell, so a later load cannot change a snapshot
  // already taken. A scene that cannot be written counts as a failure at this point.
  static ViewerSnapshot Of(ViewerShell& shell) {
    ViewerSnapshot s;
    std::string error;
    EXPECT_TRUE(SerializeChs(ChsDocumentFromScene(shell.scene()), &s.scene, &error)) << error;
    for (int i = 0; i < shell.scene().textureCount; ++i) {
      s.textures.emplace_back(shell.scene().textures[i].name);
    }
    s.animation = shell.animation();
    s.camera = shell.camera();
    return s;
  }
  // Compares field by field, so that a failure names what changed. The clock stands still between
  // the two snapshots, which is why even lastAdvanceTime must be equal.
  void ExpectSame(const ViewerSnapshot& o) const {
    EXPECT_EQ(scene, o.scene);
    EXPECT_EQ(textures, o.textures);
    EXPECT_EQ(animation.playing, o.animation.playing);
    EXPECT_EQ(animation.currentFrame, o.animation.currentFrame);
    EXPECT_EQ(animation.lastSampledFrame, o.animation.lastSampledFrame);
    EXPECT_EQ(animation.lastAdvanceTime, o.animation.lastAdvanceTime);
    EXPECT_EQ(camera.position, o.camera.position);
    EXPECT_EQ(camera.view, o.camera.view);
  }
};

// A file of any kind that is refused, or cannot be read, leaves the character, its animation,
// the playback and the view as they were, and says why naming the file.
TEST(ViewerShellLoad, RefusedFilesLeaveEverythingAsItWas) {
  const auto dir = test::ScratchDir();
  // Names a texture so that the snapshot can also catch a refused load that has already dropped
  // the old textures.
  const std::string tce = test::WriteCharacter(dir / "quad.tce", kTceRevision1, "skin.tga");
  test::WriteTga(dir / "skin.tga", 2, 2, 0xFF0000);
  const std::string tae = test::WriteAnimation(dir / "slide.tae", kTaeVersion1);
  // The stream is a temporary that closes at the end of its statement, so the file is complete on
  // disk before the path is returned.
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const auto readAll = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string rig = readAll(test::DataFile("ase/rig.ase"));
  const std::string chs = readAll(test::DataFile("demo/hero.chs"));
  const std::string tceBytes = readAll(tce);
  // Same file format, but its bone name does not occur in the character, so it is turned down for
  // its content and not for its form.
  TaeDocument otherBones = test::SlideAnimation(kTaeVersion1);
  otherBones.objects[0].name = "Bip02";
  std::string error;
  ASSERT_TRUE(WriteTae((dir / "other.tae").string(), otherBones, &error)) << error;
  const std::string refusal = std::string(kErrorTitle) + ": ";
  const std::string notice = std::string(kNoticeTitle) + ": ";
  // Building this table also writes the broken files, once for all rows. The changed CHS gets new
  // first four bytes; their length is given because the text contains zero bytes, at the first of
  // which a plain string would end.
  const struct {
    const char* label;
    std::string path;
    std::string message;  // the beginning of the one message
  } rows[] = {
      {"ASE cut short", write("cut.ase", rig.substr(0, rig.size() / 2)),
       refusal + "\"cut.ase\": the file ends inside *GEOMOBJECT"},
      {"ASE empty", write("empty.ase", ""), refusal + "\"empty.ase\": not an ASE file"},
      {"ASE of text", write("notes.ase", "Walk cycle notes\r\n"),
       refusal + "\"notes.ase\": not an ASE file"},
      {"TCE cut short", write("cut.tce", tceBytes.substr(0, tceBytes.size() / 2)),
       refusal + "cut.tce: "},
      {"TCE empty", write("empty.tce", ""), refusal + "empty.tce: the data ends early"},
      {"TCE of the other revision", test::WriteCharacter(dir / "quad21.tce", kTceRevision21),
       notice + kFileVersionMessage},
      {"CHS cut short", write("cut.chs", chs.substr(0, chs.size() / 2)), refusal + "cut.chs: "},
      {"CHS of another version", write("v2.chs", std::string("\x02\0\0\0", 4) + chs.substr(4)),
       notice + kFileVersionMessage},
      {"TAE naming other bones", (dir / "other.tae").string(),
       notice + "바이패드 정보가 일치하지 않습니다."},
      {"TAE cut short", write("cut.tae", readAll(tae).substr(0, 60)), refusal + "cut.tae: "},
      {"TAE of the other version", test::WriteAnimation(dir / "slide21.tae", kTaeVersion21),
       notice + kFileVersionMessage},
      {"a file that is not there", (dir / "gone.chs").string(),
       refusal + "gone.chs: the file cannot be opened"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Viewer v;
    v.StartAndFocus();
    v.LoadThroughMenu(tce);
    v.LoadThroughMenu(tae);
    ASSERT_EQ(v.shell.scene().textureCount, 1);
    // Playing, at a later frame and in the top view: each differs from a new viewer's state, so a
    // refused load that reset one of them cannot go unnoticed.
    v.shell.OnKeyDown(VK_SPACE);
    v.Passes(8, 40);
    v.shell.OnCommand(kCommandTopView);
    ASSERT_GT(v.shell.animation().currentFrame, 0.0f);
    const ViewerSnapshot before = ViewerSnapshot::Of(v.shell);
    // Cleared so that the count below covers the refused file alone.
    v.recording.ui.messages.clear();

    v.LoadThroughMenu(row.path);
    ViewerSnapshot::Of(v.shell).ExpectSame(before);
    const std::vector<std::string> messages = v.MessageTexts();
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 tests the beginning only. The rest of a reader's message, such as
    // where the data broke off, is left open.
    EXPECT_EQ(messages[0].rfind(row.message, 0), 0u) << messages[0];
    // The frames go on showing it.
    v.Passes(2);
  }
}

// No answers are queued, so both dialogs come back cancelled and only the requests remain to be
// checked. The save dialog is asked for even with nothing loaded, and cancelling it brings no
// message.
TEST(ViewerShellLoad, TheDialogsAskForTheViewersFileKinds) {
  Viewer v;
  v.StartAndFocus();
  v.shell.OnCommand(kCommandLoad);     // cancelled
  v.shell.OnCommand(kCommandChsSave);  // cancelled
  ASSERT_EQ(v.recording.ui.dialogRequests.size(), 2u);
  const FileDialogRequest& open = v.recording.ui.dialogRequests[0];
  EXPECT_EQ(open.filter,
            "ASE files (*.ASE)|*.ase|Tervalo Character files (*.TCE)|*.tce|"
            "Tervalo Animation files (*.TAE)|*.tae|CHS files (*.CHS)|*.CHS");
  EXPECT_EQ(open.defaultExtension, "ase");
  EXPECT_TRUE(open.mustExist);
  EXPECT_FALSE(open.overwritePrompt);
  EXPECT_FALSE(open.allowMultiple);
  EXPECT_EQ(open.title, "");
  EXPECT_EQ(open.initialPath, "");
  const FileDialogRequest& save = v.recording.ui.dialogRequests[1];
  EXPECT_EQ(save.filter, "CHS files (*.CHS)|*.CHS");
  EXPECT_EQ(save.defaultExtension, "CHS");
  EXPECT_TRUE(save.overwritePrompt);
  EXPECT_EQ(v.shell.scene().header, nullptr);
  EXPECT_TRUE(v.recording.ui.messages.empty());
}

// The character names its texture without a folder, and the test runs from somewhere else. The
// texture must be found beside the character without changing the process's current directory.
TEST(ViewerShellLoad, TexturesComeFromTheFilesFolderAndTheCurrentDirectoryStays) {
  const auto dir = test::ScratchDir();
  std::filesystem::create_directories(dir / "art");
  test::WriteTga(dir / "art" / "skin.tga", 8, 8, 0x00FF00);
  const std::string tce = test::WriteCharacter(dir / "art" / "quad.tce", kTceRevision1, "skin.tga");
  const auto cwd = std::filesystem::current_path();
  Viewer v;
  v.StartAndFocus();
  v.LoadThroughMenu(tce);
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  ASSERT_EQ(v.shell.scene().textureCount, 1);
  // Checks for a surface as well, since a counted texture entry alone does not show that the image
  // was read.
  EXPECT_NE(SurfaceOf(v.shell.scene().textures[0].texture.get()), nullptr);
  v.Passes(3);
  // Green texture modulated by the red material: dark, not white.
  EXPECT_FALSE(IsWhite(v.window.pixels().At(Viewer::kWidth / 2, Viewer::kHeight / 2)));
}

// Files given on the command line are reported one by one when they fail, whereas the Load command
// passes over an unknown extension in silence.
TEST(ViewerShellLoad, CommandLineFilesLoadTheCharacterFirstAndNameTheFilesThatCannotBe) {
  const auto dir = test::ScratchDir();
  const std::string tce = test::WriteCharacter(dir / "quad.tce", kTceRevision1);
  const std::string tae = test::WriteAnimation(dir / "slide.tae", kTaeVersion1);
  const std::string missing = (dir / "gone.tce").string();
  // Never written to disk. The message still speaks of the kind of file and not of opening it, so
  // the extension is judged first.
  const std::string other = (dir / "notes.txt").string();
  Viewer v;
  v.StartAndFocus();
  // The animation is listed before the character on purpose. It can only be applied if the list is
  // sorted first.
  v.shell.LoadFiles({tae, tce, missing, other});
  ASSERT_NE(v.shell.scene().header, nullptr);
  // The missing TCE came after the good one and was skipped, so the character stays.
  EXPECT_EQ(v.shell.scene().ObjectCount(), 2);
  EXPECT_EQ(v.shell.scene().header->objects[0].positionKeyCount(), 2);
  EXPECT_EQ(v.MessageTexts(),
            (std::vector<std::string>{
                std::string(kErrorTitle) + ": gone.tce: the file cannot be opened",
                std::string(kErrorTitle) + ": notes.txt: not an ASE, TCE, TAE or CHS file"}));
  EXPECT_TRUE(v.recording.ui.dialogRequests.empty());
  v.recording.ui.messages.clear();
  // A path that exists and has the right extension but cannot be read as a file. It gets the same
  // message as an absent file and leaves the character in place.
  std::filesystem::create_directories(dir / "folder.tce");
  v.shell.LoadFiles({(dir / "folder.tce").string()});
  EXPECT_EQ(v.MessageTexts(), (std::vector<std::string>{std::string(kErrorTitle) +
                                                        ": folder.tce: the file cannot be opened"}));
  EXPECT_EQ(v.shell.scene().ObjectCount(), 2);
}

// Saves a character with its animation, loads the result and looks for the animation keys in it,
// so writer and reader are tested against each other.
TEST(ViewerShellSave, ChsSaveWritesWhatIsLoadedAndItLoadsBack) {
  const auto dir = test::ScratchDir();
  Viewer v;
  v.StartAndFocus();
  v.LoadThroughMenu(test::WriteCharacter(dir / "quad.tce", kTceRevision1));
  v.LoadThroughMenu(test::WriteAnimation(dir / "slide.tae", kTaeVersion1));
  const std::string saved = (dir / "saved.CHS").string();
  v.recording.ui.saveAnswers.push_back(saved);
  v.shell.OnCommand(kCommandChsSave);
  ASSERT_TRUE(std::filesystem::exists(saved));
  // Saving writes a text file beside the CHS under the same base name.
  EXPECT_TRUE(std::filesystem::exists(dir / "saved.txt"));
  EXPECT_TRUE(v.recording.ui.messages.empty());

  v.LoadThroughMenu(saved);
  ASSERT_NE(v.shell.scene().header, nullptr);
  EXPECT_EQ(v.shell.scene().ObjectCount(), 2);
  EXPECT_EQ(v.shell.scene().header->objects[0].positionKeyCount(), 2);
  EXPECT_EQ(v.shell.scene().header->frameSpeed, 30.0f);

  // Cancelled: nothing written. Nothing loaded: SaveChs refuses with its message.
  v.shell.OnCommand(kCommandChsSave);
  Viewer empty;
  empty.StartAndFocus();
  // With a name supplied, the command gets past the dialog, so the message comes from the save
  // itself. It must not leave an empty file behind either.
  empty.recording.ui.saveAnswers.push_back((dir / "empty.chs").string());
  empty.shell.OnCommand(kCommandChsSave);
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.chs"));
  EXPECT_EQ(empty.recording.ui.messages.size(), 1u);
}

// A new size needs a new device, and with it the state and textures the old device held. The test
// checks what is restored and what goes back to its start.
TEST(ViewerShellResize, RebuildsTheDisplayResetsTheCameraAndReloadsTextures) {
  const auto dir = test::ScratchDir();
  test::WriteTga(dir / "skin.tga", 8, 8, 0x00FF00);
  Viewer v;
  v.StartAndFocus();
  v.LoadThroughMenu(test::WriteCharacter(dir / "quad.tce", kTceRevision1, "skin.tga"));
  // Camera and fill mode are moved away from their start values first, or the resets below could
  // not be seen.
  v.shell.OnCommand(kCommandTopView);
  v.shell.OnCommand(kCommandWireFrame);
  // Held here so the new texture cannot take the old one's address.
  const Ref<IDirectDrawSurface7> surface(SurfaceOf(v.shell.scene().textures[0].texture.get()));
  ASSERT_NE(surface.get(), nullptr);
  const int devicesBefore = v.fake.counters().devicesCreated;

  // OnSize is told only whether the window is minimised; the new size is taken from the window, so
  // that has to change first.
  v.window.Resize(320, 200);
  v.shell.OnSize(false);
  EXPECT_TRUE(v.shell.ready());
  EXPECT_EQ(v.display.RenderWidth(), 320);
  EXPECT_EQ(v.display.RenderHeight(), 200);
  EXPECT_EQ(v.fake.counters().devicesCreated, devicesBefore + 1);
  ExpectNear(v.shell.camera().position, {0, 500, -2500});
  EXPECT_EQ(v.DeviceView(), v.shell.camera().view);
  // Wireframe is not carried over: the new device begins with the start modes, just as the camera
  // begins at its start place.
  EXPECT_EQ(v.RenderState(D3DRENDERSTATE_FILLMODE), D3DFILL_SOLID);
  ASSERT_NE(v.shell.scene().textures[0].texture, nullptr);
  EXPECT_NE(SurfaceOf(v.shell.scene().textures[0].texture.get()), surface.get());
  v.Passes(3);
  EXPECT_EQ(v.window.pixels().width, 320);
  EXPECT_FALSE(IsWhite(v.window.pixels().At(160, 100)));
  EXPECT_TRUE(v.recording.ui.messages.empty());
}

// Counts devices relative to the start, so the numbers do not depend on how many the opening
// itself creates.
TEST(ViewerShellResize, MinimisingDoesNotRebuildAndRestoringDoes) {
  Viewer v;
  v.StartAndFocus();
  const int devices = v.fake.counters().devicesCreated;
  v.shell.OnSize(true);
  EXPECT_EQ(v.fake.counters().devicesCreated, devices);
  EXPECT_TRUE(v.shell.ready());
  v.shell.OnCommand(kCommandLeftView);
  // The window's size has not changed, yet coming back from minimised rebuilds the display, and
  // the left view is lost with it.
  v.shell.OnSize(false);
  EXPECT_TRUE(v.shell.active());
  EXPECT_EQ(v.fake.counters().devicesCreated, devices + 1);
  ExpectNear(v.shell.camera().position, {0, 500, -2500});
}

// A window can get its first size message before Start. It must be noted without opening a display
// too early.
TEST(ViewerShellResize, BeforeReadyASizeOnlySetsTheActiveFlag) {
  Viewer v;
  v.shell.OnSize(false);
  EXPECT_TRUE(v.shell.active());
  EXPECT_FALSE(v.display.IsOpen());
  EXPECT_EQ(v.fake.counters().devicesCreated, 0);
}

TEST(ViewerShellResize, AFailedRebuildClosesTheWindowAndStopsTheFrames) {
  Viewer v;
  v.StartAndFocus();
  // Set after a good start, so that the first opening succeeds and the rebuild fails when it asks
  // for the primary surface.
  v.fake.config().failSurfaceCaps = DDSCAPS_PRIMARYSURFACE;
  v.shell.OnSize(false);
  EXPECT_FALSE(v.shell.ready());
  // A failed rebuild ends like a failed start: one message, one close request and no more frames.
  EXPECT_EQ(v.host.closes, 1);
  ASSERT_EQ(v.recording.ui.messages.size(), 1u);
  EXPECT_NE(v.recording.ui.messages[0].text.find("디바이스 정의에 실패했습니다."),
            std::string::npos);
  EXPECT_FALSE(v.shell.Idle());
}

}  // namespace
}  // namespace tervalo

namespace tervalo {
namespace {

// Rows of the picture holding a reddish pixel: the quad's height on the screen.
int RedRows(const ArgbImage& image) {
  int rows = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (IsReddish(image.At(x, y))) {
        // A row counts once however wide the quad is, so the result is a height and not an area.
        ++rows;
        break;
      }
    }
  }
  return rows;
}

// Needs a green between 91 and 139, while IsReddish needs one below 60, so no pixel counts as both
// skeleton and quad.
bool IsOverlayOrange(std::uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return r > 200 && g > 90 && g < 140 && b < 40;
}

int OrangePixels(const ArgbImage& image) {
  int n = 0;
  for (std::uint32_t p : image.pixels) n += IsOverlayOrange(p) ? 1 : 0;
  return n;
}

// Framing keeps the direction of view and changes the distance, so the height of the quad in
// pixels shows whether it worked.
TEST(ViewerShellViewAids, FrameKeyFitsTheCharacterAlongTheViewAndPresetsHaveFramedTwins) {
  Viewer v;
  v.StartAndFocus();
  v.LoadThroughMenu(test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1));
  v.Passes(3);
  // At the start camera the 800-unit quad takes about a third of the picture.
  const int startRows = RedRows(v.window.pixels());
  v.shell.OnKeyDown('F');
  ExpectNear(v.shell.camera().look, {0, 0, 1});
  EXPECT_EQ(v.DeviceView(), v.shell.camera().view);
  v.Passes(1);
  const int framedRows = RedRows(v.window.pixels());
  EXPECT_GT(framedRows, startRows);
  // Between 60 and 108 of the 120 rows: large enough to be worth framing, with a margin left
  // around it.
  EXPECT_GE(framedRows, Viewer::kHeight / 2);
  EXPECT_LE(framedRows, Viewer::kHeight * 9 / 10);
  // The middle of the quad, whose corners run from y = 100 to 900. Later mouse orbits turn around
  // this point.
  ExpectNear(v.shell.aids().mouse.pivot(), {0, 500, 0}, 1e-2f);

  v.shell.OnCommand(kCmdFramedLeftView);
  ExpectNear(v.shell.camera().look, {1, 0, 0});
  EXPECT_LT(v.shell.camera().position.x, -100.0f);  // the quad is edge-on: a near, thin view
  v.shell.OnCommand(kCmdFramedFrontView);
  v.Passes(1);
  // The start camera already looked along +z, the front view's direction, so both framings must
  // give the same picture.
  EXPECT_EQ(RedRows(v.window.pixels()), framedRows);
  // Without a character framing leaves the camera alone.
  Viewer empty;
  empty.StartAndFocus();
  empty.shell.OnCommand(kCmdFrameCharacter);
  ExpectNear(empty.shell.camera().position, {0, 500, -2500});
}

// The preference acts when it is switched on, at each load and after a resize, and it also fits
// the step of the camera keys to the size of the character.
TEST(ViewerShellViewAids, FitToCharacterFramesEveryLoadAndScalesTheCameraKeys) {
  Viewer v;
  v.StartAndFocus();
  const std::string quad =
      test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1);
  // Off (the start): a load leaves the camera where it was and the keys step 1 unit.
  v.LoadThroughMenu(quad);
  ExpectNear(v.shell.camera().position, {0, 500, -2500});
  EXPECT_EQ(v.shell.cameraController()->moveStep(), 1.0f);

  v.shell.OnCommand(kCmdFitToCharacter);
  EXPECT_TRUE(v.shell.aids().fitToCharacter);
  // Remembered for the resize at the end. Switching the preference on has framed the loaded
  // character at once, without a new load.
  const Vector3 framed = v.shell.camera().position;
  EXPECT_GT(framed.z, -2500.0f);
  // The quad's radius is 400 · √2 (its box's half diagonal).
  EXPECT_NEAR(v.shell.cameraController()->moveStep(), kFittedStepShare * 400.0f * std::sqrt(2.0f),
              0.5f);
  v.shell.OnCommand(kCommandTopView);
  v.shell.LoadFiles({quad});
  ExpectNear(v.shell.camera().look, {0, -1, 0});
  // The plain top view stands at y = 10, below the quad's middle, so a height above 500 shows that
  // the load framed again, along the direction already chosen.
  EXPECT_GT(v.shell.camera().position.y, 500.0f);
  // A resize puts the camera back to its start, and the preference frames it again.
  v.shell.OnSize(false);
  ExpectNear(v.shell.camera().position, framed, 1e-2f);

  v.shell.SetFitToCharacter(false);
  EXPECT_EQ(v.shell.cameraController()->moveStep(), 1.0f);
}

// The skeleton shows for one of two reasons: it is switched on, or the file has no mesh to show.
// The key and the menu command work the same switch.
TEST(ViewerShellViewAids, SkeletonTogglesWithBAndASkeletonOnlyFileShowsItAnyway) {
  Viewer v;
  v.StartAndFocus();
  EXPECT_FALSE(v.shell.SkeletonShown());
  const auto dir = test::ScratchDir();
  v.LoadThroughMenu(test::WriteCharacter(dir / "quad.tce", kTceRevision1));
  v.shell.OnCommand(kCmdFrameCharacter);
  v.Passes(3);
  EXPECT_FALSE(v.shell.SkeletonShown());
  EXPECT_EQ(OrangePixels(v.window.pixels()), 0);
  v.shell.OnKeyDown('B');
  EXPECT_TRUE(v.shell.SkeletonShown());
  v.Passes(1);
  // One bone, no parent: its joint cross over the quad, not hidden by it.
  EXPECT_GT(OrangePixels(v.window.pixels()), 0);
  v.shell.OnCommand(kCmdSkeleton);
  EXPECT_FALSE(v.shell.SkeletonShown());

  TceDocument bones = test::QuadCharacter(kTceRevision1, "");
  // Drops the quad and keeps the bone. The switch was turned off just before, so only the lack of
  // a mesh can make the skeleton show.
  bones.objects.resize(1);
  std::string error;
  ASSERT_TRUE(WriteTce((dir / "bones.tce").string(), bones, &error)) << error;
  v.LoadThroughMenu((dir / "bones.tce").string());
  ASSERT_EQ(v.shell.scene().ObjectCount(), 1);
  EXPECT_TRUE(v.shell.SkeletonShown());
}

TEST(ViewerShellViewAids, ScrubbingPausesAndPosesAndTheTimelinesChoicesDrivePlayback) {
  Viewer v;
  v.StartAndFocus();
  const auto dir = test::ScratchDir();
  v.LoadThroughMenu(test::WriteCharacter(dir / "quad.tce", kTceRevision1));
  v.LoadThroughMenu(test::WriteAnimation(dir / "slide.tae", kTaeVersion1));
  // The range comes from the files, whose frames run from 0 to 10.
  const TimelineRange range = v.shell.PlayRange();
  EXPECT_EQ(range.first, 0.0f);
  EXPECT_EQ(range.last, 10.0f);
  v.shell.animation().playing = true;
  // No pass follows before the checks: scrubbing must pause, set the frame and pose the mesh by
  // itself.
  v.shell.ScrubTo(5);
  EXPECT_FALSE(v.shell.animation().playing);
  EXPECT_EQ(v.shell.animation().currentFrame, 5.0f);
  // The bone is at x = 500 at frame 5; the quad follows it.
  EXPECT_NEAR(v.shell.scene().Object(1)->deformedVertices[0].position.x, 100.0f, 1e-2f);
  // Past the end, so held at the last frame, 10.
  v.shell.ScrubTo(40);
  EXPECT_EQ(v.shell.animation().currentFrame, 10.0f);

  // Worked through: 6 passes with at most one frame each reach 6; 3 * 50 ms of real time are 150 /
  // 30 = 5 frames; 30 passes of 30 ms would give 30 frames but stop at 10 and end the playing.
  struct Case {
    const char* name;
    float speed;
    bool loop, realTime;
    int passes;
    std::uint32_t step;
    float expected;
    bool stillPlaying;
  };
  // Frame speed 30 ms. Per draw at 2×: a frame every 15 ms, at most one a pass. Real time at
  // 1×: 50 ms passes give 1.67 frames each. Not looping: stopped at the last frame.
  const Case cases[] = {
      {"2x per draw", 2.0f, true, false, 6, 20, 6, true},
      {"real time", 1.0f, true, true, 3, 50, 5, true},
      {"no loop", 1.0f, false, false, 30, 30, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scrubbing back also pauses, so playing has to be switched on again below, after the choices
    // are set.
    v.shell.ScrubTo(0);
    v.shell.aids().speed = c.speed;
    v.shell.aids().loop = c.loop;
    v.shell.aids().realTime = c.realTime;
    v.shell.animation().playing = true;
    // A pass in which no time goes by. In the first case it also serves as the start tick, so that
    // every one of the following passes draws.
    v.Passes(1, 0);  // the timeline's clock starts here
    v.Passes(c.passes, c.step);
    EXPECT_EQ(v.shell.animation().currentFrame, c.expected);
    EXPECT_EQ(v.shell.animation().playing, c.stillPlaying);
  }
}

// An orbit keeps the pivot and the distance, a pan moves pivot and camera together, and the wheel
// changes the distance alone. The distance to the pivot is therefore measured after each.
TEST(ViewerShellViewAids, MiddleDragOrbitsShiftPansAndTheWheelDollies) {
  Viewer v;
  v.StartAndFocus();
  v.LoadThroughMenu(test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1));
  v.shell.OnCommand(kCmdFrameCharacter);
  const Vector3 pivot = v.shell.aids().mouse.pivot();
  const float distance = VectorLength(v.shell.camera().position - pivot);
  v.shell.MouseCameraPress(50, 50, false);
  v.shell.MouseCameraMove(90, 70);
  v.shell.MouseCameraRelease();
  EXPECT_NEAR(VectorLength(v.shell.camera().position - pivot), distance, 0.5f);
  // Dragging right by 40 takes the camera to the left of the pivot, and dragging down by 20 lifts
  // it above, as if the character were turned by hand.
  EXPECT_LT(v.shell.camera().position.x, 0.0f);
  EXPECT_GT(v.shell.camera().position.y, pivot.y);
  EXPECT_EQ(v.DeviceView(), v.shell.camera().view);
  // Moves without the button do nothing.
  const Vector3 kept = v.shell.camera().position;
  v.shell.MouseCameraMove(10, 10);
  ExpectNear(v.shell.camera().position, kept);

  v.shell.MouseCameraPress(0, 0, true);
  v.shell.MouseCameraMove(10, 0);
  v.shell.MouseCameraRelease();
  EXPECT_NEAR(VectorLength(v.shell.camera().position - v.shell.aids().mouse.pivot()), distance,
              0.5f);
  // Without this an ignored pan would pass, since the distance would be unchanged then too.
  EXPECT_GT(VectorLength(v.shell.aids().mouse.pivot() - pivot), 1.0f);

  const float before = VectorLength(v.shell.camera().position - v.shell.aids().mouse.pivot());
  // 120 is one notch of a Windows mouse wheel, so the distance is multiplied by the notch factor
  // once.
  v.shell.MouseCameraWheel(120);
  EXPECT_NEAR(VectorLength(v.shell.camera().position - v.shell.aids().mouse.pivot()),
              before * kDollyPerNotch, 0.5f);
}

// The window never gets the focus and the clock never moves, so the drawing must come from DrawNow
// itself, past both the focus check and the wait after the start.
TEST(ViewerShellViewAids, DrawNowShowsALoadWhileTheWindowIsInactive) {
  Viewer v;
  ASSERT_TRUE(v.shell.Start());
  EXPECT_FALSE(v.shell.Idle());
  const auto presented = v.window.framesShown();
  v.shell.LoadFiles({test::WriteCharacter(test::ScratchDir() / "quad.tce", kTceRevision1)});
  EXPECT_TRUE(v.shell.DrawNow());
  EXPECT_GT(v.window.framesShown(), presented);
  EXPECT_TRUE(IsReddish(v.window.pixels().At(Viewer::kWidth / 2, Viewer::kHeight / 2)));
  v.shell.OnDestroy();
  // With the display gone there is nothing to draw on, and the call has to say so instead of using
  // a released device.
  EXPECT_FALSE(v.shell.DrawNow());
}

}  // namespace
}  // namespace tervalo

namespace tervalo {
namespace {

// ReloadFiles returns its refusal as text, empty when all went well, instead of opening a box, so
// it can run while nobody is at the dialogs.
TEST(ViewerShellReload, ReloadsTheLoadedFilesKeepingCameraAndFrameAndReportsARefusalQuietly) {
  Viewer v;
  v.StartAndFocus();
  const auto dir = test::ScratchDir();
  const std::string quad = test::WriteCharacter(dir / "quad.tce", kTceRevision1);
  const std::string slide = test::WriteAnimation(dir / "slide.tae", kTaeVersion1);
  EXPECT_EQ(v.shell.ReloadFiles(), "");  // nothing loaded: nothing to do
  v.shell.LoadFiles({quad, slide});
  // The list keeps the load order, character before animation, which a reload needs in order to
  // apply them again.
  EXPECT_EQ(v.shell.loadedFiles(), (std::vector<std::string>{quad, slide}));
  v.shell.OnCommand(kCommandFrontView);
  v.shell.ScrubTo(5);
  // A copy, so the comparison after the reload is against the old values and not against the live
  // camera.
  const ViewerCamera camera = v.shell.camera();

  // The exporter wrote the character again with a wider quad.
  TceDocument wider = test::QuadCharacter(kTceRevision1, "");
  for (auto& vertex : wider.objects[1].vertices) vertex.position.x *= 2;
  std::string error;
  ASSERT_TRUE(WriteTce(quad, wider, &error)) << error;
  EXPECT_EQ(v.shell.ReloadFiles(), "");
  EXPECT_TRUE(v.recording.ui.messages.empty());
  // The file's own positions, before skinning: -400 doubled is -800. The posed position checked
  // below adds the bone's 500 to it.
  EXPECT_NEAR(v.shell.scene().Object(1)->vertices[0].position.x, -800.0f, 1e-3f);
  EXPECT_EQ(v.shell.camera().position, camera.position);
  EXPECT_EQ(v.shell.animation().currentFrame, 5.0f);
  // Posed at frame 5 again: the bone at x = 500 carries the wider quad.
  EXPECT_NEAR(v.shell.scene().Object(1)->deformedVertices[0].position.x, -300.0f, 1e-2f);

  // Half written: refused, the character shown stays, and no box is shown.
  { std::ofstream(quad, std::ios::binary | std::ios::trunc) << "TC"; }
  const std::string refused = v.shell.ReloadFiles();
  EXPECT_FALSE(refused.empty());
  // One line only, with no line break inside the text.
  EXPECT_EQ(refused.find('\n'), std::string::npos);
  EXPECT_TRUE(v.recording.ui.messages.empty());
  // The refused file has already replaced the good one on disk, so what is still shown can only
  // come from the scene in memory.
  ASSERT_NE(v.shell.scene().header, nullptr);
  EXPECT_NEAR(v.shell.scene().Object(1)->vertices[0].position.x, -800.0f, 1e-3f);
  // Outside a reload the messages are boxes again.
  v.shell.LoadFiles({(dir / "missing.tce").string()});
  EXPECT_EQ(v.recording.ui.messages.size(), 1u);
}

}  // namespace
}  // namespace tervalo

namespace tervalo {
namespace {

// What the Problems panel lists after each load: the loaders' boxes stay as they are, the
// texture and weight checks add lines without one, and a character load starts afresh.
TEST(ViewerShellProblems, EachLoadAddsItsNoticesWithItsFileAndACharacterClearsThem) {
  const auto dir = test::ScratchDir();
  // The texture is never written, so loading this character has to report it.
  const std::string missing = test::WriteCharacter(dir / "missing.tce", kTceRevision1, "skin.tga");
  TaeDocument otherBones = test::SlideAnimation(kTaeVersion1);
  otherBones.objects[0].name = "Bip02";
  std::string error;
  const std::string other = (dir / "other.tae").string();
  ASSERT_TRUE(WriteTae(other, otherBones, &error)) << error;
  TceDocument photo = test::QuadCharacter(kTceRevision1, "photo.jpg");
  // Vertex 2, counted from 0, now has a single link of weight 0.5 and so a sum of 0.5. The .jpg
  // name above gives the same file a second problem.
  photo.objects[1].weights[2].links[0].weight = 0.5f;
  const std::string photoPath = (dir / "photo.tce").string();
  ASSERT_TRUE(WriteTce(photoPath, photo, &error)) << error;
  std::ofstream(dir / "empty.tce", std::ios::binary).flush();
  const std::string empty = (dir / "empty.tce").string();

  Viewer v;
  v.StartAndFocus();
  // A reference to the shell's live list, so it follows each load below without being fetched
  // again.
  const LoadProblems& problems = v.shell.problems();
  v.LoadThroughMenu(missing);
  EXPECT_TRUE(v.MessageTexts().empty());
  const std::string texture = (dir / "skin.tga").string();
  EXPECT_EQ(problems.entries(),
            (std::vector<LoadProblem>{
                {missing, "texture skin.tga not found (looked for " + texture + ")"}}));

  v.LoadThroughMenu(other);
  ASSERT_EQ(v.MessageTexts().size(), 1u);  // the documented box
  // An animation adds its line to those of the character it was meant for, even when it is
  // refused.
  ASSERT_EQ(problems.entries().size(), 2u);
  EXPECT_EQ(problems.entries()[1],
            (LoadProblem{other,
                         "바이패드 정보가 일치하지 않습니다. Biped구성을 동일하게 설정하시기 "
                         "바랍니다."}));

  v.LoadThroughMenu(photoPath);
  // Still the one box from the animation: texture and weight problems go into the list without
  // one.
  EXPECT_EQ(v.MessageTexts().size(), 1u);
  EXPECT_EQ(problems.entries(),
            (std::vector<LoadProblem>{
                {photoPath, "texture photo.jpg: a .jpg map cannot be read, only BMP and TGA"},
                {photoPath, "Body: the weights of 1 of 4 vertices do not sum to 1 (vertex 2: 0.5)"},
            }));

  // A refused character leaves the one shown, and its lines, and adds its own.
  v.LoadThroughMenu(empty);
  ASSERT_EQ(v.MessageTexts().size(), 2u);
  ASSERT_EQ(problems.entries().size(), 3u);
  EXPECT_EQ(problems.entries()[2].file, empty);
  EXPECT_EQ(problems.entries()[2].text.rfind("empty.tce: the data ends early", 0), 0u);

  // Textures reloaded after a resize are no load of the user's.
  const int revision = problems.revision();
  // The reload meets the unreadable .jpg again but must not list it a second time. The revision
  // would give away even a list rebuilt with the same lines.
  v.shell.OnSize(false);
  EXPECT_EQ(problems.revision(), revision);

  // No texture name and full weights, so there is nothing to report. A successful character load
  // must clear the old lines even then.
  v.LoadThroughMenu(test::WriteCharacter(dir / "clean.tce", kTceRevision1));
  EXPECT_TRUE(problems.entries().empty());
}

}  // namespace
}  // namespace tervalo
