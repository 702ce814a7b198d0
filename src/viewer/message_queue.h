// The ring of messages waiting for the next TickTargets.
#pragma once

#include <array>

namespace tervalo {

class MessageTarget;

struct QueuedMessage {
  MessageTarget* target = nullptr;  // null once the target is gone: the entry is skipped
  int code = 0;
  int a = 0;
  int b = 0;
};

class MessageQueue {
 public:
  static constexpr int kCapacity = 1024;

  // Head and count 0, every entry zeroed.
  void Clear();
  // Appends at (head + count) mod kCapacity; false when kCapacity entries wait.
  bool Push(const QueuedMessage& message);
  // Takes the entry at the head into *message; false when empty.
  bool Pop(QueuedMessage* message);
  // Clears the target of every waiting entry addressed to it.
  void ForgetTarget(const MessageTarget* target);

  int head() const { return head_; }
  int count() const { return count_; }

 private:
  std::array<QueuedMessage, kCapacity> entries_{};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace tervalo
