// Pixels the software device draws, checked against the fixed-function rules: the lighting
// formula, flat and Gouraud shading, wireframe and lines, depth order and precision, culling, the
// fill rule, clipping, perspective-correct texturing, filters, pre-transformed vertices, 16-bit
// targets and render-to-texture. Colour tolerances are stated per check (1 step = 1/255).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "gfx_test_support.h"
#include "platform/gfx/gfx.h"

namespace tervalo {
namespace {

using gfxtest::ColorDistance;
using gfxtest::MakeSurface;
using gfxtest::MakeTestDevice;
using gfxtest::ReadPixels;
using gfxtest::TestDevice;

// The height is 0.75 of the width, the same ratio Open passes to the projection, so both axes get
// 60 pixels per unit at z = 1 and the view axis lands on pixel (80, 60). The tests work out their
// expected pixels from the literal numbers 80, 60, 160 and 120, so a change here has to be carried
// into them.
constexpr int kW = 160;
constexpr int kH = 120;
// Opaque black, compared as a whole 32-bit value including alpha. Under ONE/ONE blending it adds
// nothing, so a pixel covered once ends up with exactly the source colour.
constexpr std::uint32_t kBackground = 0xFF000000u;
constexpr std::uint32_t kFvfXyzDiffuse = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// Positions under this format are already screen pixels plus a depth, so the world, view and
// projection matrices do not apply to them.
constexpr std::uint32_t kFvfRhwDiffuse = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The device reads these structs as raw memory laid out as kFvfXyzDiffuse describes: three floats,
// then the packed ARGB colour. Reordering or adding fields without changing the format would make
// it read the wrong values. There is no normal, so tests drawing them switch lighting off to get
// the vertex colours.
struct ColorVertex {
  float x, y, z;
  std::uint32_t color;
};

// Memory layout for kFvfRhwDiffuse, where rhw has to sit between the position and the colour. The
// x and y are target pixels, with pixel centres on whole numbers, and z is the depth value
// compared with the buffer.
struct RhwVertex {
  float x, y, z, rhw;
  std::uint32_t color;
};

// A 160 × 120 device with a 32-bit depth buffer, cleared to black and depth 1, inside a scene,
// with the projection of a 90° field of view (1 unit at z = 1 is 60 pixels).
class DevicePixels : public ::testing::TestWithParam<gfxtest::DeviceKind> {
 protected:
  // The availability check comes before Open because Open already needs a device of the kind asked
  // for by the parameter.
  void SetUp() override {
    TERVALO_SKIP_WITHOUT_DEVICE(GetParam());
    Open(32, nullptr);
  }

  // Replaces the whole device, so render states, lights, textures and drawn pixels of the previous
  // one are gone, and a test calling this again has to set its states afterwards. It leaves the
  // scene open, ready for drawing. The ASSERTs inside return from this helper and not from the
  // test body that called it.
  void Open(std::uint32_t depthBits, const DDPIXELFORMAT* format) {
    t_ = std::make_unique<TestDevice>();
    MakeTestDevice(t_.get(), kW, kH, depthBits, format, GetParam());
    // A borrowed pointer into t_, refreshed on each Open. A copy kept from before the call would
    // dangle once t_ has let go of the old device.
    d_ = t_->device.get();
    const D3DMATRIX proj = gfxtest::Perspective(3.14159265f / 2, 0.75f, 1.0f, 100.0f);
    d_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    // Asking to clear a depth buffer that was not created would be an invalid request, so the flag
    // is added only for a non-zero depthBits.
    ASSERT_EQ(d_->Clear(0, nullptr, D3DCLEAR_TARGET | (depthBits ? D3DCLEAR_ZBUFFER : 0u),
                        kBackground, 1.0f, 0),
              S_OK);
    ASSERT_EQ(d_->BeginScene(), S_OK);
  }

  // Closes the scene so that the drawing is finished before the target is read, then opens a new
  // one so the test can go on drawing. It reads t_->target whatever render target is set at the
  // time, and returns an image that later draws do not change. Tests that call Open again end the
  // reopened scene first.
  ArgbImage Pixels() {
    d_->EndScene();
    ArgbImage img = ReadPixels(t_->target.get());
    d_->BeginScene();
    return img;
  }

  // The vertex count is the size of the list, so the list has to hold whole primitives of the
  // given type: a multiple of 3 for the default, a multiple of 2 for lines. A failed draw marks
  // the test as failed but returns only from this helper, so the caller's pixel checks still run.
  void DrawRhw(const std::vector<RhwVertex>& v, std::uint32_t type = D3DPT_TRIANGLELIST) {
    ASSERT_EQ(
        d_->DrawPrimitive(type, kFvfRhwDiffuse, v.data(), static_cast<std::uint32_t>(v.size()), 0),
        S_OK);
  }

  // No depth test, no culling, additive blending: a pixel covered twice shows as twice the
  // colour and a missed one as the background.
  void AddEveryCoverage() {
    // Depth testing is off so that overlapping triangles at one depth are all blended, and culling
    // is off so that winding cannot hide one. The source channels have to stay at or below 0x7F:
    // 0x40 drawn twice gives 0x80, while a brighter colour could saturate and hide the second hit.
    d_->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    d_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    d_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    d_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  }

  // Matches all four channels exactly, so it suits unblended or flat colours; a pixel one step off
  // is not counted.
  static int Count(const ArgbImage& img, std::uint32_t color) {
    return static_cast<int>(std::count(img.pixels.begin(), img.pixels.end(), color));
  }

  // Owns the device and its target; d_ is valid only as long as this object is.
  std::unique_ptr<TestDevice> t_;
  IDirect3DDevice7* d_ = nullptr;
};

// ---- Lighting ---------------------------------------------------------------------------------

struct LightCase {
  // Shown in the failure trace, since the cases share one loop and one set of checks.
  const char* name;
  D3DMATERIAL7 material;
  D3DLIGHT7 light;
  // These two switches are separate: with lightOn false the vertex is still lit by emissive and
  // global ambient, while with lighting false the formula is skipped altogether.
  bool lightOn;
  bool lighting;
  bool specular;
  // Global ambient packed as 0x00RRGGBB, passed to the device unchanged and split into channels by
  // ExpectedLighting.
  std::uint32_t ambient;
};

// Channels on a 0 to 255 scale, kept as fractions. Rounding waits until after the corners are
// blended, so corner rounding does not add to the error at the pixel.
struct Rgb {
  double r, g, b;
};

// The lighting of one vertex in camera space, straight from the formula.
void ExpectedLighting(const LightCase& c, const double p[3], const double n[3], Rgb* color,
                      Rgb* specularColor) {
  // With lighting off the vertex colour is used directly, and these vertices carry none, so the
  // colour is plain white and no specular is added.
  if (!c.lighting) {
    *color = {255, 255, 255};
    *specularColor = {0, 0, 0};
    return;
  }
  const D3DMATERIAL7& m = c.material;
  const double ga[3] = {((c.ambient >> 16) & 0xFF) / 255.0, ((c.ambient >> 8) & 0xFF) / 255.0,
                        (c.ambient & 0xFF) / 255.0};
  // Ambient starts from the global value even when no light is on. The three sums are kept apart
  // because each is multiplied by its own material colour at the end.
  double amb[3] = {ga[0], ga[1], ga[2]}, dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0};
  if (c.lightOn) {
    const D3DLIGHT7& l = c.light;
    const double d[3] = {l.position.x - p[0], l.position.y - p[1], l.position.z - p[2]};
    const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Past its range a light gives nothing at all, its ambient part included. The short-range case
    // relies on this: its range is 3 and the nearest corner is about 4.27 away, which leaves
    // emissive and global ambient.
    if (dist <= l.range) {
      const double L[3] = {d[0] / dist, d[1] / dist, d[2] / dist};
      // For the attenuated light at (2, 3, 1) and the corner (0, 1.5, 4) the squared distance is
      // 15.25 and the distance 3.905, so the divisor is 0.5 + 0.391 + 0.305 = 1.196 and the factor
      // about 0.84.
      const double att =
          1.0 / (l.attenuation0 + l.attenuation1 * dist + l.attenuation2 * dist * dist);
      const double la[3] = {l.ambient.r, l.ambient.g, l.ambient.b};
      const double ld[3] = {l.diffuse.r, l.diffuse.g, l.diffuse.b};
      const double ls[3] = {l.specular.r, l.specular.g, l.specular.b};
      // The normal is used at the length it is given, so the caller has to pass a unit vector for
      // this to be a cosine. For the same corner and n = (0, 0, -1) it is 3 / 3.905, about 0.77.
      const double nl = n[0] * L[0] + n[1] * L[1] + n[2] * L[2];
      double h[3] = {0, 0, 0};
      if (c.specular) {
        const double pl = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // The eye is the origin of camera space, so -p / |p| points from the vertex to the eye.
        // Adding the direction to the light and normalising gives the half vector, worked out per
        // vertex rather than from a fixed view direction.
        for (int k = 0; k < 3; ++k) h[k] = L[k] - p[k] / pl;
        const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
        for (double& k : h) k /= hl;
      }
      // Clamped at zero so that pow does not get a negative base, which could give NaN or a false
      // highlight for an even power. Without specular h is zero, and so is this.
      const double nh = std::max(0.0, n[0] * h[0] + n[1] * h[1] + n[2] * h[2]);
      for (int k = 0; k < 3; ++k) {
        amb[k] += att * la[k];
        // The light's ambient part above is added even to a surface turned away from it; diffuse
        // and specular need the light on the side the normal points to.
        if (nl > 0) {
          dif[k] += ld[k] * nl * att;
          if (c.specular) spe[k] += ls[k] * std::pow(nh, m.power) * att;
        }
      }
    }
  }
  const double ce[3] = {m.emissive.r, m.emissive.g, m.emissive.b};
  const double ca[3] = {m.ambient.r, m.ambient.g, m.ambient.b};
  const double cd[3] = {m.diffuse.r, m.diffuse.g, m.diffuse.b};
  const double cs[3] = {m.specular.r, m.specular.g, m.specular.b};
  double out[3], outSpec[3];
  for (int k = 0; k < 3; ++k) {
    // Clamping comes after the whole sum, and separately for the base and specular colours.
    // Emissive 0.1 with 0.95 from the lights saturates to 255 here, and a highlight is still kept
    // apart to be added at the pixel.
    out[k] = std::clamp(ce[k] + ca[k] * amb[k] + cd[k] * dif[k], 0.0, 1.0) * 255.0;
    outSpec[k] = std::clamp(cs[k] * spe[k], 0.0, 1.0) * 255.0;
  }
  *color = {out[0], out[1], out[2]};
  *specularColor = {outSpec[0], outSpec[1], outSpec[2]};
}

// A constant attenuation of 1 with the maximum range gives a light that does not fade with
// distance, so a surface facing it head-on gets its full diffuse colour. Callers override the
// attenuation, range or specular fields afterwards where a case needs them.
D3DLIGHT7 PointLight(float x, float y, float z, D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient) {
  D3DLIGHT7 l;
  l.type = D3DLIGHT_POINT;
  l.diffuse = diffuse;
  l.ambient = ambient;
  l.position = {x, y, z};
  l.range = D3DLIGHT_RANGE_MAX;
  l.attenuation0 = 1.0f;
  return l;
}

// Each case is drawn once and sampled at five places. The expected value is built independently of
// the device: light the three corners by ExpectedLighting, project them by hand, then blend the
// corner colours at the sampled pixel.
TEST_P(DevicePixels, LitTriangleFollowsTheLightingFormula) {
  D3DMATERIAL7 plain;
  plain.diffuse = {0.6f, 0.4f, 0.2f, 1.0f};
  plain.ambient = {0.2f, 0.3f, 0.4f, 0.0f};
  D3DMATERIAL7 shiny = plain;
  shiny.specular = {1.0f, 0.8f, 0.6f, 0.0f};
  shiny.power = 8.0f;
  shiny.emissive = {0.1f, 0.0f, 0.05f, 0.0f};
  D3DLIGHT7 attenuated = PointLight(2, 3, 1, {1.0f, 0.5f, 0.25f, 0}, {0.3f, 0.3f, 0.3f, 0});
  attenuated.attenuation0 = 0.5f;
  attenuated.attenuation1 = 0.1f;
  attenuated.attenuation2 = 0.02f;
  D3DLIGHT7 specularLight = PointLight(0.5f, 0.5f, 1, {0.7f, 0.7f, 0.7f, 0}, {0, 0, 0, 0});
  specularLight.specular = {0.8f, 0.8f, 0.8f, 0};
  D3DLIGHT7 shortRange = PointLight(0, 0, 0, {1, 1, 1, 0}, {1, 1, 1, 0});
  shortRange.range = 3.0f;  // the triangle is about 4 away
  const LightCase cases[] = {
      {"point light at the eye", plain, PointLight(0, 0, 0, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0}),
       true, true, false, 0},
      {"attenuated coloured light with global ambient", shiny, attenuated, true, true, false,
       0x00204060},
      {"specular", shiny, specularLight, true, true, true, 0},
      {"out of range", shiny, shortRange, true, true, false, 0x00404040},
      {"no light enabled", shiny, attenuated, false, true, false, 0x00808080},
      {"lighting off", shiny, attenuated, true, false, false, 0},
  };
  // In world space the triangle lies in z = 0 facing -z; the world matrix moves it to z = 4.
  const UnlitVertex v[3] = {{-1.5f, -1.0f, 0, 0, 0, -1, 0, 0},
                            {0.0f, 1.5f, 0, 0, 0, -1, 0, 0},
                            {1.5f, -1.0f, 0, 0, 0, -1, 0, 0}};
  const D3DMATRIX world = gfxtest::Translation(0, 0, 4);
  // The cases share one device, so each turn sets every state that a case varies. A state set only
  // where it differs would leak into the next case.
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    d_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    d_->SetMaterial(&c.material);
    d_->SetLight(0, &c.light);
    d_->LightEnable(0, c.lightOn);
    d_->SetRenderState(D3DRENDERSTATE_LIGHTING, c.lighting);
    // Controls both whether the vertex highlight is calculated and whether it is added at the
    // pixel; the expected side mirrors this by leaving the specular sum at zero.
    d_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, c.specular);
    d_->SetRenderState(D3DRENDERSTATE_AMBIENT, c.ambient);
    ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, v, 3, 0), S_OK);
    const ArgbImage img = Pixels();

    Rgb color[3], specularColor[3];
    double sx[3], sy[3];
    for (int i = 0; i < 3; ++i) {
      // Adding 4 repeats the world translation. No view matrix is set, so world space and camera
      // space are the same here, and the normal is untouched by a pure translation.
      const double p[3] = {v[i].x, v[i].y, v[i].z + 4.0};
      const double n[3] = {0, 0, -1};
      ExpectedLighting(c, p, n, &color[i], &specularColor[i]);
      // Projection by hand: the corner (-1.5, -1, 4) lands at 80 - 22.5 = 57.5 across and 60 + 15
      // = 75 down. The sign flips for y because rows count downwards.
      sx[i] = 80.0 + 60.0 * p[0] / p[2];
      sy[i] = 60.0 - 60.0 * p[1] / p[2];
    }
    // Barycentric blends of the corners (the triangle has one depth, so screen-linear).
    const double weights[][3] = {{1.0 / 3, 1.0 / 3, 1.0 / 3},
                                 {0.8, 0.1, 0.1},
                                 {0.1, 0.8, 0.1},
                                 {0.1, 0.1, 0.8},
                                 {0.5, 0.4, 0.1}};
    for (const auto& w : weights) {
      const double px = w[0] * sx[0] + w[1] * sx[1] + w[2] * sx[2];
      const double py = w[0] * sy[0] + w[1] * sy[1] + w[2] * sy[2];
      // Rounding moves the sample away from the weights it came from. The weights 0.8, 0.1, 0.1
      // give (64.25, 71.25), which becomes pixel (64, 71), so the blend is worked out again below
      // for that pixel.
      const int x = static_cast<int>(std::lround(px)), y = static_cast<int>(std::lround(py));
      // The blend at the pixel centre itself.
      const double det = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
      // Areas of the sub-triangles over det, which is twice the signed area of the whole. For
      // pixel (64, 71) det is 1687.5, b1 is 180 / 1687.5 = 0.107 and b2 is 153.75 / 1687.5 =
      // 0.091, leaving 0.802 for b0.
      const double b1 = ((x - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (y - sy[0])) / det;
      const double b2 = ((sx[1] - sx[0]) * (y - sy[0]) - (x - sx[0]) * (sy[1] - sy[0])) / det;
      const double b0 = 1 - b1 - b2;
      auto mix = [&](double a0, double a1, double a2) { return b0 * a0 + b1 * a1 + b2 * a2; };
      // The base and specular colours are interpolated and rounded apart, then added. Their sum
      // can reach 510, so it is capped at 255 before packing; without the cap it would spill into
      // the neighbouring channel.
      const double r = std::lround(mix(color[0].r, color[1].r, color[2].r)) +
                       std::lround(mix(specularColor[0].r, specularColor[1].r, specularColor[2].r));
      const double g = std::lround(mix(color[0].g, color[1].g, color[2].g)) +
                       std::lround(mix(specularColor[0].g, specularColor[1].g, specularColor[2].g));
      const double b = std::lround(mix(color[0].b, color[1].b, color[2].b)) +
                       std::lround(mix(specularColor[0].b, specularColor[1].b, specularColor[2].b));
      const std::uint32_t expected = 0xFF000000u |
                                     (static_cast<std::uint32_t>(std::min(r, 255.0)) << 16) |
                                     (static_cast<std::uint32_t>(std::min(g, 255.0)) << 8) |
                                     static_cast<std::uint32_t>(std::min(b, 255.0));
      EXPECT_LE(ColorDistance(img.At(x, y), expected), 2)
          << "at " << x << "," << y << std::hex << " got " << img.At(x, y) << " want " << expected;
    }
  }
}

// With a white light at the eye and a white material, a nearly head-on unit normal gives 255, so
// the length of the transformed normal can be read straight from the pixel: 0.5 gives 127.5.
TEST_P(DevicePixels, NormalsAreTakenThroughWorldViewWithoutRenormalising) {
  // A world matrix scaling by 0.5 halves the normal, and with it the diffuse term.
  D3DMATERIAL7 m;
  m.diffuse = {1, 1, 1, 1};
  d_->SetMaterial(&m);
  const D3DLIGHT7 l = PointLight(0, 0, 0, {1, 1, 1, 0}, {0, 0, 0, 0});
  d_->SetLight(0, &l);
  d_->LightEnable(0, true);
  D3DMATRIX world = gfxtest::Translation(0, 0, 4);
  // Only the diagonal is replaced, so the translation to z = 4 stays. The corners shrink to 0.1
  // from the axis, which is 1.5 pixels at that depth, still enough to cover pixel (80, 60).
  world.m11 = world.m22 = world.m33 = 0.5f;
  d_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  const UnlitVertex v[3] = {{-0.2f, -0.2f, 0, 0, 0, -1, 0, 0},
                            {0.0f, 0.2f, 0, 0, 0, -1, 0, 0},
                            {0.2f, -0.2f, 0, 0, 0, -1, 0, 0}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, v, 3, 0), S_OK);
  // The light and material are white, so the low byte stands for all three channels.
  std::uint32_t halved = Pixels().At(80, 60) & 0xFF;
  EXPECT_NEAR(static_cast<double>(halved), 127.5, 2.0);
  d_->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, 1);
  // The colour target keeps the first result. Should the second draw miss the pixel, it would
  // still read about 127 and fail the check below.
  d_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, v, 3, 0), S_OK);
  // The corners are slightly off the axis, so the cosine is 4 / sqrt(16.02), about 0.9994; the
  // bound leaves room for that and for rounding.
  EXPECT_GE(Pixels().At(80, 60) & 0xFF, 253u);
}

// ---- Shading, fill modes, lines --------------------------------------------------------------

TEST_P(DevicePixels, FlatUsesTheFirstVertexColourAndGouraudBlends) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
  const std::vector<RhwVertex> tri = {
      {20, 100, 0.5f, 1, red}, {80, 10, 0.5f, 1, green}, {140, 100, 0.5f, 1, blue}};
  DrawRhw(tri);
  const ArgbImage gouraud = Pixels();
  // Samples a few pixels inside each corner, where the other two colours already count a little.
  // At (24, 98) red has a weight of 0.956, or 244 of 255, which is why the tolerance is as wide as
  // 12.
  EXPECT_LE(ColorDistance(gouraud.At(24, 98), red), 12);
  EXPECT_LE(ColorDistance(gouraud.At(80, 14), green), 12);
  EXPECT_LE(ColorDistance(gouraud.At(136, 98), blue), 12);
  // The centroid (80, 70) is an even mix.
  EXPECT_LE(ColorDistance(gouraud.At(80, 70), 0xFF555555u), 2);

  d_->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
  for (const std::uint32_t first : {red, green}) {
    d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    std::vector<RhwVertex> rotated = tri;
    // Rotating the list changes which vertex comes first but keeps the winding. Swapping two
    // vertices instead would turn the triangle round and have it culled.
    if (first == green) rotated = {tri[1], tri[2], tri[0]};
    DrawRhw(rotated);
    const ArgbImage flat = Pixels();
    // Each covered pixel has to carry the first vertex's colour, and the area has to match the
    // Gouraud draw, so neither the shade mode nor the starting vertex may alter coverage.
    const int covered = static_cast<int>(flat.pixels.size()) - Count(flat, kBackground);
    EXPECT_EQ(Count(flat, first), covered);
    EXPECT_EQ(covered, static_cast<int>(gouraud.pixels.size()) - Count(gouraud, kBackground));
  }
}

// The first triangle is clockwise on screen and must leave outlines without a filled middle. The
// second is counter-clockwise and must leave nothing under the default cull mode.
TEST_P(DevicePixels, WireframeDrawsTheEdgesOfFacingTrianglesOnly) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  d_->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
  const std::uint32_t white = 0xFFFFFFFFu;
  DrawRhw({{20.0f, 100.0f, 0.5f, 1, white},
           {80.0f, 10.0f, 0.5f, 1, white},
           {140.0f, 100.0f, 0.5f, 1, white}});
  // Counter-clockwise: culled before its edges are drawn.
  DrawRhw({{10.0f, 5.0f, 0.5f, 1, white},
           {10.0f, 40.0f, 0.5f, 1, white},
           {40.0f, 5.0f, 0.5f, 1, white}});
  const ArgbImage img = Pixels();
  // Looks at the 3 × 3 block round the point, since a sloped line may legitimately settle on a
  // pixel next to the ideal one. The points passed in lie well inside the image, so the block does
  // not leave it.
  auto litNear = [&](double x, double y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (img.At(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy) ==
            white) {
          return true;
        }
      }
    }
    return false;
  };
  const double corners[3][2] = {{20, 100}, {80, 10}, {140, 100}};
  for (int e = 0; e < 3; ++e) {
    // Ten samples per edge, from 0.05 to 0.95 of its length. They stay off the corners, where a
    // neighbouring edge could stand in for a missing one.
    for (double t = 0.05; t < 1.0; t += 0.1) {
      const double x = corners[e][0] + (corners[(e + 1) % 3][0] - corners[e][0]) * t;
      const double y = corners[e][1] + (corners[(e + 1) % 3][1] - corners[e][1]) * t;
      EXPECT_TRUE(litNear(x, y)) << "edge " << e << " at " << t;
    }
  }
  // This block lies well inside the triangle: at row 60 its edges are near columns 47 and 113. A
  // filled triangle would light it.
  for (int y = 60; y < 90; ++y) {
    for (int x = 70; x < 90; ++x) EXPECT_EQ(img.At(x, y), kBackground) << x << "," << y;
  }
  // The culled triangle's long edge would pass through this block, for instance near (20, 28), and
  // no edge of the visible triangle enters it, so any lit pixel here comes from the culled one.
  for (int y = 8; y < 30; ++y) {
    for (int x = 12; x < 30; ++x) EXPECT_EQ(img.At(x, y), kBackground) << x << "," << y;
  }
}

TEST_P(DevicePixels, LineListsAreOnePixelWideAndDepthTested) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  const std::uint32_t yellow = 0xFFFFFF00u;
  struct Row {
    bool lastPixel;
    // Pixels from column 10 to column 50 with both ends counted are 41; dropping the last pixel
    // leaves 40.
    int expected;
  } rows[] = {{true, 41}, {false, 40}};
  for (const Row& r : rows) {
    d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    d_->SetRenderState(D3DRENDERSTATE_LASTPIXEL, r.lastPixel);
    DrawRhw({{10.0f, 20.0f, 0.5f, 1, yellow},
             {50.0f, 20.0f, 0.5f, 1, yellow},
             {30.0f, 30.0f, 0.5f, 1, yellow},
             {30.0f, 70.0f, 0.5f, 1, yellow}},
            D3DPT_LINELIST);
    const ArgbImage img = Pixels();
    int row20 = 0, col30 = 0;
    for (int x = 0; x < kW; ++x) row20 += img.At(x, 20) == yellow;
    for (int y = 0; y < kH; ++y) col30 += img.At(30, y) == yellow;
    EXPECT_EQ(row20, r.expected);
    EXPECT_EQ(col30, r.expected + 1);  // the first line crosses column 30 too
    // The first pixel is drawn in both settings, and the row below it stays clear, which shows the
    // line is not thicker than one pixel.
    EXPECT_EQ(img.At(10, 20), yellow);
    EXPECT_EQ(img.At(10, 21), kBackground);
  }
  // A nearer triangle hides the part of a line behind it.
  d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  DrawRhw(
      {{0, 0, 0.2f, 1, 0xFF0000FFu}, {40, 0, 0.2f, 1, 0xFF0000FFu}, {0, 40, 0.2f, 1, 0xFF0000FFu}});
  // The line is drawn after the triangle, so drawing order alone would put it on top; only its
  // greater depth, 0.6 against 0.2, can hide it. On row 10 the triangle ends near column 30, so
  // column 50 is free.
  DrawRhw({{5.0f, 10.0f, 0.6f, 1, yellow}, {60.0f, 10.0f, 0.6f, 1, yellow}}, D3DPT_LINELIST);
  const ArgbImage img = Pixels();
  EXPECT_EQ(img.At(6, 10), 0xFF0000FFu);
  EXPECT_EQ(img.At(50, 10), yellow);
}

TEST_P(DevicePixels, StripsFansAndPointsDrawLikeTheirLists) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  // With no depth test the loop below needs to clear only the colour target between draws.
  d_->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
  const std::uint32_t c = 0xFF00FFFFu;
  // The quad (10, 10)-(50, 40) as a list, a strip and a fan: the same 40 × 30 pixels.
  const std::vector<RhwVertex> list = {{10, 10, 0.5f, 1, c}, {50, 10, 0.5f, 1, c},
                                       {50, 40, 0.5f, 1, c}, {10, 10, 0.5f, 1, c},
                                       {50, 40, 0.5f, 1, c}, {10, 40, 0.5f, 1, c}};
  // The second strip triangle, taken as listed, winds the other way from the first. The device has
  // to flip every other strip triangle before culling, or only half of the quad, about 600 pixels,
  // would appear.
  const std::vector<RhwVertex> strip = {
      {10, 10, 0.5f, 1, c}, {50, 10, 0.5f, 1, c}, {10, 40, 0.5f, 1, c}, {50, 40, 0.5f, 1, c}};
  const std::vector<RhwVertex> fan = {
      {10, 10, 0.5f, 1, c}, {50, 10, 0.5f, 1, c}, {50, 40, 0.5f, 1, c}, {10, 40, 0.5f, 1, c}};
  const std::pair<const std::vector<RhwVertex>*, std::uint32_t> rows[] = {
      {&list, D3DPT_TRIANGLELIST}, {&strip, D3DPT_TRIANGLESTRIP}, {&fan, D3DPT_TRIANGLEFAN}};
  for (const auto& [vertices, type] : rows) {
    d_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    DrawRhw(*vertices, type);
    const ArgbImage img = Pixels();
    // Left and top edges belong to the quad, right and bottom ones do not: columns 10 to 49 and
    // rows 10 to 39, which makes 1200 pixels and puts the last one at (49, 39).
    EXPECT_EQ(Count(img, c), 40 * 30) << type;
    EXPECT_EQ(img.At(10, 10), c) << type;
    EXPECT_EQ(img.At(49, 39), c) << type;
  }
  d_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
  DrawRhw({{3.4f, 5.6f, 0.5f, 1, c}, {100.0f, 100.0f, 0.5f, 1, c}}, D3DPT_POINTLIST);
  const ArgbImage img = Pixels();
  // A point lights the one pixel whose centre is nearest: (3.4, 5.6) goes to (3, 6).
  EXPECT_EQ(Count(img, c), 2);
  EXPECT_EQ(img.At(3, 6), c);
  EXPECT_EQ(img.At(100, 100), c);
}

// ---- Depth ------------------------------------------------------------------------------------

TEST_P(DevicePixels, NearerTriangleWinsWhateverTheOrderAtEitherDepthPrecision) {
  for (std::uint32_t bits : {16u, 32u}) {
    for (bool nearFirst : {true, false}) {
      SCOPED_TRACE(testing::Message() << bits << (nearFirst ? " near first" : " far first"));
      // The depth format is fixed when the device is made, so each combination gets a new one,
      // which also starts with clean colour and depth.
      Open(bits, nullptr);
      d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
      const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
      // World-space triangles at z = 3 (red) and z = 5 (green), overlapping on screen.
      const ColorVertex nearTri[3] = {{-1, -1, 3, red}, {-1, 1, 3, red}, {1, -1, 3, red}};
      const ColorVertex farTri[3] = {
          {-1, -1.5f, 5, green}, {0.5f, 2, 5, green}, {2, -1.5f, 5, green}};
      // The same two triangles in both orders. With the far one drawn last the depth test has to
      // reject it, and with the near one last it has to let it through.
      const ColorVertex* order[2] = {nearFirst ? nearTri : farTri, nearFirst ? farTri : nearTri};
      for (const ColorVertex* tri : order) {
        ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfXyzDiffuse, tri, 3, 0), S_OK);
      }
      const ArgbImage img = Pixels();
      // The near triangle spans columns 60 to 90 on row 70 and the far one about 71 to 100, so
      // column 80 lies in both and column 95 only in the far one.
      EXPECT_EQ(img.At(80, 70), red);    // both cover it
      EXPECT_EQ(img.At(95, 70), green);  // only the far one
      // Balances the scene that Pixels reopened, before the next Open replaces the device.
      d_->EndScene();
    }
  }
}

TEST_P(DevicePixels, DepthIsComparedAtTheBuffersOwnPrecision) {
  // In 16 bits one step is 1/65535, and the two depths differ by only about a fifth of a step:
  // 32767.5 against 32767.7. Red is drawn first and green behind it, so green shows only where the
  // buffer cannot tell them apart or does not look.
  struct Row {
    std::uint32_t bits;
    bool zEnable;
    std::uint32_t expected;
  } rows[] = {
      {16, true, 0xFF00FF00u},   // 0.5 and 0.500003 are one 16-bit value: less-or-equal passes
      {32, true, 0xFFFF0000u},   // a 32-bit buffer tells them apart
      {32, false, 0xFF00FF00u},  // without the test the last one drawn wins
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bits);
    Open(r.bits, nullptr);
    d_->SetRenderState(D3DRENDERSTATE_ZENABLE, r.zEnable);
    DrawRhw({{0, 0, 0.5f, 1, 0xFFFF0000u},
             {100, 0, 0.5f, 1, 0xFFFF0000u},
             {0, 100, 0.5f, 1, 0xFFFF0000u}});
    DrawRhw({{0, 0, 0.500003f, 1, 0xFF00FF00u},
             {100, 0, 0.500003f, 1, 0xFF00FF00u},
             {0, 100, 0.500003f, 1, 0xFF00FF00u}});
    EXPECT_EQ(Pixels().At(10, 10), r.expected);
    d_->EndScene();
  }
  // Depth writes can be turned off: a later, farther triangle then still passes.
  Open(32, nullptr);
  d_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
  DrawRhw({{0, 0, 0.2f, 1, 0xFFFF0000u},
           {100, 0, 0.2f, 1, 0xFFFF0000u},
           {0, 100, 0.2f, 1, 0xFFFF0000u}});
  DrawRhw({{0, 0, 0.7f, 1, 0xFF00FF00u},
           {100, 0, 0.7f, 1, 0xFF00FF00u},
           {0, 100, 0.7f, 1, 0xFF00FF00u}});
  EXPECT_EQ(Pixels().At(10, 10), 0xFF00FF00u);
}

// ---- Culling, fill rule, clipping ------------------------------------------------------------

TEST_P(DevicePixels, CullModesDropTrianglesByScreenWinding) {
  // Clockwise as seen on screen, where y runs downwards: right along the top, then back to the
  // lower left.
  const std::vector<RhwVertex> clockwise = {{10, 10, 0.5f, 1, 0xFFFFFFFFu},
                                            {60, 10, 0.5f, 1, 0xFFFFFFFFu},
                                            {10, 60, 0.5f, 1, 0xFFFFFFFFu}};
  // Swapping the last two vertices reverses the winding and leaves the same area, so pixel (20,
  // 20) is inside either way.
  const std::vector<RhwVertex> counterClockwise = {clockwise[0], clockwise[2], clockwise[1]};
  struct Row {
    std::uint32_t mode;
    bool drawsClockwise, drawsCounterClockwise;
  } rows[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
  for (const Row& r : rows) {
    d_->SetRenderState(D3DRENDERSTATE_CULLMODE, r.mode);
    for (int which = 0; which < 2; ++which) {
      d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
      DrawRhw(which == 0 ? clockwise : counterClockwise);
      const bool drawn = Pixels().At(20, 20) != kBackground;
      EXPECT_EQ(drawn, which == 0 ? r.drawsClockwise : r.drawsCounterClockwise)
          << "mode " << r.mode << " winding " << which;
    }
  }
}

TEST_P(DevicePixels, SharedEdgesAreDrawnExactlyOnce) {
  // Additive blending shows every pixel covered twice (0x80) or missed (0x00).
  AddEveryCoverage();
  const std::uint32_t c = 0xFF404040u;
  // A fan of 12 triangles around a centre with fractional corners, inside a circle.
  const float cx = 80.3f, cy = 60.7f;
  std::vector<RhwVertex> fan;
  // The outer corner at i + 1 comes from the same expression that the next turn uses for a0, so
  // those neighbours share equal corners. Corners that differed would open a real gap or overlap
  // that no fill rule could settle.
  for (int i = 0; i < 12; ++i) {
    const float a0 = 6.2831853f * i / 12, a1 = 6.2831853f * (i + 1) / 12;
    fan.push_back({cx, cy, 0.5f, 1, c});
    fan.push_back({cx + 50.0f * std::cos(a0), cy + 50.0f * std::sin(a0), 0.5f, 1, c});
    fan.push_back({cx + 50.0f * std::cos(a1), cy + 50.0f * std::sin(a1), 0.5f, 1, c});
  }
  DrawRhw(fan);
  // And a quad on exact pixel edges covering columns 0..9 and rows 0..9 (so 100 pixels).
  DrawRhw({{0, 0, 0.5f, 1, c},
           {10, 0, 0.5f, 1, c},
           {10, 10, 0.5f, 1, c},
           {0, 0, 0.5f, 1, c},
           {10, 10, 0.5f, 1, c},
           {0, 10, 0.5f, 1, c}});
  const ArgbImage img = Pixels();
  int twice = 0, holes = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Doubles are counted over the whole image, because a wrongly placed pixel could also fall
      // outside the shapes' interiors.
      twice += img.At(x, y) == 0xFF808080u;
      const double r = std::hypot(x - cx, y - cy);
      // Holes are looked for only within 40 pixels of the centre. The 12-sided outline comes as
      // close as 50 · cos 15° = 48.3, so each pixel tested is well inside it, and the small quad
      // in the corner is out of reach.
      if (r < 40 && img.At(x, y) != c) ++holes;
    }
  }
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(holes, 0);
  int quad = 0;
  // The window is two pixels larger than the quad on the right and bottom, so an extra column or
  // row would raise the count above 100.
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) quad += img.At(x, y) == c;
  }
  EXPECT_EQ(quad, 100);
  EXPECT_EQ(img.At(9, 9), c);
  EXPECT_EQ(img.At(10, 9), kBackground);
}

TEST_P(DevicePixels, MeshesOfTinyTrianglesCoverEveryPixelOnce) {
  // A rectangle cut into a grid of cells with jittered inner corners, each cell two triangles
  // split along a random diagonal: shared edges of triangles from below a pixel to several
  // pixels across (small ones and larger ones meeting) must neither overlap nor leave holes.
  // Corners on quarter pixels put many edges and corners exactly on pixel centres, where only
  // the fill rule decides.
  AddEveryCoverage();
  const std::uint32_t c = 0xFF404040u;
  const float left = 10.25f, top = 8.5f;
  for (const float cell : {0.5f, 0.75f, 1.25f, 2.5f, 4.75f, 9.5f}) {
    SCOPED_TRACE(cell);
    ASSERT_EQ(d_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), S_OK);
    // Seeded anew for each cell size, so the mesh of one size does not depend on the sizes before
    // it and a failure can be repeated.
    std::mt19937 random(20261230);
    // The jitter stays within 0.3 of a cell, so neighbours along a grid line keep their order. For
    // 9.5 it is 11 quarter steps, or 2.75 pixels; for 0.5 and 0.75 it truncates to 0 and the grid
    // stays regular.
    const int steps = static_cast<int>(cell * 4 * 0.3f);  // jitter in quarter pixels
    std::uniform_int_distribution<int> jitter(-steps, steps);
    // The largest whole number of cells in 138 × 103 pixels, which keeps the mesh inside the
    // target with free pixels all round for the outside check. Cells of 0.5 give 276 × 206, or
    // 341,136 vertices in one draw.
    const int nx = static_cast<int>(138 / cell), ny = static_cast<int>(103 / cell);
    const float right = left + cell * static_cast<float>(nx);
    const float bottom = top + cell * static_cast<float>(ny);
    std::vector<float> gx((nx + 1) * (ny + 1)), gy((nx + 1) * (ny + 1));
    for (int j = 0; j <= ny; ++j) {
      for (int i = 0; i <= nx; ++i) {
        // Corners on the border are not moved, so the outline stays an exact rectangle that the
        // checks below can test against.
        const bool inner = i > 0 && i < nx && j > 0 && j < ny;
        gx[j * (nx + 1) + i] =
            left + cell * static_cast<float>(i) + (inner ? jitter(random) : 0) * 0.25f;
        gy[j * (nx + 1) + i] =
            top + cell * static_cast<float>(j) + (inner ? jitter(random) : 0) * 0.25f;
      }
    }
    std::vector<RhwVertex> mesh;
    // Takes grid indices and looks the corners up in gx and gy, so triangles meeting at a corner
    // use the very same floats.
    const auto triangle = [&](int i0, int j0, int i1, int j1, int i2, int j2) {
      for (const auto& [i, j] : {std::pair{i0, j0}, std::pair{i1, j1}, std::pair{i2, j2}}) {
        mesh.push_back({gx[j * (nx + 1) + i], gy[j * (nx + 1) + i], 0.5f, 1, c});
      }
    };
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        // Picks which diagonal splits the cell: from top left to bottom right, or from top right
        // to bottom left. Both ways fill the same four-cornered cell.
        if (random() & 1) {
          triangle(i, j, i + 1, j, i + 1, j + 1);
          triangle(i, j, i + 1, j + 1, i, j + 1);
        } else {
          triangle(i, j, i + 1, j, i, j + 1);
          triangle(i + 1, j, i + 1, j + 1, i, j + 1);
        }
      }
    }
    DrawRhw(mesh);
    const ArgbImage img = Pixels();
    int twice = 0, holes = 0, outside = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t p = img.At(x, y);
        // Anything that is neither background nor a single layer counts, so a pixel hit three
        // times is caught as well.
        if (p != c && p != kBackground) ++twice;
        // A one-pixel band either side of the outline is left out of the hole and outside counts,
        // as the border's own rounding is not what they measure; double hits are still counted
        // there.
        if (x > left + 1 && x < right - 1 && y > top + 1 && y < bottom - 1 && p != c) ++holes;
        if ((x < left - 1 || x > right + 1 || y < top - 1 || y > bottom + 1) && p != kBackground)
          ++outside;
      }
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(outside, 0);
  }
}

TEST_P(DevicePixels, ClipsAtTheNearPlaneAndTheGuardBand) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  const std::uint32_t white = 0xFFFFFFFFu;
  // A floor at y = -1 running from behind the eye to far ahead: only the part in front is
  // drawn, and nothing appears above the horizon (row 60).
  const ColorVertex floor[3] = {{-3, -1, -5, white}, {0, -1, 50, white}, {3, -1, -5, white}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfXyzDiffuse, floor, 3, 0), S_OK);
  ArgbImage img = Pixels();
  // The floor at depth z shows on row 60 + 60 / z. Row 118 is z = 1.03, just past the near plane
  // at 1, so clipping must not take away more than it should. Dividing the corners behind the eye
  // by their negative depth, without clipping, would mirror them above the horizon.
  EXPECT_EQ(img.At(80, 118), white);
  for (int y = 0; y <= 60; ++y) EXPECT_EQ(img.At(80, y), kBackground) << y;
  // A line from behind the eye to ahead of it keeps its visible part only.
  d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  const ColorVertex line[2] = {{0, -1, -5, white}, {0, -1, 50, white}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_LINELIST, kFvfXyzDiffuse, line, 2, 0), S_OK);
  img = Pixels();
  EXPECT_EQ(img.At(80, 100), white);
  // Row 119 is z = 60 / 59, about 1.017, the last row before the near plane would fall on row 120.
  // The line has to reach it from a clipped end point.
  EXPECT_EQ(img.At(80, 119), white);
  for (int y = 0; y <= 60; ++y) EXPECT_EQ(img.At(80, y), kBackground) << y;
  // Wholly behind the eye: nothing.
  d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  const ColorVertex behind[3] = {{-1, -1, -3, white}, {0, 1, -3, white}, {1, -1, -3, white}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfXyzDiffuse, behind, 3, 0), S_OK);
  EXPECT_EQ(Count(Pixels(), kBackground), kW * kH);
  // Pre-transformed corners far outside the target still cover every pixel exactly.
  DrawRhw({{-100000, -100000, 0.5f, 1, white},
           {300000, -100000, 0.5f, 1, white},
           {-100000, 300000, 0.5f, 1, white}});
  // The long edge runs along x + y = 200000, so the target lies far inside the triangle. Losing
  // precision with such corners would show as missing pixels.
  EXPECT_EQ(Count(Pixels(), white), kW * kH);
}

TEST_P(DevicePixels, ViewportLimitsDrawingAndMapsDepth) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  // Columns 40 to 119 and rows 30 to 89 with the full depth range. The triangle drawn next
  // projects far beyond this on all sides, so the viewport alone sets the area that gets filled.
  const D3DVIEWPORT7 vp{40, 30, 80, 60, 0.0f, 1.0f};
  ASSERT_EQ(d_->SetViewport(&vp), S_OK);
  const ColorVertex big[3] = {
      {-100, -100, 5, 0xFFFFFFFFu}, {0, 100, 5, 0xFFFFFFFFu}, {100, -100, 5, 0xFFFFFFFFu}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfXyzDiffuse, big, 3, 0), S_OK);
  const ArgbImage img = Pixels();
  EXPECT_EQ(Count(img, 0xFFFFFFFFu), 80 * 60);
  EXPECT_EQ(img.At(40, 30), 0xFFFFFFFFu);
  EXPECT_EQ(img.At(119, 89), 0xFFFFFFFFu);
  EXPECT_EQ(img.At(39, 30), kBackground);
  EXPECT_EQ(img.At(120, 89), kBackground);
}

// ---- Texturing --------------------------------------------------------------------------------

std::vector<std::uint32_t> Checker(int n) {
  // Stored row by row, with texel (0, 0) black and the colour changing at each step across or
  // down.
  std::vector<std::uint32_t> c(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x)
      c[static_cast<std::size_t>(y) * n + x] = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  }
  return c;
}

TEST_P(DevicePixels, TexturesArePerspectiveCorrect) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  Ref<IDirectDrawSurface7> tex =
      MakeSurface(t_->draw.get(), 8, 8, gfxtest::Argb8888(), DDSCAPS_TEXTURE, Checker(8));
  ASSERT_EQ(d_->SetTexture(0, tex.get()), S_OK);
  // Keeps coordinates at the very edge from wrapping round to the opposite side of the texture.
  d_->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
  // Laid out for kFvfXyzDiffuse with one pair of texture coordinates. The white colour leaves the
  // texel unchanged when the two are multiplied.
  struct V {
    float x, y, z;
    std::uint32_t color;
    float u, v;
  };
  // An eightfold range of depth makes plain screen-linear mapping clearly wrong. The floor spans
  // rows 65 to 100; halfway down, at 82.5, the true depth is 2.67 and v is 0.89, where linear
  // mapping would give 0.5.
  const float z0 = 1.5f, z1 = 12.0f;
  // A floor at y = -1 (x -4..4, u with x, v with depth: depth changes down the screen) and a
  // wall at x = -1 (y -1..1, u with depth, v with height: depth changes across each row).
  struct Plane {
    const char* name;
    V quad[6];
  } planes[] = {
      {"floor",
       {{-4, -1, z1, 0xFFFFFFFFu, 0, 0},
        {4, -1, z1, 0xFFFFFFFFu, 1, 0},
        {4, -1, z0, 0xFFFFFFFFu, 1, 1},
        {-4, -1, z1, 0xFFFFFFFFu, 0, 0},
        {4, -1, z0, 0xFFFFFFFFu, 1, 1},
        {-4, -1, z0, 0xFFFFFFFFu, 0, 1}}},
      {"wall",
       {{-1, 1, z0, 0xFFFFFFFFu, 0, 0},
        {-1, 1, z1, 0xFFFFFFFFu, 1, 0},
        {-1, -1, z1, 0xFFFFFFFFu, 1, 1},
        {-1, 1, z0, 0xFFFFFFFFu, 0, 0},
        {-1, -1, z1, 0xFFFFFFFFu, 1, 1},
        {-1, -1, z0, 0xFFFFFFFFu, 0, 1}}},
  };
  for (const Plane& plane : planes) {
    SCOPED_TRACE(plane.name);
    // Chooses which inverse formula is used below, so the names in the table have to keep their
    // first letters.
    const bool floor = plane.name[0] == 'f';
    d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    d_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfXyzDiffuse | D3DFVF_TEX1, plane.quad, 6, 0),
              S_OK);
    const ArgbImage img = Pixels();
    int checked = 0, wrong = 0;
    for (int py = 0; py < kH; ++py) {
      for (int px = 0; px < kW; ++px) {
        // The plane's point seen through this pixel centre.
        double u, v;
        if (floor) {
          if (py <= 60) continue;
          // Inverts the projection for y = -1. Pixel (110, 90) gives z = 2 and x = 1, so u is 5 /
          // 8 and v is 10 / 10.5. Rows up to 60 are skipped above, which also avoids dividing by
          // zero at the horizon.
          const double z = 60.0 / (py - 60.0);
          const double x = z * (px - 80.0) / 60.0;
          u = (x + 4.0) / 8.0;
          v = (z1 - z) / (z1 - z0);
        } else {
          if (px >= 80) continue;
          // The same for the wall at x = -1, which lies to the left of column 80. Column 50 gives
          // z = 60 / 30 = 2, and there row 30 is y = 1, the top edge of the wall.
          const double z = -60.0 / (px - 80.0);
          const double y = z * (60.0 - py) / 60.0;
          u = (z - z0) / (z1 - z0);
          v = (1.0 - y) / 2.0;
        }
        if (u <= 0 || u >= 1 || v <= 0 || v >= 1) continue;
        const double tu = u * 8, tv = v * 8;
        // Pixels within 0.15 of a texel border are passed over, since a small rounding difference
        // there may pick either neighbour. What remains has to match exactly.
        if (std::fabs(tu - std::round(tu)) < 0.15 || std::fabs(tv - std::round(tv)) < 0.15)
          continue;
        // At tu = 3.4 and tv = 6.2 the texel is (3, 6); the sum is odd, so it is white, as in
        // Checker.
        const int cell = (static_cast<int>(tu) + static_cast<int>(tv)) & 1;
        ++checked;
        wrong += img.At(px, py) != (cell ? 0xFFFFFFFFu : 0xFF000000u);
      }
    }
    // Guards against the skip conditions leaving too few pixels, which would let the next check
    // pass without proving much.
    EXPECT_GT(checked, 500);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_P(DevicePixels, BilinearBlendsTexelCentresWherePointTakesTheNearest) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  // The second quad is drawn over the first at the same depth with no clear between them, and it
  // covers the full target.
  d_->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
  Ref<IDirectDrawSurface7> tex = MakeSurface(t_->draw.get(), 2, 1, gfxtest::Argb8888(),
                                             DDSCAPS_TEXTURE, {0xFF000000u, 0xFFFFFFFFu});
  ASSERT_EQ(d_->SetTexture(0, tex.get()), S_OK);
  d_->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
  const PretransformedVertex quad[6] = {
      {0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},     {160, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0},
      {160, 120, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1}, {0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
      {160, 120, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1}, {0, 120, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1}};
  for (bool linear : {false, true}) {
    SCOPED_TRACE(linear ? "linear" : "point");
    // Both filters are set together, so the result does not depend on whether the device counts
    // this draw as magnified or minified.
    d_->SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
    d_->SetTextureStageState(0, D3DTSS_MINFILTER, linear ? D3DTFN_LINEAR : D3DTFN_POINT);
    ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, quad, 6, 0), S_OK);
    const ArgbImage img = Pixels();
    for (int x = 0; x < kW; ++x) {
      // Pixel centre x has u = x / 160; texel centres are at u = 0.25 and 0.75.
      double expected;
      if (!linear) {
        // Column 79 has u just below 0.5 and takes the black texel; column 80 has exactly 0.5 and
        // takes the white one.
        expected = x < 80 ? 0 : 255;
      } else {
        // The distance between the two texel centres as a fraction: column 40 gives 0, column 80
        // gives 0.5 and column 120 gives 1. Outside them the clamped address repeats the end
        // texel, hence the clamp.
        const double f = std::clamp(x / 80.0 - 0.5, 0.0, 1.0);
        expected = 255.0 * f;
      }
      EXPECT_NEAR(static_cast<double>(img.At(x, 60) & 0xFF), expected, 2.0) << x;
    }
  }
}

// Each row gives the filter that should be used one kind and the other filter the opposite kind.
// Reading the wrong state therefore turns a purely black and white picture grey, or the reverse.
TEST_P(DevicePixels, MinificationAndMagnificationTakeTheirOwnFilters) {
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  Ref<IDirectDrawSurface7> tex =
      MakeSurface(t_->draw.get(), 64, 64, gfxtest::Argb8888(), DDSCAPS_TEXTURE, Checker(64));
  ASSERT_EQ(d_->SetTexture(0, tex.get()), S_OK);
  auto quad = [](float size) {
    return std::vector<PretransformedVertex>{
        {0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},       {size, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0},
        {size, size, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1}, {0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
        {size, size, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1}, {0, size, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1}};
  };
  auto greys = [](const ArgbImage& img, int size) {
    int n = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint32_t v = img.At(x, y) & 0xFF;
        // Point sampling of the checker gives just 0 or 255. The margin of 8 at each end keeps
        // rounding from counting as a blend.
        n += v > 8 && v < 247;
      }
    }
    return n;
  };
  struct Row {
    float size;  // 20: minified (64 texels on 20 pixels); 100: magnified
    std::uint32_t mag, min;
    bool expectGrey;
  } rows[] = {{20, D3DTFG_LINEAR, D3DTFN_POINT, false},
              {20, D3DTFG_POINT, D3DTFN_LINEAR, true},
              {100, D3DTFG_POINT, D3DTFN_LINEAR, false},
              {100, D3DTFG_LINEAR, D3DTFN_POINT, true}};
  for (const Row& r : rows) {
    d_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    d_->SetTextureStageState(0, D3DTSS_MAGFILTER, r.mag);
    d_->SetTextureStageState(0, D3DTSS_MINFILTER, r.min);
    const std::vector<PretransformedVertex> q = quad(r.size);
    ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, q.data(), 6, 0),
              S_OK);
    const int n = greys(Pixels(), static_cast<int>(r.size));
    if (r.expectGrey) {
      // A quarter of the area is 100 of 400 pixels for the small quad and 2500 of 10000 for the
      // large one. Not all pixels need to be grey, because some sample close to a texel centre.
      EXPECT_GT(n, static_cast<int>(r.size * r.size / 4)) << r.size << " " << r.mag << r.min;
    } else {
      EXPECT_EQ(n, 0) << r.size << " " << r.mag << r.min;
    }
  }
}

TEST_P(DevicePixels, StageZeroModulatesSelectsAndAddsSpecular) {
  d_->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
  Ref<IDirectDrawSurface7> tex =
      MakeSurface(t_->draw.get(), 1, 1, gfxtest::Argb8888(), DDSCAPS_TEXTURE, {0x80C08040u});
  // Multiplied by the texel these give C0 · 80 / FF = 60, 80 · 80 / FF = 40 and 40 · 80 / FF = 20
  // in hex. Specular 102030 is then added on top, making 706050.
  const std::uint32_t diffuse = 0xFF808080u, specular = 0xFF102030u;
  const PretransformedVertex tri[3] = {{0, 0, 0.5f, 1, diffuse, specular, 0.5f, 0.5f},
                                       {40, 0, 0.5f, 1, diffuse, specular, 0.5f, 0.5f},
                                       {0, 40, 0.5f, 1, diffuse, specular, 0.5f, 0.5f}};
  struct Row {
    const char* what;
    bool texture;
    std::uint32_t colorOp, arg1, arg2;
    bool specular;
    std::uint32_t expected;
  } rows[] = {
      {"modulate", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, false, 0x604020u},
      {"modulate + specular", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x706050u},
      {"select texture", true, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, false, 0xC08040u},
      {"select diffuse", true, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, false, 0x808080u},
      {"untextured: white texel", false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, false,
       0x808080u},
      {"untextured select texture", false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, false,
       0xFFFFFFu},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Set in each row, null included, as the texture of the row before would otherwise stay bound.
    // Without one, the texture argument reads as white, so modulating leaves the diffuse colour.
    d_->SetTexture(0, r.texture ? tex.get() : nullptr);
    d_->SetTextureStageState(0, D3DTSS_COLOROP, r.colorOp);
    d_->SetTextureStageState(0, D3DTSS_COLORARG1, r.arg1);
    d_->SetTextureStageState(0, D3DTSS_COLORARG2, r.arg2);
    d_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, r.specular);
    ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, tri, 3, 0), S_OK);
    EXPECT_EQ(Pixels().At(5, 5), 0xFF000000u | r.expected);
  }
  // With alpha blending, alpha = the texel's (SELECTARG1 of TEXTURE): 0x80 over black halves.
  d_->SetTexture(0, tex.get());
  d_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
  d_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  d_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  d_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, tri, 3, 0), S_OK);
  // C0 · 80 / FF is 60 in hex over a black background. One step of tolerance allows for how the
  // blend rounds.
  EXPECT_LE(ColorDistance(Pixels().At(5, 5), 0xFF604020u), 1);
}

TEST_P(DevicePixels, PretransformedQuadCoversItsPixelRectangle) {
  // The motion tool's preview quad, moved to (20, 10)-(52, 42): lighting and transforms do not
  // apply, rhw 0.00001 is fine, and every pixel of the rectangle shows its texel.
  D3DMATERIAL7 black;
  // Lighting is left on here. If it were applied to these vertices the black material would darken
  // the quad, and the translation below would shift it if transforms were.
  d_->SetMaterial(&black);
  const D3DMATRIX world = gfxtest::Translation(5, 5, 5);
  d_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  Ref<IDirectDrawSurface7> tex =
      MakeSurface(t_->draw.get(), 2, 2, gfxtest::Rgb565(), DDSCAPS_TEXTURE,
                  {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  ASSERT_EQ(d_->SetTexture(0, tex.get()), S_OK);
  const float l = 20, t = 10, r = 52, b = 42;
  const PretransformedVertex quad[6] = {
      {l, t, 0, 0.00001f, 0xFFFFFFFFu, 0, 0, 0}, {r, b, 0, 0.00001f, 0xFFFFFFFFu, 0, 1, 1},
      {l, b, 0, 0.00001f, 0xFFFFFFFFu, 0, 0, 1}, {l, t, 0, 0.00001f, 0xFFFFFFFFu, 0, 0, 0},
      {r, t, 0, 0.00001f, 0xFFFFFFFFu, 0, 1, 0}, {r, b, 0, 0.00001f, 0xFFFFFFFFu, 0, 1, 1}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, quad, 6, 0), S_OK);
  const ArgbImage img = Pixels();
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Pixel centres at x = 36 and y = 26 sit exactly on the texel boundary: either texel.
      if (x == 36 || y == 26) continue;
      std::uint32_t expected = kBackground;
      if (x >= 20 && x < 52 && y >= 10 && y < 42) {
        // The 32 pixels of the quad are shared by two texels, 16 each. Column 35 has u = 15 / 32
        // and takes the first, column 37 has 17 / 32 and takes the second.
        const int tx = x < 36 ? 0 : 1, ty = y < 26 ? 0 : 1;
        const std::uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        expected = texels[ty * 2 + tx];
      }
      // An ASSERT, so a misplaced quad stops at its first bad pixel instead of reporting
      // thousands.
      ASSERT_EQ(img.At(x, y), expected) << x << "," << y;
    }
  }
}

// ---- Targets ----------------------------------------------------------------------------------

TEST_P(DevicePixels, SixteenBitTargetRoundsEveryWrite) {
  const DDPIXELFORMAT f = gfxtest::Rgb565();
  Open(16, &f);
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  // 0x0E -> 2 of 31, 0x86 -> 33 of 63, 0x84 -> 16 of 31; read back expanded.
  const std::uint32_t c = 0xFF0E8684u, stored = 0xFF108684u;
  DrawRhw({{0, 0, 0.5f, 1, c}, {40, 0, 0.5f, 1, c}, {0, 40, 0.5f, 1, c}});
  // Red tells rounding from truncation: 14 · 31 / 255 = 1.7 rounds to 2 and expands to 0x10, while
  // dropping the low bits would give 1 and 0x08.
  EXPECT_EQ(Pixels().At(5, 5), stored);
  // The blending path rounds the same way.
  d_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  // ONE and ZERO write the source unchanged, so any difference from the draw above comes from the
  // blending path and not from the blend itself.
  d_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  d_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
  // The second triangle has the same depth as the first; with this comparison its pixels are
  // written whatever the buffer holds.
  d_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
  DrawRhw(
      {{0, 0, 0.5f, 1, 0xFF0C0000u}, {40, 0, 0.5f, 1, 0xFF0C0000u}, {0, 40, 0.5f, 1, 0xFF0C0000u}});
  EXPECT_EQ(Pixels().At(5, 5), 0xFF080000u);  // 0x0C -> 1 of 31 -> 0x08
}

TEST_P(DevicePixels, RendersIntoATextureWithItsOwnDepthBufferThenDrawsIt) {
  // The light-view pass: a 64 × 64 RGB 565 render texture with a depth buffer of its own,
  // cleared white, a black silhouette drawn with the light off and an all-zero material.
  DDSURFACEDESC2 d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  d.width = d.height = 64;
  // The surface is both drawn into and sampled later, so it carries the render target and the
  // texture capability together.
  d.caps.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE;
  d.pixelFormat = gfxtest::Rgb565();
  Ref<IDirectDrawSurface7> rt;
  ASSERT_EQ(t_->draw->CreateSurface(&d, &rt), S_OK);
  DDSURFACEDESC2 z;
  z.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  z.width = z.height = 64;
  z.caps.caps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
  z.pixelFormat = gfxtest::DepthFormat(32);
  Ref<IDirectDrawSurface7> rtDepth;
  ASSERT_EQ(t_->draw->CreateSurface(&z, &rtDepth), S_OK);
  // Attached before the surface becomes the render target, so the depth buffer is in place when
  // the device starts using it.
  ASSERT_EQ(rt->AddAttachedSurface(rtDepth.get()), S_OK);

  // The back buffer's depth holds a near value where the texture pass draws far away.
  DrawRhw({{0, 0, 0.1f, 1, 0xFF0000FFu},
           {160, 0, 0.1f, 1, 0xFF0000FFu},
           {0, 120, 0.1f, 1, 0xFF0000FFu}});

  // Saved here and put back after the texture pass, whose 64 × 64 viewport would otherwise limit
  // the later drawing to the back buffer.
  D3DVIEWPORT7 kept;
  d_->GetViewport(&kept);
  d_->EndScene();
  ASSERT_EQ(d_->SetRenderTarget(rt.get(), 0), S_OK);
  const D3DVIEWPORT7 small{0, 0, 64, 64, 0, 1};
  ASSERT_EQ(d_->SetViewport(&small), S_OK);
  const D3DRECT whole{0, 0, 64, 64};
  // The alpha of the clear colour is lost in a 565 surface, so cleared pixels read back as opaque
  // white.
  ASSERT_EQ(d_->Clear(1, &whole, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFFu, 1.0f, 0), S_OK);
  ASSERT_EQ(d_->BeginScene(), S_OK);
  d_->SetTexture(0, nullptr);
  d_->LightEnable(0, false);
  D3DMATERIAL7 zero;
  d_->SetMaterial(&zero);
  // The silhouette is far; then, lighting off, a red triangle nearer and a green one behind
  // both, which the texture's own depth buffer hides.
  const UnlitVertex far[3] = {
      {-2, -2, 8, 0, 0, -1, 0, 0}, {0, 2, 8, 0, 0, -1, 0, 0}, {2, -2, 8, 0, 0, -1, 0, 0}};
  // Lighting is still on, and with a zero material each term of the formula is zero, so the
  // triangle comes out black. At z = 8 it spans about columns 26 to 38 and rows 24 to 40.
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, far, 3, 0), S_OK);
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
  const ColorVertex nearTri[3] = {{-0.25f, -0.25f, 4, 0xFFFF0000u},
                                  {0, 0.25f, 4, 0xFFFF0000u},
                                  {0.25f, -0.25f, 4, 0xFFFF0000u}};
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfXyzDiffuse, nearTri, 3, 0), S_OK);
  const ColorVertex hidden[3] = {
      {-0.5f, -0.5f, 9, 0xFF00FF00u}, {0, 0.5f, 9, 0xFF00FF00u}, {0.5f, -0.5f, 9, 0xFF00FF00u}};
  // Drawn last at z = 9, it falls wholly within the black triangle at z = 8. A single green pixel
  // would mean the depth test did not use the buffer filled by the two draws before it.
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfXyzDiffuse, hidden, 3, 0), S_OK);
  ASSERT_EQ(d_->EndScene(), S_OK);
  ASSERT_EQ(d_->SetRenderTarget(t_->target.get(), 0), S_OK);
  ASSERT_EQ(d_->SetViewport(&kept), S_OK);
  ASSERT_EQ(d_->BeginScene(), S_OK);

  // Read after the scene has ended and the target has been switched back, so the texture's content
  // is complete and serves as the reference for the comparison below.
  const ArgbImage light = ReadPixels(rt.get());
  // 90° view, aspect 0.75 on a 64 × 64 target: 1 unit at z = 1 is 24 pixels wide, 32 high.
  EXPECT_EQ(light.At(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(light.At(32, 32), 0xFFFF0000u);  // the near red one, the green one hidden
  EXPECT_EQ(light.At(32, 38), 0xFF000000u);  // the black silhouette
  EXPECT_EQ(light.At(32, 27), 0xFF000000u);
  int green = 0;
  for (std::uint32_t p : light.pixels) green += p == 0xFF00FF00u;
  EXPECT_EQ(green, 0);

  // Show it 1:1 at (40, 20) with point sampling (corners half a pixel off, so pixel centres
  // meet texel centres); the back buffer's depth test still applies (0.05 is before its 0.1).
  d_->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
  ASSERT_EQ(d_->SetTexture(0, rt.get()), S_OK);
  const float l = 39.5f, t = 19.5f, r = 103.5f, b = 83.5f;
  const PretransformedVertex quad[6] = {
      {l, t, 0.05f, 1, 0xFFFFFFFFu, 0, 0, 0}, {r, b, 0.05f, 1, 0xFFFFFFFFu, 0, 1, 1},
      {l, b, 0.05f, 1, 0xFFFFFFFFu, 0, 0, 1}, {l, t, 0.05f, 1, 0xFFFFFFFFu, 0, 0, 0},
      {r, t, 0.05f, 1, 0xFFFFFFFFu, 0, 1, 0}, {r, b, 0.05f, 1, 0xFFFFFFFFu, 0, 1, 1}};
  // The white vertex colour leaves each texel as it is, which lets the screen be compared with the
  // texture pixel for pixel.
  ASSERT_EQ(d_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvfPretransformedVertex, quad, 6, 0), S_OK);
  const ArgbImage screen = Pixels();
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(screen.At(40 + x, 20 + y), light.At(x, y)) << x << "," << y;
  }
  // Column 39 lies just left of the quad's edge at 39.5 and still shows the blue triangle drawn
  // before the texture pass, so that pass and its clear left the back buffer alone here.
  EXPECT_EQ(screen.At(39, 20), 0xFF0000FFu);
}

// Each test runs once per device kind, so an expected value has to hold for both the software and
// the hardware device. A new check needs a tolerance that fits the two of them.
INSTANTIATE_TEST_SUITE_P(Devices, DevicePixels,
                         ::testing::Values(gfxtest::DeviceKind::kSoftware,
                                           gfxtest::DeviceKind::kHardware),
                         gfxtest::DeviceParamName);

}  // namespace
}  // namespace tervalo
