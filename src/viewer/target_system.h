// The message-target framework of one program: registry, deferred queue and key bindings, and
// the three passes the frame loop runs over them.
#pragma once

#include "viewer/key_binding_list.h"
#include "viewer/message_queue.h"
#include "viewer/message_target.h"
#include "viewer/target_registry.h"

namespace tervalo {

class InputDevices;

// Starts empty. Outlives every target made on it.
struct TargetSystem {
  TargetRegistry registry;
  MessageQueue queue;
  KeyBindingList bindings;
};

// Every idle pass, first: reads the keyboard and then the mouse (either failing ends the pass's
// dispatch) and sends each enabled binding of the first usedLength places, in place order,
// TM_KEY_PRESSED when its key went down, TM_KEY_HELD while it stays down and TM_KEY_RELEASED when
// it came up, with the key code in a.
void DispatchKeyBindings(TargetSystem& system, InputDevices& input);
// Every idle pass, second: TM_TICK to every registered target in place order, then the messages
// that were queued when the tick began, in queue order (those queued meanwhile wait a pass).
void TickTargets(TargetSystem& system);
// Once per drawn frame: TM_DRAW to every registered target by ascending draw priority (targets of
// equal priority in place order).
void DrawTargets(TargetSystem& system);

}  // namespace tervalo
