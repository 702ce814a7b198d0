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

// A clock that only moves when told to: tests drive time with it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint32_t start = 0) : now_(start) {}
  std::uint32_t Milliseconds() const override { return now_; }
  void Set(std::uint32_t ms) { now_ = ms; }
  void Advance(std::uint32_t ms) { now_ += ms; }

 private:
  std::uint32_t now_;
};

// The clock the programs read: one SteadyClock, started at its first use.
Clock& ProgramClock();

}  // namespace tervalo
