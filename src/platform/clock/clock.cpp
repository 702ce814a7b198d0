/*
 * Counts milliseconds from a clock's construction on a monotonic source, so system time changes
 * don't disturb it.
 */
#include "platform/clock/clock.h"

#include <chrono>

namespace tervalo {
namespace {

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SteadyClock::SteadyClock() : startNanoseconds_(NowNanoseconds()) {}

std::uint32_t SteadyClock::Milliseconds() const {
  // Wraps to 0 after about 49.7 days; compare readings by unsigned subtraction.
  return static_cast<std::uint32_t>((NowNanoseconds() - startNanoseconds_) / 1000000);
}

Clock& ProgramClock() {
  // Built on first call, which becomes its zero.
  static SteadyClock steady;
  return steady;
}

}  // namespace tervalo
