/*
 * Ties a target's registration to its lifetime and sends each message either straight to the
 * handler or into the queue.
 */
#include "viewer/message_target.h"

#include "viewer/target_system.h"

namespace tervalo {

MessageTarget::MessageTarget(TargetSystem& system, int type)
    : system_(&system), type_(type), registryIndex_(system.registry.Add(this)) {}

MessageTarget::~MessageTarget() {
  system_->bindings.UnbindTarget(this);
  if (registryIndex_ >= 0) system_->registry.Remove(registryIndex_);
  system_->queue.ForgetTarget(this);
}

int MessageTarget::HandleMessage(int, int, int) { return 0; }

int SendTargetMessage(MessageTarget* target, int code, int a, int b) {
  if (target == nullptr) return 0;
  if (code >= 0 && code < TM_DESTROY) {
    target->HandleMessage(code, a, b);
    return 1;
  }
  if (code == TM_DESTROY) {
    target->HandleMessage(code, a, b);
    // The handler must not delete the target itself, or this would delete it twice.
    delete target;
    return 1;
  }
  // Negative codes and those above 7 end here; 1 means queued, not yet handled.
  return target->system().queue.Push({target, code, a, b}) ? 1 : 0;
}

}  // namespace tervalo
