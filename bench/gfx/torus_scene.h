// The benchmark scene both renderers draw: a textured torus (10,000 triangles on a 640 × 480
// target by default; other triangle counts and sizes as benchmark arguments), its camera, light,
// material and texture. Plain data, no graphics API types.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tervalo::bench {

inline constexpr int kTargetWidth = 640;
inline constexpr int kTargetHeight = 480;
inline constexpr int kMajorSegments = 100;
inline constexpr int kMinorSegments = 50;
inline constexpr int kTriangles = kMajorSegments * kMinorSegments * 2;

// The sizes the comparison runs at: triangles, target width and height, threads.
struct TorusSize {
  int triangles = kTriangles;
  int width = kTargetWidth;
  int height = kTargetHeight;
  int threads = 1;
};
inline constexpr int kTextureSize = 256;
inline constexpr float kPi = 3.14159265f;
inline constexpr float kFieldOfView = kPi / 3;  // vertical
inline constexpr float kNear = 1.0f;
inline constexpr float kFar = 100.0f;
// The light in camera space (z forward, y up); white diffuse, half ambient, attenuation 1.
inline constexpr float kLight[3] = {2.0f, 3.0f, -1.0f};

// Same layout as the 0x112 vertex: position, normal, texture coordinates.
struct TorusVertex {
  float x, y, z, nx, ny, nz, u, v;
};

struct TorusMesh {
  std::vector<TorusVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// How far ahead the torus lies: it then covers about a third of the target.
inline constexpr float kTorusDistance = 4.4f;

// The comparison's arguments: every triangle count at every size, on one and on four threads.
template <class Benchmark>
void ApplyTorusSizes(Benchmark* b) {
  b->ArgNames({"tris", "w", "h", "threads"});
  const int sizes[][2] = {{320, 240}, {640, 480}, {1280, 960}, {1920, 1080}};
  for (int threads : {1, 4}) {
    for (int triangles : {1000, 10000, 100000}) {
      for (const auto& wh : sizes) b->Args({triangles, wh[0], wh[1], threads});
    }
  }
}

inline TorusSize SizeOf(const std::int64_t tris, std::int64_t w, std::int64_t h,
                        std::int64_t threads) {
  return {static_cast<int>(tris), static_cast<int>(w), static_cast<int>(h),
          static_cast<int>(threads)};
}

// Row-vector matrix (p' = p · M), row-major: the world · view of the torus, which lies
// kTorusDistance ahead tilted 60° about x so that its hole shows.
inline void TorusWorldView(float m[16]) {
  const float a = kPi / 3, c = std::cos(a), s = std::sin(a);
  const float r[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, kTorusDistance, 1};
  for (int i = 0; i < 16; ++i) m[i] = r[i];
}

// Segments for about `triangles` triangles (major twice minor, as the default 100 × 50).
inline void TorusSegments(int triangles, int* major, int* minor) {
  *minor = std::max(2, static_cast<int>(std::lround(std::sqrt(triangles / 4.0))));
  *major = std::max(3, triangles / (2 * *minor));
}

// Ring radius 1.5 and tube radius 0.6 in the xz plane; outward normals; triangles run
// clockwise on screen (the front faces of a counter-clockwise culling device) seen from outside.
inline TorusMesh MakeTorus(int triangles = kTriangles) {
  int major = 0, minor = 0;
  TorusSegments(triangles, &major, &minor);
  TorusMesh mesh;
  const float ring = 1.5f, tube = 0.6f;
  for (int i = 0; i <= major; ++i) {
    const float a = 2 * kPi * i / major;
    for (int j = 0; j <= minor; ++j) {
      const float b = 2 * kPi * j / minor;
      const float nx = std::cos(b) * std::cos(a), ny = std::sin(b), nz = std::cos(b) * std::sin(a);
      mesh.vertices.push_back({ring * std::cos(a) + tube * nx, tube * ny,
                               ring * std::sin(a) + tube * nz, nx, ny, nz,
                               static_cast<float>(i) / major, static_cast<float>(j) / minor});
    }
  }
  const int row = minor + 1;
  for (int i = 0; i < major; ++i) {
    for (int j = 0; j < minor; ++j) {
      const auto p = static_cast<std::uint16_t>(i * row + j);
      const auto q = static_cast<std::uint16_t>(p + row);
      mesh.indices.insert(mesh.indices.end(), {p, static_cast<std::uint16_t>(p + 1), q,
                                               static_cast<std::uint16_t>(p + 1),
                                               static_cast<std::uint16_t>(q + 1), q});
    }
  }
  return mesh;
}

// ARGB texels of the torus texture (rows top first): a checker over a colour gradient.
inline std::vector<std::uint32_t> MakeTorusTexture() {
  std::vector<std::uint32_t> t(static_cast<std::size_t>(kTextureSize) * kTextureSize);
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      const bool check = ((x / 16) + (y / 16)) & 1;
      const std::uint32_t r = check ? 240u : static_cast<std::uint32_t>(x);
      const std::uint32_t g = check ? 200u : static_cast<std::uint32_t>(y);
      const std::uint32_t b = check ? 64u : 128u;
      t[static_cast<std::size_t>(y) * kTextureSize + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  return t;
}

}  // namespace tervalo::bench
