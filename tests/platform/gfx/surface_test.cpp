// Surfaces: creation rules, pixel formats with their rounding, Lock and pitch, blits with format
// conversion and scaling, the primary surface presenting to a window, depth attachment.
#include "platform/gfx/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_test_support.h"
#include "platform/gfx/gfx.h"

namespace tervalo {
namespace {

using gfxtest::MakeSurface;
using gfxtest::ReadPixels;

// Gives each test a fresh software platform and the DirectDraw object made from it, with a helper
// for surfaces whose creation result the test wants to judge itself.
class SurfaceTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use dd_ without
  // checking it.
  void SetUp() override { ASSERT_EQ(platform_.DirectDrawCreateEx(nullptr, &dd_), S_OK); }

  // Returns the HRESULT unchecked, so the same helper serves surfaces that must be made and
  // descriptions that must be refused.
  HRESULT Create(std::uint32_t caps, int w, int h, const DDPIXELFORMAT* format,
                 Ref<IDirectDrawSurface7>* out) {
    DDSURFACEDESC2 d;
    // The size flags are set even for a zero width, so that case tests the value and not a missing
    // field. A null format leaves DDSD_PIXELFORMAT out, which leaves the choice of format to the
    // platform.
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0u);
    d.width = static_cast<std::uint32_t>(w);
    d.height = static_cast<std::uint32_t>(h);
    d.caps.caps = caps;
    if (format) d.pixelFormat = *format;
    return dd_->CreateSurface(&d, out);
  }

  // Declared before dd_ and so destroyed after it: the DirectDraw object is released while its
  // platform still exists.
  SoftwareGfxPlatform platform_;
  Ref<IDirectDraw7> dd_;
};

TEST_F(SurfaceTest, RefusesBadDescriptions) {
  const DDPIXELFORMAT palette = [] {
    DDPIXELFORMAT f;
    f.flags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    f.bitCount = 8;
    return f;
  }();
  // The red and blue masks are swapped against the 32-bit layout that the storage test below
  // accepts, so only the order of the channels is wrong.
  const DDPIXELFORMAT bgr = gfxtest::ColorFormat(32, 0xFF, 0xFF00, 0xFF0000, 0);
  const DDPIXELFORMAT z16 = gfxtest::DepthFormat(16);
  const DDPIXELFORMAT z24 = gfxtest::DepthFormat(24);
  // The sizes separate two limits: 16385 × 1 has few pixels but is too wide, while 16384 × 16384
  // is refused for its 268,435,456 pixels.
  struct Row {
    const char* what;
    std::uint32_t caps;
    int w, h;
    const DDPIXELFORMAT* format;
    HRESULT expected;
  } rows[] = {
      {"zero width", DDSCAPS_OFFSCREENPLAIN, 0, 4, nullptr, DDERR_INVALIDPARAMS},
      {"too wide", DDSCAPS_TEXTURE, 16385, 1, nullptr, DDERR_INVALIDPARAMS},
      {"too many pixels", DDSCAPS_TEXTURE, 16384, 16384, nullptr, DDERR_INVALIDPARAMS},
      {"palette format", DDSCAPS_TEXTURE, 4, 4, &palette, DDERR_INVALIDPIXELFORMAT},
      {"unknown masks", DDSCAPS_TEXTURE, 4, 4, &bgr, DDERR_INVALIDPIXELFORMAT},
      {"depth format for colour", DDSCAPS_TEXTURE, 4, 4, &z16, DDERR_INVALIDPIXELFORMAT},
      {"depth without format", DDSCAPS_ZBUFFER, 4, 4, nullptr, DDERR_INVALIDPIXELFORMAT},
      {"24-bit depth", DDSCAPS_ZBUFFER, 4, 4, &z24, DDERR_INVALIDPIXELFORMAT},
      {"depth texture", DDSCAPS_ZBUFFER | DDSCAPS_TEXTURE, 4, 4, &z16, DDERR_INVALIDCAPS},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new, empty reference for each row, so the check below shows that a refused creation hands
    // nothing out.
    Ref<IDirectDrawSurface7> s;
    EXPECT_EQ(Create(r.caps, r.w, r.h, r.format, &s), r.expected);
    EXPECT_FALSE(s);
  }
  // Filled in by hand because Create always sets the size flags; here width and height are not
  // given at all.
  DDSURFACEDESC2 noSize;
  noSize.flags = DDSD_CAPS;
  noSize.caps.caps = DDSCAPS_OFFSCREENPLAIN;
  Ref<IDirectDrawSurface7> s;
  EXPECT_EQ(dd_->CreateSurface(&noSize, &s), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, StoresEachFormatWithRoundingToItsBits) {
  // A colour goes in through Clear, its stored bits are read through Lock, and ReadPixels widens
  // them to ARGB again. In "rounds to nearest", 0x0E = 14 gives 14 * 31 / 255 = 1.7, stored as 2
  // where cutting off would store 1; it reads back as 2 * 255 / 31 = 16.45, so 0x10. One-bit alpha
  // turns at the middle: 0x80 is stored as 1, 0x7F as 0.
  struct Row {
    const char* what;
    DDPIXELFORMAT format;
    std::uint32_t in;
    std::uint32_t raw;  // stored bits
    std::uint32_t out;  // read back as ARGB
  } rows[] = {
      {"xrgb8888", gfxtest::ColorFormat(32, 0xFF0000, 0xFF00, 0xFF, 0), 0x80123456u, 0x123456u,
       0xFF123456u},
      {"argb8888", gfxtest::Argb8888(), 0x80123456u, 0x80123456u, 0x80123456u},
      {"rgb888", gfxtest::ColorFormat(24, 0xFF0000, 0xFF00, 0xFF, 0), 0x00ABCDEFu, 0xABCDEFu,
       0xFFABCDEFu},
      // 0x84 = 132 -> 132 * 31 / 255 = 16.05 -> 16; 0x86 = 134 -> 134 * 63 / 255 = 33.1 -> 33.
      {"rgb565", gfxtest::Rgb565(), 0xFF848684u, (16u << 11) | (33u << 5) | 16u, 0xFF848684u},
      {"rgb565 rounds to nearest", gfxtest::Rgb565(), 0xFF0E0000u, 2u << 11, 0xFF100000u},
      {"argb1555 opaque", gfxtest::Argb1555(), 0x80FF0000u, 0x8000u | (31u << 10), 0xFFFF0000u},
      {"argb1555 clear", gfxtest::Argb1555(), 0x7F0000FFu, 31u, 0x000000FFu},
      {"argb4444", gfxtest::Argb4444(), 0x88FF7700u, 0x8F70u, 0x88FF7700u},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Ref<IDirectDrawSurface7> s;
    // Three pixels a row make the 16-bit and 24-bit rows need padding, and two rows let the pitch
    // matter when a pixel is looked up.
    ASSERT_EQ(Create(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE, 3, 2, &r.format, &s), S_OK);
    DDSURFACEDESC2 desc;
    ASSERT_EQ(s->GetSurfaceDesc(&desc), S_OK);
    EXPECT_EQ(desc.pixelFormat.bitCount, r.format.bitCount);
    EXPECT_EQ(desc.pixelFormat.rBitMask, r.format.rBitMask);
    EXPECT_EQ(desc.width, 3u);
    // Create does not set this flag; the surface reports it by itself.
    EXPECT_TRUE(desc.flags & DDSD_TEXTURESTAGE);
    // A device clear writes one pixel value through the format's encoder.
    Ref<IDirect3D7> d3d;
    ASSERT_EQ(dd_->QueryDirect3D(&d3d), S_OK);
    Ref<IDirect3DDevice7> device;
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, s.get(), &device), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, r.in, 1.0f, 0), S_OK);
    DDSURFACEDESC2 locked;
    ASSERT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT), S_OK);
    const int bytes = static_cast<int>(r.format.bitCount / 8);
    // Rows are padded to a multiple of four bytes: 3 pixels of 3 bytes are 9, giving 12; 3 of 2
    // bytes are 6, giving 8.
    EXPECT_EQ(locked.pitch, (3 * bytes + 3) & ~3);
    // Starts at zero because only 2 or 3 bytes are copied for the smaller formats, and the upper
    // ones must not hold leftovers.
    std::uint32_t raw = 0;
    // The address of pixel (2, 1): one pitch down and two pixels along. Stepping by 3 * bytes
    // instead of the pitch would miss it wherever rows are padded.
    std::memcpy(&raw, static_cast<std::uint8_t*>(locked.surface) + locked.pitch + 2 * bytes,
                static_cast<std::size_t>(bytes));
    EXPECT_EQ(raw, r.raw);
    EXPECT_EQ(s->Unlock(nullptr), S_OK);
    EXPECT_EQ(ReadPixels(s.get()).At(2, 1), r.out);
  }
}

TEST_F(SurfaceTest, LockGivesTheRectanglesFirstPixelAndRefusesWhileBusy) {
  Ref<IDirectDrawSurface7> s = MakeSurface(dd_.get(), 4, 3, gfxtest::Argb8888(), DDSCAPS_TEXTURE,
                                           {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  ASSERT_TRUE(s);
  // Left, top, right, bottom, with right and bottom exclusive, so bottom 3 is still inside a
  // height of 3. The first pixel is (1, 2), and each pixel holds its index: 2 * 4 + 1 = 9.
  const RECT r{1, 2, 3, 3};
  DDSURFACEDESC2 d;
  ASSERT_EQ(s->Lock(&r, &d, 0), S_OK);
  EXPECT_EQ(*static_cast<std::uint32_t*>(d.surface), 9u);
  DDSURFACEDESC2 again;
  // The first lock covers only part of the surface, yet it blocks a lock of the whole and a device
  // context too.
  EXPECT_EQ(s->Lock(nullptr, &again, 0), DDERR_SURFACEBUSY);
  DeviceContext* dc = nullptr;
  EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(nullptr), S_OK);
  // One Unlock was enough, so the refused Lock and GetDC did not count as further locks.
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  // Right is 5 on a surface 4 wide. The surface is unlocked by now, so the refusal is for the
  // rectangle and not for being busy.
  const RECT outside{2, 2, 5, 3};
  EXPECT_EQ(s->Lock(&outside, &d, 0), DDERR_INVALIDRECT);
}

TEST_F(SurfaceTest, BltScalesAndConverts) {
  // 2 × 1 source onto a 4 × 2 565 surface: each source pixel becomes a 2 × 2 block.
  Ref<IDirectDrawSurface7> src = MakeSurface(dd_.get(), 2, 1, gfxtest::Argb8888(), DDSCAPS_TEXTURE,
                                             {0xFFFF0000u, 0xFF0000FFu});
  Ref<IDirectDrawSurface7> dst;
  const DDPIXELFORMAT f = gfxtest::Rgb565();
  ASSERT_EQ(Create(DDSCAPS_OFFSCREENPLAIN, 4, 2, &f, &dst), S_OK);
  // Null rectangles mean the whole of both surfaces. Pure red and blue survive 565 exactly, so a
  // mixed colour at columns 1 or 2 could only come from blending neighbours.
  ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT), S_OK);
  const ArgbImage img = ReadPixels(dst.get());
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(img.At(0, y), 0xFFFF0000u);
    EXPECT_EQ(img.At(1, y), 0xFFFF0000u);
    EXPECT_EQ(img.At(2, y), 0xFF0000FFu);
    EXPECT_EQ(img.At(3, y), 0xFF0000FFu);
  }
  // One column too wide: an offscreen destination refuses such a rectangle, whereas the primary
  // surface in the next test clips it.
  const RECT bad{0, 0, 5, 1};
  EXPECT_EQ(dst->Blt(&bad, src.get(), nullptr, 0), DDERR_INVALIDRECT);
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, 0), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, PrimaryBlitLandsInTheClippersWindowClipped) {
  CapturedWindow window(8, 6, 100, 200);
  ASSERT_EQ(dd_->SetCooperativeLevel(&window, DDSCL_NORMAL), S_OK);
  // Only the caps are given: a primary surface takes its size from the cooperative window, as the
  // width of 8 below shows.
  DDSURFACEDESC2 d;
  d.flags = DDSD_CAPS;
  d.caps.caps = DDSCAPS_PRIMARYSURFACE;
  Ref<IDirectDrawSurface7> front;
  ASSERT_EQ(dd_->CreateSurface(&d, &front), S_OK);
  DDSURFACEDESC2 desc;
  ASSERT_EQ(front->GetSurfaceDesc(&desc), S_OK);
  EXPECT_EQ(desc.width, 8u);
  DDSURFACEDESC2 locked;
  EXPECT_EQ(front->Lock(nullptr, &locked, 0), DDERR_UNSUPPORTED);

  std::vector<std::uint32_t> pixels(16);
  // Each pixel carries its own index, 4 * y + x, so a shown value tells which source pixel it came
  // from.
  for (int i = 0; i < 16; ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
  Ref<IDirectDrawSurface7> back =
      MakeSurface(dd_.get(), 4, 4, gfxtest::Argb8888(), DDSCAPS_OFFSCREENPLAIN, pixels);
  // Without a clipper nothing is shown.
  const RECT screen{106, 204, 110, 208};
  // The blit still reports success; only the window's frame count tells that nothing was
  // presented.
  ASSERT_EQ(front->Blt(&screen, back.get(), nullptr, DDBLT_WAIT), S_OK);
  EXPECT_EQ(window.framesShown(), 0);

  Ref<IDirectDrawClipper> clipper;
  ASSERT_EQ(dd_->CreateClipper(0, &clipper), S_OK);
  ASSERT_EQ(clipper->SetHWnd(0, &window), S_OK);
  ASSERT_EQ(front->SetClipper(clipper.get()), S_OK);
  ASSERT_EQ(front->Blt(&screen, back.get(), nullptr, DDBLT_WAIT), S_OK);
  EXPECT_EQ(window.framesShown(), 1);
  const ArgbImage& shown = window.pixels();
  // Client (6, 4) shows source (0, 0); the parts beyond the client area are dropped.
  EXPECT_EQ(shown.At(6, 4), 0xFF000000u);
  // The window's client area starts at screen (100, 200), so the rectangle begins at client (6, 4)
  // and (7, 5) shows source (1, 1), index 5. Only 2 × 2 of the 4 × 4 pixels fit within 8 × 6.
  EXPECT_EQ(shown.At(7, 5), 0xFF000005u);
  EXPECT_EQ(shown.At(5, 4), 0xFFFFFFFFu);

  // At the origin, screen and client coordinates agree, so the blit to the whole primary fills the
  // client area. Pixel (7, 5) takes column 7 * 4 / 8 = 3 and row 5 * 4 / 6 = 3, index 15.
  window.MoveTo(0, 0);
  ASSERT_EQ(front->Blt(nullptr, back.get(), nullptr, DDBLT_WAIT), S_OK);
  EXPECT_EQ(window.pixels().At(7, 5), 0xFF00000Fu);  // source (3, 3) of a 4 × 4 on 8 × 6
}

TEST_F(SurfaceTest, DepthBufferAttachesOnceAtItsOwnSize) {
  Ref<IDirectDrawSurface7> back, z, small, other;
  const DDPIXELFORMAT zf = gfxtest::DepthFormat(32);
  ASSERT_EQ(Create(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 8, 8, nullptr, &back), S_OK);
  ASSERT_EQ(Create(DDSCAPS_ZBUFFER, 8, 8, &zf, &z), S_OK);
  ASSERT_EQ(Create(DDSCAPS_ZBUFFER, 4, 4, &zf, &small), S_OK);
  ASSERT_EQ(Create(DDSCAPS_OFFSCREENPLAIN, 8, 8, nullptr, &other), S_OK);
  // The first refusal is for size, 4 × 4 against 8 × 8; the second surface has the right size but
  // is no depth buffer.
  EXPECT_EQ(back->AddAttachedSurface(small.get()), DDERR_CANNOTATTACHSURFACE);
  EXPECT_EQ(back->AddAttachedSurface(other.get()), DDERR_CANNOTATTACHSURFACE);
  ASSERT_EQ(back->AddAttachedSurface(z.get()), S_OK);
  EXPECT_EQ(back->AddAttachedSurface(z.get()), DDERR_SURFACEALREADYATTACHED);
  DDSCAPS2 caps;
  caps.caps = DDSCAPS_ZBUFFER;
  Ref<IDirectDrawSurface7> found;
  ASSERT_EQ(back->GetAttachedSurface(&caps, &found), S_OK);
  EXPECT_EQ(found.get(), z.get());
  DDSURFACEDESC2 desc;
  ASSERT_EQ(found->GetSurfaceDesc(&desc), S_OK);
  EXPECT_EQ(desc.pixelFormat.bitCount, 32u);
  EXPECT_TRUE(desc.pixelFormat.flags & DDPF_ZBUFFER);
  // The target holds a reference: the depth buffer lives on after ours are dropped.
  found.Release();
  // Release returns the references left, here the target's own. It would be 2 if found had not
  // been dropped first.
  EXPECT_EQ(z.Release(), 1u);
  // A null surface detaches whatever is attached, so the test needs no pointer to the depth buffer
  // it has already let go.
  ASSERT_EQ(back->DeleteAttachedSurface(0, nullptr), S_OK);
  EXPECT_EQ(back->GetAttachedSurface(&caps, &found), DDERR_NOTFOUND);
}

// A surface that another platform made: the software platform and its devices refuse it instead
// of reading it as one of their own.
class ForeignSurface final : public IDirectDrawSurface7 {
 public:
  // Every method fails with E_FAIL, a code the test below never expects, so an error merely passed
  // on from this object would not count as a refusal.
  HRESULT GetSurfaceDesc(DDSURFACEDESC2*) override { return E_FAIL; }
  HRESULT Lock(const RECT*, DDSURFACEDESC2*, std::uint32_t) override { return E_FAIL; }
  HRESULT Unlock(const RECT*) override { return E_FAIL; }
  HRESULT Blt(const RECT*, IDirectDrawSurface7*, const RECT*, std::uint32_t) override {
    return E_FAIL;
  }
  HRESULT GetDC(DeviceContext**) override { return E_FAIL; }
  HRESULT ReleaseDC(DeviceContext*) override { return E_FAIL; }
  HRESULT SetClipper(IDirectDrawClipper*) override { return E_FAIL; }
  HRESULT AddAttachedSurface(IDirectDrawSurface7*) override { return E_FAIL; }
  HRESULT DeleteAttachedSurface(std::uint32_t, IDirectDrawSurface7*) override { return E_FAIL; }
  HRESULT GetAttachedSurface(const DDSCAPS2*, Ref<IDirectDrawSurface7>*) override { return E_FAIL; }
};

TEST_F(SurfaceTest, SurfacesOfAnotherPlatformAreRefused) {
  Ref<IDirectDrawSurface7> foreign = Ref<IDirectDrawSurface7>::Adopt(new ForeignSurface);
  Ref<IDirectDrawSurface7> back;
  ASSERT_EQ(Create(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 8, 8, nullptr, &back), S_OK);
  EXPECT_EQ(back->Blt(nullptr, foreign.get(), nullptr, DDBLT_WAIT), DDERR_INVALIDPARAMS);
  EXPECT_EQ(back->AddAttachedSurface(foreign.get()), DDERR_CANNOTATTACHSURFACE);
  ArgbImage image;
  EXPECT_EQ(ReadSurfacePixels(foreign.get(), &image), E_INVALIDARG);

  // A working device with a target of its own, so the two refusals below can only be due to the
  // foreign argument.
  gfxtest::TestDevice t;
  gfxtest::MakeTestDevice(&t, 8, 8, 0);
  EXPECT_EQ(t.device->SetRenderTarget(foreign.get(), 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(t.device->SetTexture(0, foreign.get()), DDERR_INVALIDPARAMS);
  Ref<IDirect3D7> d3d;
  ASSERT_EQ(dd_->QueryDirect3D(&d3d), S_OK);
  Ref<IDirect3DDevice7> device;
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, foreign.get(), &device), DDERR_INVALIDPARAMS);
  EXPECT_FALSE(device);
}

}  // namespace
}  // namespace tervalo
