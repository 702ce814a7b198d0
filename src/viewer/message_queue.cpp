/*
 * A fixed ring whose messages leave in the order they came; a full ring refuses new messages
 * rather than overwrite waiting ones.
 */
#include "viewer/message_queue.h"

namespace tervalo {

void MessageQueue::Clear() {
  entries_.fill(QueuedMessage{});
  head_ = 0;
  count_ = 0;
}

bool MessageQueue::Push(const QueuedMessage& message) {
  if (count_ >= kCapacity) return false;
  // With head 1020 and 10 entries waiting, 1030 mod 1024 puts the new one at 6.
  entries_[(head_ + count_) % kCapacity] = message;
  ++count_;
  return true;
}

bool MessageQueue::Pop(QueuedMessage* message) {
  if (count_ == 0) return false;
  *message = entries_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

void MessageQueue::ForgetTarget(const MessageTarget* target) {
  for (int i = 0; i < count_; ++i) {
    QueuedMessage& entry = entries_[(head_ + i) % kCapacity];
    // The entry keeps its place, so the order and count of the others hold.
    if (entry.target == target) entry.target = nullptr;
  }
}

}  // namespace tervalo
