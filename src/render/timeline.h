// The frame arithmetic of the timeline bar shared by both programs: a play range, steps and
// jumps within it, the slider's whole-frame positions, and a clock that turns elapsed time into
// whole frames at a chosen speed, either one frame per due draw or by elapsed time.
#pragma once

#include <cstdint>

namespace tervalo {

// The frames a motion plays: first to last (last ≥ first after Normalised).
struct TimelineRange {
  float first = 0.0f;
  float last = 0.0f;
  TimelineRange Normalised() const;
  float Clamp(float frame) const;
};

// Speeds the bar offers, as factors of the documented rate.
inline constexpr float kMinTimelineSpeed = 0.1f;
inline constexpr float kMaxTimelineSpeed = 4.0f;
float ClampTimelineSpeed(float speed);

// frame + frames, then: looping, wrapped back by (last - first) while beyond last, as the
// programs' own clocks wrap; not looping, stopped at last (*ended set true when it got there;
// ended may be null). A range of one frame always gives first.
float AdvanceTimelineFrame(float frame, float frames, const TimelineRange& range, bool loop,
                           bool* ended);
// One whole frame back (delta < 0) or on from frame (taken to the whole frame nearest it),
// clamped to the range.
float StepTimelineFrame(float frame, int delta, const TimelineRange& range);

// The slider counts whole frames: its ends are the range's first and last frames rounded inwards
// (a range inside one frame gives one position), its value the frame rounded to the nearest.
int SliderMinimum(const TimelineRange& range);
int SliderMaximum(const TimelineRange& range);
int SliderValue(float frame, const TimelineRange& range);

// Turns clock milliseconds into whole frames to advance. speed scales the rate; msPerFrame is
// the file's frame speed (≤ 0 counts as 1). Per draw (realTime false): one frame once
// msPerFrame / speed milliseconds have passed since the last advance — at speed 1 the documented
// rate. Real time: elapsed · speed / msPerFrame frames, the fraction carried to the next call.
class TimelineClock {
 public:
  // Forgets the carry and starts measuring from nowMs.
  void Restart(std::uint32_t nowMs);
  int Frames(std::uint32_t nowMs, float msPerFrame, float speed, bool realTime);

 private:
  std::uint32_t lastMs_ = 0;
  bool started_ = false;
  double carry_ = 0.0;
};

}  // namespace tervalo
