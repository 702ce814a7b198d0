// Millisecond clocks: the stand-in for GetTickCount and timeGetTime.
#pragma once

#include <cstdint>

namespace tervalo {

// A source of milliseconds since an arbitrary start. Values wrap at 2^32 like the originals.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t Milliseconds() const = 0;
};

// The real clock, on std::chrono::steady_clock.
class SteadyClock final : public Clock {
 public:
  SteadyClock();
  std::uint32_t Milliseconds() const override;

 private:
  std::int64_t startNanoseconds_;
};

// The clock the programs read: one SteadyClock, started at its first use.
Clock& ProgramClock();

}  // namespace tervalo
