/*
 * Drives DisplayDevice through opening, device choice, presenting, moving, rebuilding and
 * releasing, on the software platform alone or behind a FakeGfxPlatform that can be told to fail.
 * Results are read back from the device list, the surface descriptions and the pixels that reach a
 * CapturedWindow. Failures surface on two channels: trace lines on stderr, and user messages kept
 * by ScopedRecordingUi. Both carry a source line number, which the helpers at the top strip so
 * that the expected texts survive edits of the render code. The stderr capture and the recording
 * UI must be in place before the call under test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "display_test_support.h"
#include "render/directx.h"
#include "support/recording_ui.h"

namespace tervalo {
namespace {

using test::OpenedDisplay;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Length of "<head><digits><close>" at text[at], or 0 when it is not there.
std::size_t SourceTagAt(const std::string& text, std::size_t at, const std::string& head,
                        const char* close) {
  // Callers keep at <= text.size(); beyond that compare would throw. For "directx(42): x" with
  // head "directx(" and close "): " the result is 8 + 2 + 3 = 13.
  if (text.compare(at, head.size(), head) != 0) return 0;
  std::size_t i = at + head.size();
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t closeSize = std::strlen(close);
  // At least one digit is required, so "directx(): " is no tag.
  if (i == digits || text.compare(i, closeSize, close) != 0) return 0;
  return i + closeSize - at;
}

// A user text "[directx <line>] text" with the tag removed; "<no tag>" without one.
std::string WithoutSourceTag(const std::string& text) {
  const std::size_t n = SourceTagAt(text, 0, "[directx ", "] ");
  // A missing tag yields a text that can't equal an expected message, so the comparison fails and
  // still prints what was shown.
  return n == 0 ? "<no tag: " + text + ">" : text.substr(n);
}

// The texts of the trace lines "directx(<line>): text...", in order, without their tags.
std::vector<std::string> TraceLines(const std::string& err) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < err.size()) {
    // A tag is looked for at each position, not just at line starts, because a trace text may
    // itself contain newlines: "directx(4): A\n\ndirectx(7): B\n" gives {"A\n\n", "B\n"}.
    const std::size_t n = SourceTagAt(err, at, "directx(", "): ");
    if (n == 0) {
      // Output ahead of the first tag becomes an entry of its own, so stray text shows up as a
      // mismatch instead of being dropped.
      if (out.empty()) out.emplace_back();
      out.back() += err[at++];
      continue;
    }
    out.emplace_back();
    at += n;
  }
  return out;
}

TEST(TraceFailure, WritesSourceLineTextAndCode) {
  ::testing::internal::CaptureStderr();
  // The code comes back unchanged, which lets a caller trace and return in one statement. A
  // nonzero code is appended as eight hex digits and followed by two newlines; zero, as in the
  // next call, adds no code and ends with one newline.
  EXPECT_EQ(TraceFailure("directx", 42, DDERR_OUTOFVIDEOMEMORY, "Error: x"),
            DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(TraceFailure("directx", 7, 0, "no code"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "directx(42): Error: x(hr=8876017c)\n\ndirectx(7): no code\n");
}

TEST(DisplayDevice, OpensTheSoftwareDeviceAtTheClientSize) {
  ScopedRecordingUi ui;
  ::testing::internal::CaptureStderr();
  SoftwareGfxPlatform soft;
  CapturedWindow window(160, 120, 30, 40);
  // Declared after the platform and the window it is given, so it is destroyed before them.
  DisplayDevice display(soft, &window);
  ASSERT_EQ(display.OpenDisplay(), S_OK);
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_FALSE(display.closeRequested());

  const DeviceList& list = display.deviceList();
  EXPECT_EQ(list.reportedCount, 2);
  EXPECT_EQ(list.acceptedCount, 2);
  // ASSERT, not EXPECT: the lines below index the entries.
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].deviceGuid, IID_IDirect3DRGBDevice);
  EXPECT_EQ(list.entries[1].deviceGuid, IID_IDirect3DRefDevice);
  for (const DeviceEntry& e : list.entries) {
    EXPECT_EQ(e.hardware, 0);
    EXPECT_FALSE(e.hasDriverGuid);
    EXPECT_EQ(e.desktopCompatible, 1);
    ASSERT_FALSE(e.modes.empty());
    // Compares each mode with the one before it: ordered by width, then height, then bit depth, so
    // 640x480x16 comes before 640x480x32, and both before 800x600x16. Equal neighbours are
    // allowed.
    for (std::size_t i = 1; i < e.modes.size(); ++i) {
      const DDSURFACEDESC2& a = e.modes[i - 1];
      const DDSURFACEDESC2& b = e.modes[i];
      EXPECT_TRUE(a.width < b.width || (a.width == b.width && a.height < b.height) ||
                  (a.width == b.width && a.height == b.height &&
                   a.pixelFormat.bitCount <= b.pixelFormat.bitCount));
    }
  }
  ASSERT_NE(display.ChosenDevice(), nullptr);
  EXPECT_EQ(display.ChosenDevice()->deviceGuid, IID_IDirect3DRGBDevice);
  EXPECT_EQ(display.ChosenDevice()->windowed, 1);
  EXPECT_FALSE(display.IsFullscreen());
  EXPECT_EQ(display.DeviceMemoryType(), DDSCAPS_SYSTEMMEMORY);

  EXPECT_EQ(display.RenderWidth(), 160);
  EXPECT_EQ(display.RenderHeight(), 120);
  // Window position plus client size: 30 + 160 = 190 and 40 + 120 = 160.
  EXPECT_EQ(display.ScreenRect(), (RECT{30, 40, 190, 160}));
  const DDSURFACEDESC2 back = test::DescOf(display.BackBuffer());
  EXPECT_EQ(back.width, 160u);
  EXPECT_EQ(back.height, 120u);
  // Masking with both flags and comparing with both demands that the two are set together; a plain
  // nonzero test would pass with one.
  EXPECT_EQ(back.caps.caps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE),
            DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  // The back buffer is 32-bit, so the first depth pass finds the 32-bit format.
  const DDSURFACEDESC2 depth = test::DescOf(display.DepthBuffer());
  EXPECT_EQ(depth.pixelFormat.bitCount, 32u);
  EXPECT_EQ(depth.caps.caps & DDSCAPS_ZBUFFER, DDSCAPS_ZBUFFER);
  EXPECT_EQ(depth.width, 160u);
  Ref<IDirectDrawSurface7> attached;
  DDSCAPS2 z;
  z.caps = DDSCAPS_ZBUFFER;
  ASSERT_EQ(display.BackBuffer()->GetAttachedSurface(&z, &attached), S_OK);
  EXPECT_EQ(attached.get(), display.DepthBuffer());
  D3DVIEWPORT7 viewport;
  ASSERT_EQ(display.Device()->GetViewport(&viewport), S_OK);
  EXPECT_EQ(viewport, (D3DVIEWPORT7{0, 0, 160, 120, 0.0f, 1.0f}));
  Ref<IDirectDrawSurface7> target;
  ASSERT_EQ(display.Device()->GetRenderTarget(&target), S_OK);
  EXPECT_EQ(target.get(), display.BackBuffer());
  // These two references belong to the test. They are given back first, so that the display's own
  // are the last ones when it releases.
  attached.Release();
  target.Release();

  // Every reference is the display's own: releasing traces nothing.
  display.ReleaseDisplay();
  // The capture began before OpenDisplay, so this also shows that a successful open traces
  // nothing.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// One way for OpenDisplay to fail: the fake's settings, then what must come back, be traced and be
// shown, the texts in order.
struct FailureCase {
  const char* name;
  FakeGfxConfig config;
  HRESULT result;
  std::vector<std::string> traces;    // trace texts without "directx(line): "
  std::vector<std::string> messages;  // user texts without "[directx line] "
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Starts from the default settings, so a case states just what it changes. The parameter is a
// plain function pointer, hence the lambdas passed here can't capture.
FakeGfxConfig With(void (*edit)(FakeGfxConfig&)) {
  FakeGfxConfig c;
  edit(c);
  return c;
}

class DisplayFailure : public ::testing::TestWithParam<FailureCase> {};

// Whatever step fails, the open must end in the same state: the close callback run once,
// closeRequested set, and no surface or interface left behind.
TEST_P(DisplayFailure, ShowsTheMessagesAndClosesTheWindow) {
  const FailureCase& c = GetParam();
  ScopedRecordingUi ui;
  ::testing::internal::CaptureStderr();
  int closeCalls = 0;
  SoftwareGfxPlatform soft;
  FakeGfxPlatform fake(soft, c.config);
  CapturedWindow window(64, 48);
  DisplayDevice display(fake, &window);
  // Set before OpenDisplay, since the callback runs during the failing open.
  display.SetCloseWindowCallback([&closeCalls] { ++closeCalls; });
  EXPECT_EQ(display.OpenDisplay(), c.result);
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(TraceLines(err), c.traces) << err;
  // Stops here when the counts differ, because the loop indexes both lists by the size of the
  // expected one.
  ASSERT_EQ(ui.ui.messages.size(), c.messages.size());
  for (std::size_t i = 0; i < c.messages.size(); ++i) {
    EXPECT_EQ(ui.ui.messages[i].title, kErrorTitle);
    EXPECT_EQ(WithoutSourceTag(ui.ui.messages[i].text), c.messages[i]);
  }
  EXPECT_EQ(closeCalls, 1);
  EXPECT_TRUE(display.closeRequested());
  EXPECT_FALSE(display.IsOpen());
  EXPECT_EQ(display.DrawObject(), nullptr);
  EXPECT_EQ(display.BackBuffer(), nullptr);
  EXPECT_EQ(display.FrontSurface(), nullptr);
  EXPECT_EQ(display.DepthBuffer(), nullptr);
  EXPECT_EQ(display.Direct3D(), nullptr);
  display.PresentFrame();  // closed: nothing happens
  EXPECT_EQ(window.framesShown(), 0);
}

// Ends the messages of each failure case below except NotWindowed, where picking the default
// device fails instead.
const char kDefinitionFailed[] = "디바이스 정의에 실패했습니다.";
const char kDefaultDeviceFailed[] = "기본 디바이스 설정에 실패했습니다.";

INSTANTIATE_TEST_SUITE_P(
    Paths, DisplayFailure,
    ::testing::Values(
        FailureCase{"EightBitDesktop",
                    With([](FakeGfxConfig& c) { c.desktopBitDepth = 8; }),
                    E_FAIL,
                    {},
                    {kDefinitionFailed}},
        FailureCase{"NotWindowed",
                    With([](FakeGfxConfig& c) { c.canRenderWindowed = false; }),
                    E_FAIL,
                    {},
                    {kDefaultDeviceFailed}},
        FailureCase{"NoDevices",
                    With([](FakeGfxConfig& c) { c.noDevices = true; }),
                    E_FAIL,
                    {"디바이스 장치들이 열거되지 않았습니다.!\n"},
                    {kDefinitionFailed}},
        FailureCase{"NoDrawObject",
                    With([](FakeGfxConfig& c) { c.failCreateDrawObject = true; }),
                    E_FAIL,
                    {"DirectDraw를 생성할수 없습니다.!(hr=80004005)\n\n",
                     "디바이스 장치들이 열거되지 않았습니다.!\n"},
                    {kDefinitionFailed}},
        FailureCase{"NoPrimarySurface",
                    With([](FakeGfxConfig& c) { c.failSurfaceCaps = DDSCAPS_PRIMARYSURFACE; }),
                    DDERR_OUTOFVIDEOMEMORY,
                    {"Error: 전면버퍼 생성에 실패했습니다.(hr=8876017c)\n\n",
                     "Error: 비디오 메모리의 허용치가 넘었습니다.\n"},
                    {kDefinitionFailed}},
        FailureCase{"NoBackBuffer",
                    With([](FakeGfxConfig& c) {
                      // The fake fails the surface whose caps match, here the back buffer. The
                      // result is set explicitly because the default is DDERR_OUTOFVIDEOMEMORY, as
                      // the NoPrimarySurface case shows.
                      c.failSurfaceCaps = DDSCAPS_OFFSCREENPLAIN;
                      c.createSurfaceResult = DDERR_OUTOFMEMORY;
                    }),
                    DDERR_OUTOFMEMORY,
                    {"Error: 백버퍼를 생성하는데 실패했습니다.(hr=8007000e)\n\n"},
                    {kDefinitionFailed}},
        FailureCase{"DepthOutOfVideoMemory",
                    With([](FakeGfxConfig& c) { c.failSurfaceCaps = DDSCAPS_ZBUFFER; }),
                    DDERR_OUTOFVIDEOMEMORY,
                    {"Error: ZBuffer를 생성하지 못했습니다.(hr=8876017c)\n\n",
                     "Error: 메모리의 허용량이 넘었습니다. 확인 바랍니다.\n"},
                    {kDefinitionFailed}},
        FailureCase{"DepthOtherFailure",
                    With([](FakeGfxConfig& c) {
                      c.failSurfaceCaps = DDSCAPS_ZBUFFER;
                      // For a depth buffer, a failure other than lack of video memory is returned
                      // as E_FAIL. The original code survives in the trace alone, as hr=80070057.
                      c.createSurfaceResult = DDERR_INVALIDPARAMS;
                    }),
                    E_FAIL,
                    {"Error: ZBuffer를 생성하지 못했습니다.(hr=80070057)\n\n"},
                    {kDefinitionFailed}},
        // The hardware device has no depth format; the software retry then fails too, and
        // the hardware message is shown once before the final one.
        FailureCase{
            "HardwareThenSoftwareDepthFails",
            With([](FakeGfxConfig& c) {
              // Both settings are needed: the first stops the hardware device while it looks for a
              // depth format, the second stops the software device later, when it creates the
              // surface. The traces appear in that order.
              c.hardwareWithoutDepth = true;
              c.failSurfaceCaps = DDSCAPS_ZBUFFER;
            }),
            DDERR_OUTOFVIDEOMEMORY,
            {"ZBuffer의 Format를 구할수가 없습니다. 다시시작해 주십시요.\n",
             "Error: ZBuffer를 생성하지 못했습니다.(hr=8876017c)\n\n",
             "Error: 메모리의 허용량이 넘었습니다. 확인 바랍니다.\n"},
            {"하드웨어를 지원하지 못합니다. 소프트 웨어로 대체합니다.", kDefinitionFailed}}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST(DisplayDevice, HardwareWithoutDepthFallsBackToSoftwareOnce) {
  ScopedRecordingUi ui;
  ::testing::internal::CaptureStderr();
  FakeGfxConfig config;
  config.hardwareWithoutDepth = true;
  // OpenedDisplay opens in its constructor, so the recording UI and the stderr capture have to
  // exist already.
  OpenedDisplay d(config);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(d.opened, S_OK);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(WithoutSourceTag(ui.ui.messages[0].text),
            "하드웨어를 지원하지 못합니다. 소프트 웨어로 대체합니다.");
  EXPECT_THAT(TraceLines(err),
              ElementsAre("ZBuffer의 Format를 구할수가 없습니다. 다시시작해 주십시요.\n"));
  EXPECT_EQ(d.display.ChosenDevice()->deviceGuid, IID_IDirect3DRGBDevice);
  EXPECT_EQ(d.display.DeviceMemoryType(), DDSCAPS_SYSTEMMEMORY);
  // One attempt on hardware, one on software and no further retry.
  EXPECT_THAT(d.fake.counters().createdDeviceIds,
              ElementsAre(IID_IDirect3DHALDevice, IID_IDirect3DRGBDevice));
  EXPECT_FALSE(d.display.closeRequested());
  EXPECT_NE(d.display.DepthBuffer(), nullptr);
}

TEST(DisplayDevice, PicksHardwareBeforeSoftwareUnlessRestricted) {
  FakeGfxConfig config;
  // Together the two settings put two hardware devices in front of the two software ones, giving
  // the four entries checked below.
  config.workingTnLHardware = true;
  config.hardwareWithoutDepth = true;
  SoftwareGfxPlatform soft;
  FakeGfxPlatform fake(soft, config);
  CapturedWindow window(32, 32);
  DisplayDevice display(fake, &window);
  ASSERT_EQ(display.BuildDeviceList(), S_OK);
  ASSERT_EQ(display.deviceList().entries.size(), 4u);
  EXPECT_EQ(display.deviceList().entries[0].hardware, 1);

  ASSERT_EQ(display.PickDevice(false), S_OK);
  EXPECT_EQ(display.ChosenDevice()->deviceGuid, IID_IDirect3DTnLHalDevice);
  // With true the hardware entries are passed over, although they come first in the list.
  ASSERT_EQ(display.PickDevice(true), S_OK);
  EXPECT_EQ(display.ChosenDevice()->deviceGuid, IID_IDirect3DRGBDevice);

  // A T&L device that works is used, its depth buffer in video memory.
  ASSERT_EQ(display.PickDevice(false), S_OK);
  ASSERT_EQ(display.CreateDeviceObjects(), S_OK);
  EXPECT_EQ(display.DeviceMemoryType(), DDSCAPS_VIDEOMEMORY);
  EXPECT_EQ(test::DescOf(display.DepthBuffer()).caps.caps & DDSCAPS_VIDEOMEMORY,
            DDSCAPS_VIDEOMEMORY);
}

TEST(DisplayDevice, CreationNeedsWindowAndChosenDevice) {
  SoftwareGfxPlatform soft;
  DisplayDevice display(soft);
  // Neither window nor chosen device yet. The second call has the window but still no device, and
  // the same error shows that each is required.
  EXPECT_EQ(display.CreateDeviceObjects(), E_INVALIDARG);
  CapturedWindow window(32, 32);
  display.SetWindow(&window);
  EXPECT_EQ(display.CreateDeviceObjects(), E_INVALIDARG);
  ASSERT_EQ(display.BuildDeviceList(), S_OK);
  ASSERT_EQ(display.PickDevice(false), S_OK);
  EXPECT_EQ(display.CreateDeviceObjects(), S_OK);
}

TEST(DisplayDevice, PresentsTheBackBufferToTheWindow) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  // Zero rectangles and a null pointer clear the whole target.
  ASSERT_EQ(d.display.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), S_OK);
  d.display.PresentFrame();
  EXPECT_EQ(d.window.framesShown(), 1);
  EXPECT_EQ(d.window.pixels().At(0, 0), 0xFFFF0000u);
  // The last pixel of the default 64 x 48 window; with (0, 0) it shows that the frame covers both
  // corners.
  EXPECT_EQ(d.window.pixels().At(63, 47), 0xFFFF0000u);
  ArgbImage back;
  ASSERT_EQ(d.display.ReadBackBuffer(&back), S_OK);
  EXPECT_EQ(back, d.window.pixels());
}

TEST(DisplayDevice, MovingChangesOnlyTheScreenRectangle) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  // Kept to compare addresses: a move must not recreate the back buffer.
  IDirectDrawSurface7* back = d.display.BackBuffer();
  const int drawObjects = d.fake.counters().drawObjectsCreated;
  d.window.MoveTo(100, 50);
  // The display is told the new position separately; its rectangle becomes 100 + 64 = 164 by 50 +
  // 48 = 98.
  d.display.MoveDisplay(100, 50);
  EXPECT_EQ(d.display.ScreenRect(), (RECT{100, 50, 164, 98}));
  EXPECT_EQ(d.display.BackBuffer(), back);
  EXPECT_EQ(d.fake.counters().drawObjectsCreated, drawObjects);
  d.display.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
  d.display.PresentFrame();
  // Window pixels are counted from the client corner, so the move doesn't shift the frame.
  EXPECT_EQ(d.window.pixels().At(0, 0), 0xFF00FF00u);
  EXPECT_EQ(d.window.pixels().At(63, 47), 0xFF00FF00u);
}

TEST(DisplayDevice, RebuildMakesEverySurfaceAtTheNewSize) {
  ScopedRecordingUi ui;
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  // Points into the device list. The same address after the rebuild means that neither the list
  // nor the choice was made anew.
  const DeviceEntry* chosen = d.display.ChosenDevice();
  d.window.Resize(100, 70);
  // No size is passed: the rebuild takes it from the window, which is why Resize comes first.
  ASSERT_EQ(d.display.RebuildDisplay(), S_OK);
  EXPECT_EQ(d.display.ChosenDevice(), chosen);
  EXPECT_EQ(d.display.RenderWidth(), 100);
  EXPECT_EQ(d.display.RenderHeight(), 70);
  EXPECT_EQ(test::DescOf(d.display.BackBuffer()).width, 100u);
  EXPECT_EQ(test::DescOf(d.display.DepthBuffer()).height, 70u);
  D3DVIEWPORT7 viewport;
  d.display.Device()->GetViewport(&viewport);
  EXPECT_EQ(viewport.width, 100u);
  EXPECT_EQ(viewport.height, 70u);
  // One device from the opening and one from the rebuild.
  EXPECT_EQ(d.fake.counters().devicesCreated, 2);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(DisplayDevice, FailedRebuildClosesTheWindow) {
  ScopedRecordingUi ui;
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  bool closed = false;
  d.display.SetCloseWindowCallback([&closed] { closed = true; });
  // Changed after the successful open, so the failure hits the rebuild alone.
  d.fake.config().failSurfaceCaps = DDSCAPS_OFFSCREENPLAIN;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(d.display.RebuildDisplay(), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("Error: 백버퍼를 생성하는데 실패했습니다.(hr=8876017c)"));
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(WithoutSourceTag(ui.ui.messages[0].text), kDefinitionFailed);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(d.display.IsOpen());
}

TEST(DisplayDevice, ReleaseIsSafeTwiceAndFreesTheModes) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  d.display.ReleaseDisplay();
  // The second call finds everything already released and must do nothing.
  d.display.ReleaseDisplay();
  EXPECT_FALSE(d.display.IsOpen());
  EXPECT_EQ(d.display.Device(), nullptr);
  EXPECT_EQ(d.display.DrawObject(), nullptr);
  // The entries themselves stay in the list; just their mode lists are emptied.
  for (const DeviceEntry& e : d.display.deviceList().entries) EXPECT_TRUE(e.modes.empty());
  // Opening again works from scratch.
  EXPECT_EQ(d.display.OpenDisplay(), S_OK);
  EXPECT_TRUE(d.display.IsOpen());
}

}  // namespace
}  // namespace tervalo
