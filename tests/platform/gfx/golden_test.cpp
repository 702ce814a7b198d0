// Whole small scenes compared with golden images (160 × 120 PNG in tests/data/gfx/).
// Tolerance: a pixel differs when a channel is more than 2 steps off; at most 0.5 % of the
// pixels (96) may differ, which absorbs edge pixels flipping under another compiler's float
// rounding while any real change of shading, texturing or coverage shows.
//
// Regenerate the goldens after an intended change of the pictures with:
//   TERVALO_UPDATE_GOLDENS=1 build/dev/bin/test_gfx --gtest_filter='Golden.*'
// (from the repository root; any build folder works) and review the PNGs before committing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx_test_support.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/raster_threads.h"

namespace tervalo {
namespace {

constexpr int kW = 160;
constexpr int kH = 120;
constexpr int kSoftwareTolerance = 2;
constexpr int kHardwareTolerance = 8;
constexpr int kMaxDifferent = kW * kH / 200;
constexpr float kPi = 3.14159265f;

struct Mesh {
  std::vector<UnlitVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// A UV sphere with outward normals and clockwise (front-facing) triangles seen from outside.
Mesh Sphere(float radius, int rings, int segments) {
  Mesh m;
  for (int r = 0; r <= rings; ++r) {
    const float theta = kPi * r / rings;
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * kPi * s / segments;
      const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta),
                  nz = std::sin(theta) * std::sin(phi);
      m.vertices.push_back({radius * nx, radius * ny, radius * nz, nx, ny, nz,
                            static_cast<float>(s) / segments, static_cast<float>(r) / rings});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const auto a = static_cast<std::uint16_t>(r * (segments + 1) + s);
      const auto b = static_cast<std::uint16_t>(a + segments + 1);
      m.indices.insert(m.indices.end(),
                       {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
                        static_cast<std::uint16_t>(b + 1), b});
    }
  }
  return m;
}

std::vector<std::uint32_t> Pattern(int n) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const bool check = ((x / 4) + (y / 4)) & 1;
      p[static_cast<std::size_t>(y) * n + x] =
          check ? 0xFFE0C040u
                : (0xFF000000u | static_cast<std::uint32_t>(x * 16) << 8 |
                   static_cast<std::uint32_t>(y * 16));
    }
  }
  return p;
}

D3DMATRIX RotationY(float a) {
  D3DMATRIX m;
  m.m11 = std::cos(a);
  m.m13 = -std::sin(a);
  m.m31 = std::sin(a);
  m.m33 = std::cos(a);
  return m;
}

// Both devices draw the same goldens. The hardware device may differ by up to kHardwareTolerance
// in a channel on kMaxDifferent pixels: GL rasterizes edges and lines with fixed-point
// coordinates and its own line rule, and filters and blends in floats, where the software
// device works with 8-bit steps.
// The device every golden scene starts from: 160 × 120 with a 16-bit depth buffer, a
// perspective projection, a specular white material and one point light.
struct SceneDevice {
  void Open(gfxtest::DeviceKind kind) {
    gfxtest::MakeTestDevice(&t_, kW, kH, 16, nullptr, kind);
    d_ = t_.device.get();
    const D3DMATRIX proj = gfxtest::Perspective(kPi / 3, 0.75f, 1.0f, 100.0f);
    d_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    D3DMATERIAL7 m;
    m.diffuse = {1, 1, 1, 0};
    m.ambient = {1, 1, 1, 0};
    m.specular = {0.6f, 0.6f, 0.6f, 0};
    m.power = 12;
    d_->SetMaterial(&m);
    D3DLIGHT7 l;
    l.type = D3DLIGHT_POINT;
    l.diffuse = {1, 1, 1, 0};
    l.ambient = {0.5f, 0.5f, 0.5f, 0};
    l.specular = {1, 1, 1, 0};
    l.position = {-3, 4, -2};
    l.range = D3DLIGHT_RANGE_MAX;
    l.attenuation0 = 1.0f;
    d_->SetLight(0, &l);
    d_->LightEnable(0, true);
    d_->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00202020);
  }

  ArgbImage Frame() { return gfxtest::ReadPixels(t_.target.get()); }

  // A sphere of radius 1.3 turned about y and 4 units ahead, on a cleared target.
  void DrawSphere(float turn, int rings, int segments, std::uint32_t clearColor) {
    D3DMATRIX world = RotationY(turn);
    world.m43 = 4.0f;
    d_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    const Mesh sphere = Sphere(1.3f, rings, segments);
    d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColor, 1.0f, 0);
    ASSERT_EQ(d_->BeginScene(), S_OK);
    ASSERT_EQ(d_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, sphere.vertices.data(),
                                       static_cast<std::uint32_t>(sphere.vertices.size()),
                                       sphere.indices.data(),
                                       static_cast<std::uint32_t>(sphere.indices.size()), 0),
              S_OK);
    ASSERT_EQ(d_->EndScene(), S_OK);
  }

  gfxtest::TestDevice t_;
  IDirect3DDevice7* d_ = nullptr;
};

void LitTexturedSphere(SceneDevice& s) {
  IDirect3DDevice7* d_ = s.d_;
  Ref<IDirectDrawSurface7> tex = gfxtest::MakeSurface(s.t_.draw.get(), 16, 16, gfxtest::Rgb565(),
                                                      DDSCAPS_TEXTURE, Pattern(16));
  d_->SetTexture(0, tex.get());
  d_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  d_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  d_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 1);
  s.DrawSphere(0.6f, 12, 24, 0xFFFFFFFFu);
}

void FlatWireframeSphere(SceneDevice& s) {
  IDirect3DDevice7* d_ = s.d_;
  d_->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
  d_->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
  s.DrawSphere(0.3f, 8, 12, 0xFF000040u);
}

void LightViewShadowOnAFloor(SceneDevice& s) {
  IDirect3DDevice7* d_ = s.d_;
  gfxtest::TestDevice& t_ = s.t_;
  // The motion tool's two passes in small: a black silhouette rendered from the light into a
  // 64 × 64 texture with its own depth buffer, shown on a perspective floor and a preview quad.
  DDSURFACEDESC2 d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.width = d.height = 64;
  d.caps.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE;
  d.pixelFormat = gfxtest::Rgb565();
  Ref<IDirectDrawSurface7> rt;
  ASSERT_EQ(t_.draw->CreateSurface(&d, &rt), S_OK);
  DDSURFACEDESC2 z = d;
  z.caps.caps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
  z.pixelFormat = gfxtest::DepthFormat(16);
  Ref<IDirectDrawSurface7> rtDepth;
  ASSERT_EQ(t_.draw->CreateSurface(&z, &rtDepth), S_OK);
  ASSERT_EQ(rt->AddAttachedSurface(rtDepth.get()), S_OK);

  const Mesh sphere = Sphere(1.0f, 10, 16);
  const D3DMATRIX lightView = gfxtest::LookAt({0.5f, 4, -0.5f}, {0, 0, 0}, {0, 1, 0});
  D3DVIEWPORT7 kept;
  d_->GetViewport(&kept);
  ASSERT_EQ(d_->SetRenderTarget(rt.get(), 0), S_OK);
  const D3DVIEWPORT7 small{0, 0, 64, 64, 0, 1};
  ASSERT_EQ(d_->SetViewport(&small), S_OK);
  const D3DRECT whole{0, 0, 64, 64};
  d_->Clear(1, &whole, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFFu, 1.0f, 0);
  ASSERT_EQ(d_->BeginScene(), S_OK);
  d_->SetTransform(D3DTRANSFORMSTATE_VIEW, &lightView);
  d_->LightEnable(0, false);
  D3DMATERIAL7 zero;
  const D3DMATERIAL7 keptMaterial = [&] {
    D3DMATERIAL7 m;
    d_->GetMaterial(&m);
    return m;
  }();
  d_->SetMaterial(&zero);
  d_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(d_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, sphere.vertices.data(),
                                     static_cast<std::uint32_t>(sphere.vertices.size()),
                                     sphere.indices.data(),
                                     static_cast<std::uint32_t>(sphere.indices.size()), 0),
            S_OK);
  d_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  d_->LightEnable(0, true);
  d_->SetMaterial(&keptMaterial);
  ASSERT_EQ(d_->EndScene(), S_OK);
  ASSERT_EQ(d_->SetRenderTarget(t_.target.get(), 0), S_OK);
  ASSERT_EQ(d_->SetViewport(&kept), S_OK);

  d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FFu, 1.0f, 0);
  ASSERT_EQ(d_->BeginScene(), S_OK);
  const D3DMATRIX view = gfxtest::LookAt({0, 2, -5}, {0, -0.5f, 0}, {0, 1, 0});
  d_->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  d_->SetTexture(0, rt.get());
  d_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  d_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  d_->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
  const UnlitVertex floor[6] = {{-2, -1, 2, 0, 1, 0, 0, 0},  {2, -1, 2, 0, 1, 0, 1, 0},
                                {-2, -1, -2, 0, 1, 0, 0, 1}, {2, -1, 2, 0, 1, 0, 1, 0},
                                {2, -1, -2, 0, 1, 0, 1, 1},  {-2, -1, -2, 0, 1, 0, 0, 1}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, floor, 6, 0), S_OK);
  const float l = 120, t = 0, r = 152, b = 32;
  const PretransformedVertex quad[6] = {
      {l, t, 0, 0.00001f, 0xFFFFFFFFu, 0, 0, 0}, {r, b, 0, 0.00001f, 0xFFFFFFFFu, 0, 1, 1},
      {l, b, 0, 0.00001f, 0xFFFFFFFFu, 0, 0, 1}, {l, t, 0, 0.00001f, 0xFFFFFFFFu, 0, 0, 0},
      {r, t, 0, 0.00001f, 0xFFFFFFFFu, 0, 1, 0}, {r, b, 0, 0.00001f, 0xFFFFFFFFu, 0, 1, 1}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, quad, 6, 0), S_OK);
  ASSERT_EQ(d_->EndScene(), S_OK);
}

// Both devices draw the same goldens. The hardware device may differ by up to kHardwareTolerance
// in a channel on kMaxDifferent pixels: GL rasterizes edges and lines with fixed-point
// coordinates and its own line rule, and filters and blends in floats, where the software
// device works with 8-bit steps.
class Golden : public ::testing::TestWithParam<gfxtest::DeviceKind> {
 protected:
  void SetUp() override {
    TERVALO_SKIP_WITHOUT_DEVICE(GetParam());
    s_.Open(GetParam());
  }

  int Tolerance() const {
    return GetParam() == gfxtest::DeviceKind::kHardware ? kHardwareTolerance : kSoftwareTolerance;
  }
  bool Software() const { return GetParam() == gfxtest::DeviceKind::kSoftware; }

  SceneDevice s_;
};

TEST_P(Golden, LitTexturedSphere) {
  LitTexturedSphere(s_);
  gfxtest::ExpectMatchesGolden(s_.Frame(), "lit_textured_sphere", Tolerance(), kMaxDifferent,
                               Software());
}

TEST_P(Golden, FlatWireframeSphere) {
  FlatWireframeSphere(s_);
  gfxtest::ExpectMatchesGolden(s_.Frame(), "flat_wireframe_sphere", Tolerance(), kMaxDifferent,
                               Software());
}

TEST_P(Golden, LightViewShadowOnAFloor) {
  LightViewShadowOnAFloor(s_);
  gfxtest::ExpectMatchesGolden(s_.Frame(), "light_view_shadow", Tolerance(), kMaxDifferent,
                               Software());
}

// The software device draws tiles of the target on several threads, each tile's triangles in
// submission order: the pictures must be the one-thread pictures bit for bit.
TEST(GoldenThreads, FourThreadsDrawTheOneThreadPictures) {
  const struct {
    const char* name;
    void (*draw)(SceneDevice&);
  } scenes[] = {{"lit textured sphere", LitTexturedSphere},
                {"flat wireframe sphere", FlatWireframeSphere},
                {"light view shadow", LightViewShadowOnAFloor}};
  for (const auto& scene : scenes) {
    ArgbImage pictures[2];
    const int threads[2] = {1, 4};
    for (int i = 0; i < 2; ++i) {
      gfx::SetRasterThreadCount(threads[i]);
      SceneDevice s;
      s.Open(gfxtest::DeviceKind::kSoftware);
      scene.draw(s);
      pictures[i] = s.Frame();
    }
    gfx::SetRasterThreadCount(0);
    ASSERT_EQ(pictures[0].pixels.size(), pictures[1].pixels.size()) << scene.name;
    std::size_t different = 0;
    for (std::size_t p = 0; p < pictures[0].pixels.size(); ++p) {
      different += pictures[0].pixels[p] != pictures[1].pixels[p];
    }
    EXPECT_EQ(different, 0u) << scene.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, Golden,
                         ::testing::Values(gfxtest::DeviceKind::kSoftware,
                                           gfxtest::DeviceKind::kHardware),
                         gfxtest::DeviceParamName);

}  // namespace
}  // namespace tervalo
