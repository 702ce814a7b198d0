/*
 * Builds what the graphics tests share: pixel formats, a device with its target and optional depth
 * buffer, surfaces filled from ARGB values, matrices and picture comparison. Devices come from one
 * of two platforms that live as long as the process, so tests share a platform but get their own
 * draw object, surfaces and device. MakeSurface packs ARGB pixels into a format's masks, and
 * ReadPixels brings a surface back to ARGB for ExpectMatchesGolden, which judges each pixel with
 * ColorDistance. The matrices are for row vectors in a left-handed space, with depth running from
 * 0 to 1.
 */
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/image_file.h"

namespace tervalo::gfxtest {

// A width of 16 gets the mask 0xFFFF; any other width gets the full 32-bit mask.
DDPIXELFORMAT DepthFormat(std::uint32_t bits) {
  DDPIXELFORMAT f;
  f.flags = DDPF_ZBUFFER;
  f.bitCount = bits;
  f.zBitMask = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  return f;
}

DDPIXELFORMAT ColorFormat(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                          std::uint32_t a) {
  DDPIXELFORMAT f;
  // The alpha flag follows the mask, so passing a = 0 is how a caller asks for an opaque format.
  f.flags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0u);
  f.bitCount = bits;
  f.rBitMask = r;
  f.gBitMask = g;
  f.bBitMask = b;
  f.alphaBitMask = a;
  return f;
}

namespace {

// Created on the first call, so runs that never ask for hardware make no context. It is never
// deleted, which keeps its destructor out of program exit.
SystemGfxPlatform& HardwarePlatform() {
  // One context for the whole test program, as a program has one.
  static SystemGfxPlatform* platform =
      new SystemGfxPlatform(gfx::GlContextSource::kSurfaceless, DeviceChoice::kHardware);
  return *platform;
}

}  // namespace

std::string DeviceKindName(DeviceKind kind) {
  return kind == DeviceKind::kHardware ? "hardware" : "software";
}

// GoogleTest appends this to the test name, so it must be unique per parameter and hold only
// letters, digits and underscores.
std::string DeviceParamName(const ::testing::TestParamInfo<DeviceKind>& param) {
  return DeviceKindName(param.param);
}

// Writes *why only when the answer is false; why may be null.
bool HardwareDeviceAvailable(std::string* why) {
  SystemGfxPlatform& p = HardwarePlatform();
  if (p.HardwareAvailable()) return true;
  if (why) *why = p.hardwareProblem();
  return false;
}

// A failed ASSERT leaves this function but not the calling test, and the members of t that come
// after the failing step are not filled in.
void MakeTestDevice(TestDevice* t, int width, int height, std::uint32_t depthBits,
                    const DDPIXELFORMAT* format, DeviceKind kind) {
  static SoftwareGfxPlatform software;
  t->kind = kind;
  // The casts give both branches the common base type, which the conditional operator needs for
  // two unrelated classes.
  t->platform = kind == DeviceKind::kHardware ? static_cast<GfxPlatform*>(&HardwarePlatform())
                                              : static_cast<GfxPlatform*>(&software);
  ASSERT_EQ(t->platform->DirectDrawCreateEx(nullptr, &t->draw), S_OK);
  ASSERT_EQ(t->draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL | DDSCL_FPUSETUP), S_OK);
  DDSURFACEDESC2 d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.width = static_cast<std::uint32_t>(width);
  d.height = static_cast<std::uint32_t>(height);
  d.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  if (format) {
    d.flags |= DDSD_PIXELFORMAT;
    d.pixelFormat = *format;
  }
  ASSERT_EQ(t->draw->CreateSurface(&d, &t->target), S_OK);
  if (depthBits) {
    DDSURFACEDESC2 z;
    z.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    z.width = d.width;
    z.height = d.height;
    z.caps.caps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    z.pixelFormat = DepthFormat(depthBits);
    ASSERT_EQ(t->draw->CreateSurface(&z, &t->depth), S_OK);
    // Direct3D 7 expects the depth buffer to be attached before the device is created on the
    // target, so this must stay ahead of CreateDevice.
    ASSERT_EQ(t->target->AddAttachedSurface(t->depth.get()), S_OK);
  }
  ASSERT_EQ(t->draw->QueryDirect3D(&t->d3d), S_OK);
  const GUID& id =
      kind == DeviceKind::kHardware ? IID_IDirect3DTnLHalDevice : IID_IDirect3DRGBDevice;
  ASSERT_EQ(t->d3d->CreateDevice(id, t->target.get(), &t->device), S_OK);
}

namespace {

// Scales an 8-bit value to the width of a contiguous mask and moves it into place. For 0x80 and
// mask 0x07E0 the shift is 5 and the width 6, so (128 * 63 + 127) / 255 = 32, and 32 << 5 =
// 0x0400.
std::uint32_t EncodeChannel(std::uint32_t value8, std::uint32_t mask) {
  // Without this return the search for the lowest set bit would never find one.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // The bound of 32 matters for masks reaching the top bit: 0xFF000000 has shift 24 and width 8,
  // and testing bit 32 would be an undefined shift.
  int width = 0;
  while (shift + width < 32 && ((mask >> (shift + width)) & 1)) ++width;
  const std::uint32_t maxValue = (1u << width) - 1;
  return ((value8 * maxValue + 127) / 255) << shift;
}

}  // namespace

// argb must hold at least width * height values. Returns an empty reference if the surface cannot
// be created, after recording the failure.
Ref<IDirectDrawSurface7> MakeSurface(IDirectDraw7* draw, int width, int height,
                                     const DDPIXELFORMAT& format, std::uint32_t caps,
                                     const std::vector<std::uint32_t>& argb) {
  DDSURFACEDESC2 d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.width = static_cast<std::uint32_t>(width);
  d.height = static_cast<std::uint32_t>(height);
  d.caps.caps = caps;
  d.pixelFormat = format;
  Ref<IDirectDrawSurface7> s;
  EXPECT_EQ(draw->CreateSurface(&d, &s), S_OK);
  if (!s) return s;
  DDSURFACEDESC2 locked;
  EXPECT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT), S_OK);
  const int bytes = static_cast<int>(format.bitCount / 8);
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by the locked pitch, which may be larger than width * bytes.
    auto* row =
        static_cast<std::uint8_t*>(locked.surface) + static_cast<std::ptrdiff_t>(y) * locked.pitch;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = argb[static_cast<std::size_t>(y) * width + x];
      const std::uint32_t v = EncodeChannel(c >> 24, format.alphaBitMask) |
                              EncodeChannel((c >> 16) & 0xFF, format.rBitMask) |
                              EncodeChannel((c >> 8) & 0xFF, format.gBitMask) |
                              EncodeChannel(c & 0xFF, format.bBitMask);
      // Copies the low bytes of v, which come first on a little-endian machine; a 16-bit format
      // takes two of the four.
      std::memcpy(row + x * bytes, &v, static_cast<std::size_t>(bytes));
    }
  }
  EXPECT_EQ(s->Unlock(nullptr), S_OK);
  return s;
}

ArgbImage ReadPixels(IDirectDrawSurface7* surface) {
  ArgbImage image;
  EXPECT_EQ(ReadSurfacePixels(surface, &image), S_OK);
  return image;
}

D3DMATRIX Perspective(float fov, float aspect, float nearZ, float farZ) {
  const float c = std::cos(fov / 2) / std::sin(fov / 2);
  // Depth becomes q * (z - nearZ) / z after the divide by w = z: 0 at nearZ and 1 at farZ. With
  // planes at 1 and 100, q is 100 / 99.
  const float q = farZ / (farZ - nearZ);
  D3DMATRIX m;
  m.m11 = aspect * c;
  m.m22 = c;
  m.m33 = q;
  m.m34 = 1.0f;
  m.m43 = -q * nearZ;
  m.m44 = 0.0f;
  return m;
}

// Sets only the fourth row, relying on a new D3DMATRIX being the identity.
D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX m;
  m.m41 = x;
  m.m42 = y;
  m.m43 = z;
  return m;
}

// The eye must differ from the target and up must not be parallel to the view direction, or norm
// divides by zero. From (0, 0, -5) towards the origin with up (0, 1, 0), the axes are the world's
// own and m43 is 5, which puts the target 5 units ahead.
D3DMATRIX LookAt(const D3DVECTOR& eye, const D3DVECTOR& target, const D3DVECTOR& up) {
  auto sub = [](D3DVECTOR a, D3DVECTOR b) { return D3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto cross = [](D3DVECTOR a, D3DVECTOR b) {
    return D3DVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto dot = [](D3DVECTOR a, D3DVECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto norm = [&](D3DVECTOR a) {
    const float l = std::sqrt(dot(a, a));
    return D3DVECTOR{a.x / l, a.y / l, a.z / l};
  };
  const D3DVECTOR z = norm(sub(target, eye));
  const D3DVECTOR x = norm(cross(up, z));
  // Needs no norm: z and x are perpendicular unit vectors, so their cross product has length 1.
  const D3DVECTOR y = cross(z, x);
  D3DMATRIX m;
  m.m11 = x.x, m.m12 = y.x, m.m13 = z.x;
  m.m21 = x.y, m.m22 = y.y, m.m23 = z.y;
  m.m31 = x.z, m.m32 = y.z, m.m33 = z.z;
  m.m41 = -dot(x, eye), m.m42 = -dot(y, eye), m.m43 = -dot(z, eye);
  return m;
}

int ColorDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // The channels are cast to int before subtracting, because an unsigned difference would wrap.
    // 0x102030 against 0x102834 differs by 0, 8 and 4, giving 8.
    d = std::max(
        d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return d;
}

void ExpectMatchesGolden(const ArgbImage& image, const std::string& name, int channelTolerance,
                         int maxDifferentPixels, bool mayUpdate) {
  const std::string path = std::string(TERVALO_TEST_DATA) + "/gfx/" + name + ".png";
  const char* update = std::getenv("TERVALO_UPDATE_GOLDENS");
  // Only the exact value "1" rewrites the golden, and the function then returns without comparing
  // anything.
  if (mayUpdate && update && std::strcmp(update, "1") == 0) {
    ASSERT_TRUE(SavePng(image, path)) << path;
    return;
  }
  ArgbImage golden;
  ASSERT_TRUE(LoadImageFile(path, &golden)) << "missing golden " << path;
  // Sizes must agree before the loops, which read both pictures at the same coordinates.
  ASSERT_EQ(golden.width, image.width);
  ASSERT_EQ(golden.height, image.height);
  int different = 0, worst = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int d = ColorDistance(image.At(x, y), golden.At(x, y));
      worst = std::max(worst, d);
      // A distance equal to the tolerance still counts as a match, while worst also records
      // distances within it.
      if (d > channelTolerance) ++different;
    }
  }
  if (different > maxDifferentPixels) {
    SavePng(image, name + "_actual.png");
  }
  EXPECT_LE(different, maxDifferentPixels)
      << name << ": worst channel difference " << worst << "; actual image written to " << name
      << "_actual.png in the test's folder";
}

}  // namespace tervalo::gfxtest
