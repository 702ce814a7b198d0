// The system platform (the OpenGL hardware devices in front of the software ones), the device
// choice, and a display drawing through the hardware device: its pick, its frames on the
// window, and surfaces whose pixels come back from the GPU only when they are asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "render/device_title.h"
#include "render/directx.h"
#include "support/recording_ui.h"

namespace tervalo {
namespace {

// Names in enumeration order, fetched the way a display gets its devices: draw object, then
// Direct3D, then EnumDevices. The checks are EXPECT because the ASSERT macros return without a
// value and don't compile in a function that returns one.
std::vector<std::string> DeviceNames(SystemGfxPlatform& platform) {
  Ref<IDirectDraw7> draw;
  EXPECT_EQ(platform.DirectDrawCreateEx(nullptr, &draw), S_OK);
  Ref<IDirect3D7> d3d;
  EXPECT_EQ(draw->QueryDirect3D(&d3d), S_OK);
  std::vector<std::string> names;
  d3d->EnumDevices([&](const char*, const char*, const D3DDEVICEDESC7& desc) {
    names.push_back(DeviceShortName(desc.deviceGUID));
    // True asks for the next device; false would end the enumeration early.
    return true;
  });
  return names;
}

// A macro, since GTEST_SKIP returns from the function it stands in; inside a helper function the
// test would carry on. The probe lives in the do block, so its context is gone before the test
// makes its own platform, and the do/while makes the macro a single statement.
#define SKIP_WITHOUT_OPENGL()                                                                \
  do {                                                                                       \
    SystemGfxPlatform probe(gfx::GlContextSource::kSurfaceless, DeviceChoice::kHardware);    \
    if (!probe.HardwareAvailable()) {                                                        \
      GTEST_SKIP() << "no OpenGL 3.3 hardware device here: " << probe.hardwareProblem();     \
    }                                                                                        \
  } while (false)

TEST(DeviceChoice, ReadsTheThreeNamesOnly) {
  struct Row {
    const char* text;
    bool ok;
    DeviceChoice choice;
  } rows[] = {{"software", true, DeviceChoice::kSoftware},
              {"reference", true, DeviceChoice::kReference},
              {"hardware", true, DeviceChoice::kHardware},
              {"Hardware", false, DeviceChoice::kAny},
              {"", false, DeviceChoice::kAny},
              {"gl", false, DeviceChoice::kAny}};
  for (const Row& r : rows) {
    // Starts at kAny, which the rejected rows also expect: a failed parse must not leave another
    // choice behind. "Hardware" is among them, so case matters.
    DeviceChoice c = DeviceChoice::kAny;
    EXPECT_EQ(ParseDeviceChoice(r.text, &c), r.ok) << r.text;
    EXPECT_EQ(c, r.choice) << r.text;
  }
}

TEST(SystemPlatform, WithoutAWindowSystemOffersTheSoftwareDevicesOnly) {
  // No QGuiApplication in this program: the window system gives no OpenGL context.
  SystemGfxPlatform platform(gfx::GlContextSource::kWindowSystem, DeviceChoice::kAny);
  EXPECT_EQ(DeviceNames(platform), (std::vector<std::string>{"software", "reference"}));
  EXPECT_FALSE(platform.HardwareAvailable());
  // The reason for the missing hardware is kept as text; SKIP_WITHOUT_OPENGL prints it.
  EXPECT_FALSE(platform.hardwareProblem().empty());
  EXPECT_EQ(platform.HardwareDescription(), "");
}

TEST(SystemPlatform, ListsTheHardwareDevicesFirstAndTheChoiceNarrowsTheList) {
  SKIP_WITHOUT_OPENGL();
  struct Row {
    DeviceChoice choice;
    std::vector<std::string> names;
  } rows[] = {
      {DeviceChoice::kAny, {"OpenGL HAL", "OpenGL T&L HAL", "software", "reference"}},
      {DeviceChoice::kSoftware, {"software"}},
      {DeviceChoice::kReference, {"reference"}},
      {DeviceChoice::kHardware, {"OpenGL HAL", "OpenGL T&L HAL"}},
  };
  for (const Row& r : rows) {
    // The choice is fixed at construction, so each row needs a platform of its own.
    SystemGfxPlatform platform(gfx::GlContextSource::kSurfaceless, r.choice);
    EXPECT_EQ(DeviceNames(platform), r.names) << static_cast<int>(r.choice);
  }
}

TEST(SystemPlatform, HardwareDevicesReportTheContextsCapabilities) {
  SKIP_WITHOUT_OPENGL();
  SystemGfxPlatform platform(gfx::GlContextSource::kSurfaceless, DeviceChoice::kHardware);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // "OpenGL ".
  EXPECT_EQ(platform.HardwareDescription().rfind("OpenGL ", 0), 0u);
  Ref<IDirectDraw7> draw;
  ASSERT_EQ(platform.DirectDrawCreateEx(nullptr, &draw), S_OK);
  Ref<IDirect3D7> d3d;
  ASSERT_EQ(draw->QueryDirect3D(&d3d), S_OK);
  std::vector<D3DDEVICEDESC7> descs;
  d3d->EnumDevices([&](const char*, const char*, const D3DDEVICEDESC7& desc) {
    // Copied out, so the checks run after the enumeration and can use ASSERT on the count.
    descs.push_back(desc);
    return true;
  });
  ASSERT_EQ(descs.size(), 2u);
  for (const D3DDEVICEDESC7& d : descs) {
    EXPECT_NE(d.devCaps & D3DDEVCAPS_HWRASTERIZATION, 0u);
    // The transform-and-lighting bit is what tells the two hardware devices apart: set for the T&L
    // device and required to be clear for the other.
    EXPECT_EQ(d.devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT,
              d.deviceGUID == IID_IDirect3DTnLHalDevice ? D3DDEVCAPS_HWTRANSFORMANDLIGHT : 0u);
    EXPECT_GE(d.maxTextureWidth, 4096u);  // GL 3.3 guarantees 1024; every Mesa driver has more
    EXPECT_EQ(d.maxActiveLights, 8u);
    EXPECT_NE(d.deviceRenderBitDepth & DDBD_32, 0u);
    std::vector<std::uint32_t> depths;
    d3d->EnumZBufferFormats(d.deviceGUID, [&](const DDPIXELFORMAT& f) {
      depths.push_back(f.bitCount);
      return true;
    });
    // The whole list is compared, so the order counts and a further format would fail the test.
    EXPECT_EQ(depths, (std::vector<std::uint32_t>{16, 32}));
  }
}

TEST(HardwareDisplay, WithoutOpenGLTheSoftwareDeviceIsChosenWithoutAMessage) {
  ScopedRecordingUi ui;
  ::testing::internal::CaptureStderr();
  // The window system gives no context without a QGuiApplication, so the list holds software
  // devices from the start. This is no fallback after a failure, hence no message.
  SystemGfxPlatform platform(gfx::GlContextSource::kWindowSystem, DeviceChoice::kAny);
  CapturedWindow window(64, 48);
  DisplayDevice display(platform, &window);
  ASSERT_EQ(display.OpenDisplay(), S_OK);
  ::testing::internal::GetCapturedStderr();
  ASSERT_NE(display.ChosenDevice(), nullptr);
  EXPECT_EQ(display.ChosenDevice()->deviceGuid, IID_IDirect3DRGBDevice);
  EXPECT_EQ(display.DeviceMemoryType(), DDSCAPS_SYSTEMMEMORY);
  EXPECT_TRUE(ui.ui.messages.empty());
  // A software device leaves the title as it is; the next test shows the suffix that a hardware
  // device adds.
  EXPECT_EQ(TitleWithDevice("Figmont", display), "Figmont");
}

TEST(HardwareDisplay, OpensTheTnLHalDeviceAndShowsItsFramesOnTheWindow) {
  SKIP_WITHOUT_OPENGL();
  ScopedRecordingUi ui;
  SystemGfxPlatform platform(gfx::GlContextSource::kSurfaceless, DeviceChoice::kAny);
  CapturedWindow window(64, 48, 10, 20);
  DisplayDevice display(platform, &window);
  ASSERT_EQ(display.OpenDisplay(), S_OK);
  ASSERT_NE(display.ChosenDevice(), nullptr);
  // The plain HAL device comes first in the list, yet the T&L device is the one chosen.
  EXPECT_EQ(display.ChosenDevice()->deviceGuid, IID_IDirect3DTnLHalDevice);
  EXPECT_EQ(display.DeviceMemoryType(), DDSCAPS_VIDEOMEMORY);
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(TitleWithDevice("Parvo Viewer", display), "Parvo Viewer \u2014 OpenGL T&L HAL");

  IDirect3DDevice7& device = *display.Device();
  ASSERT_EQ(device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0),
            S_OK);
  display.PresentFrame();
  EXPECT_EQ(window.framesShown(), 1);
  EXPECT_EQ(window.pixels().At(0, 0), 0xFF102030u);
  // The opposite corner of the 64 x 48 window, so a partly copied frame would show.
  EXPECT_EQ(window.pixels().At(63, 47), 0xFF102030u);
  display.ReleaseDisplay();
}

TEST(HardwareDisplay, SurfacesComeBackFromTheGpuWhenTheirPixelsAreAskedFor) {
  SKIP_WITHOUT_OPENGL();
  SystemGfxPlatform platform(gfx::GlContextSource::kSurfaceless, DeviceChoice::kHardware);
  CapturedWindow window(32, 16);
  DisplayDevice display(platform, &window);
  ASSERT_EQ(display.OpenDisplay(), S_OK);
  IDirect3DDevice7& device = *display.Device();
  IDirectDrawSurface7* back = display.BackBuffer();
  device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000u, 1.0f, 0);

  // Lock sees the GPU's clear; a pixel written through the lock is what the GPU draws over.
  DDSURFACEDESC2 locked;
  ASSERT_EQ(back->Lock(nullptr, &locked, DDLOCK_WAIT), S_OK);
  // The pitch counts bytes, so row 2 is reached through a byte pointer before the cast to 32-bit
  // pixels.
  auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.surface) +
                                               2 * locked.pitch);
  // Compares the colour only; the top byte of the locked pixel is left out.
  EXPECT_EQ(row[30] & 0x00FFFFFFu, 0x00FF0000u);
  row[30] = 0x000000FFu;
  ASSERT_EQ(back->Unlock(nullptr), S_OK);

  // GDI text drawn on the back buffer survives the next draw call.
  DeviceContext* dc = nullptr;
  ASSERT_EQ(back->GetDC(&dc), S_OK);
  dc->TextOutA(0, 0, "W", 1);
  ASSERT_EQ(back->ReleaseDC(dc), S_OK);
  // Read after the text is drawn, as the reference for the pixels that the triangle must leave
  // alone.
  ArgbImage withText;
  ASSERT_EQ(display.ReadBackBuffer(&withText), S_OK);

  // Lighting and culling are off, so the vertex colour is drawn unchanged and the winding of the
  // triangle doesn't matter.
  device.SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  device.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // One triangle, despite the name: corners (20, 10), (31, 10) and (20, 16), clear of the text at
  // the top left and of the pixel written at (30, 2).
  const PretransformedVertex quad[3] = {{20, 10, 0.5f, 1, 0xFF00FF00u, 0, 0, 0},
                                        {31, 10, 0.5f, 1, 0xFF00FF00u, 0, 0, 0},
                                        {20, 16, 0.5f, 1, 0xFF00FF00u, 0, 0, 0}};
  ASSERT_EQ(device.BeginScene(), S_OK);
  ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, quad, 3, 0), S_OK);
  ASSERT_EQ(device.EndScene(), S_OK);
  ArgbImage after;
  ASSERT_EQ(display.ReadBackBuffer(&after), S_OK);
  // Inside the triangle: the centre (21.5, 12.5) lies 1.5/11 along one edge and 2.5/6 along the
  // other, together about 0.55, less than 1.
  EXPECT_EQ(after.At(21, 12), 0xFF00FF00u);
  // Columns 0 to 15 hold the text and lie left of the triangle. A draw that started from an older
  // GPU image would lose the text here.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(after.At(x, y), withText.At(x, y)) << x << "," << y;
  }
  // The pixel written through the lock survived the draw. It was stored with a zero top byte and
  // reads back with alpha 0xFF.
  EXPECT_EQ(after.At(30, 2), 0xFF0000FFu);
  // Touched by neither lock, text nor triangle: still the red of the clear.
  EXPECT_EQ(after.At(30, 5), 0xFFFF0000u);
  display.ReleaseDisplay();
}

}  // namespace
}  // namespace tervalo
