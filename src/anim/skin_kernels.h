// The vertex loops of the skinning: one per link count over flat link arrays, each in a
// portable form and, where the processor has it, an AVX2 form chosen at run time. Every form
// rounds exactly as summing w · (inverseBind · currentWorld) link by link from a zero matrix
// and applying the 3x4 part does: the same products and sums in the same order, no fused
// multiply-adds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "charfile/records.h"
#include "math/matrix4.h"

namespace tervalo::skin {

// What one loop deforms: count consecutive vertices, in → out (both count long, may not
// overlap). For a weighted run, vertex v's links are bones[v·links …] and weights[v·links …];
// bones index matrices. For a rigid run (links = kRigid) every vertex takes *rigid.
inline constexpr std::uint32_t kRigid = 0xFFFFFFFFu;

// A skinning matrix spread for the AVX2 loops: rows 1 to 3 as (mi1 mi2 mi3 0 mi1 mi2 mi3 0), so
// that one product serves the position (low half) and the normal (high half), and row 4 as
// (m41 m42 m43 0 -0 -0 -0 0): adding -0 to a normal leaves it as it is.
struct alignas(32) SpreadMatrix {
  float rows[4][8];
};
void Spread(SpreadMatrix& out, const Matrix4& m);

// Whether w · e == 0 + w · e, bit for bit, for every element e of m that the loops use and every
// weight w that WeightIsExact accepts: no element is -0, NaN, infinite or so small that a
// product could round to zero.
bool SpreadIsExact(const SpreadMatrix& m);
// Spreads matrices[0 … count) into out (count long) and tells whether every one SpreadIsExact;
// with AVX2 the same bits in a few operations a matrix.
bool SpreadAll(SpreadMatrix* out, const Matrix4* matrices, std::size_t count);
// w is a finite float from 2^-20 up.
inline bool WeightIsExact(float w) { return w >= 0x1p-20f && w <= 0x1p100f; }

// An allocator that starts arrays on a 64-byte cache line.
template <class T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <class U>
  LineAligned(const LineAligned<U>&) {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64}));
  }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{64}); }
  friend bool operator==(const LineAligned&, const LineAligned&) { return true; }
};

struct RunJob {
  const MeshVertex* in = nullptr;
  MeshVertex* out = nullptr;
  std::size_t count = 0;
  std::uint32_t links = 0;
  const std::uint16_t* bones = nullptr;
  const float* weights = nullptr;
  const Matrix4* matrices = nullptr;
  const Matrix4* rigid = nullptr;
  // The same matrices spread (Spread), for the AVX2 loops.
  const SpreadMatrix* spread = nullptr;
  const SpreadMatrix* spreadRigid = nullptr;
  // Fetch the input and the output's lines ahead of the loop: for runs far larger than the
  // caches, where every line comes from memory and the loop would otherwise wait for each.
  bool prefetch = false;
  // Every weight of the run passes WeightIsExact and every matrix SpreadIsExact: the loops
  // start the sum from the first product instead of adding it to zero (the same bits).
  bool exactFirstProduct = false;
  // Every weight of a one-link run is exactly 1 (vertices bound rigidly to their bone). With
  // exactFirstProduct, 1 · e == e, so the AVX2 loop applies each bone's spread matrix as it is.
  bool unitWeights = false;
};

// Deforms the run's vertices: positions and normals from the blended matrix, texture
// coordinates copied. Uses the AVX2 loops when the processor has AVX2.
void DeformRun(const RunJob& job);

// The two forms on their own, for comparing them: DeformRunAvx2 must only be called when
// HasAvx2() is true.
void DeformRunPortable(const RunJob& job);
void DeformRunAvx2(const RunJob& job);
bool HasAvx2();

}  // namespace tervalo::skin
