// The places of the registered message targets. Does not own them.
#pragma once

#include <array>

namespace tervalo {

class MessageTarget;

class TargetRegistry {
 public:
  static constexpr int kCapacity = 1024;

  // Puts target into the first empty place; its index, or -1 when every place is taken.
  int Add(MessageTarget* target);
  // Empties the place; indices outside 0 to kCapacity - 1 are ignored.
  void Remove(int index);
  // The target at index, or null for an empty place or an index out of range.
  MessageTarget* At(int index) const;
  int Count() const;

 private:
  std::array<MessageTarget*, kCapacity> places_{};
};

}  // namespace tervalo
