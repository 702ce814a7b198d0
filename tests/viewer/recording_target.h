// A message target that writes every message it gets into a shared log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "viewer/message_target.h"

namespace tervalo::test_support {

struct Received {
  std::string target;
  int code;
  int a;
  int b;
  friend bool operator==(const Received&, const Received&) = default;
};

class RecordingTarget : public MessageTarget {
 public:
  RecordingTarget(TargetSystem& system, std::vector<Received>* log, std::string name, int type = 0)
      : MessageTarget(system, type), log_(log), name_(std::move(name)) {}

  int HandleMessage(int code, int a, int b) override {
    log_->push_back({name_, code, a, b});
    if (onMessage) onMessage(code, a, b);
    return 1;
  }

  // Runs after a message is logged: lets a test send, bind or destroy from inside a handler.
  std::function<void(int code, int a, int b)> onMessage;

 private:
  std::vector<Received>* log_;
  std::string name_;
};

inline std::ostream& operator<<(std::ostream& os, const Received& r) {
  return os << "{" << r.target << " " << r.code << " " << r.a << " " << r.b << "}";
}

}  // namespace tervalo::test_support
