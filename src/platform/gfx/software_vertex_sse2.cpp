/*
 * Instantiates the shared SIMD vertex body with four floats to a vector, or passes the whole range
 * to the scalar routine where the compiler has no SSE2, so this entry can be called in either
 * build.
 */
#include "platform/gfx/software_vertex.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "platform/gfx/software_vertex_simd.h"
#endif

namespace tervalo::gfx {

#if defined(__SSE2__)
namespace {
typedef float Float4 __attribute__((vector_size(16)));
// Casts only relabel the 16 bytes; the instruction rounds correctly, as std::sqrt does.
Float4 Sqrt4(Float4 v) { return reinterpret_cast<Float4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v))); }
}  // namespace

void RunVertexProgramSse2(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                          std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                          std::uint32_t* codes) {
  VertexLanes<Float4, 4, Sqrt4>::Run(p, data, begin, end, clip, screen, codes);
}
#else
// Also what the AVX2 entry ends up in when neither instruction set is compiled in.
void RunVertexProgramSse2(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                          std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                          std::uint32_t* codes) {
  RunVertexProgramScalar(p, data, begin, end, clip, screen, codes);
}
#endif

}  // namespace tervalo::gfx
