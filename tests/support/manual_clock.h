// A clock that only moves when told to: tests drive time with it.
#pragma once

#include <cstdint>

#include "platform/clock/clock.h"

namespace tervalo {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint32_t start = 0) : now_(start) {}
  std::uint32_t Milliseconds() const override { return now_; }
  void Set(std::uint32_t ms) { now_ = ms; }
  void Advance(std::uint32_t ms) { now_ += ms; }

 private:
  std::uint32_t now_;
};

}  // namespace tervalo
