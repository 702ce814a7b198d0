// Drawing on several threads: the target is cut into bands of rows, and each thread draws whole
// bands with their triangles in submission order. A dense scene (thousands of small triangles,
// large ones crossing every band edge, clipping at the near plane, blending whose result depends on
// the order, texture coordinates that wrap) must come out bit for bit as on one thread, for
// each kind of span routine, and the eight-pixel routines as the four-pixel ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx_test_support.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/raster_threads.h"
#include "platform/gfx/span_common.h"

namespace tervalo {
namespace {

// Heights not multiples of the band height, so the last band is short; widths not multiples of
// eight pixels, so spans end in part groups at the right edge.
constexpr int kW = 333;
constexpr int kH = 250;
constexpr int kLargeW = 1100;
constexpr int kLargeH = 707;
constexpr float kPi = 3.14159265f;

struct Mesh {
  std::vector<UnlitVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// A UV sphere of radius r around (cx, cy, cz) with front-facing triangles seen from outside.
Mesh Sphere(float r, float cx, float cy, float cz, int rings, int segments) {
  Mesh m;
  for (int i = 0; i <= rings; ++i) {
    const float theta = kPi * i / rings;
    for (int j = 0; j <= segments; ++j) {
      const float phi = 2 * kPi * j / segments;
      const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta),
                  nz = std::sin(theta) * std::sin(phi);
      m.vertices.push_back({cx + r * nx, cy + r * ny, cz + r * nz, nx, ny, nz, 3.0f * j / segments,
                            2.0f * i / rings});
    }
  }
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      const auto a = static_cast<std::uint16_t>(i * (segments + 1) + j);
      const auto b = static_cast<std::uint16_t>(a + segments + 1);
      m.indices.insert(m.indices.end(),
                       {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
                        static_cast<std::uint16_t>(b + 1), b});
    }
  }
  return m;
}

std::vector<std::uint32_t> Texels(int n) {
  std::vector<std::uint32_t> t(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      t[static_cast<std::size_t>(y) * n + x] = 0x80000000u |
                                               static_cast<std::uint32_t>((x * 37) & 0xFF) << 16 |
                                               static_cast<std::uint32_t>((y * 53) & 0xFF) << 8 |
                                               static_cast<std::uint32_t>(((x ^ y) * 11) & 0xFF);
    }
  }
  return t;
}

struct Case {
  const char* name;
  bool target565;
  std::uint32_t depthBits;  // 0: none
  int filter;               // 0 untextured, 1 point, 2 linear
  bool blend;               // the second sphere blended over the first
  bool flat;
};

ArgbImage DrawDenseScene(const Case& c, int width = kW, int height = kH) {
  gfxtest::TestDevice t;
  const DDPIXELFORMAT rgb565 = gfxtest::Rgb565();
  gfxtest::MakeTestDevice(&t, width, height, c.depthBits, c.target565 ? &rgb565 : nullptr);
  IDirect3DDevice7* d = t.device.get();
  if (!d) return {};
  const D3DMATRIX proj = gfxtest::Perspective(
      kPi / 3, static_cast<float>(height) / static_cast<float>(width), 0.5f, 50.0f);
  d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
  D3DMATERIAL7 m;
  m.diffuse = {1, 0.9f, 0.8f, 0.5f};
  m.ambient = {1, 1, 1, 0};
  m.specular = {0.7f, 0.7f, 0.7f, 0};
  m.power = 9;
  d->SetMaterial(&m);
  D3DLIGHT7 l;
  l.type = D3DLIGHT_POINT;
  l.diffuse = {1, 1, 1, 0};
  l.ambient = {0.3f, 0.3f, 0.3f, 0};
  l.specular = {1, 1, 1, 0};
  l.position = {-2, 3, -3};
  l.range = D3DLIGHT_RANGE_MAX;
  l.attenuation0 = 1.0f;
  d->SetLight(0, &l);
  d->LightEnable(0, true);
  d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 1);
  if (c.flat) d->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
  Ref<IDirectDrawSurface7> tex;
  if (c.filter > 0) {
    tex = gfxtest::MakeSurface(t.draw.get(), 32, 32, gfxtest::Argb8888(), DDSCAPS_TEXTURE,
                               Texels(32));
    d->SetTexture(0, tex.get());
    const bool linear = c.filter == 2;
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, linear ? D3DTFN_LINEAR : D3DTFN_POINT);
  }
  d->Clear(0, nullptr, D3DCLEAR_TARGET | (c.depthBits ? D3DCLEAR_ZBUFFER : 0), 0xFF204060u, 1.0f,
           0);
  d->BeginScene();
  // Many small triangles, then a big sphere through the near plane whose inside shows
  // (culling off), so large clipped triangles cross band edges.
  const Mesh small = Sphere(1.2f, -0.6f, 0.2f, 4.0f, 40, 80);
  const Mesh near = Sphere(2.0f, 1.2f, -0.5f, 1.2f, 8, 12);
  const auto draw = [&](const Mesh& mesh) {
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, mesh.vertices.data(),
                            static_cast<std::uint32_t>(mesh.vertices.size()), mesh.indices.data(),
                            static_cast<std::uint32_t>(mesh.indices.size()), 0);
  };
  draw(small);
  d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  if (c.blend) {
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }
  draw(near);
  // A fan and a strip of the same small sphere's first vertices, drawn over everything.
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
  d->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFvfUnlitVertex, small.vertices.data(), 400, 0);
  d->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvfUnlitVertex, small.vertices.data() + 500, 200, 0);
  d->EndScene();
  return gfxtest::ReadPixels(t.target.get());
}

// Pixels where the pictures differ (all of them when the sizes differ).
std::size_t Differences(const ArgbImage& a, const ArgbImage& b) {
  if (a.pixels.size() != b.pixels.size()) return std::max(a.pixels.size(), b.pixels.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

TEST(ThreadedDrawing, DenseScenesMatchTheOneThreadPictureBitForBit) {
  const Case cases[] = {
      {"xrgb, 32-bit depth, bilinear", false, 32, 2, false, false},
      {"xrgb, 16-bit depth, point, flat", false, 16, 1, false, true},
      {"xrgb, no depth, untextured", false, 0, 0, false, false},
      {"xrgb, blended", false, 32, 2, true, false},
      {"565, 16-bit depth, bilinear", true, 16, 2, false, false},
      {"565, blended", true, 16, 1, true, false},
  };
  for (const Case& c : cases) {
    gfx::SetRasterThreadCount(1);
    const ArgbImage one = DrawDenseScene(c);
    gfx::SetRasterThreadCount(4);
    const ArgbImage four = DrawDenseScene(c);
    gfx::SetRasterThreadCount(7);
    const ArgbImage seven = DrawDenseScene(c);
    gfx::SetRasterThreadCount(0);
    ASSERT_EQ(one.pixels.size(), static_cast<std::size_t>(kW) * kH) << c.name;
    EXPECT_EQ(Differences(one, four), 0u) << c.name << ", 4 threads";
    EXPECT_EQ(Differences(one, seven), 0u) << c.name << ", 7 threads";
    // The scene is dense: most of the target is drawn over.
    std::size_t background = 0;
    for (std::uint32_t p : one.pixels) background += (p & 0xFFFFFF) == 0x204060;
    EXPECT_LT(background, one.pixels.size() / 2) << c.name;
  }
}

TEST(ThreadedDrawing, LargeTargetsMatchTheOneThreadPictureBitForBit) {
  const Case cases[] = {
      {"xrgb, 32-bit depth, bilinear", false, 32, 2, false, false},
      {"565, blended", true, 16, 1, true, false},
  };
  for (const Case& c : cases) {
    gfx::SetRasterThreadCount(1);
    const ArgbImage one = DrawDenseScene(c, kLargeW, kLargeH);
    gfx::SetRasterThreadCount(4);
    const ArgbImage four = DrawDenseScene(c, kLargeW, kLargeH);
    gfx::SetRasterThreadCount(0);
    ASSERT_EQ(one.pixels.size(), static_cast<std::size_t>(kLargeW) * kLargeH) << c.name;
    EXPECT_EQ(Differences(one, four), 0u) << c.name;
  }
}

TEST(WideSpans, EightPixelRoutinesDrawTheFourPixelPictures) {
#if defined(__x86_64__) || defined(__i386__)
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
#else
  GTEST_SKIP() << "no eight-pixel routines on this processor";
#endif
  const Case cases[] = {
      {"32-bit depth, bilinear", false, 32, 2, false, false},
      {"16-bit depth, point", false, 16, 1, false, false},
      {"16-bit depth, bilinear, flat", false, 16, 2, false, true},
      {"no depth, untextured", false, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    for (const int threads : {1, 4}) {
      gfx::SetRasterThreadCount(threads);
      gfx::AllowWideSpans(false);
      const ArgbImage narrow = DrawDenseScene(c);
      gfx::AllowWideSpans(true);
      const ArgbImage wide = DrawDenseScene(c);
      gfx::SetRasterThreadCount(0);
      ASSERT_EQ(narrow.pixels.size(), static_cast<std::size_t>(kW) * kH) << c.name;
      EXPECT_EQ(Differences(narrow, wide), 0u) << c.name << ", " << threads << " threads";
    }
  }
}

// Raw depth values of a locked depth surface, rows top first.
std::vector<std::uint32_t> ReadDepth(IDirectDrawSurface7* depth, int width, int height, int bytes) {
  std::vector<std::uint32_t> out;
  DDSURFACEDESC2 desc;
  if (FAILED(depth->Lock(nullptr, &desc, DDLOCK_WAIT))) return out;
  for (int y = 0; y < height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(desc.surface) +
                      static_cast<std::ptrdiff_t>(y) * desc.pitch;
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = 0;
      std::memcpy(&v, row + static_cast<std::ptrdiff_t>(x) * bytes,
                  static_cast<std::size_t>(bytes));
      out.push_back(v);
    }
  }
  depth->Unlock(nullptr);
  return out;
}

// Clears go over the threads in bands of rows: every pixel of the rectangle, whatever its odd
// edges, and none outside, gets the colour and depth a small clear gives, at either pixel size.
TEST(ThreadedDrawing, LargeClearsFillExactlyTheirRectangles) {
  struct ClearCase {
    const char* name;
    int width, height;
    bool target565;
    std::uint32_t depthBits;
    int threads;
  };
  const ClearCase cases[] = {
      {"700 x 301, 16-bit depth, 4 threads", 700, 301, false, 16, 4},
      {"1500 x 1000 xrgb, 32-bit depth, 1 thread", 1500, 1000, false, 32, 1},
      {"1500 x 1000 xrgb, 32-bit depth, 4 threads", 1500, 1000, false, 32, 4},
      {"2100 x 1100 565, 16-bit depth, 3 threads", 2100, 1100, true, 16, 3},
  };
  const DDPIXELFORMAT rgb565 = gfxtest::Rgb565();
  for (const ClearCase& c : cases) {
    const DDPIXELFORMAT* format = c.target565 ? &rgb565 : nullptr;
    const int depthBytes = static_cast<int>(c.depthBits / 8);
    // What a clear too small to be split writes.
    std::uint32_t outerColor = 0, innerColor = 0, outerDepth = 0, innerDepth = 0;
    {
      gfx::SetRasterThreadCount(1);
      gfxtest::TestDevice small;
      gfxtest::MakeTestDevice(&small, 2, 1, c.depthBits, format);
      ASSERT_NE(small.device.get(), nullptr) << c.name;
      const D3DRECT right{1, 0, 2, 1};
      small.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456u, 1.0f, 0);
      small.device->Clear(1, &right, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF65A3C1u, 0.375f, 0);
      const ArgbImage img = gfxtest::ReadPixels(small.target.get());
      const std::vector<std::uint32_t> z = ReadDepth(small.depth.get(), 2, 1, depthBytes);
      ASSERT_EQ(z.size(), 2u) << c.name;
      outerColor = img.At(0, 0);
      innerColor = img.At(1, 0);
      outerDepth = z[0];
      innerDepth = z[1];
      ASSERT_NE(outerColor, innerColor) << c.name;
      ASSERT_NE(outerDepth, innerDepth) << c.name;
    }
    gfx::SetRasterThreadCount(c.threads);
    gfxtest::TestDevice t;
    gfxtest::MakeTestDevice(&t, c.width, c.height, c.depthBits, format);
    IDirect3DDevice7* d = t.device.get();
    ASSERT_NE(d, nullptr) << c.name;
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456u, 1.0f, 0), S_OK);
    // Odd edges, so no row of the rectangle starts or ends on a 16-byte boundary.
    const D3DRECT inner{7, 5, c.width - 9, c.height - 2};
    ASSERT_EQ(d->Clear(1, &inner, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF65A3C1u, 0.375f, 0),
              S_OK);
    gfx::SetRasterThreadCount(0);
    const ArgbImage img = gfxtest::ReadPixels(t.target.get());
    const std::vector<std::uint32_t> z = ReadDepth(t.depth.get(), c.width, c.height, depthBytes);
    ASSERT_EQ(z.size(), img.pixels.size()) << c.name;
    std::size_t wrongColor = 0, wrongDepth = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        const bool in = x >= inner.x1 && x < inner.x2 && y >= inner.y1 && y < inner.y2;
        wrongColor += img.At(x, y) != (in ? innerColor : outerColor);
        wrongDepth +=
            z[static_cast<std::size_t>(y) * img.width + x] != (in ? innerDepth : outerDepth);
      }
    }
    EXPECT_EQ(wrongColor, 0u) << c.name;
    EXPECT_EQ(wrongDepth, 0u) << c.name;
  }
}

// Whether the triangle covers pixel centre (px, py) by the fill rule, decided pixel by pixel:
// corners rounded to 1/256 pixel, inside where every edge function is positive or zero on a top
// or left edge.
bool CoversCentre(const PretransformedVertex* v, int px, int py) {
  std::int64_t x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = static_cast<std::int64_t>(std::floor(static_cast<double>(v[i].x) * 256.0 + 0.5));
    y[i] = static_cast<std::int64_t>(std::floor(static_cast<double>(v[i].y) * 256.0 + 0.5));
  }
  const std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return false;
  if (area < 0) {
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
  }
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const std::int64_t ex = x[j] - x[i], ey = y[j] - y[i];
    const std::int64_t e = ex * (py * 256 - y[i]) - ey * (px * 256 - x[i]);
    const bool topLeft = (ey == 0 && ex > 0) || ey < 0;
    if (e < 0 || (e == 0 && !topLeft)) return false;
  }
  return true;
}

// A dense mesh far away is mostly triangles of a pixel or less; set-up drops those that cover
// no pixel centre before it makes their planes, so they are checked against the rule itself:
// one small triangle in each 4 × 4 cell, corners on eighths of a pixel so that many edges run
// through centres.
TEST(ThreadedDrawing, SubPixelTrianglesCoverTheCentresOfTheFillRule) {
  constexpr int kSide = 64, kCell = 4;
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 16) % 21) - 10;  // -10..10 eighths
  };
  for (int round = 0; round < 4; ++round) {
    std::vector<PretransformedVertex> v;
    for (int cy = 0; cy < kSide / kCell; ++cy) {
      for (int cx = 0; cx < kSide / kCell; ++cx) {
        for (int corner = 0; corner < 3; ++corner) {
          PretransformedVertex p;
          p.x = static_cast<float>(cx * kCell + 2) + static_cast<float>(next()) / 8.0f;
          p.y = static_cast<float>(cy * kCell + 2) + static_cast<float>(next()) / 8.0f;
          p.z = 0.5f;
          v.push_back(p);
        }
      }
    }
    std::vector<bool> expected(static_cast<std::size_t>(kSide) * kSide, false);
    for (std::size_t t = 0; t < v.size(); t += 3) {
      for (int py = 0; py < kSide; ++py) {
        for (int px = 0; px < kSide; ++px) {
          if (CoversCentre(&v[t], px, py))
            expected[static_cast<std::size_t>(py) * kSide + px] = true;
        }
      }
    }
    for (const int threads : {1, 4}) {
      gfx::SetRasterThreadCount(threads);
      gfxtest::TestDevice t;
      gfxtest::MakeTestDevice(&t, kSide, kSide, 0);
      IDirect3DDevice7* d = t.device.get();
      ASSERT_NE(d, nullptr);
      d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
      d->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
      d->BeginScene();
      ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, v.data(),
                                 static_cast<std::uint32_t>(v.size()), 0),
                S_OK);
      d->EndScene();
      gfx::SetRasterThreadCount(0);
      const ArgbImage img = gfxtest::ReadPixels(t.target.get());
      ASSERT_EQ(img.pixels.size(), expected.size());
      std::size_t wrong = 0, covered = 0;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const bool drawn = (img.pixels[i] & 0xFFFFFF) != 0;
        wrong += drawn != expected[i];
        covered += expected[i];
      }
      EXPECT_EQ(wrong, 0u) << "round " << round << ", " << threads << " threads";
      EXPECT_GT(covered, 100u) << "round " << round;
    }
  }
}

TEST(ThreadedDrawing, ThreadCountComesFromTheOverride) {
  gfx::SetRasterThreadCount(3);
  EXPECT_EQ(gfx::RasterThreadCount(), 3);
  gfx::SetRasterThreadCount(1000);
  EXPECT_EQ(gfx::RasterThreadCount(), gfx::kMaxRasterThreads);
  gfx::SetRasterThreadCount(0);
  EXPECT_GE(gfx::RasterThreadCount(), 1);
}

}  // namespace
}  // namespace tervalo
