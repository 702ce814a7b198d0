// The viewer's keyboard camera: a message target that steps the camera with six keys, at most
// one step every 100 ms, and draws red, green and blue axis lines of length 20 at the origin.
#pragma once

#include <cstdint>

#include "viewer/message_target.h"

namespace tervalo {

class CameraDevice;
class Clock;
struct ViewerCamera;

class CameraController final : public MessageTarget {
 public:
  static constexpr int kType = 1;
  static constexpr int kDrawPriority = 1;
  // Minimum time between two steps, whichever keys make them.
  static constexpr std::uint32_t kStepIntervalMs = 100;

  // Registers on system with type 1 and draw priority 1 and binds A, D, W, S, Q, E (DIK codes 30,
  // 32, 17, 31, 16, 18) in this order. clock, camera and device are not owned and must outlive
  // the controller.
  CameraController(TargetSystem& system, const Clock& clock, ViewerCamera& camera,
                   CameraDevice& device);

  // TM_DRAW: the axis lines (DrawAxisLines). TM_KEY_HELD: a step when 100 ms have passed since the last one:
  // A / D one unit left / right (along / against look × up), W / S one unit along / against look,
  // Q / E a turn of -1 / +1 degree about up. Answers 1 to every message.
  int HandleMessage(int code, int a, int b) override;

  // Clock time of the last step; 0 before the first.
  std::uint32_t lastStepTime() const { return lastStepTime_; }

  // The distance of one A, D, W or S step in units: 1 unless the fit preference scales it with
  // the character's size. Turns stay 1 degree.
  void SetMoveStep(float units) { moveStep_ = units; }
  float moveStep() const { return moveStep_; }

 private:
  void Step(int keyCode);

  const Clock& clock_;
  ViewerCamera& camera_;
  CameraDevice& device_;
  std::uint32_t lastStepTime_ = 0;
  float moveStep_ = 1.0f;
};

}  // namespace tervalo
