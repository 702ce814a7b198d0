// Shared set-up for the graphics platform tests: a device on a small target, textures from
// pixel arrays, projection matrices and golden-image comparison.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx.h"

namespace tervalo::gfxtest {

// The devices every conformance test runs on: the software rasterizer and the OpenGL hardware
// device (on Mesa's surfaceless EGL platform when there is no GPU).
enum class DeviceKind { kSoftware, kHardware };

// "software" / "hardware", for parameterised test names.
std::string DeviceKindName(DeviceKind kind);
std::string DeviceParamName(const ::testing::TestParamInfo<DeviceKind>& param);
// Whether a hardware device can be made in this process; *why says why not.
bool HardwareDeviceAvailable(std::string* why);

// Skips the current test (GTEST_SKIP) when kind is the hardware device and none can be made.
#define TERVALO_SKIP_WITHOUT_DEVICE(kind)                                                   \
  do {                                                                                      \
    std::string why_no_device;                                                              \
    if ((kind) == ::tervalo::gfxtest::DeviceKind::kHardware &&                              \
        !::tervalo::gfxtest::HardwareDeviceAvailable(&why_no_device)) {                     \
      GTEST_SKIP() << "no OpenGL 3.3 hardware device here: " << why_no_device;              \
    }                                                                                       \
  } while (false)

struct TestDevice {
  DeviceKind kind = DeviceKind::kSoftware;
  GfxPlatform* platform = nullptr;  // process-wide, not owned
  Ref<IDirectDraw7> draw;
  Ref<IDirect3D7> d3d;
  Ref<IDirectDrawSurface7> target;
  Ref<IDirectDrawSurface7> depth;
  Ref<IDirect3DDevice7> device;
};

DDPIXELFORMAT DepthFormat(std::uint32_t bits);
DDPIXELFORMAT ColorFormat(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                          std::uint32_t a);
inline DDPIXELFORMAT Rgb565() { return ColorFormat(16, 0xF800, 0x07E0, 0x001F, 0); }
inline DDPIXELFORMAT Argb8888() { return ColorFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u); }
inline DDPIXELFORMAT Argb1555() { return ColorFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
inline DDPIXELFORMAT Argb4444() { return ColorFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }

// A device of kind rendering into a width × height 3D target (desktop format unless format is
// given) with a depth buffer of depthBits (0: none). Fails the test on error (the hardware kind
// must be available: see TERVALO_SKIP_WITHOUT_DEVICE).
void MakeTestDevice(TestDevice* t, int width, int height, std::uint32_t depthBits,
                    const DDPIXELFORMAT* format = nullptr,
                    DeviceKind kind = DeviceKind::kSoftware);

// A surface with caps (e.g. DDSCAPS_TEXTURE) in format, filled from argb (rows top first).
Ref<IDirectDrawSurface7> MakeSurface(IDirectDraw7* draw, int width, int height,
                                     const DDPIXELFORMAT& format, std::uint32_t caps,
                                     const std::vector<std::uint32_t>& argb);

ArgbImage ReadPixels(IDirectDrawSurface7* surface);

// The perspective projection the programs build: fov in radians, aspect = height / width.
D3DMATRIX Perspective(float fov, float aspect, float nearZ, float farZ);
D3DMATRIX Translation(float x, float y, float z);
// A view matrix looking from eye at target with the given up direction.
D3DMATRIX LookAt(const D3DVECTOR& eye, const D3DVECTOR& target, const D3DVECTOR& up);

// Channel-wise distance of two ARGB colours (largest of r, g, b; alpha ignored).
int ColorDistance(std::uint32_t a, std::uint32_t b);

// Compares image with tests/data/gfx/<name>.png: a pixel differs when a channel is more than
// channelTolerance apart; at most maxDifferentPixels may differ. With TERVALO_UPDATE_GOLDENS=1 in
// the environment the golden is written instead, unless mayUpdate is false (pictures of other
// devices are compared with the software device's goldens, never written over them).
void ExpectMatchesGolden(const ArgbImage& image, const std::string& name, int channelTolerance,
                         int maxDifferentPixels, bool mayUpdate = true);

}  // namespace tervalo::gfxtest
