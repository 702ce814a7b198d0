// The body of the SIMD vertex routines, included by one file per instruction set. V is a
// vector of W floats (a compiler vector type), Sqrt its correctly rounded square root. Only
// additions, multiplications, divisions and square roots, each rounded as in the scalar
// routine, in the same order: the results are bit for bit those of RunVertexProgramScalar.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gfx/fvf_layout.h"
#include "platform/gfx/software_vertex.h"

namespace tervalo::gfx {
namespace {

// The unnamed namespace gives each including file its own copy, so code built for AVX2 cannot be
// linked in place of the SSE2 file's. V needs lane access by index, arithmetic with plain floats,
// and comparisons that give a mask of all ones or all zeros per lane, which the selects and the
// bit operations below rely on.
template <class V, int W, V (*Sqrt)(V)>
struct VertexLanes {
  static V Splat(float s) {
    V v;
    for (int j = 0; j < W; ++j) v[j] = s;
    return v;
  }
  // std::clamp(v, 0, 1) · 255: NaN stays NaN, -0 stays -0.
  static V To255(V v) {
    const V zero = Splat(0.0f), one = Splat(1.0f);
    // Both comparisons are false for NaN and for -0, so those lanes fall through to v itself.
    const V c = v < zero ? zero : (one < v ? one : v);
    return c * 255.0f;
  }

  // Takes whole groups of W vertices and leaves the rest to the scalar routine. With W = 8, begin
  // = 3 and end = 20, groups start at 3 and 11, and vertex 19 is done alone.
  static void Run(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                  std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                  std::uint32_t* codes) {
    const auto& m = p.wvp;
    const auto& wv = p.worldView;
    const V zero = Splat(0.0f);
    float specularOut[3];
    // The material is the same for every vertex, so the scalar routine's specular result is worked
    // out once, with its clamp spelled out so that NaN passes through alike.
    for (int k = 0; k < 3; ++k) {
      const float s = p.specularMaterial[k] * 0.0f;
      specularOut[k] = (s < 0.0f ? 0.0f : (1.0f < s ? 1.0f : s)) * 255.0f;
    }
    std::uint32_t i = begin;
    for (; i + W <= end; i += W) {
      // Elements the vertex lacks keep these zeros, as in the scalar routine.
      V x, y, z, nx = zero, ny = zero, nz = zero, tu = zero, tv = zero;
      // Vertices lie stride bytes apart, so each lane is filled on its own; nothing beyond the
      // group's own vertices is read.
      for (int j = 0; j < W; ++j) {
        const std::uint8_t* v = data + static_cast<std::size_t>(i + j) * p.stride;
        x[j] = ReadFloat(v);
        y[j] = ReadFloat(v + 4);
        z[j] = ReadFloat(v + 8);
        if (p.texOffset >= 0) {
          tu[j] = ReadFloat(v + p.texOffset);
          tv[j] = ReadFloat(v + p.texOffset + 4);
        }
      }
      V cp[4];
      for (int k = 0; k < 4; ++k) cp[k] = x * m[0][k] + y * m[1][k] + z * m[2][k] + m[3][k];
      V col[4];
      V specularLanes[3];
      if (p.lighting) {
        if (p.normalOffset >= 0) {
          V ix, iy, iz;
          for (int j = 0; j < W; ++j) {
            const std::uint8_t* v =
                data + static_cast<std::size_t>(i + j) * p.stride + p.normalOffset;
            ix[j] = ReadFloat(v);
            iy[j] = ReadFloat(v + 4);
            iz[j] = ReadFloat(v + 8);
          }
          nx = ix * wv[0][0] + iy * wv[1][0] + iz * wv[2][0];
          ny = ix * wv[0][1] + iy * wv[1][1] + iz * wv[2][1];
          nz = ix * wv[0][2] + iy * wv[1][2] + iz * wv[2][2];
          if (p.normalize) {
            const V len = Sqrt(nx * nx + ny * ny + nz * nz);
            // Every lane is divided, also those of zero length, where the reciprocal is infinite;
            // the mask then keeps the old normal there, which stands in for the scalar routine's
            // if.
            const auto positive = len > zero;
            const V inv = 1.0f / len;
            nx = positive ? nx * inv : nx;
            ny = positive ? ny * inv : ny;
            nz = positive ? nz * inv : nz;
          }
        }
        const V px = x * wv[0][0] + y * wv[1][0] + z * wv[2][0] + wv[3][0];
        const V py = x * wv[0][1] + y * wv[1][1] + z * wv[2][1] + wv[3][1];
        const V pz = x * wv[0][2] + y * wv[1][2] + z * wv[2][2] + wv[3][2];
        V ar = Splat(p.ambient[0]), ag = Splat(p.ambient[1]), ab = Splat(p.ambient[2]);
        V dr = zero, dg = zero, db = zero;
        for (int li = 0; li < p.lightCount; ++li) {
          const VertexLight& l = p.lights[li];
          // The kind of light is the same for all lanes, so this can be a real branch; what varies
          // by vertex has to become a mask.
          if (l.directional) {
            const V nl = nx * l.toLight[0] + ny * l.toLight[1] + nz * l.toLight[2];
            // The scalar routine multiplies by an attenuation of 1 here, which changes no bits, so
            // it is left out.
            ar = ar + l.ambient[0];
            ag = ag + l.ambient[1];
            ab = ab + l.ambient[2];
            const auto lit = ~(nl <= zero);  // a NaN product is added, as in the scalar routine
            // (diffuse · nl) · 1, as the scalar routine's attenuation of 1 multiplies.
            dr = lit ? dr + l.diffuse[0] * nl * 1.0f : dr;
            dg = lit ? dg + l.diffuse[1] * nl * 1.0f : dg;
            db = lit ? db + l.diffuse[2] * nl * 1.0f : db;
            continue;
          }
          const V dx = l.position[0] - px, dy = l.position[1] - py, dz = l.position[2] - pz;
          const V dist = Sqrt(dx * dx + dy * dy + dz * dz);
          // Takes the place of the scalar routine's continue. The negated comparison counts a NaN
          // distance as reached, just as the scalar test lets it through.
          const auto reached = ~(dist > l.range);
          const auto away = dist > zero;
          const V inv = 1.0f / dist;
          // In a lane where the vertex sits on the light, 0 times the infinite reciprocal is NaN;
          // the select puts zero in its place.
          const V tx = away ? dx * inv : zero;
          const V ty = away ? dy * inv : zero;
          const V tz = away ? dz * inv : zero;
          const V denom = l.att0 + l.att1 * dist + l.att2 * dist * dist;
          const V atten = denom > zero ? 1.0f / denom : Splat(1.0f);
          ar = reached ? ar + atten * l.ambient[0] : ar;
          ag = reached ? ag + atten * l.ambient[1] : ag;
          ab = reached ? ab + atten * l.ambient[2] : ab;
          const V nl = nx * tx + ny * ty + nz * tz;
          // A lane needs both masks for diffuse but only reached for ambient, so lanes that face
          // away still receive the ambient part.
          const auto lit = reached & ~(nl <= zero);
          dr = lit ? dr + l.diffuse[0] * nl * atten : dr;
          dg = lit ? dg + l.diffuse[1] * nl * atten : dg;
          db = lit ? db + l.diffuse[2] * nl * atten : db;
        }
        const float* cd = p.diffuseMaterial;
        const float* ca = p.ambientMaterial;
        const float* ce = p.emissiveMaterial;
        col[0] = To255(ce[0] + ca[0] * ar + cd[0] * dr);
        col[1] = To255(ce[1] + ca[1] * ag + cd[1] * dg);
        col[2] = To255(ce[2] + ca[2] * ab + cd[2] * db);
        col[3] = To255(Splat(cd[3]));
        for (int k = 0; k < 3; ++k) specularLanes[k] = Splat(specularOut[k]);
      } else {
        // Unpacked lane by lane, since each vertex's colours are packed integers at its own
        // address.
        for (int j = 0; j < W; ++j) {
          const std::uint8_t* v = data + static_cast<std::size_t>(i + j) * p.stride;
          const std::uint32_t d =
              p.diffuseOffset >= 0 ? ReadU32(v + p.diffuseOffset) : 0xFFFFFFFFu;
          const std::uint32_t s = p.specularOffset >= 0 ? ReadU32(v + p.specularOffset) : 0u;
          col[0][j] = static_cast<float>((d >> 16) & 0xFF);
          col[1][j] = static_cast<float>((d >> 8) & 0xFF);
          col[2][j] = static_cast<float>(d & 0xFF);
          col[3][j] = static_cast<float>(d >> 24);
          specularLanes[0][j] = static_cast<float>((s >> 16) & 0xFF);
          specularLanes[1][j] = static_cast<float>((s >> 8) & 0xFF);
          specularLanes[2][j] = static_cast<float>(s & 0xFF);
        }
      }
      // Comparing gives the integer vector type that matches V, whatever W is, so code can collect
      // bits without naming that type.
      auto code = (zero < zero);  // all lanes 0
      for (int k = 0; k < kVertexClipPlanes; ++k) {
        const float* pl = p.planes[k];
        const auto inside = pl[0] * cp[0] + pl[1] * cp[1] + pl[2] * cp[2] + pl[3] * cp[3] + pl[4] >=
                            zero;
        // A lane outside has all bits set in ~inside, and the and leaves only bit k: failing
        // planes 0 and 2 gives 1 + 4 = 5.
        code |= (~inside) & (1 << k);
      }
      // Worked out for clipped lanes as well, where w may be 0; those values are dropped when the
      // lanes are stored.
      const V q = 1.0f / cp[3];
      const V sx = p.offset[0] + p.scale[0] * cp[0] * q;
      const V sy = p.offset[1] + p.scale[1] * cp[1] * q;
      const V sz = p.offset[2] + p.scale[2] * cp[2] * q;
      for (int j = 0; j < W; ++j) {
        ClipVertex& c = clip[i + j];
        for (int k = 0; k < 4; ++k) c.p[k] = cp[k][j];
        for (int k = 0; k < 4; ++k) c.color[k] = col[k][j];
        for (int k = 0; k < 3; ++k) c.specular[k] = specularLanes[k][j];
        c.u = tu[j];
        c.v = tv[j];
        codes[i + j] = static_cast<std::uint32_t>(code[j]);
        // Leaves screen untouched for a clipped vertex, as the scalar routine does.
        if (code[j] != 0) continue;
        RasterVertex& r = screen[i + j];
        r.x = sx[j];
        r.y = sy[j];
        r.z = sz[j];
        r.q = q[j];
        std::memcpy(r.color, c.color, sizeof(r.color));
        std::memcpy(r.specular, c.specular, sizeof(r.specular));
        r.u = c.u;
        r.v = c.v;
      }
    }
    // The first vertex not yet done is i, so a range shorter than W goes through here whole and an
    // empty one does nothing.
    RunVertexProgramScalar(p, data, i, end, clip, screen, codes);
  }
};

}  // namespace
}  // namespace tervalo::gfx
