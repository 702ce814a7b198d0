#include "anim/skin_kernels.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TERVALO_SKIN_X86 1
#else
#define TERVALO_SKIN_X86 0
#endif

namespace tervalo::skin {
namespace {

static_assert(sizeof(MeshVertex) == 32, "a vertex is eight floats: position, normal, tu, tv");

// Four IEEE single-precision lanes: each lane's product and sum round as the scalar ones.
typedef float Float4 __attribute__((vector_size(16)));

struct Rows {
  Float4 r[4];
};

inline Rows RowsOf(const Matrix4& m) {
  Rows rows;
  std::memcpy(&rows, &m, sizeof rows);
  return rows;
}

// x·m11 + y·m21 + z·m31 + m41 per column, summed in that order; normals without the
// translation row, which would turn a -0 into +0.
inline void Deform(const MeshVertex& in, const Rows& s, MeshVertex& out) {
  const Vector3 p = in.position;
  const Vector3 n = in.normal;
  const Float4 position = p.x * s.r[0] + p.y * s.r[1] + p.z * s.r[2] + s.r[3];
  const Float4 normal = n.x * s.r[0] + n.y * s.r[1] + n.z * s.r[2];
  out.position = {position[0], position[1], position[2]};
  out.normal = {normal[0], normal[1], normal[2]};
  out.tu = in.tu;
  out.tv = in.tv;
}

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

// A vertex is one 8-lane register (x y z nx ny nz tu tv); a matrix two (rows 1|2, rows 3|4).
// Each row is spread to (mi1 mi2 mi3 mi1 mi2 mi3 · ·) so that one product serves the position
// and the normal; the translation's normal lanes are -0, which leaves every sum unchanged.
TERVALO_AVX2 inline __m256 Apply(__m256 upper, __m256 lower, __m256 vertex) {
  const __m256i first = _mm256_setr_epi32(0, 1, 2, 0, 1, 2, 0, 0);
  const __m256i second = _mm256_setr_epi32(4, 5, 6, 4, 5, 6, 4, 4);
  const __m256 r1 = _mm256_permutevar8x32_ps(upper, first);
  const __m256 r2 = _mm256_permutevar8x32_ps(upper, second);
  const __m256 r3 = _mm256_permutevar8x32_ps(lower, first);
  const __m256 t = _mm256_blend_ps(_mm256_permutevar8x32_ps(lower, second),
                                   _mm256_set1_ps(-0.0f), 0x38);
  const __m256 x = _mm256_permutevar8x32_ps(vertex, _mm256_setr_epi32(0, 0, 0, 3, 3, 3, 6, 7));
  const __m256 y = _mm256_permutevar8x32_ps(vertex, _mm256_setr_epi32(1, 1, 1, 4, 4, 4, 6, 7));
  const __m256 z = _mm256_permutevar8x32_ps(vertex, _mm256_setr_epi32(2, 2, 2, 5, 5, 5, 6, 7));
  __m256 sum = _mm256_add_ps(_mm256_mul_ps(x, r1), _mm256_mul_ps(y, r2));
  sum = _mm256_add_ps(sum, _mm256_mul_ps(z, r3));
  sum = _mm256_add_ps(sum, t);
  return _mm256_blend_ps(sum, vertex, 0xC0);  // tu, tv as they were
}

template <int kLinks>
TERVALO_AVX2 void Avx2Loop(const RunJob& job) {
  const std::uint32_t links = kLinks >= 0 ? static_cast<std::uint32_t>(kLinks) : job.links;
  const std::uint16_t* bones = job.bones;
  const float* weights = job.weights;
  const float* in = &job.in[0].position.x;
  float* out = &job.out[0].position.x;
  for (std::size_t v = 0; v < job.count; ++v) {
    __m256 upper = _mm256_setzero_ps();
    __m256 lower = _mm256_setzero_ps();
    for (std::uint32_t k = 0; k < links; ++k) {
      const float* m = job.matrices[bones[k]].Data();
      const __m256 w = _mm256_set1_ps(weights[k]);
      upper = _mm256_add_ps(upper, _mm256_mul_ps(w, _mm256_loadu_ps(m)));
      lower = _mm256_add_ps(lower, _mm256_mul_ps(w, _mm256_loadu_ps(m + 8)));
    }
    bones += links;
    weights += links;
    _mm256_storeu_ps(out + 8 * v, Apply(upper, lower, _mm256_loadu_ps(in + 8 * v)));
  }
}

TERVALO_AVX2 void Avx2Rigid(const RunJob& job) {
  const float* m = job.rigid->Data();
  const __m256 upper = _mm256_loadu_ps(m);
  const __m256 lower = _mm256_loadu_ps(m + 8);
  const float* in = &job.in[0].position.x;
  float* out = &job.out[0].position.x;
  for (std::size_t v = 0; v < job.count; ++v) {
    _mm256_storeu_ps(out + 8 * v, Apply(upper, lower, _mm256_loadu_ps(in + 8 * v)));
  }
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
  switch (job.links) {
    case kRigid: return Avx2Rigid(job);
    case 0: return Avx2Loop<0>(job);
    case 1: return Avx2Loop<1>(job);
    case 2: return Avx2Loop<2>(job);
    case 3: return Avx2Loop<3>(job);
    case 4: return Avx2Loop<4>(job);
    default: return Avx2Loop<-1>(job);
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
