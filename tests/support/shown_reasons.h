// Loads and saves as the programs make them: passed as an operation's Reasons*, test::Shown()
// shows the messages the operation gathered (ShowReasons) when the statement ends, so a test
// that records the message boxes sees their titles and texts as a user would.
#pragma once

#include "platform/reasons.h"
#include "platform/ui/report.h"

namespace tervalo::test {

class Shown {
 public:
  Shown() = default;
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  ~Shown() { ShowReasons(reasons_); }
  operator Reasons*() { return &reasons_; }

 private:
  Reasons reasons_;
};

}  // namespace tervalo::test
