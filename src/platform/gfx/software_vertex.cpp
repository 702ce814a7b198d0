/*
 * Does the per-vertex work of a draw call one vertex at a time: transform, lighting or unpacked
 * vertex colours, clip codes and projection. RunVertexProgram picks the AVX2 or the SSE2 entry by
 * what VertexProgramHasAvx2 found. The SIMD body hands its leftover vertices to
 * RunVertexProgramScalar, so one draw call can mix vertices from the vector code and from here; a
 * change to the order of operations in one has to be made in the other as well.
 */
#include "platform/gfx/software_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/fvf_layout.h"

namespace tervalo::gfx {

namespace {

// Every expression keeps the device's general vertex path's order of operations, so that both
// give the same bits (this file is compiled without contraction into fused multiply-adds).
inline float To255(float v) { return std::clamp(v, 0.0f, 1.0f) * 255.0f; }

}  // namespace

// The index i addresses data, clip, screen and codes alike: data points at vertex 0, not at vertex
// begin, and separate calls can run ranges that do not overlap.
void RunVertexProgramScalar(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                            std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                            std::uint32_t* codes) {
  const auto& m = p.wvp;
  const auto& wv = p.worldView;
  for (std::uint32_t i = begin; i < end; ++i) {
    const std::uint8_t* v = data + static_cast<std::size_t>(i) * p.stride;
    const float x = ReadFloat(v), y = ReadFloat(v + 4), z = ReadFloat(v + 8);
    ClipVertex& c = clip[i];
    // The position's w is taken as 1, so row 3 of the matrix is added unscaled.
    for (int k = 0; k < 4; ++k) c.p[k] = x * m[0][k] + y * m[1][k] + z * m[2][k] + m[3][k];
    if (p.lighting) {
      // A vertex without a normal keeps this zero vector; nl then comes out 0, and only the
      // ambient and emissive terms light it.
      float nx = 0, ny = 0, nz = 0;
      if (p.normalOffset >= 0) {
        const float ix = ReadFloat(v + p.normalOffset), iy = ReadFloat(v + p.normalOffset + 4),
                    iz = ReadFloat(v + p.normalOffset + 8);
        nx = ix * wv[0][0] + iy * wv[1][0] + iz * wv[2][0];
        ny = ix * wv[0][1] + iy * wv[1][1] + iz * wv[2][1];
        nz = ix * wv[0][2] + iy * wv[1][2] + iz * wv[2][2];
        if (p.normalize) {
          const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
          // A zero normal stays zero; scaling it by 1 / 0 would make it NaN.
          if (len > 0.0f) {
            const float inv = 1.0f / len;
            nx = nx * inv;
            ny = ny * inv;
            nz = nz * inv;
          }
        }
      }
      const float px = x * wv[0][0] + y * wv[1][0] + z * wv[2][0] + wv[3][0];
      const float py = x * wv[0][1] + y * wv[1][1] + z * wv[2][1] + wv[3][1];
      const float pz = x * wv[0][2] + y * wv[1][2] + z * wv[2][2] + wv[3][2];
      float ar = p.ambient[0], ag = p.ambient[1], ab = p.ambient[2];
      float dr = 0, dg = 0, db = 0;
      for (int li = 0; li < p.lightCount; ++li) {
        const VertexLight& l = p.lights[li];
        float tx = l.toLight[0], ty = l.toLight[1], tz = l.toLight[2];
        float atten = 1.0f;
        if (!l.directional) {
          const float dx = l.position[0] - px, dy = l.position[1] - py, dz = l.position[2] - pz;
          const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
          // Out of range drops the light's ambient part too; a vertex exactly at range is still
          // lit.
          if (dist > l.range) continue;
          if (dist > 0.0f) {
            const float inv = 1.0f / dist;
            tx = dx * inv;
            ty = dy * inv;
            tz = dz * inv;
          } else {
            // A vertex right on the light has no direction to it, so it gets the ambient part but
            // no diffuse.
            tx = ty = tz = 0.0f;
          }
          const float denom = l.att0 + l.att1 * dist + l.att2 * dist * dist;
          // With att0 = 1, att1 = 0 and att2 = 0.25, a distance of 2 gives a denominator of 1 + 0
          // + 1 = 2 and so half strength.
          atten = denom > 0.0f ? 1.0f / denom : 1.0f;
        }
        ar += atten * l.ambient[0];
        ag += atten * l.ambient[1];
        ab += atten * l.ambient[2];
        const float nl = nx * tx + ny * ty + nz * tz;
        // The ambient part is already in, so a light behind the surface still adds that much. A
        // NaN product fails this test and is added.
        if (nl <= 0.0f) continue;
        dr += l.diffuse[0] * nl * atten;
        dg += l.diffuse[1] * nl * atten;
        db += l.diffuse[2] * nl * atten;
      }
      const float* cd = p.diffuseMaterial;
      const float* ca = p.ambientMaterial;
      const float* ce = p.emissiveMaterial;
      // The sums over the lights may pass 1; they are clamped only here, after the last light.
      c.color[0] = To255(ce[0] + ca[0] * ar + cd[0] * dr);
      c.color[1] = To255(ce[1] + ca[1] * ag + cd[1] * dg);
      c.color[2] = To255(ce[2] + ca[2] * ab + cd[2] * db);
      c.color[3] = To255(cd[3]);
      // Zero for a finite material, but NaN for an infinite or NaN one, which the SIMD body
      // reproduces.
      for (int k = 0; k < 3; ++k) c.specular[k] = To255(p.specularMaterial[k] * 0.0f);
    } else {
      // Packed as 0xAARRGGBB: 0x80FF4000 becomes red 255, green 64, blue 0 and alpha 128. A
      // missing diffuse reads as opaque white, a missing specular as black.
      const std::uint32_t d = p.diffuseOffset >= 0 ? ReadU32(v + p.diffuseOffset) : 0xFFFFFFFFu;
      const std::uint32_t s = p.specularOffset >= 0 ? ReadU32(v + p.specularOffset) : 0u;
      c.color[0] = static_cast<float>((d >> 16) & 0xFF);
      c.color[1] = static_cast<float>((d >> 8) & 0xFF);
      c.color[2] = static_cast<float>(d & 0xFF);
      c.color[3] = static_cast<float>(d >> 24);
      c.specular[0] = static_cast<float>((s >> 16) & 0xFF);
      c.specular[1] = static_cast<float>((s >> 8) & 0xFF);
      c.specular[2] = static_cast<float>(s & 0xFF);
    }
    c.u = p.texOffset >= 0 ? ReadFloat(v + p.texOffset) : 0.0f;
    c.v = p.texOffset >= 0 ? ReadFloat(v + p.texOffset + 4) : 0.0f;
    std::uint32_t code = 0;
    for (int k = 0; k < kVertexClipPlanes; ++k) {
      const float* pl = p.planes[k];
      if (!(pl[0] * c.p[0] + pl[1] * c.p[1] + pl[2] * c.p[2] + pl[3] * c.p[3] + pl[4] >= 0.0f))
        code |= 1u << k;
    }
    codes[i] = code;
    if (code != 0) continue;
    RasterVertex& r = screen[i];
    // Projection multiplies by this reciprocal instead of dividing by w three times; the two round
    // differently, and the SIMD body does the same.
    const float q = 1.0f / c.p[3];
    r.x = p.offset[0] + p.scale[0] * c.p[0] * q;
    r.y = p.offset[1] + p.scale[1] * c.p[1] * q;
    r.z = p.offset[2] + p.scale[2] * c.p[2] * q;
    r.q = q;
    std::memcpy(r.color, c.color, sizeof(r.color));
    std::memcpy(r.specular, c.specular, sizeof(r.specular));
    r.u = c.u;
    r.v = c.v;
  }
}

bool VertexProgramHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  // The processor is asked once, on the first call.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

void RunVertexProgram(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                      std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                      std::uint32_t* codes) {
  if (VertexProgramHasAvx2()) {
    RunVertexProgramAvx2(p, data, begin, end, clip, screen, codes);
  } else {
    RunVertexProgramSse2(p, data, begin, end, clip, screen, codes);
  }
}

}  // namespace tervalo::gfx
