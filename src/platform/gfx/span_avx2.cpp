// The vector span routines eight pixels at a time, for processors with AVX2 (chosen at run time
// by PickVectorSpan). Every lane does the arithmetic of the four-pixel routines in
// span_sse2.cpp, operation for operation and without fused multiply-adds, so the pixels are
// the same bit for bit; the bilinear taps are loaded into registers instead of through the
// stack. This file is compiled with -mavx2: it calls nothing inline from shared headers (their
// out-of-line copies could stand in for everyone's), only its own internal functions.
#include "platform/gfx/span_common.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstring>

namespace tervalo::gfx {

namespace {

// The set intrinsics take the highest lane first, so lane k holds k.
inline __m256 Ramp() { return _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0); }
inline __m256i LaneIndex() { return _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0); }

// Clamps to 0..255 and rounds to nearest by adding a half before truncating: 127.5 becomes 128 and
// 300 becomes 255. The maximum returns its second operand for NaN, so NaN becomes 0; swapping the
// operands would lose that.
inline __m256i ToBytes(__m256 v) {
  const __m256 c = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  return _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(c, _mm256_set1_ps(0.5f))),
                          _mm256_set1_epi32(255));
}

// Truncates, then corrects the lanes where that rounded up: -1.25 truncates to -1, which is
// greater, and adding the mask's -1 gives -2. Clamping to 2^24 either way first keeps the
// conversion from overflowing, and integers up to there are exact as floats. NaN comes out as the
// lower limit.
inline __m256i FloorToInts(__m256 f) {
  const __m256 limit = _mm256_set1_ps(16777216.0f);
  f = _mm256_min_ps(_mm256_max_ps(f, _mm256_sub_ps(_mm256_setzero_ps(), limit)), limit);
  const __m256i i = _mm256_cvttps_epi32(f);
  const __m256 back = _mm256_cvtepi32_ps(i);
  return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(back, f, _CMP_GT_OQ)));
}

// Turns a fraction into 256ths: 0.75 gives 192. For a coordinate just below an integer, such as
// -1e-9, the subtraction of its floor rounds to 1.0 and would give 256, so the result is capped at
// 255.
inline __m256i Weights(__m256 fraction) {
  const __m256i w = _mm256_cvttps_epi32(_mm256_mul_ps(fraction, _mm256_set1_ps(256.0f)));
  return _mm256_min_epi32(w, _mm256_set1_epi32(255));
}

// Pixels 0, 1, 4, 5 in lo and 2, 3, 6, 7 in hi, as 16-bit channels; PackUs puts them back.
inline void Unpack(__m256i argb, __m256i* lo, __m256i* hi) {
  // Interleaving with zero widens each byte to 16 bits, which leaves room for the products in
  // Lerp16 and Mul8x.
  const __m256i zero = _mm256_setzero_si256();
  *lo = _mm256_unpacklo_epi8(argb, zero);
  *hi = _mm256_unpackhi_epi8(argb, zero);
}

// Repeats each pixel's weight over its four 16-bit channels, in the pixel order of Unpack: lo gets
// the weights of pixels 0, 1, 4, 5 and hi those of 2, 3, 6, 7. Pack and unpack both work within
// 128-bit halves, which is what makes the two orders match.
inline void SpreadWeights(__m256i w, __m256i* lo, __m256i* hi) {
  const __m256i w16 = _mm256_packs_epi32(w, w);
  const __m256i pairs = _mm256_unpacklo_epi16(w16, w16);
  *lo = _mm256_unpacklo_epi32(pairs, pairs);
  *hi = _mm256_unpackhi_epi32(pairs, pairs);
}

// Blends a towards b by w / 256, rounding down: a = 100, b = 200 and w = 64 give (19200 + 12800)
// >> 8 = 125. The weights add up to 256, so the sum is at most 255 · 256 = 65280 and fits 16 bits
// unsigned; the shift has to be the logical one, since larger sums have the top bit set.
inline __m256i Lerp16(__m256i a, __m256i b, __m256i w) {
  const __m256i iw = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, iw), _mm256_mullo_epi16(b, w)),
                           8);
}

// Multiplies channels as fractions of 255, rounded to nearest, without a division: 255 · 128 =
// 32640, plus 128 is 32768, plus its own high byte 128 is 32896, and the shift gives 128. Thus 255
// leaves the other factor unchanged. The largest intermediate is 65407, still within 16 bits.
inline __m256i Mul8x(__m256i a, __m256i b) {
  const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// Each channel must already be within 0..255, as ToBytes leaves it, or it would spill into its
// neighbour. The top byte stays 0.
inline __m256i PackChannels(__m256i r, __m256i g, __m256i b) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
}

// Takes a where the mask is set and b elsewhere; the blend instruction wants them the other way
// round. Masks are all ones or all zeros per lane.
inline __m256i Select(__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); }

// The four bilinear taps of eight pixels, from the index of each lane's top-left tap (0 in the
// lanes that take none: their taps are never drawn, and a texture with any lane inside has at
// least two rows and two columns, so those reads stay inside it). The two taps of a row lie side
// by side, so each pair comes in one 64-bit load: sixteen loads, cheaper than four gathers of
// four pairs. The pairs go in for pixels 0, 1, 4, 5 and 2, 3, 6, 7, which puts every tap back
// in pixel order when the halves are interleaved.
inline void LoadTaps(const std::uint32_t* texels, int width, __m256i index, __m256i* c00,
                     __m256i* c10, __m256i* c01, __m256i* c11) {
  alignas(32) std::int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
  // Rows of texels lie exactly width apart, so the same index finds the tap below.
  const std::uint32_t* bottom = texels + width;
  // Copied through memcpy because a pair may start at an odd texel, which is not aligned for a
  // 64-bit load.
  auto pair = [](const std::uint32_t* p) {
    long long v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  };
  // Arguments run from the highest quarter down: pixels 0 and 1 fill the low half, 4 and 5 the
  // high half.
  const __m256 top0 = _mm256_castsi256_ps(_mm256_set_epi64x(
      pair(texels + at[5]), pair(texels + at[4]), pair(texels + at[1]), pair(texels + at[0])));
  const __m256 top1 = _mm256_castsi256_ps(_mm256_set_epi64x(
      pair(texels + at[7]), pair(texels + at[6]), pair(texels + at[3]), pair(texels + at[2])));
  const __m256 bottom0 = _mm256_castsi256_ps(_mm256_set_epi64x(
      pair(bottom + at[5]), pair(bottom + at[4]), pair(bottom + at[1]), pair(bottom + at[0])));
  const __m256 bottom1 = _mm256_castsi256_ps(_mm256_set_epi64x(
      pair(bottom + at[7]), pair(bottom + at[6]), pair(bottom + at[3]), pair(bottom + at[2])));
  *c00 = _mm256_castps_si256(_mm256_shuffle_ps(top0, top1, _MM_SHUFFLE(2, 0, 2, 0)));
  *c10 = _mm256_castps_si256(_mm256_shuffle_ps(top0, top1, _MM_SHUFFLE(3, 1, 3, 1)));
  *c01 = _mm256_castps_si256(_mm256_shuffle_ps(bottom0, bottom1, _MM_SHUFFLE(2, 0, 2, 0)));
  *c11 = _mm256_castps_si256(_mm256_shuffle_ps(bottom0, bottom1, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Eight pixels' attributes: each one's value at its row start and its change a pixel.
struct Planes8 {
  // These four have no default because PlanesOf always sets them; the rest are zero unless the
  // span uses them.
  __m256 z0, dz, q0, dq;
  __m256 u0 = _mm256_setzero_ps(), du = u0, v0 = u0, dv = u0;
  __m256 r0 = u0, dr = u0, g0 = u0, dg = u0, b0 = u0, db = u0;
  __m256 sr0 = u0, dsr = u0, sg0 = u0, dsg = u0, sb0 = u0, dsb = u0;
};

// The planes a span reads, from start(attribute) (its value at the span's first pixel, per lane)
// and step(attribute) (its change a pixel).
template <int kTex, bool kGouraud, bool kSpec, class Start, class Step>
inline Planes8 PlanesOf(const Start& start, const Step& step) {
  // Both span routines fill their planes here, and attributes a variant does not use are never
  // evaluated. Depth and q are always taken, as q is needed for every perspective division.
  Planes8 planes;
  planes.z0 = start(kZ);
  planes.dz = step(kZ);
  planes.q0 = start(kQ);
  planes.dq = step(kQ);
  if constexpr (kTex != kNoTex) {
    planes.u0 = start(kU);
    planes.du = step(kU);
    planes.v0 = start(kV);
    planes.dv = step(kV);
  }
  if constexpr (kGouraud) {
    planes.r0 = start(kR);
    planes.dr = step(kR);
    planes.g0 = start(kG);
    planes.dg = step(kG);
    planes.b0 = start(kB);
    planes.db = step(kB);
  }
  // Without Gouraud shading the specular colour is the triangle's flat one, so its planes are not
  // needed.
  if constexpr (kSpec && kGouraud) {
    planes.sr0 = start(kSR);
    planes.dsr = step(kSR);
    planes.sg0 = start(kSG);
    planes.dsg = step(kSG);
    planes.sb0 = start(kSB);
    planes.dsb = step(kSB);
  }
  return planes;
}

// The colour of eight pixels (0RGB) from their attributes' values at the row start and steps,
// fi pixels on; pass marks the lanes that are drawn (the others may read nothing and give
// anything). The packed and the row routines both shade through here, so their pixels agree.
template <int kTex, bool kGouraud, bool kSpec>
inline __m256i Shade8(const Planes8& p, __m256 fi, __m256i pass, const TriangleSetup& t,
                      const TextureView& tex) {
  const __m256 q0 = p.q0, dq = p.dq, u0 = p.u0, du = p.du, v0 = p.v0, dv = p.dv;
  const __m256 r0 = p.r0, dr = p.dr, g0 = p.g0, dg = p.dg, b0 = p.b0, db = p.db;
  const __m256 sr0 = p.sr0, dsr = p.dsr, sg0 = p.sg0, dsg = p.dsg, sb0 = p.sb0, dsb = p.dsb;
  // The top byte is dropped so that it cannot reach the target.
  const __m256i flatColor = _mm256_set1_epi32(static_cast<int>(t.flatColor & 0x00FFFFFFu));
  const __m256i flatSpecular = _mm256_set1_epi32(static_cast<int>(t.flatSpecular & 0x00FFFFFFu));
  const __m256 texW = _mm256_set1_ps(static_cast<float>(tex.width));
  const __m256 texH = _mm256_set1_ps(static_cast<float>(tex.height));
  const __m256i texWidth = _mm256_set1_epi32(tex.width);
  // The u, v and colour planes are linear across the screen only as attribute times q; multiplying
  // by this reciprocal of q gives back the attribute itself at each pixel.
  const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, _mm256_mul_ps(dq, fi)));
  __m256i color;
  if constexpr (kGouraud) {
    color = PackChannels(ToBytes(_mm256_mul_ps(_mm256_add_ps(r0, _mm256_mul_ps(dr, fi)), w)),
                         ToBytes(_mm256_mul_ps(_mm256_add_ps(g0, _mm256_mul_ps(dg, fi)), w)),
                         ToBytes(_mm256_mul_ps(_mm256_add_ps(b0, _mm256_mul_ps(db, fi)), w)));
  } else {
    color = flatColor;
  }
  // From here the colour is held as 16-bit channels in two halves, the form in which texture and
  // specular are applied.
  __m256i lo, hi;
  Unpack(color, &lo, &hi);
  if constexpr (kTex != kNoTex) {
    const __m256 u = _mm256_mul_ps(_mm256_add_ps(u0, _mm256_mul_ps(du, fi)), w);
    const __m256 v = _mm256_mul_ps(_mm256_add_ps(v0, _mm256_mul_ps(dv, fi)), w);
    if constexpr (kTex == kPointTex) {
      // With a width of 4, u = 0.6 gives 2.4 and texel column 2. Flooring keeps negative
      // coordinates apart from column 0: -0.1 gives column -1, which the inside test then catches.
      const __m256i tx = FloorToInts(_mm256_mul_ps(u, texW));
      const __m256i ty = FloorToInts(_mm256_mul_ps(v, texH));
      // Inside: 0 <= tx < width and 0 <= ty < height, as unsigned compares.
      const __m256i inside = _mm256_and_si256(
          _mm256_cmpgt_epi32(texWidth, tx),
          _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(tex.height), ty),
                           _mm256_cmpgt_epi32(_mm256_or_si256(tx, ty), _mm256_set1_epi32(-1))));
      // May be meaningless or wrapped around in lanes outside the texture; the gather's mask keeps
      // those from being read.
      const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(ty, texWidth), tx);
      // Reads only lanes that are both drawn and inside; the others take the zero of the first
      // argument.
      __m256i texel = _mm256_mask_i32gather_epi32(
          _mm256_setzero_si256(), reinterpret_cast<const int*>(tex.texels),
          _mm256_and_si256(index, pass), _mm256_and_si256(pass, inside), 4);
      // Drawn lanes whose coordinates fall off the texture. The rest of the group does not pay for
      // them, as they go one by one through FetchTexelOutOfLine.
      const __m256i outside = _mm256_andnot_si256(inside, pass);
      if (!_mm256_testz_si256(outside, outside)) {
        alignas(32) std::int32_t txs[8], tys[8], out[8], lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(txs), tx);
        _mm256_store_si256(reinterpret_cast<__m256i*>(tys), ty);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), texel);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), outside);
        // Lanes that are not flagged keep the texel the gather loaded.
        for (int k = 0; k < 8; ++k) {
          if (lanes[k])
            out[k] = static_cast<std::int32_t>(FetchTexelOutOfLine(tex, txs[k], tys[k]));
        }
        texel = _mm256_load_si256(reinterpret_cast<const __m256i*>(out));
      }
      __m256i tlo, thi;
      Unpack(texel, &tlo, &thi);
      // The texture modulates the shaded or flat colour, channel by channel.
      lo = Mul8x(tlo, lo);
      hi = Mul8x(thi, hi);
    } else {
      // Texel centres lie at half coordinates, hence the shift by 0.5. With a width of 4, u = 0.5
      // gives 2 - 0.5 = 1.5: columns 1 and 2 at weight 128, an even mix.
      const __m256 fu = _mm256_sub_ps(_mm256_mul_ps(u, texW), _mm256_set1_ps(0.5f));
      const __m256 fv = _mm256_sub_ps(_mm256_mul_ps(v, texH), _mm256_set1_ps(0.5f));
      const __m256i iu = FloorToInts(fu), iv = FloorToInts(fv);
      // The weights are taken before any out-of-texture handling, so they hold for both ways of
      // fetching the taps.
      const __m256i wu = Weights(_mm256_sub_ps(fu, _mm256_cvtepi32_ps(iu)));
      const __m256i wv = Weights(_mm256_sub_ps(fv, _mm256_cvtepi32_ps(iv)));
      // Inside: 0 <= iu < width - 1 and 0 <= iv < height - 1, where all four taps are texels.
      const __m256i inside = _mm256_and_si256(
          _mm256_cmpgt_epi32(_mm256_set1_epi32(tex.width - 1), iu),
          _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(tex.height - 1), iv),
                           _mm256_cmpgt_epi32(_mm256_or_si256(iu, iv), _mm256_set1_epi32(-1))));
      const __m256i take = _mm256_and_si256(pass, inside);
      // The mask sets the index to 0 in lanes that take no taps, because LoadTaps reads for all
      // eight lanes regardless.
      const __m256i index =
          _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(iv, texWidth), iu), take);
      __m256i c00, c10, c01, c11;
      // With no lane inside, the texture may have a single row or column, and even the reads at
      // index 0 would run past its end.
      if (_mm256_testz_si256(take, take)) {
        c00 = c10 = c01 = c11 = _mm256_setzero_si256();
      } else {
        LoadTaps(tex.texels, tex.width, index, &c00, &c10, &c01, &c11);
      }
      const __m256i outside = _mm256_andnot_si256(inside, pass);
      if (!_mm256_testz_si256(outside, outside)) {
        alignas(32) std::int32_t ius[8], ivs[8], lanes[8];
        // The taps already loaded are spilled, patched in the flagged lanes and loaded again, so
        // lanes inside keep theirs.
        alignas(32) std::uint32_t t00[8], t10[8], t01[8], t11[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(ius), iu);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ivs), iv);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), outside);
        _mm256_store_si256(reinterpret_cast<__m256i*>(t00), c00);
        _mm256_store_si256(reinterpret_cast<__m256i*>(t10), c10);
        _mm256_store_si256(reinterpret_cast<__m256i*>(t01), c01);
        _mm256_store_si256(reinterpret_cast<__m256i*>(t11), c11);
        for (int k = 0; k < 8; ++k) {
          if (!lanes[k]) continue;
          // Each of the four taps is fetched by its own coordinates, since at an edge some can lie
          // on the texture and others off it.
          t00[k] = FetchTexelOutOfLine(tex, ius[k], ivs[k]);
          t10[k] = FetchTexelOutOfLine(tex, ius[k] + 1, ivs[k]);
          t01[k] = FetchTexelOutOfLine(tex, ius[k], ivs[k] + 1);
          t11[k] = FetchTexelOutOfLine(tex, ius[k] + 1, ivs[k] + 1);
        }
        c00 = _mm256_load_si256(reinterpret_cast<const __m256i*>(t00));
        c10 = _mm256_load_si256(reinterpret_cast<const __m256i*>(t10));
        c01 = _mm256_load_si256(reinterpret_cast<const __m256i*>(t01));
        c11 = _mm256_load_si256(reinterpret_cast<const __m256i*>(t11));
      }
      // Both weights are spread in the same order as the texels are unpacked below, so that each
      // channel meets its own pixel's weight.
      __m256i wuLo, wuHi, wvLo, wvHi;
      SpreadWeights(wu, &wuLo, &wuHi);
      SpreadWeights(wv, &wvLo, &wvHi);
      __m256i aLo, aHi, bLo, bHi, cLo, cHi, dLo, dHi;
      Unpack(c00, &aLo, &aHi);
      Unpack(c10, &bLo, &bHi);
      Unpack(c01, &cLo, &cHi);
      Unpack(c11, &dLo, &dHi);
      // Blends along each row first, then between the rows. Each step rounds down, so exchanging
      // the two directions could change the result.
      const __m256i tlo = Lerp16(Lerp16(aLo, bLo, wuLo), Lerp16(cLo, dLo, wuLo), wvLo);
      const __m256i thi = Lerp16(Lerp16(aHi, bHi, wuHi), Lerp16(cHi, dHi, wuHi), wvHi);
      lo = Mul8x(tlo, lo);
      hi = Mul8x(thi, hi);
    }
  }
  if constexpr (kSpec) {
    __m256i specularColor;
    if constexpr (kGouraud) {
      specularColor =
          PackChannels(ToBytes(_mm256_mul_ps(_mm256_add_ps(sr0, _mm256_mul_ps(dsr, fi)), w)),
                       ToBytes(_mm256_mul_ps(_mm256_add_ps(sg0, _mm256_mul_ps(dsg, fi)), w)),
                       ToBytes(_mm256_mul_ps(_mm256_add_ps(sb0, _mm256_mul_ps(dsb, fi)), w)));
    } else {
      specularColor = flatSpecular;
    }
    __m256i slo, shi;
    Unpack(specularColor, &slo, &shi);
    // Specular is added after texturing, so the texture does not darken it, and it saturates: 200
    // + 100 gives 255. The sum is at most 510, well within a signed 16-bit channel.
    lo = _mm256_min_epi16(_mm256_add_epi16(lo, slo), _mm256_set1_epi16(255));
    hi = _mm256_min_epi16(_mm256_add_epi16(hi, shi), _mm256_set1_epi16(255));
  }
  // Packing undoes Unpack within each half, which puts the pixels back in order 0 to 7.
  const __m256i rgb = _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF));
  return rgb;
}

// Draws pixels row.from up to but not including row.to of one row. Each pixel is evaluated from
// its distance to x0, not to row.from, so a row drawn in several pieces gets the same pixels as
// one drawn at once.
template <int kTex, bool kGouraud, bool kSpec, int kDepth>
void VectorSpan8(const RasterJob& job, const TriangleSetup& t, const SpanRow& row) {
  const PixelState& st = job.state;
  const int y = row.y, x0 = row.x0;
  const TextureView& tex = st.texture;
  const float ox = static_cast<float>(x0 - t.originX);
  const float oy = static_cast<float>(y - t.originY);
  // The order of the additions is repeated in PackedSpan8; changing it here alone would make the
  // two routines differ in the last bits.
  auto start = [&](int a) { return _mm256_set1_ps(t.base[a] + t.dx[a] * ox + t.dy[a] * oy); };
  auto step = [&](int a) { return _mm256_set1_ps(t.dx[a]); };
  const Planes8 planes = PlanesOf<kTex, kGouraud, kSpec>(start, step);
  const __m256 z0 = planes.z0, dz = planes.dz;
  std::uint8_t* zrow =
      kDepth != kNoDepth ? st.depth + static_cast<std::ptrdiff_t>(y) * st.depthPitch : nullptr;
  auto* crow =
      reinterpret_cast<std::uint32_t*>(st.color + static_cast<std::ptrdiff_t>(y) * st.colorPitch);
  constexpr int kDepthBytes = kDepth == kDepth16 ? 2 : 4;
  const int first = row.from - x0, n = row.to - x0;
  const int ownFirst = row.ownLeft - x0, ownEnd = row.ownRight - x0;
  // Groups start at multiples of 8 from x0. With x0 = 100, from = 113 and to = 130, first is 13
  // and n is 30: the groups start at 8, 16 and 24, and draw lanes 5 to 7, all eight, and lanes 0
  // to 5.
  for (int i = first & ~7; i < n; i += 8) {
    const int x = x0 + i;
    // A full-width store also rewrites the lanes it does not draw. That is done in place only when
    // the whole group lies within ownLeft to ownRight; otherwise the group works on local copies.
    const bool direct = i >= ownFirst && i + 8 <= ownEnd;
    alignas(32) std::uint32_t colorCopy[8] = {};
    alignas(32) std::uint8_t depthCopy[32] = {};
    std::uint32_t* cp = crow + x;
    std::uint8_t* zp =
        zrow != nullptr ? zrow + static_cast<std::ptrdiff_t>(x) * kDepthBytes : nullptr;
    if (!direct) {
      // Only pixels of the span itself are read; the other lanes of the copies stay zero and are
      // masked out of the result.
      for (int k = 0; k < 8; ++k) {
        if (i + k < first || i + k >= n) continue;
        colorCopy[k] = cp[k];
        if (zp) std::memcpy(depthCopy + k * kDepthBytes, zp + k * kDepthBytes, kDepthBytes);
      }
      // From here on the group is handled the same way, whether the pointers lead to the surface
      // or to the copies.
      cp = colorCopy;
      if (zp) zp = depthCopy;
    }
    // Computed anew from i for each group instead of adding 8 to a running value, so no rounding
    // error builds up along the row.
    const __m256 fi = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(i)), Ramp());
    // Keeps lanes k with first - i <= k < n - i, which trims the first and the last group. For
    // first = 13 and i = 8 that leaves lanes from 5 up.
    __m256i pass =
        _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), LaneIndex()),
                         _mm256_cmpgt_epi32(LaneIndex(), _mm256_set1_epi32(first - i - 1)));
    const __m256 z = _mm256_add_ps(z0, _mm256_mul_ps(dz, fi));
    __m256i newDepth = _mm256_setzero_si256(), oldDepth = _mm256_setzero_si256();
    if constexpr (kDepth == kDepth32) {
      // The clamp also turns NaN into 0, since the maximum returns its second operand then.
      const __m256 zc = _mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
      newDepth = _mm256_castps_si256(zc);
      oldDepth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zp));
      // Floats that are not negative sort like their bit patterns, so an integer compare does.
      // Only a greater depth fails: a pixel at equal depth is drawn over the old one.
      pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(newDepth, oldDepth), pass);
    } else if constexpr (kDepth == kDepth16) {
      const __m256 zc = _mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
      // Rounds to the nearest of 65536 steps: 0.5 gives 32767.5, plus a half is 32768.
      newDepth = _mm256_cvttps_epi32(
          _mm256_add_ps(_mm256_mul_ps(zc, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
      // Widened without sign, so depths above 32767 still compare as large.
      oldDepth = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zp)));
      pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(newDepth, oldDepth), pass);
    }
    const int passMask = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
    // Nothing has been written yet, in place or in the copies, so a hidden group can be left
    // before the costly shading.
    if (passMask == 0) continue;
    if constexpr (kDepth == kDepth32) {
      // Lanes that fail get their old depth back, as the store covers all eight.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(zp), Select(pass, newDepth, oldDepth));
    } else if constexpr (kDepth == kDepth16) {
      // 0..65535 fits packus; it packs within each half, so the halves are put in order after.
      const __m256i merged = Select(pass, newDepth, oldDepth);
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(merged, merged), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(zp), _mm256_castsi256_si128(packed));
    }

    const __m256i rgb = Shade8<kTex, kGouraud, kSpec>(planes, fi, pass, t, tex);
    __m256i* cv = reinterpret_cast<__m256i*>(cp);
    // A group where every lane passes needs no read of the target (a miss after a clear).
    _mm256_storeu_si256(cv, passMask == 0xFF ? rgb : Select(pass, rgb, _mm256_loadu_si256(cv)));
    if (!direct) {
      // Writes back the same pixels that were copied in, and none outside the span. Those that
      // failed the depth test return with their old values, because the copies still hold them.
      for (int k = 0; k < 8; ++k) {
        if (i + k < first || i + k >= n) continue;
        crow[x + k] = colorCopy[k];
        if (zrow) {
          std::memcpy(zrow + static_cast<std::ptrdiff_t>(x + k) * kDepthBytes,
                      depthCopy + k * kDepthBytes, kDepthBytes);
        }
      }
    }
  }
}

// Turns the run-time depth mode into a template argument, so the pixel loop itself carries no test
// of it. A mode that is neither 16 nor 32 bits means no depth test and no depth writes.
template <int kTex, bool kGouraud, bool kSpec>
SpanFunction ByDepth(int depthMode) {
  switch (depthMode) {
    case kDepth16:
      return &VectorSpan8<kTex, kGouraud, kSpec, kDepth16>;
    case kDepth32:
      return &VectorSpan8<kTex, kGouraud, kSpec, kDepth32>;
    default:
      return &VectorSpan8<kTex, kGouraud, kSpec, kNoDepth>;
  }
}

// Pixels of one narrow triangle from several rows at once: a small triangle's rows are a pixel
// or three, and a row routine would spend a whole group on each. Each lane evaluates its row's
// start values as the row routine does (base + dx · ox + dy · oy, ox and oy its own) and goes on
// fi pixels from there, and shades through Shade8, so every pixel is the row routine's. The
// lanes are distinct pixels of one triangle, so their order does not matter.
template <int kTex, bool kGouraud, bool kSpec, int kDepth>
void PackedSpan8(const RasterJob& job, const TriangleSetup& t, const PixelLanes& lanes) {
  const PixelState& st = job.state;
  const TextureView& tex = st.texture;
  const int count = lanes.count;
  // All eight entries are loaded whatever count is, so the arrays must hold eight; what lies
  // beyond count is ignored.
  const __m256i xs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.x));
  const __m256i ys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.y));
  const __m256i x0s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.x0));
  // Taken from the row's x0, not from the pixel's x. Evaluating straight at x would round
  // differently from start plus step times fi, and the pixels would no longer match those of
  // VectorSpan8.
  const __m256 ox = _mm256_cvtepi32_ps(_mm256_sub_epi32(x0s, _mm256_set1_epi32(t.originX)));
  const __m256 oy = _mm256_cvtepi32_ps(_mm256_sub_epi32(ys, _mm256_set1_epi32(t.originY)));
  auto start = [&](int a) {
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_set1_ps(t.base[a]), _mm256_mul_ps(_mm256_set1_ps(t.dx[a]), ox)),
        _mm256_mul_ps(_mm256_set1_ps(t.dy[a]), oy));
  };
  auto step = [&](int a) { return _mm256_set1_ps(t.dx[a]); };
  const Planes8 planes = PlanesOf<kTex, kGouraud, kSpec>(start, step);
  const __m256 fi = _mm256_cvtepi32_ps(_mm256_sub_epi32(xs, x0s));
  // Lanes from count on are never drawn, which also keeps Shade8 from fetching texels for them.
  __m256i pass = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), LaneIndex());
  if constexpr (kDepth != kNoDepth) {
    constexpr int kDepthBytes = kDepth == kDepth16 ? 2 : 4;
    // Keeps each pixel's depth address from the read for the write further down.
    std::uint8_t* depthAt[8] = {};
    const __m256 z = _mm256_add_ps(planes.z0, _mm256_mul_ps(planes.dz, fi));
    const __m256 zc = _mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    __m256i newDepth;
    if constexpr (kDepth == kDepth32) {
      newDepth = _mm256_castps_si256(zc);
    } else {
      newDepth = _mm256_cvttps_epi32(
          _mm256_add_ps(_mm256_mul_ps(zc, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
    }
    alignas(32) std::uint32_t old[8] = {};
    // The pixels lie in different rows, so their depths are read one at a time, and only for the
    // lanes in use.
    for (int k = 0; k < count; ++k) {
      depthAt[k] = st.depth + static_cast<std::ptrdiff_t>(lanes.y[k]) * st.depthPitch +
                   static_cast<std::ptrdiff_t>(lanes.x[k]) * kDepthBytes;
      if constexpr (kDepth == kDepth32) {
        std::memcpy(&old[k], depthAt[k], 4);
      } else {
        std::uint16_t v;
        std::memcpy(&v, depthAt[k], 2);
        old[k] = v;
      }
    }
    const __m256i oldDepth = _mm256_load_si256(reinterpret_cast<const __m256i*>(old));
    // The same test as in the row routine, equal depths passing included.
    pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(newDepth, oldDepth), pass);
    const int passMask = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
    if (passMask == 0) return;
    alignas(32) std::uint32_t depths[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(depths), newDepth);
    // Stores singly and only where the test passed, so no neighbouring pixel is touched and no
    // local copies are needed.
    for (int k = 0; k < count; ++k) {
      if (!(passMask & (1 << k))) continue;
      if constexpr (kDepth == kDepth32) {
        std::memcpy(depthAt[k], &depths[k], 4);
      } else {
        // The clamp and rounding above leave at most 65535, so the narrowing loses nothing.
        const auto v = static_cast<std::uint16_t>(depths[k]);
        std::memcpy(depthAt[k], &v, 2);
      }
    }
  }
  // Taken again here because the variant without depth skips the block above; its mask is then
  // just the first count lanes.
  const int passMask = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
  alignas(32) std::uint32_t rgb[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(rgb),
                     Shade8<kTex, kGouraud, kSpec>(planes, fi, pass, t, tex));
  // The mask holds no lane at or beyond count, so stopping there misses no pixel.
  for (int k = 0; k < count; ++k) {
    if (!(passMask & (1 << k))) continue;
    auto* row = reinterpret_cast<std::uint32_t*>(
        st.color + static_cast<std::ptrdiff_t>(lanes.y[k]) * st.colorPitch);
    row[lanes.x[k]] = rgb[k];
  }
}

// The counterpart of ByDepth for packed pixels; both must map the depth modes alike, or narrow and
// wide triangles would treat depth differently.
template <int kTex, bool kGouraud, bool kSpec>
PackedSpanFunction PackedByDepth(int depthMode) {
  switch (depthMode) {
    case kDepth16:
      return &PackedSpan8<kTex, kGouraud, kSpec, kDepth16>;
    case kDepth32:
      return &PackedSpan8<kTex, kGouraud, kSpec, kDepth32>;
    default:
      return &PackedSpan8<kTex, kGouraud, kSpec, kNoDepth>;
  }
}

// Fixes the two shading flags as template arguments. With three texture modes, four shadings and
// three depth modes there are 36 packed routines in all.
template <int kTex>
PackedSpanFunction PackedByShading(bool gouraud, bool specular, int depthMode) {
  if (gouraud) {
    return specular ? PackedByDepth<kTex, true, true>(depthMode)
                    : PackedByDepth<kTex, true, false>(depthMode);
  }
  return specular ? PackedByDepth<kTex, false, true>(depthMode)
                  : PackedByDepth<kTex, false, false>(depthMode);
}

// Does for row spans what PackedByShading does for packed pixels, with the same 36 combinations.
template <int kTex>
SpanFunction ByShading(bool gouraud, bool specular, int depthMode) {
  if (gouraud) {
    return specular ? ByDepth<kTex, true, true>(depthMode) : ByDepth<kTex, true, false>(depthMode);
  }
  return specular ? ByDepth<kTex, false, true>(depthMode) : ByDepth<kTex, false, false>(depthMode);
}

}  // namespace

// Does not ask the processor: the caller must know that it has AVX2 before calling the routine
// returned. A texture mode other than point or linear gives the untextured variant.
PackedSpanFunction PickPackedSpanAvx2(int texMode, bool gouraud, bool specular, int depthMode) {
  switch (texMode) {
    case kPointTex:
      return PackedByShading<kPointTex>(gouraud, specular, depthMode);
    case kLinearTex:
      return PackedByShading<kLinearTex>(gouraud, specular, depthMode);
    default:
      return PackedByShading<kNoTex>(gouraud, specular, depthMode);
  }
}

// Picks by the same rules as PickPackedSpanAvx2, so for equal arguments the two routines shade
// alike and can be mixed within one triangle.
SpanFunction PickVectorSpanAvx2(int texMode, bool gouraud, bool specular, int depthMode) {
  switch (texMode) {
    case kPointTex:
      return ByShading<kPointTex>(gouraud, specular, depthMode);
    case kLinearTex:
      return ByShading<kLinearTex>(gouraud, specular, depthMode);
    default:
      return ByShading<kNoTex>(gouraud, specular, depthMode);
  }
}

}  // namespace tervalo::gfx

#else

namespace tervalo::gfx {
// Built without AVX2 there is no routine to offer; null says so, and it has to be checked before
// the result is called.
SpanFunction PickVectorSpanAvx2(int, bool, bool, int) { return nullptr; }
PackedSpanFunction PickPackedSpanAvx2(int, bool, bool, int) { return nullptr; }
}  // namespace tervalo::gfx

#endif
