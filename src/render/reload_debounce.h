// When to reload after files changed on disk: an exporter rewrites its files in several steps
// (a temporary file, then a rename, the dump beside it), so a reload waits until no change has
// been seen for a quiet period, and then runs once for the whole burst.
#pragma once

#include <cstdint>

namespace tervalo {

// Milliseconds without a change before the reload runs.
inline constexpr std::uint32_t kReloadQuietMs = 400;

class ReloadDebounce {
 public:
  // A change was seen at nowMs (clock milliseconds; the clock may wrap).
  void Changed(std::uint32_t nowMs);
  // True once a change is pending and quietMs have passed since the last one.
  bool Due(std::uint32_t nowMs, std::uint32_t quietMs = kReloadQuietMs) const;
  // The reload ran: nothing is pending until the next change.
  void Done() { pending_ = false; }
  bool pending() const { return pending_; }

 private:
  bool pending_ = false;
  std::uint32_t lastMs_ = 0;
};

}  // namespace tervalo
