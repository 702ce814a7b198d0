// The vertex loops of the skinning: one per link count over flat link arrays, each in a
// portable form and, where the processor has it, an AVX2 form chosen at run time. Every form
// rounds exactly as summing w · (inverseBind · currentWorld) link by link from a zero matrix
// and applying the 3x4 part does: the same products and sums in the same order, no fused
// multiply-adds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "charfile/records.h"
#include "math/matrix4.h"

namespace tervalo::skin {

// What one loop deforms: count consecutive vertices, in → out (both count long, may not
// overlap). For a weighted run, vertex v's links are bones[v·links …] and weights[v·links …];
// bones index matrices. For a rigid run (links = kRigid) every vertex takes *rigid.
inline constexpr std::uint32_t kRigid = 0xFFFFFFFFu;

struct RunJob {
  const MeshVertex* in = nullptr;
  MeshVertex* out = nullptr;
  std::size_t count = 0;
  std::uint32_t links = 0;
  const std::uint16_t* bones = nullptr;
  const float* weights = nullptr;
  const Matrix4* matrices = nullptr;
  const Matrix4* rigid = nullptr;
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
