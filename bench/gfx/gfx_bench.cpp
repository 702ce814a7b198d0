// The software device drawing the benchmark torus (lit, textured with bilinear filtering,
// z-buffered, back faces culled) with the programs' own device state, at 1k, 10k and 100k
// triangles, 320 × 240 to 1920 × 1080, on one and on four threads (arguments tris/w/h/threads);
// variants at 640 × 480 on one thread split the time between clearing, vertex work and pixels.
// With GL/EGL present the same run also has the Mesa llvmpipe comparison at the same arguments
// (llvmpipe_torus.cpp).
//
//   cmake --build <build> --target bench_gfx && <build>/bin/bench_gfx
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "platform/gfx/gfx.h"
#include "platform/gfx/raster_threads.h"
#include "torus_scene.h"

namespace tervalo::bench {
namespace {

struct SoftwareScene {
  SoftwareGfxPlatform software;
  GfxPlatform& platform;
  int width, height;
  Ref<IDirectDraw7> draw;
  Ref<IDirectDrawSurface7> back, depth, texture;
  Ref<IDirect3D7> d3d;
  Ref<IDirect3DDevice7> device;
  TorusMesh mesh;
  bool ok = false;

  // The software device, or device on platform, at the torus size (triangles, width × height,
  // the software device's threads).
  explicit SoftwareScene(TorusSize torus = {}, std::uint32_t depthBits = 32,
                         GfxPlatform* on = nullptr, const GUID& deviceId = IID_IDirect3DRGBDevice)
      : platform(on ? *on : software),
        width(torus.width),
        height(torus.height),
        mesh(MakeTorus(torus.triangles)) {
    gfx::SetRasterThreadCount(torus.threads);
    if (FAILED(platform.DirectDrawCreateEx(nullptr, &draw))) return;
    DDSURFACEDESC2 d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.width = static_cast<std::uint32_t>(width);
    d.height = static_cast<std::uint32_t>(height);
    d.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    if (FAILED(draw->CreateSurface(&d, &back))) return;
    DDSURFACEDESC2 z = d;
    z.flags |= DDSD_PIXELFORMAT;
    z.caps.caps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    z.pixelFormat.flags = DDPF_ZBUFFER;
    z.pixelFormat.bitCount = depthBits;
    z.pixelFormat.zBitMask = depthBits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    if (FAILED(draw->CreateSurface(&z, &depth)) || FAILED(back->AddAttachedSurface(depth.get()))) {
      return;
    }
    if (FAILED(draw->QueryDirect3D(&d3d)) ||
        FAILED(d3d->CreateDevice(deviceId, back.get(), &device))) {
      return;
    }
    if (!MakeTexture()) return;
    SetupState();
    ok = true;
  }
  ~SoftwareScene() { gfx::SetRasterThreadCount(0); }

  // A 565 texture, the format the programs choose for 24-bit bitmaps.
  bool MakeTexture() {
    DDSURFACEDESC2 d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    d.width = d.height = kTextureSize;
    d.caps.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    d.pixelFormat.flags = DDPF_RGB;
    d.pixelFormat.bitCount = 16;
    d.pixelFormat.rBitMask = 0xF800;
    d.pixelFormat.gBitMask = 0x07E0;
    d.pixelFormat.bBitMask = 0x001F;
    if (FAILED(draw->CreateSurface(&d, &texture))) return false;
    DDSURFACEDESC2 locked;
    if (FAILED(texture->Lock(nullptr, &locked, DDLOCK_WAIT))) return false;
    const std::vector<std::uint32_t> texels = MakeTorusTexture();
    for (int y = 0; y < kTextureSize; ++y) {
      auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(locked.surface) +
                                                   static_cast<std::ptrdiff_t>(y) * locked.pitch);
      for (int x = 0; x < kTextureSize; ++x) {
        const std::uint32_t c = texels[static_cast<std::size_t>(y) * kTextureSize + x];
        row[x] = static_cast<std::uint16_t>((((c >> 16) & 0xFF) >> 3) << 11 |
                                            (((c >> 8) & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3));
      }
    }
    return SUCCEEDED(texture->Unlock(nullptr));
  }

  // The display code's scene set-up: white material, one point light, modulate with linear
  // filters, clamp, specular on, Gouraud, z-buffer.
  void SetupState() {
    D3DMATERIAL7 m;
    m.diffuse = {1, 1, 1, 0};
    m.ambient = {1, 1, 1, 0};
    device->SetMaterial(&m);
    D3DMATRIX world;
    TorusWorldView(&world.m11);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    const float c = std::cos(kFieldOfView / 2) / std::sin(kFieldOfView / 2);
    const float q = kFar / (kFar - kNear);
    D3DMATRIX proj;
    proj.m11 = c * static_cast<float>(height) / static_cast<float>(width);
    proj.m22 = c;
    proj.m33 = q;
    proj.m34 = 1;
    proj.m43 = -q * kNear;
    proj.m44 = 0;
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    D3DLIGHT7 l;
    l.type = D3DLIGHT_POINT;
    l.diffuse = {1, 1, 1, 0};
    l.ambient = {0.5f, 0.5f, 0.5f, 0};
    l.position = {kLight[0], kLight[1], kLight[2]};
    l.range = D3DLIGHT_RANGE_MAX;
    l.attenuation0 = 1.0f;
    device->SetLight(0, &l);
    device->LightEnable(0, true);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
    device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetTexture(0, texture.get());
  }

  void Frame(bool withTorus = true, std::uint32_t background = 0xFFFFFFFFu) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    device->BeginScene();
    if (withTorus) {
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0x112, mesh.vertices.data(),
                                   static_cast<std::uint32_t>(mesh.vertices.size()),
                                   mesh.indices.data(),
                                   static_cast<std::uint32_t>(mesh.indices.size()), 0);
    }
    device->EndScene();
  }

  // The share of the target the torus covers (on a magenta background no pixel of it has).
  double Coverage() {
    Frame(true, 0xFFFF00FFu);
    ArgbImage img;
    ReadSurfacePixels(back.get(), &img);
    std::size_t covered = 0;
    for (std::uint32_t p : img.pixels) covered += p != 0xFFFF00FFu;
    return static_cast<double>(covered) / static_cast<double>(img.pixels.size());
  }
};

void Report(benchmark::State& state, const SoftwareScene& s, double coverage) {
  state.counters["triangles_per_s"] =
      benchmark::Counter(static_cast<double>(s.mesh.indices.size() / 3),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["coverage"] = coverage;
}

void BM_SoftwareTorus(benchmark::State& state) {
  SoftwareScene s(SizeOf(state.range(0), state.range(1), state.range(2), state.range(3)));
  if (!s.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  for (auto _ : state) s.Frame();
  Report(state, s, s.Coverage());
}
BENCHMARK(BM_SoftwareTorus)
    ->Apply(ApplyTorusSizes<benchmark::internal::Benchmark>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The OpenGL hardware device (surfaceless EGL: llvmpipe where there is no GPU) on the same torus
// at 640 × 480 and 1920 × 1080, next to the software device at those sizes. A frame includes
// reading the target back, as the programs' text overlay and present do every frame.
void TorusFrames(benchmark::State& state, bool hardware) {
  static SystemGfxPlatform gl(gfx::GlContextSource::kSurfaceless, DeviceChoice::kHardware);
  if (hardware && !gl.HardwareAvailable()) {
    state.SkipWithError(("no OpenGL device: " + gl.hardwareProblem()).c_str());
    return;
  }
  TorusSize size;
  size.width = static_cast<int>(state.range(0));
  size.height = static_cast<int>(state.range(1));
  SoftwareScene s(size, 32, hardware ? &gl : nullptr,
                  hardware ? IID_IDirect3DTnLHalDevice : IID_IDirect3DRGBDevice);
  if (!s.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  ArgbImage img;
  for (auto _ : state) {
    s.Frame();
    ReadSurfacePixels(s.back.get(), &img);
  }
  state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  Report(state, s, s.Coverage());
}

void BM_HardwareTorusFrame(benchmark::State& state) { TorusFrames(state, true); }
void BM_SoftwareTorusFrame(benchmark::State& state) { TorusFrames(state, false); }
BENCHMARK(BM_HardwareTorusFrame)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SoftwareTorusFrame)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Where the time goes: the same frame without the torus (clears only), with the torus so far
// away that it covers a few pixels (vertex work and triangle set-up), untextured, and with
// point sampling.
void BM_SoftwareClearOnly(benchmark::State& state) {
  SoftwareScene s;
  for (auto _ : state) s.Frame(false);
}
BENCHMARK(BM_SoftwareClearOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoftwareTorusTiny(benchmark::State& state) {
  SoftwareScene s;
  D3DMATRIX world;
  TorusWorldView(&world.m11);
  world.m43 = 90.0f;
  s.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  for (auto _ : state) s.Frame();
  Report(state, s, s.Coverage());
}
BENCHMARK(BM_SoftwareTorusTiny)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoftwareTorusUntextured(benchmark::State& state) {
  SoftwareScene s;
  s.device->SetTexture(0, nullptr);
  for (auto _ : state) s.Frame();
  Report(state, s, s.Coverage());
}
BENCHMARK(BM_SoftwareTorusUntextured)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoftwareTorusPointFilter(benchmark::State& state) {
  SoftwareScene s;
  s.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
  s.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
  for (auto _ : state) s.Frame();
  Report(state, s, s.Coverage());
}
BENCHMARK(BM_SoftwareTorusPointFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoftwareTorus16BitDepth(benchmark::State& state) {
  SoftwareScene s({}, 16);
  for (auto _ : state) s.Frame();
  Report(state, s, s.Coverage());
}
BENCHMARK(BM_SoftwareTorus16BitDepth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tervalo::bench

BENCHMARK_MAIN();
