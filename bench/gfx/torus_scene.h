// The benchmark scene both renderers draw: a textured torus of 10,000 triangles on a 640 × 480
// target, its camera, light, material and texture. Plain data, no graphics API types.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace tervalo::bench {

inline constexpr int kTargetWidth = 640;
inline constexpr int kTargetHeight = 480;
inline constexpr int kMajorSegments = 100;
inline constexpr int kMinorSegments = 50;
inline constexpr int kTriangles = kMajorSegments * kMinorSegments * 2;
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

// Row-vector matrix (p' = p · M), row-major: the world · view of the torus, which lies
// kTorusDistance ahead tilted 60° about x so that its hole shows.
inline void TorusWorldView(float m[16]) {
  const float a = kPi / 3, c = std::cos(a), s = std::sin(a);
  const float r[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, kTorusDistance, 1};
  for (int i = 0; i < 16; ++i) m[i] = r[i];
}

// Ring radius 1.5 and tube radius 0.6 in the xz plane; outward normals; triangles run
// clockwise on screen (the front faces of a counter-clockwise culling device) seen from outside.
inline TorusMesh MakeTorus() {
  TorusMesh mesh;
  const float ring = 1.5f, tube = 0.6f;
  for (int i = 0; i <= kMajorSegments; ++i) {
    const float a = 2 * kPi * i / kMajorSegments;
    for (int j = 0; j <= kMinorSegments; ++j) {
      const float b = 2 * kPi * j / kMinorSegments;
      const float nx = std::cos(b) * std::cos(a), ny = std::sin(b), nz = std::cos(b) * std::sin(a);
      mesh.vertices.push_back(
          {ring * std::cos(a) + tube * nx, tube * ny, ring * std::sin(a) + tube * nz, nx, ny, nz,
           static_cast<float>(i) / kMajorSegments, static_cast<float>(j) / kMinorSegments});
    }
  }
  const int row = kMinorSegments + 1;
  for (int i = 0; i < kMajorSegments; ++i) {
    for (int j = 0; j < kMinorSegments; ++j) {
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
