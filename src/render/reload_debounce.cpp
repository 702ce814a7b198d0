#include "render/reload_debounce.h"

namespace tervalo {

void ReloadDebounce::Changed(std::uint32_t nowMs) {
  pending_ = true;
  lastMs_ = nowMs;
}

bool ReloadDebounce::Due(std::uint32_t nowMs, std::uint32_t quietMs) const {
  // The forward distance modulo 2^32, so a wrap of the clock does not stall the reload.
  return pending_ && nowMs - lastMs_ >= quietMs;
}

}  // namespace tervalo
