// Key bindings: which target hears about which key.
#pragma once

#include <array>
#include <memory>

namespace tervalo {

class MessageTarget;

struct KeyBinding {
  int keyCode = 0;                  // keyboard key code (DIK_*), 0 to 255
  MessageTarget* target = nullptr;  // not owned
  int down = 0;                     // the key was down at the last dispatch
  int enabled = 1;                  // 0: skipped by the dispatch
};

// 150 places, each empty or owning one binding; the used length is one more than the highest
// occupied place. Destroying the list deletes every binding.
class KeyBindingList {
 public:
  static constexpr int kCapacity = 150;

  // Stores {keyCode, target, down 0, enabled 1} in the first empty place. Returns the highest
  // occupied index, or -1 (nothing stored) when the list is full or keyCode is outside 0 to 255.
  int BindKey(int keyCode, MessageTarget* target);
  // Deletes every binding of target and empties its place.
  void UnbindTarget(const MessageTarget* target);

  int usedLength() const;
  // The binding at index, or null for an empty place or an index out of range.
  KeyBinding* At(int index) const;

 private:
  std::array<std::unique_ptr<KeyBinding>, kCapacity> places_;
};

}  // namespace tervalo
