// The SIMD vertex routines against the scalar one: for random vertices, matrices, lights and
// materials, clip-space vertices, clip codes and projected vertices must be the same bits,
// whatever the count (tails shorter than a vector included) and whichever features are on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/gfx/software_vertex.h"

namespace tervalo::gfx {
namespace {

// Vertex layout of the test: position, normal, diffuse, specular, texture coordinates.
constexpr std::uint32_t kStride = 44;
// Byte offsets inside one vertex. The position takes bytes 0 to 11, and the texture coordinates
// end at byte 40, so the last 4 bytes of the 44-byte stride are never written and stay zero.
constexpr int kNormal = 12, kDiffuse = 24, kSpecular = 28, kTex = 32;

// One mix of features. MakeProgram turns the has... flags into attribute offsets, where -1 stands
// for an absent attribute. The vertex data always holds every attribute, whatever the case says.
struct Case {
  const char* name;
  bool lighting, normalize, hasNormal, hasTex, hasColours;
  int lights;  // how many, directional and point lights mixed
};

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // The result can be lo but is meant to stay below hi.
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
  // Gives 0 to n - 1. The distribution includes both its ends, hence the n - 1, and n must be at
  // least 1.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

 private:
  std::mt19937 engine_;
};

// Copies the float's bytes, because the buffer is a plain byte array; at + 4 must not pass its
// end.
void Put(std::vector<std::uint8_t>* data, std::size_t at, float f) {
  std::memcpy(data->data() + at, &f, 4);
}

// Vertices around the view, some on the light, some with zero normals, some behind the eye,
// a few with NaN or infinite coordinates.
std::vector<std::uint8_t> MakeVertices(Random* rnd, std::uint32_t count) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(count) * kStride);
  const float inf = std::numeric_limits<float>::infinity();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t v = static_cast<std::size_t>(i) * kStride;
    for (int k = 0; k < 3; ++k) Put(&data, v + 4 * k, rnd->Uniform(-4.0f, 4.0f));
    for (int k = 0; k < 3; ++k) Put(&data, v + kNormal + 4 * k, rnd->Uniform(-1.5f, 1.5f));
    // Five of the 24 outcomes overwrite something drawn above, so about one vertex in five is
    // special and the rest keep ordinary values.
    switch (rnd->Below(24)) {
      case 0:
        for (int k = 0; k < 3; ++k) Put(&data, v + kNormal + 4 * k, 0.0f);
        break;
      case 1:  // at the first light's position (see MakeProgram)
        Put(&data, v, 1.0f);
        Put(&data, v + 4, 2.0f);
        Put(&data, v + 8, -3.0f);
        break;
      case 2:
        Put(&data, v + 4 * rnd->Below(3), std::numeric_limits<float>::quiet_NaN());
        break;
      case 3:
        Put(&data, v + 4 * rnd->Below(3), rnd->Below(2) ? inf : -inf);
        break;
      case 4:
        Put(&data, v + kNormal + 4 * rnd->Below(3), std::numeric_limits<float>::quiet_NaN());
        break;
      default:
        break;
    }
    // Built from two 16-bit draws, since Below takes an int and cannot span 32 bits in one call.
    // The specular value below has only 24 random bits, so its top byte is zero.
    const std::uint32_t diffuse = static_cast<std::uint32_t>(rnd->Below(1 << 16)) << 16 |
                                  static_cast<std::uint32_t>(rnd->Below(1 << 16));
    const std::uint32_t specular = static_cast<std::uint32_t>(rnd->Below(1 << 24));
    std::memcpy(data.data() + v + kDiffuse, &diffuse, 4);
    std::memcpy(data.data() + v + kSpecular, &specular, 4);
    Put(&data, v + kTex, rnd->Uniform(-2.0f, 2.0f));
    Put(&data, v + kTex + 4, rnd->Uniform(-2.0f, 2.0f));
  }
  return data;
}

// The returned program points into *lights instead of owning a copy, so the caller must keep that
// vector alive and unchanged for as long as the program is used.
VertexProgram MakeProgram(Random* rnd, const Case& c, std::vector<VertexLight>* lights) {
  VertexProgram p;
  p.stride = kStride;
  p.normalOffset = c.hasNormal ? kNormal : -1;
  p.diffuseOffset = c.hasColours ? kDiffuse : -1;
  p.specularOffset = c.hasColours ? kSpecular : -1;
  p.texOffset = c.hasTex ? kTex : -1;
  // Arbitrary entries instead of a real projection, so w can come out with either sign and
  // vertices can fall on both sides of the clip planes.
  for (auto& row : p.wvp)
    for (float& f : row) f = rnd->Uniform(-2.0f, 2.0f);
  for (auto& row : p.worldView)
    for (float& f : row) f = rnd->Uniform(-2.0f, 2.0f);
  p.lighting = c.lighting;
  p.normalize = c.normalize;
  lights->clear();
  for (int i = 0; i < c.lights; ++i) {
    VertexLight l;
    // Of five lights only index 2 is directional; the others are point lights.
    l.directional = i % 3 == 2;
    for (float& f : l.position) f = rnd->Uniform(-5.0f, 5.0f);
    if (i == 0) {
      // The same numbers stand in case 1 of MakeVertices, so the two places must change together.
      l.position[0] = 1.0f;
      l.position[1] = 2.0f;
      l.position[2] = -3.0f;
    }
    for (float& f : l.toLight) f = rnd->Uniform(-1.0f, 1.0f);
    for (float& f : l.diffuse) f = rnd->Uniform(-0.2f, 1.2f);
    for (float& f : l.ambient) f = rnd->Uniform(-0.2f, 0.8f);
    // Odd lights reach practically everywhere, while even ones have a short range that can leave
    // vertices outside it.
    l.range = i % 2 ? 1e30f : rnd->Uniform(0.5f, 8.0f);
    // Each attenuation factor has its own chance of being exactly zero: 1/4, 1/2 and 1/2. All
    // three are zero together in about one light of sixteen.
    l.att0 = rnd->Below(4) == 0 ? 0.0f : rnd->Uniform(0.0f, 2.0f);
    l.att1 = rnd->Below(2) ? 0.0f : rnd->Uniform(-0.5f, 1.0f);
    l.att2 = rnd->Below(2) ? 0.0f : rnd->Uniform(0.0f, 0.5f);
    lights->push_back(l);
  }
  // Taken only after the last push_back, because growing the vector can move its storage.
  p.lights = lights->data();
  p.lightCount = static_cast<int>(lights->size());
  for (float& f : p.ambient) f = rnd->Uniform(0.0f, 0.5f);
  // The material ranges go below 0 and some go above 1, so the routines also get colour terms
  // outside 0 to 1.
  for (float& f : p.diffuseMaterial) f = rnd->Uniform(-0.2f, 1.2f);
  for (float& f : p.ambientMaterial) f = rnd->Uniform(-0.2f, 1.2f);
  for (float& f : p.emissiveMaterial) f = rnd->Uniform(-0.3f, 0.3f);
  for (float& f : p.specularMaterial) f = rnd->Uniform(-1.0f, 1.0f);
  // The device's planes: w > 0, near, far, the guard band around a 320 × 240 viewport.
  const float planes[kVertexClipPlanes][5] = {
      {0, 0, 0, 1, -1e-6f},       {0, 0, 1, 0, 0},        {0, 0, -1, 1, 0},
      {160, 0, 0, 16160, 0},      {-160, 0, 0, 15840, 0}, {0, -120, 0, 16120, 0},
      {0, 120, 0, 15880, 0}};
  // With w = 1 the guard planes reach zero at x = -101 and x = 99, which the offset and scale
  // below map to 160 - 16160 = -16000 and 160 + 15840 = 16000. The y planes give the same two
  // limits.
  std::memcpy(p.planes, planes, sizeof(planes));
  p.offset[0] = 160;
  p.offset[1] = 120;
  p.offset[2] = 0;
  p.scale[0] = 160;
  // Negative because clip-space y points up and screen y down: y = 1 lands on row 0 and y = -1 on
  // row 240.
  p.scale[1] = -120;
  p.scale[2] = 1;
  return p;
}

using Routine = void (*)(const VertexProgram&, const std::uint8_t*, std::uint32_t, std::uint32_t,
                         ClipVertex*, RasterVertex*, std::uint32_t*);

// Results of one run, indexed by vertex number in the source data, not by distance from begin.
struct Output {
  std::vector<ClipVertex> clip;
  std::vector<RasterVertex> screen;
  std::vector<std::uint32_t> codes;
};

Output RunRoutine(Routine routine, const VertexProgram& p, const std::vector<std::uint8_t>& data,
           std::uint32_t begin, std::uint32_t end) {
  Output out;
  // Sized to end, not end - begin, so that vertex i has slot i in each array; slots before begin
  // are not compared.
  out.clip.resize(end);
  out.screen.resize(end);
  out.codes.resize(end);
  routine(p, data.data(), begin, end, out.clip.data(), out.screen.data(), out.codes.data());
  return out;
}

TEST(VertexProgram, SimdRoutinesGiveTheScalarBits) {
  // The flags follow the field order of Case: lighting, normalize, hasNormal, hasTex, hasColours,
  // then the light count.
  const Case cases[] = {
      {"unlit", false, false, true, true, false, 0},
      {"unlit vertex colours", false, false, false, false, true, 0},
      {"lit without lights", true, false, true, true, false, 0},
      {"one point light", true, false, true, true, false, 1},
      {"normalized, lights mixed", true, true, true, true, false, 5},
      {"no normal", true, true, false, false, true, 3},
  };
  std::vector<std::pair<const char*, Routine>> routines = {{"SSE2", RunVertexProgramSse2}};
  // Added only when the check allows it, as AVX2 instructions would fault on a processor without
  // them.
  if (VertexProgramHasAvx2()) routines.emplace_back("AVX2", RunVertexProgramAvx2);
  // One generator serves all cases, so adding a draw or a case changes the data of everything
  // after it.
  Random rnd(20);
  for (const Case& c : cases) {
    // Rounds 0 to 9 use 1, 8, 15 and so on up to 64 vertices; the last two use 300.
    for (int round = 0; round < 12; ++round) {
      // Counts around the vector widths, and a range that starts inside the array.
      const std::uint32_t count = round < 10 ? static_cast<std::uint32_t>(round * 7 + 1) : 300;
      // Rounds 1, 4, 7 and 10 start at vertex 2, 9, 16 and 100.
      const std::uint32_t begin = round % 3 == 1 ? count / 3 : 0;
      const std::vector<std::uint8_t> data = MakeVertices(&rnd, count);
      std::vector<VertexLight> lights;
      const VertexProgram p = MakeProgram(&rnd, c, &lights);
      const Output want = RunRoutine(RunVertexProgramScalar, p, data, begin, count);
      for (const auto& [name, routine] : routines) {
        const Output got = RunRoutine(routine, p, data, begin, count);
        for (std::uint32_t i = begin; i < count; ++i) {
          SCOPED_TRACE(testing::Message() << c.name << ", " << name << ", " << count
                                          << " vertices, vertex " << i);
          ASSERT_EQ(got.codes[i], want.codes[i]);
          // Bytes are compared because a float comparison would reject equal NaNs and accept 0
          // against -0.
          ASSERT_EQ(std::memcmp(&got.clip[i], &want.clip[i], sizeof(ClipVertex)), 0);
          // A nonzero code means the vertex failed a clip plane, and its projected form is then
          // left out of the comparison.
          if (want.codes[i] == 0) {
            ASSERT_EQ(std::memcmp(&got.screen[i], &want.screen[i], sizeof(RasterVertex)), 0);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tervalo::gfx
