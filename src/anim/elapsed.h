// Milliseconds between two readings of a wrapping 32-bit clock.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tervalo {

// |last - now| on the 2^32 circle, so the clock's wrap after 49.7 days is one step like any other.
inline std::uint32_t ElapsedMilliseconds(std::uint32_t last, std::uint32_t now) {
  const std::uint32_t forward = now - last;
  return std::min(forward, static_cast<std::uint32_t>(0u - forward));
}

}  // namespace tervalo
