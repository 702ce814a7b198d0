/*
 * Places are found by linear search from 0, so a freed index is given out again and may later
 * stand for a different target.
 */
#include "viewer/target_registry.h"

#include <algorithm>

namespace tervalo {

int TargetRegistry::Add(MessageTarget* target) {
  for (int i = 0; i < kCapacity; ++i) {
    if (places_[i] == nullptr) {
      places_[i] = target;
      return i;
    }
  }
  return -1;
}

void TargetRegistry::Remove(int index) {
  if (index >= 0 && index < kCapacity) places_[index] = nullptr;
}

MessageTarget* TargetRegistry::At(int index) const {
  return index >= 0 && index < kCapacity ? places_[index] : nullptr;
}

// Scans the places each time, as no running total is kept.
int TargetRegistry::Count() const {
  return static_cast<int>(
      std::count_if(places_.begin(), places_.end(), [](MessageTarget* t) { return t != nullptr; }));
}

}  // namespace tervalo
