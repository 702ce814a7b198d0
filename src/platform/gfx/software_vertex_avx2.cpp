/*
 * Instantiates the shared SIMD vertex body with eight floats to a vector where the compiler
 * targets AVX2, and forwards to the SSE2 entry elsewhere, so the symbol exists in both builds.
 */
#include "platform/gfx/software_vertex.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "platform/gfx/software_vertex_simd.h"
#endif

namespace tervalo::gfx {

#if defined(__AVX2__)
namespace {
typedef float Float8 __attribute__((vector_size(32)));
// Handed to VertexLanes as a template argument, because the vector type's operators include no
// square root.
Float8 Sqrt8(Float8 v) {
  return reinterpret_cast<Float8>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v)));
}
}  // namespace

// Call it only where VertexProgramHasAvx2 says so.
void RunVertexProgramAvx2(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                          std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                          std::uint32_t* codes) {
  VertexLanes<Float8, 8, Sqrt8>::Run(p, data, begin, end, clip, screen, codes);
}
#else
// Built without AVX2 (not x86): never chosen, the SSE2 entry stands in.
void RunVertexProgramAvx2(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                          std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                          std::uint32_t* codes) {
  RunVertexProgramSse2(p, data, begin, end, clip, screen, codes);
}
#endif

}  // namespace tervalo::gfx
