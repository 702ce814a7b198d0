// libFuzzer's entry for one target; TERVALO_FUZZ_FUNCTION names its body (fuzz_targets.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tervalo::fuzz::TERVALO_FUZZ_FUNCTION(data, size);
}
