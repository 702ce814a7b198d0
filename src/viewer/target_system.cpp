#include "viewer/target_system.h"

#include <algorithm>
#include <vector>

#include "viewer/input_devices.h"

namespace tervalo {

void DispatchKeyBindings(TargetSystem& system, InputDevices& input) {
  const int n = system.bindings.usedLength();
  if (FAILED(input.ReadKeyboard())) return;
  if (FAILED(input.ReadMouse())) return;
  for (int i = 0; i < n; ++i) {
    // Looked up afresh for every place: a handler may unbind or destroy targets, deleting
    // bindings, so nothing of a binding is touched after its message went out.
    KeyBinding* binding = system.bindings.At(i);
    if (binding == nullptr || binding->target == nullptr || !binding->enabled) continue;
    const int key = binding->keyCode;
    MessageTarget* target = binding->target;
    if (input.IsKeyDown(key)) {
      const bool wasDown = binding->down != 0;
      binding->down = 1;
      SendTargetMessage(target, wasDown ? TM_KEY_HELD : TM_KEY_PRESSED, key, 0);
    } else if (binding->down) {
      binding->down = 0;
      SendTargetMessage(target, TM_KEY_RELEASED, key, 0);
    }
  }
}

void TickTargets(TargetSystem& system) {
  for (int i = 0; i < TargetRegistry::kCapacity; ++i) {
    if (MessageTarget* target = system.registry.At(i)) SendTargetMessage(target, TM_TICK, 0, 0);
  }
  const int n = system.queue.count();
  for (int i = 0; i < n; ++i) {
    QueuedMessage message;
    if (!system.queue.Pop(&message)) break;
    if (message.target != nullptr)
      message.target->HandleMessage(message.code, message.a, message.b);
  }
}

void DrawTargets(TargetSystem& system) {
  struct Entry {
    int priority;
    int index;
    MessageTarget* target;
  };
  std::vector<Entry> order;
  for (int i = 0; i < TargetRegistry::kCapacity; ++i) {
    if (MessageTarget* target = system.registry.At(i)) {
      order.push_back({target->drawPriority(), i, target});
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
  for (const Entry& entry : order) {
    // A draw handler may have destroyed a target listed after it.
    if (system.registry.At(entry.index) == entry.target) {
      SendTargetMessage(entry.target, TM_DRAW, 0, 0);
    }
  }
}

}  // namespace tervalo
