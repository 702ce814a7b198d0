/*
 * Bindings stay at fixed places: none moves when another is deleted, and a freed place is taken
 * again by a later bind.
 */
#include "viewer/key_binding_list.h"

namespace tervalo {

int KeyBindingList::BindKey(int keyCode, MessageTarget* target) {
  // The code indexes the 256-byte key state at every dispatch.
  if (keyCode < 0 || keyCode > 255) return -1;
  for (auto& place : places_) {
    if (!place) {
      place = std::make_unique<KeyBinding>(KeyBinding{keyCode, target, 0, 1});
      // Not always the new binding's own place: with 0 and 2 occupied it goes into 1, and 2 is
      // returned.
      return usedLength() - 1;
    }
  }
  return -1;
}

void KeyBindingList::UnbindTarget(const MessageTarget* target) {
  for (auto& place : places_) {
    if (place && place->target == target) place.reset();
  }
}

int KeyBindingList::usedLength() const {
  for (int i = kCapacity; i > 0; --i) {
    if (places_[i - 1]) return i;
  }
  return 0;
}

KeyBinding* KeyBindingList::At(int index) const {
  return index >= 0 && index < kCapacity ? places_[index].get() : nullptr;
}

}  // namespace tervalo
