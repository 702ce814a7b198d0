// The base of every object that takes messages, and the message codes.
#pragma once

namespace tervalo {

struct TargetSystem;

// Codes 0 to 7 are handled at once by SendTargetMessage; any other code is queued and handled
// during the next TickTargets. a and b per code: key codes carry the DIK code in a; others 0.
inline constexpr int TM_DRAW = 2;
inline constexpr int TM_KEY_PRESSED = 3;
inline constexpr int TM_KEY_RELEASED = 4;
inline constexpr int TM_KEY_HELD = 5;
inline constexpr int TM_TICK = 6;
// Handled, then the target is deleted: send it only to targets made with new.
inline constexpr int TM_DESTROY = 7;

// A target registers itself in its system's registry on construction (it stays unregistered,
// registryIndex -1, when all places are taken) and on destruction drops its key bindings, its
// place and its queued messages. Targets must be destroyed before their TargetSystem.
class MessageTarget {
 public:
  explicit MessageTarget(TargetSystem& system, int type = 0);
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  // The message's result; the base class ignores every message and answers 0.
  virtual int HandleMessage(int code, int a, int b);

  TargetSystem& system() const { return *system_; }
  // The kind number of the derived class (0 by default).
  int type() const { return type_; }
  // The place in the registry, or -1 when unregistered.
  int registryIndex() const { return registryIndex_; }
  // DrawTargets order, lower first; 0 at construction.
  int drawPriority() const { return drawPriority_; }
  void SetDrawPriority(int priority) { drawPriority_ = priority; }

 private:
  TargetSystem* system_;
  int type_;
  int registryIndex_;
  int drawPriority_ = 0;
};

// 0 for a null target. Codes 0 to 6: HandleMessage, then 1. TM_DESTROY: HandleMessage, delete the
// target, 1. Other codes: queued for the next TickTargets, 1, or 0 when the queue is full.
int SendTargetMessage(MessageTarget* target, int code, int a, int b);

}  // namespace tervalo
