// What the software platform and the fake platform report: drivers, caps, display modes,
// devices, depth and texture formats, and the fake's substitutions and failures.
#include "platform/gfx/gfx_platform.h"
#include "platform/gfx/software_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "platform/gfx/gfx.h"
#include "support/fake_gfx_platform.h"

namespace tervalo {
namespace {

// One driver as the enumeration callback saw it. Only the presence of the GUID is kept, because
// DirectDraw marks the primary display driver by passing a null GUID pointer.
struct Driver {
  bool hasGuid;
  std::string description;
};

// Asks for attached, detached and non-display drivers together, so a surplus driver of those kinds
// would show in the count. The check is EXPECT rather than ASSERT because GoogleTest's ASSERT
// macros return without a value and so need a void function.
std::vector<Driver> Drivers(GfxPlatform& p) {
  std::vector<Driver> out;
  EXPECT_EQ(p.DirectDrawEnumerateExA(
                [&](const GUID* guid, const char* description, const char*) {
                  out.push_back({guid != nullptr, description});
                  return true;
                },
                DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                    DDENUM_NONDISPLAYDEVICES),
            S_OK);
  return out;
}

// Copies the descriptors in the order they are reported; the tests index into the result, so that
// order is part of what they check.
std::vector<D3DDEVICEDESC7> Devices(IDirect3D7* d3d) {
  std::vector<D3DDEVICEDESC7> out;
  EXPECT_EQ(d3d->EnumDevices([&](const char*, const char*, const D3DDEVICEDESC7& d) {
    out.push_back(d);
    return true;
  }),
            S_OK);
  return out;
}

// Lists the depth widths offered for one device id. The result code is not looked at, so an empty
// list covers both a device without depth formats and a refused id; refusal is tested by calling
// EnumZBufferFormats directly.
std::vector<std::uint32_t> DepthBits(IDirect3D7* d3d, const GUID& id) {
  std::vector<std::uint32_t> out;
  d3d->EnumZBufferFormats(id, [&](const DDPIXELFORMAT& f) {
    EXPECT_TRUE(f.flags & DDPF_ZBUFFER);
    out.push_back(f.bitCount);
    return true;
  });
  return out;
}

TEST(SoftwarePlatform, ReportsOnePrimaryDriverThatRendersWindowed) {
  SoftwareGfxPlatform p;
  const std::vector<Driver> drivers = Drivers(p);
  ASSERT_EQ(drivers.size(), 1u);
  EXPECT_FALSE(drivers[0].hasGuid);

  Ref<IDirectDraw7> dd;
  ASSERT_EQ(p.DirectDrawCreateEx(nullptr, &dd), S_OK);
  // A device id serves here as a GUID that names no driver: the single driver has a null GUID, so
  // creation by any other must fail and leave the output reference empty.
  const GUID other = IID_IDirect3DHALDevice;
  Ref<IDirectDraw7> none;
  EXPECT_TRUE(FAILED(p.DirectDrawCreateEx(&other, &none)));
  EXPECT_FALSE(none);

  DDCAPS caps, hel;
  ASSERT_EQ(dd->GetCaps(&caps, &hel), S_OK);
  EXPECT_TRUE(caps.caps2 & DDCAPS2_CANRENDERWINDOWED);
  // Normal mode has to work without a window, since MakeTestDevice sets up its devices with this
  // same call.
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL | DDSCL_FPUSETUP), S_OK);
}

TEST(SoftwarePlatform, DesktopIsXrgb8888AtTheWindowSize) {
  SoftwareGfxPlatform p;
  Ref<IDirectDraw7> dd;
  ASSERT_EQ(p.DirectDrawCreateEx(nullptr, &dd), S_OK);
  // Width and height differ, so swapping them would fail the checks below.
  CapturedWindow window(321, 123, 40, 50);
  ASSERT_EQ(dd->SetCooperativeLevel(&window, DDSCL_NORMAL), S_OK);
  DDSURFACEDESC2 mode;
  ASSERT_EQ(dd->GetDisplayMode(&mode), S_OK);
  EXPECT_EQ(mode.width, 321u);
  EXPECT_EQ(mode.height, 123u);
  EXPECT_EQ(mode.pixelFormat.bitCount, 32u);
  EXPECT_EQ(mode.pixelFormat.rBitMask, 0xFF0000u);
  // The zero alpha mask is what makes the 32-bit desktop XRGB rather than ARGB.
  EXPECT_EQ(mode.pixelFormat.alphaBitMask, 0u);

  // Two buckets only: a mode that is not 16-bit counts as 32-bit.
  int modes16 = 0, modes32 = 0;
  ASSERT_EQ(dd->EnumDisplayModes(0, nullptr,
                                 [&](const DDSURFACEDESC2& m) {
                                   (m.pixelFormat.bitCount == 16 ? modes16 : modes32)++;
                                   return true;
                                 }),
            S_OK);
  EXPECT_GT(modes16, 0);
  EXPECT_GT(modes32, 0);
}

TEST(SoftwarePlatform, OffersTheSoftwareAndReferenceDevicesWithTheirFormats) {
  SoftwareGfxPlatform p;
  Ref<IDirectDraw7> dd;
  ASSERT_EQ(p.DirectDrawCreateEx(nullptr, &dd), S_OK);
  Ref<IDirect3D7> d3d;
  ASSERT_EQ(dd->QueryDirect3D(&d3d), S_OK);
  const std::vector<D3DDEVICEDESC7> devices = Devices(d3d.get());
  ASSERT_EQ(devices.size(), 2u);
  // The order is fixed as well as the set: the RGB device comes first, the reference device
  // second.
  EXPECT_EQ(devices[0].deviceGUID, IID_IDirect3DRGBDevice);
  EXPECT_EQ(devices[1].deviceGUID, IID_IDirect3DRefDevice);
  for (const D3DDEVICEDESC7& d : devices) {
    EXPECT_FALSE(d.devCaps & D3DDEVCAPS_HWRASTERIZATION);
    EXPECT_EQ(d.deviceRenderBitDepth, DDBD_16 | DDBD_24 | DDBD_32);
    // With neither restriction reported, texture sides need not be powers of two or equal to each
    // other.
    EXPECT_FALSE(d.triCaps.textureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY));
    EXPECT_EQ(d.maxTextureWidth, 4096u);
    EXPECT_EQ(d.maxTextureHeight, 4096u);
    EXPECT_EQ(DepthBits(d3d.get(), d.deviceGUID), (std::vector<std::uint32_t>{16, 32}));
  }
  // The HAL device is not among the two enumerated, so its id must give an error, not a successful
  // but empty enumeration.
  EXPECT_TRUE(FAILED(
      d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, [](const DDPIXELFORMAT&) { return true; })));

  // Texture formats are asked of a device, not of the Direct3D object, so a complete small device
  // is needed first.
  gfxtest::TestDevice t;
  gfxtest::MakeTestDevice(&t, 16, 16, 16);
  struct Expected {
    std::uint32_t bits, a, r, g, b;
  };
  // Each row is bit count, then alpha, red, green and blue masks, in the exact order of
  // enumeration. An alpha mask of 0 means the format has no alpha, as in the third row, which is
  // 5-6-5.
  const Expected expected[] = {{16, 0x8000, 0x7C00, 0x03E0, 0x001F},
                               {16, 0xF000, 0x0F00, 0x00F0, 0x000F},
                               {16, 0, 0xF800, 0x07E0, 0x001F},
                               {32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF},
                               {32, 0, 0xFF0000, 0xFF00, 0xFF}};
  std::vector<DDPIXELFORMAT> formats;
  ASSERT_EQ(t.device->EnumTextureFormats([&](const DDPIXELFORMAT& f) {
    formats.push_back(f);
    return true;
  }),
            S_OK);
  // Fatal on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(formats.size(), std::size(expected));
  for (std::size_t i = 0; i < formats.size(); ++i) {
    SCOPED_TRACE(i);
    // Of the three kinds of format only RGB may be set, which rules out palettized and FOURCC
    // formats; the alpha flag is left out of the mask and compared with the alpha mask on its own.
    EXPECT_EQ(formats[i].flags & (DDPF_RGB | DDPF_PALETTEINDEXED8 | DDPF_FOURCC), DDPF_RGB);
    EXPECT_EQ((formats[i].flags & DDPF_ALPHAPIXELS) != 0, expected[i].a != 0);
    EXPECT_EQ(formats[i].bitCount, expected[i].bits);
    EXPECT_EQ(formats[i].alphaBitMask, expected[i].a);
    EXPECT_EQ(formats[i].rBitMask, expected[i].r);
    EXPECT_EQ(formats[i].gBitMask, expected[i].g);
    EXPECT_EQ(formats[i].bBitMask, expected[i].b);
  }
  // Stopping early is honoured.
  int seen = 0;
  // The first call sets seen to 1 and returns true, the second sets it to 2 and returns false.
  // Going on regardless would bring seen to 5, the number of formats.
  t.device->EnumTextureFormats([&](const DDPIXELFORMAT&) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
}

TEST(SoftwarePlatform, DirectObjectKeepsItsDrawObjectAlive) {
  SoftwareGfxPlatform p;
  Ref<IDirectDraw7> dd;
  ASSERT_EQ(p.DirectDrawCreateEx(nullptr, &dd), S_OK);
  Ref<IDirect3D7> d3d;
  ASSERT_EQ(dd->QueryDirect3D(&d3d), S_OK);
  // The Direct3D object goes first. If it left a reference to the draw object behind, the second
  // Release would not reach 0.
  EXPECT_EQ(d3d.Release(), 0u);
  EXPECT_EQ(dd.Release(), 0u);
}

TEST(FakePlatform, ReportsChosenConfigurations) {
  // One software platform stands behind all three fakes; each block has its own configuration, and
  // its references are destroyed before its fake because they are declared later.
  SoftwareGfxPlatform real;
  {
    FakeGfxConfig c;
    c.desktopBitDepth = 8;
    c.canRenderWindowed = false;
    FakeGfxPlatform fake(real, c);
    Ref<IDirectDraw7> dd;
    ASSERT_EQ(fake.DirectDrawCreateEx(nullptr, &dd), S_OK);
    DDSURFACEDESC2 mode;
    ASSERT_EQ(dd->GetDisplayMode(&mode), S_OK);
    EXPECT_EQ(mode.pixelFormat.bitCount, 8u);
    DDCAPS caps;
    // The second argument may be null when only the first set of caps is wanted.
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), S_OK);
    EXPECT_FALSE(caps.caps2 & DDCAPS2_CANRENDERWINDOWED);
    EXPECT_EQ(fake.counters().drawObjectsCreated, 1);
  }
  {
    FakeGfxConfig c;
    c.noDevices = true;
    FakeGfxPlatform fake(real, c);
    Ref<IDirectDraw7> dd;
    Ref<IDirect3D7> d3d;
    ASSERT_EQ(fake.DirectDrawCreateEx(nullptr, &dd), S_OK);
    ASSERT_EQ(dd->QueryDirect3D(&d3d), S_OK);
    // Devices also expects S_OK, so having no devices must look like a successful enumeration
    // without callbacks, not like an error.
    EXPECT_TRUE(Devices(d3d.get()).empty());
  }
  {
    FakeGfxConfig c;
    c.failCreateDrawObject = true;
    FakeGfxPlatform fake(real, c);
    Ref<IDirectDraw7> dd;
    EXPECT_EQ(fake.DirectDrawCreateEx(nullptr, &dd), E_FAIL);
    EXPECT_FALSE(dd);
  }
}

TEST(FakePlatform, HardwareDeviceWithoutDepthFormatStillRenders) {
  SoftwareGfxPlatform real;
  FakeGfxConfig c;
  c.hardwareWithoutDepth = true;
  c.extraTextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY;
  c.maxTextureSize = 64;
  FakeGfxPlatform fake(real, c);
  Ref<IDirectDraw7> dd;
  Ref<IDirect3D7> d3d;
  ASSERT_EQ(fake.DirectDrawCreateEx(nullptr, &dd), S_OK);
  ASSERT_EQ(dd->QueryDirect3D(&d3d), S_OK);
  const std::vector<D3DDEVICEDESC7> devices = Devices(d3d.get());
  // The hardware device is put in front of the two software ones, giving 1 + 2 = 3.
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].deviceGUID, IID_IDirect3DHALDevice);
  EXPECT_TRUE(devices[0].devCaps & D3DDEVCAPS_HWRASTERIZATION);
  EXPECT_EQ(devices[1].deviceGUID, IID_IDirect3DRGBDevice);
  // The extra caps and the 64-texel limit apply to the whole list, software devices included.
  for (const D3DDEVICEDESC7& d : devices) {
    EXPECT_TRUE(d.triCaps.textureCaps & D3DPTEXTURECAPS_POW2);
    EXPECT_TRUE(d.triCaps.textureCaps & D3DPTEXTURECAPS_SQUAREONLY);
    EXPECT_EQ(d.maxTextureWidth, 64u);
  }
  // Only the hardware device loses its depth formats; the RGB device still offers 16 and 32 bits.
  EXPECT_TRUE(DepthBits(d3d.get(), IID_IDirect3DHALDevice).empty());
  EXPECT_EQ(DepthBits(d3d.get(), IID_IDirect3DRGBDevice), (std::vector<std::uint32_t>{16, 32}));

  DDSURFACEDESC2 d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.width = 8;
  d.height = 8;
  // The surface must carry DDSCAPS_3DDEVICE to serve as a render target. No pixel format is
  // flagged, so it takes the desktop's.
  d.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  Ref<IDirectDrawSurface7> back;
  ASSERT_EQ(dd->CreateSurface(&d, &back), S_OK);
  Ref<IDirect3DDevice7> device;
  ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, back.get(), &device), S_OK);
  D3DDEVICEDESC7 caps;
  ASSERT_EQ(device->GetCaps(&caps), S_OK);
  // The created device has to repeat the id and texture limit it was enumerated with, since a
  // program may read caps from either place.
  EXPECT_EQ(caps.deviceGUID, IID_IDirect3DHALDevice);
  EXPECT_EQ(caps.maxTextureWidth, 64u);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), S_OK);
  // Red, green and blue are 0x10, 0x20 and 0x30, so a swapped channel would show. Reading the
  // colour back proves that the device really draws.
  EXPECT_EQ(gfxtest::ReadPixels(back.get()).At(3, 3), 0xFF102030u);
  ASSERT_EQ(fake.counters().createdDeviceIds.size(), 1u);
  EXPECT_EQ(fake.counters().createdDeviceIds[0], IID_IDirect3DHALDevice);
}

TEST(FakePlatform, WorkingTnLHardwareHasTheSoftwareDepthFormats) {
  SoftwareGfxPlatform real;
  FakeGfxConfig c;
  c.workingTnLHardware = true;
  FakeGfxPlatform fake(real, c);
  Ref<IDirectDraw7> dd;
  Ref<IDirect3D7> d3d;
  ASSERT_EQ(fake.DirectDrawCreateEx(nullptr, &dd), S_OK);
  ASSERT_EQ(dd->QueryDirect3D(&d3d), S_OK);
  const std::vector<D3DDEVICEDESC7> devices = Devices(d3d.get());
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].deviceGUID, IID_IDirect3DTnLHalDevice);
  EXPECT_TRUE(devices[0].devCaps & D3DDEVCAPS_HWRASTERIZATION);
  // Unlike the device made by hardwareWithoutDepth, this one keeps both depth widths.
  EXPECT_EQ(DepthBits(d3d.get(), IID_IDirect3DTnLHalDevice), (std::vector<std::uint32_t>{16, 32}));
}

TEST(FakePlatform, InjectsSurfaceAndSceneFailures) {
  SoftwareGfxPlatform real;
  FakeGfxConfig c;
  c.failSurfaceCaps = DDSCAPS_ZBUFFER;
  // Makes just the first BeginScene fail; the second one below must succeed.
  c.failBeginSceneCount = 1;
  c.textureFormats = std::vector<DDPIXELFORMAT>{gfxtest::Rgb565()};
  FakeGfxPlatform fake(real, c);
  Ref<IDirectDraw7> dd;
  Ref<IDirect3D7> d3d;
  ASSERT_EQ(fake.DirectDrawCreateEx(nullptr, &dd), S_OK);
  ASSERT_EQ(dd->QueryDirect3D(&d3d), S_OK);
  DDSURFACEDESC2 d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.width = 8;
  d.height = 8;
  d.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  Ref<IDirectDrawSurface7> back;
  ASSERT_EQ(dd->CreateSurface(&d, &back), S_OK);
  // Copies the size from the colour surface but replaces the caps outright, so that only
  // DDSCAPS_ZBUFFER is set. The colour surface above has no such bit and is created normally.
  DDSURFACEDESC2 z = d;
  z.flags |= DDSD_PIXELFORMAT;
  z.caps.caps = DDSCAPS_ZBUFFER;
  z.pixelFormat = gfxtest::DepthFormat(16);
  Ref<IDirectDrawSurface7> depth;
  EXPECT_EQ(dd->CreateSurface(&z, &depth), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_FALSE(depth);

  Ref<IDirect3DDevice7> device;
  ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, back.get(), &device), S_OK);
  int formats = 0;
  device->EnumTextureFormats([&](const DDPIXELFORMAT& f) {
    // The configured list replaces the software device's five formats rather than adding to them.
    EXPECT_EQ(f, gfxtest::Rgb565());
    ++formats;
    return true;
  });
  EXPECT_EQ(formats, 1);
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_BEGIN_FAILED);
  EXPECT_EQ(device->BeginScene(), S_OK);
  EXPECT_EQ(device->EndScene(), S_OK);
  // The failed attempt counts as a begin too: two calls, one of them a failure.
  EXPECT_EQ(fake.counters().beginScenes, 2);
  EXPECT_EQ(fake.counters().beginSceneFailures, 1);
}

}  // namespace
}  // namespace tervalo
