#include "anim/skin_kernels.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TERVALO_SKIN_X86 1
#else
#define TERVALO_SKIN_X86 0
#endif

#include "anim/skin_rows.h"

namespace tervalo::skin {
namespace {

static_assert(sizeof(MeshVertex) == 32, "a vertex is eight floats: position, normal, tu, tv");

// Links are summed onto a zero matrix one by one: starting from the first product instead
// would keep a -0 that the sum turns into +0.
template <int kLinks>
void PortableLoop(const RunJob& job) {
  const std::uint32_t links = kLinks >= 0 ? static_cast<std::uint32_t>(kLinks) : job.links;
  const std::uint16_t* bones = job.bones;
  const float* weights = job.weights;
  for (std::size_t v = 0; v < job.count; ++v) {
    Rows s{};
    for (std::uint32_t k = 0; k < links; ++k) {
      const Rows b = RowsOf(job.matrices[bones[k]]);
      const float w = weights[k];
      s.r[0] += w * b.r[0];
      s.r[1] += w * b.r[1];
      s.r[2] += w * b.r[2];
      s.r[3] += w * b.r[3];
    }
    bones += links;
    weights += links;
    Deform(job.in[v], s, job.out[v]);
  }
}

void PortableRigid(const RunJob& job) {
  const Rows s = RowsOf(*job.rigid);
  for (std::size_t v = 0; v < job.count; ++v) Deform(job.in[v], s, job.out[v]);
}

#if TERVALO_SKIN_X86

#define TERVALO_AVX2 __attribute__((target("avx2")))

// A vertex is one 8-lane register (x y z nx ny nz tu tv); the loops also load it shifted by
// one float, (. x y z nx ny nz tu), so that x, y, z sit in the low half and nx, ny, nz in the high
// half and in-half shuffles broadcast them (cross-half permutes would take the multiplier pipes'
// time). With the rows spread, lane j < 3 of x·row1 + y·row2 + z·row3 + row4 is the position's
// column j and lane 4 + j the normal's; the translation's normal lanes are made -0, which leaves
// every sum as it was. Lanes 3 and 7 are of no use. Apply packs the lanes into the vertex with
// one permute, tu and tv as they were; StoreLanes writes them without moving them.
// kNormalLanesSet: r4's normal lanes are -0 already (a sum of the spread row 4's -0 lanes
// without the zero it would otherwise start from).
template <bool kNormalLanesSet>
TERVALO_AVX2 inline __m256 Lanes(__m256 r1, __m256 r2, __m256 r3, __m256 r4, __m256 shifted) {
  const __m256 t = kNormalLanesSet ? r4 : _mm256_blend_ps(r4, _mm256_set1_ps(-0.0f), 0x70);
  const __m256 x = _mm256_permutevar_ps(shifted, _mm256_setr_epi32(1, 1, 1, 1, 0, 0, 0, 0));
  const __m256 y = _mm256_permutevar_ps(shifted, _mm256_setr_epi32(2, 2, 2, 2, 1, 1, 1, 1));
  const __m256 z = _mm256_permutevar_ps(shifted, _mm256_setr_epi32(3, 3, 3, 3, 2, 2, 2, 2));
  __m256 sum = _mm256_add_ps(_mm256_mul_ps(x, r1), _mm256_mul_ps(y, r2));
  sum = _mm256_add_ps(sum, _mm256_mul_ps(z, r3));
  return _mm256_add_ps(sum, t);
}

template <bool kNormalLanesSet>
TERVALO_AVX2 inline __m256 Apply(__m256 r1, __m256 r2, __m256 r3, __m256 r4, __m256 shifted,
                                 __m256 vertex) {
  const __m256 lanes = Lanes<kNormalLanesSet>(r1, r2, r3, r4, shifted);
  const __m256 packed = _mm256_permutevar8x32_ps(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 6, 7));
  return _mm256_blend_ps(packed, vertex, 0xC0);  // tu, tv as they were
}

// A vertex as Apply takes it, shifted and as it is.
struct VertexLoad {
  __m256 shifted;
  __m256 vertex;
};

// Vertex v > 0 of in: shifted from the float before it, the previous vertex's tv.
TERVALO_AVX2 inline VertexLoad LoadVertex(const float* in, std::size_t v) {
  return {_mm256_loadu_ps(in + 8 * v - 1), _mm256_loadu_ps(in + 8 * v)};
}

// Vertex 0, whose float before may lie outside the array: moved into place instead.
TERVALO_AVX2 inline VertexLoad LoadFirstVertex(const float* in) {
  const __m256 vertex = _mm256_loadu_ps(in);
  return {_mm256_permutevar8x32_ps(vertex, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)), vertex};
}

TERVALO_AVX2 inline void Store(float* out, __m256 value) { _mm256_storeu_ps(out, value); }

// Writes Lanes' result into vertex out: the position half, then the normal half over its
// unused fourth lane, then tu and tv from the input over the normal half's. Three stores instead
// of the permute and the blend, which the many-link loops, short of shuffle and multiplier
// time, gain by (bench_anim: about a tenth at two and four links; the one-link loops lose).
TERVALO_AVX2 inline void StoreLanes(float* out, const float* in, __m256 lanes) {
  _mm_storeu_ps(out, _mm256_castps256_ps128(lanes));
  _mm_storeu_ps(out + 3, _mm256_extractf128_ps(lanes, 1));
  std::memcpy(out + 6, in + 6, 2 * sizeof(float));
}

// Vertices a prefetching loop looks ahead: far enough (4 KiB of input) to cover the memory's
// latency at the loops' pace, near enough that the lines are still cached when reached.
constexpr std::size_t kAheadVertices = 128;

// The lines of vertex v + kAheadVertices, the output's too (a store reads its line in first
// either way; asking early overlaps that read with the arithmetic). Non-temporal stores around
// the caches, tried instead, made the large runs slower than this (bench_anim).
template <bool kPrefetch>
TERVALO_AVX2 inline void Ahead(const float* in, float* out, std::size_t v, std::size_t count) {
  if (kPrefetch && v + kAheadVertices < count) {
    _mm_prefetch(reinterpret_cast<const char*>(in + 8 * (v + kAheadVertices)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(out + 8 * (v + kAheadVertices)), _MM_HINT_T0);
  }
}

// The blended spread matrix of one vertex's links.
template <int kLinks, bool kExact>
TERVALO_AVX2 inline __m256 SkinVertex(const SpreadMatrix* spread, const std::uint16_t* bones,
                                      const float* weights, std::uint32_t links,
                                      VertexLoad vertex) {
  __m256 r1 = _mm256_setzero_ps(), r2 = r1, r3 = r1, r4 = r1;
  std::uint32_t k = 0;
  if (kExact) {
    const SpreadMatrix& m = spread[bones[0]];
    const __m256 w = _mm256_set1_ps(weights[0]);
    r1 = _mm256_mul_ps(w, _mm256_load_ps(m.rows[0]));
    r2 = _mm256_mul_ps(w, _mm256_load_ps(m.rows[1]));
    r3 = _mm256_mul_ps(w, _mm256_load_ps(m.rows[2]));
    r4 = _mm256_mul_ps(w, _mm256_load_ps(m.rows[3]));
    k = 1;
  }
  for (; k < (kLinks >= 0 ? static_cast<std::uint32_t>(kLinks) : links); ++k) {
    const SpreadMatrix& m = spread[bones[k]];
    const __m256 w = _mm256_set1_ps(weights[k]);
    r1 = _mm256_add_ps(r1, _mm256_mul_ps(w, _mm256_load_ps(m.rows[0])));
    r2 = _mm256_add_ps(r2, _mm256_mul_ps(w, _mm256_load_ps(m.rows[1])));
    r3 = _mm256_add_ps(r3, _mm256_mul_ps(w, _mm256_load_ps(m.rows[2])));
    r4 = _mm256_add_ps(r4, _mm256_mul_ps(w, _mm256_load_ps(m.rows[3])));
  }
  return Apply<kExact>(r1, r2, r3, r4, vertex.shifted, vertex.vertex);
}

// From two links on: the links summed as plain matrices (two registers, rows 1|2 and 3|4),
// spread once afterwards by copying each row into both halves (in-half moves, cheap); fewer
// operations than summing the spread rows. The fourth column rides along into the unused lanes;
// the result is Lanes', for StoreLanes.
template <int kLinks, bool kExact>
TERVALO_AVX2 inline __m256 SkinVertexCompact(const Matrix4* matrices, const std::uint16_t* bones,
                                             const float* weights, std::uint32_t links,
                                             VertexLoad vertex) {
  __m256 upper = _mm256_setzero_ps(), lower = upper;
  std::uint32_t k = 0;
  if (kExact) {
    const float* m = matrices[bones[0]].Data();
    const __m256 w = _mm256_set1_ps(weights[0]);
    upper = _mm256_mul_ps(w, _mm256_loadu_ps(m));
    lower = _mm256_mul_ps(w, _mm256_loadu_ps(m + 8));
    k = 1;
  }
  for (; k < (kLinks >= 0 ? static_cast<std::uint32_t>(kLinks) : links); ++k) {
    const float* m = matrices[bones[k]].Data();
    const __m256 w = _mm256_set1_ps(weights[k]);
    upper = _mm256_add_ps(upper, _mm256_mul_ps(w, _mm256_loadu_ps(m)));
    lower = _mm256_add_ps(lower, _mm256_mul_ps(w, _mm256_loadu_ps(m + 8)));
  }
  // Row 4's normal half taken from -0s in the same move.
  return Lanes<true>(_mm256_permute2f128_ps(upper, upper, 0x00),
                     _mm256_permute2f128_ps(upper, upper, 0x11),
                     _mm256_permute2f128_ps(lower, lower, 0x00),
                     _mm256_permute2f128_ps(lower, _mm256_set1_ps(-0.0f), 0x21), vertex.shifted);
}

// The walk the weighted loops share: vertex 0 loaded apart (LoadFirstVertex), then four
// vertices a step, whose sums are independent and overlap in the pipelines, then the tail.
// skin(v, vertex) gives vertex v's result and put(out, in, result) writes it. Both are taken
// by value, so that after inlining their fields live in registers and the stores (which could
// alias them as far as the compiler knows) make nothing be read again per vertex.
template <bool kPrefetch, class Skin, class Put>
TERVALO_AVX2 inline void WalkVertices(const RunJob& job, Skin skin, Put put) {
  const float* in = reinterpret_cast<const float*>(job.in);
  float* out = reinterpret_cast<float*>(job.out);
  const std::size_t count = job.count;
  put(out, in, skin(0, LoadFirstVertex(in)));
  std::size_t v = 1;
  for (; v + 4 <= count; v += 4) {
    Ahead<kPrefetch>(in, out, v, count);
    Ahead<kPrefetch>(in, out, v + 2, count);
    __m256 skinned[4];
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) skinned[i] = skin(v + i, LoadVertex(in, v + i));
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) put(out + 8 * (v + i), in + 8 * (v + i), skinned[i]);
  }
  for (; v < count; ++v) put(out + 8 * v, in + 8 * v, skin(v, LoadVertex(in, v)));
}

// The packed vertex stored whole.
struct PackedStore {
  TERVALO_AVX2 void operator()(float* out, const float*, __m256 vertex) const {
    Store(out, vertex);
  }
};

// The halves of StoreLanes.
struct LaneStore {
  TERVALO_AVX2 void operator()(float* out, const float* in, __m256 lanes) const {
    StoreLanes(out, in, lanes);
  }
};

// Vertex v's links summed as spread matrices.
template <int kLinks, bool kExact>
struct SpreadSum {
  const SpreadMatrix* spread;
  const std::uint16_t* bones;
  const float* weights;
  std::uint32_t links;
  TERVALO_AVX2 __m256 operator()(std::size_t v, VertexLoad vertex) const {
    return SkinVertex<kLinks, kExact>(spread, bones + v * links, weights + v * links, links,
                                      vertex);
  }
};

// Vertex v's links summed as plain matrices and spread afterwards.
template <int kLinks, bool kExact>
struct CompactSum {
  const Matrix4* matrices;
  const std::uint16_t* bones;
  const float* weights;
  std::uint32_t links;
  TERVALO_AVX2 __m256 operator()(std::size_t v, VertexLoad vertex) const {
    return SkinVertexCompact<kLinks, kExact>(matrices, bones + v * links, weights + v * links,
                                             links, vertex);
  }
};

template <int kLinks, bool kPrefetch, bool kExact>
TERVALO_AVX2 void Avx2CompactLoop(const RunJob& job) {
  const std::uint32_t links = kLinks >= 0 ? static_cast<std::uint32_t>(kLinks) : job.links;
  WalkVertices<kPrefetch>(
      job, CompactSum<kLinks, kExact>{job.matrices, job.bones, job.weights, links}, LaneStore{});
}

template <int kLinks, bool kPrefetch, bool kExact>
TERVALO_AVX2 void Avx2Loop(const RunJob& job) {
  const std::uint32_t links = kLinks >= 0 ? static_cast<std::uint32_t>(kLinks) : job.links;
  WalkVertices<kPrefetch>(
      job, SpreadSum<kLinks, kExact>{job.spread, job.bones, job.weights, links}, PackedStore{});
}

template <bool kPrefetch>
TERVALO_AVX2 void Avx2Rigid(const RunJob& job) {
  const SpreadMatrix& m = *job.spreadRigid;
  const __m256 r1 = _mm256_load_ps(m.rows[0]), r2 = _mm256_load_ps(m.rows[1]);
  const __m256 r3 = _mm256_load_ps(m.rows[2]), r4 = _mm256_load_ps(m.rows[3]);
  const float* in = reinterpret_cast<const float*>(job.in);
  float* out = reinterpret_cast<float*>(job.out);
  const std::size_t count = job.count;
  auto apply = [&](VertexLoad vertex) TERVALO_AVX2 {
    return Apply<true>(r1, r2, r3, r4, vertex.shifted, vertex.vertex);
  };
  Store(out, apply(LoadFirstVertex(in)));
  for (std::size_t v = 1; v < count; ++v) {
    if (v % 2 == 0) Ahead<kPrefetch>(in, out, v, count);
    Store(out + 8 * v, apply(LoadVertex(in, v)));
  }
}

TERVALO_AVX2 inline __m256 UnitVertex(const SpreadMatrix& m, VertexLoad vertex) {
  return Apply<true>(_mm256_load_ps(m.rows[0]), _mm256_load_ps(m.rows[1]),
                     _mm256_load_ps(m.rows[2]), _mm256_load_ps(m.rows[3]), vertex.shifted,
                     vertex.vertex);
}

// One link of weight 1 on matrices that pass SpreadIsExact: the blended matrix is the bone's
// spread matrix bit for bit, so the four weight products are left out.
// Vertex v's one bone's spread matrix applied as it is.
struct UnitApply {
  const SpreadMatrix* spread;
  const std::uint16_t* bones;
  TERVALO_AVX2 __m256 operator()(std::size_t v, VertexLoad vertex) const {
    return UnitVertex(spread[bones[v]], vertex);
  }
};

template <bool kPrefetch>
TERVALO_AVX2 void Avx2UnitLoop(const RunJob& job) {
  WalkVertices<kPrefetch>(job, UnitApply{job.spread, job.bones}, PackedStore{});
}

template <bool kPrefetch, bool kExact>
TERVALO_AVX2 void Avx2Weighted(const RunJob& job) {
  switch (job.links) {
    case 1: return Avx2Loop<1, kPrefetch, kExact>(job);
    case 2:
      return Avx2CompactLoop<2, kPrefetch, kExact>(job);
    case 3: return Avx2CompactLoop<3, kPrefetch, kExact>(job);
    case 4: return Avx2CompactLoop<4, kPrefetch, kExact>(job);
    default: return Avx2CompactLoop<-1, kPrefetch, kExact>(job);
  }
}

template <bool kPrefetch>
TERVALO_AVX2 void Avx2Run(const RunJob& job) {
  if (job.links == kRigid) return Avx2Rigid<kPrefetch>(job);
  if (job.links == 0) return Avx2Loop<0, kPrefetch, false>(job);
  if (job.links == 1 && job.exactFirstProduct && job.unitWeights) {
    return Avx2UnitLoop<kPrefetch>(job);
  }
  if (job.exactFirstProduct) return Avx2Weighted<kPrefetch, true>(job);
  Avx2Weighted<kPrefetch, false>(job);
}

// Spread and SpreadIsExact at once: rows copied into both halves, the dropped lanes zeroed,
// row 4's normal lanes made -0; then the range test of SpreadIsExact on the used lanes, in
// signed compares (magnitudes are below 2^31).
TERVALO_AVX2 bool Avx2SpreadAll(SpreadMatrix* out, const Matrix4* matrices, std::size_t count) {
  const __m256 translation = _mm256_setr_ps(0, 0, 0, 0, -0.0f, -0.0f, -0.0f, 0);
  const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF);
  const __m256i low = _mm256_set1_epi32(27 << 23), high = _mm256_set1_epi32(227 << 23);
  const __m256i unused = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);  // row 4's normal half
  __m256i fine = _mm256_set1_epi32(-1);
  for (std::size_t i = 0; i < count; ++i) {
    const __m256 upper = _mm256_loadu_ps(matrices[i].Data());
    const __m256 lower = _mm256_loadu_ps(matrices[i].Data() + 8);
    const __m256 rows[4] = {
        _mm256_blend_ps(_mm256_permute2f128_ps(upper, upper, 0x00), _mm256_setzero_ps(), 0x88),
        _mm256_blend_ps(_mm256_permute2f128_ps(upper, upper, 0x11), _mm256_setzero_ps(), 0x88),
        _mm256_blend_ps(_mm256_permute2f128_ps(lower, lower, 0x00), _mm256_setzero_ps(), 0x88),
        _mm256_blend_ps(_mm256_permute2f128_ps(lower, lower, 0x11), translation, 0xF8)};
    for (int r = 0; r < 4; ++r) {
      _mm256_store_ps(out[i].rows[r], rows[r]);
      const __m256i bits = _mm256_castps_si256(rows[r]);
      const __m256i m = _mm256_and_si256(bits, magnitude);
      const __m256i outside =
          _mm256_or_si256(_mm256_cmpgt_epi32(low, m), _mm256_cmpgt_epi32(m, high));
      __m256i ok = _mm256_or_si256(_mm256_cmpeq_epi32(bits, _mm256_setzero_si256()),
                                   _mm256_andnot_si256(outside, _mm256_set1_epi32(-1)));
      if (r == 3) ok = _mm256_or_si256(ok, unused);
      fine = _mm256_and_si256(fine, ok);
    }
  }
  return _mm256_movemask_ps(_mm256_castsi256_ps(fine)) == 0xFF;
}

#endif

bool DetectAvx2() {
#if TERVALO_SKIN_X86
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

const bool kHasAvx2 = DetectAvx2();

}  // namespace

bool HasAvx2() { return kHasAvx2; }

bool SpreadIsExact(const SpreadMatrix& m) {
  // Without branches (the pass checks every palette matrix): magnitudes compare as their bit
  // patterns, so one unsigned range test takes 2^-100 ... 2^100 and refuses -0, NaN and
  // infinities.
  constexpr std::uint32_t kLow = 27u << 23, kHigh = 227u << 23;  // 2^-100, 2^100
  const auto fine = [](float e) {
    std::uint32_t bits;
    std::memcpy(&bits, &e, sizeof bits);
    return (bits == 0) | ((bits & 0x7FFFFFFFu) - kLow <= kHigh - kLow);
  };
  bool exact = true;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      exact &= fine(m.rows[r][c]);
      if (r < 3) exact &= fine(m.rows[r][c + 4]);
    }
  }
  return exact;
}

void Spread(SpreadMatrix& out, const Matrix4& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      out.rows[r][c] = m.At(r, c);
      out.rows[r][c + 4] = r < 3 ? m.At(r, c) : -0.0f;
    }
    out.rows[r][3] = out.rows[r][7] = 0.0f;
  }
}

bool SpreadAll(SpreadMatrix* out, const Matrix4* matrices, std::size_t count) {
#if TERVALO_SKIN_X86
  if (kHasAvx2) return Avx2SpreadAll(out, matrices, count);
#endif
  bool exact = true;
  for (std::size_t i = 0; i < count; ++i) {
    Spread(out[i], matrices[i]);
    exact = SpreadIsExact(out[i]) && exact;
  }
  return exact;
}

void DeformRunPortable(const RunJob& job) {
  if (job.count == 0) return;
  switch (job.links) {
    case kRigid: return PortableRigid(job);
    case 0: return PortableLoop<0>(job);
    case 1: return PortableLoop<1>(job);
    case 2: return PortableLoop<2>(job);
    case 3: return PortableLoop<3>(job);
    case 4: return PortableLoop<4>(job);
    default: return PortableLoop<-1>(job);
  }
}

void DeformRunAvx2(const RunJob& job) {
#if TERVALO_SKIN_X86
  if (job.count == 0) return;
  if (job.prefetch) {
    Avx2Run<true>(job);
  } else {
    Avx2Run<false>(job);
  }
#else
  DeformRunPortable(job);
#endif
}

void DeformRun(const RunJob& job) {
  if (kHasAvx2) {
    DeformRunAvx2(job);
  } else {
    DeformRunPortable(job);
  }
}

}  // namespace tervalo::skin
