/*
 * Computes which frame to show and where the slider stands. TimelineClock turns elapsed time into
 * a frame count, AdvanceTimelineFrame applies such a count within a range, and the slider
 * functions map the result to whole positions. Ranges are normalised before use, so a reversed one
 * acts as its first frame alone. Only the clock keeps state between calls.
 */
#include "render/timeline.h"

#include <algorithm>
#include <cmath>

namespace tervalo {

TimelineRange TimelineRange::Normalised() const {
  return last >= first ? *this : TimelineRange{first, first};
}

float TimelineRange::Clamp(float frame) const {
  const TimelineRange r = Normalised();
  return std::clamp(frame, r.first, r.last);
}

float ClampTimelineSpeed(float speed) {
  // NaN would pass through std::clamp unchanged, so it becomes normal speed, as infinities do.
  if (!std::isfinite(speed)) return 1.0f;
  return std::clamp(speed, kMinTimelineSpeed, kMaxTimelineSpeed);
}

float AdvanceTimelineFrame(float frame, float frames, const TimelineRange& range, bool loop,
                           bool* ended) {
  const TimelineRange r = range.Normalised();
  if (ended != nullptr) *ended = false;
  const float length = r.last - r.first;
  if (length <= 0.0f) return r.first;
  float next = r.Clamp(frame) + frames;
  if (!loop) {
    if (next >= r.last) {
      if (ended != nullptr) *ended = true;
      return r.last;
    }
    return next;
  }
  // Landing exactly on last stays there. In the range 10 to 20, 18 + 5 = 23 wraps to 10 + fmod(13,
  // 10) = 13.
  if (next > r.last) next = r.first + std::fmod(next - r.first, length);
  return next;
}

float StepTimelineFrame(float frame, int delta, const TimelineRange& range) {
  return range.Clamp(std::round(frame) + static_cast<float>(delta));
}

int SliderMinimum(const TimelineRange& range) {
  const TimelineRange r = range.Normalised();
  const int low = static_cast<int>(std::ceil(r.first));
  // For 2.3 to 2.7 the ends round to 3 and 2; taking the smaller gives the single position 2.
  return std::min(low, static_cast<int>(std::floor(r.last)));
}

int SliderMaximum(const TimelineRange& range) {
  const TimelineRange r = range.Normalised();
  return std::max(SliderMinimum(range), static_cast<int>(std::floor(r.last)));
}

int SliderValue(float frame, const TimelineRange& range) {
  if (!std::isfinite(frame)) return SliderMinimum(range);
  return std::clamp(static_cast<int>(std::lround(frame)), SliderMinimum(range),
                    SliderMaximum(range));
}

void TimelineClock::Restart(std::uint32_t nowMs) {
  lastMs_ = nowMs;
  started_ = true;
  carry_ = 0.0;
}

int TimelineClock::Frames(std::uint32_t nowMs, float msPerFrame, float speed, bool realTime) {
  if (!started_) Restart(nowMs);
  const double perFrame = msPerFrame > 0.0f ? msPerFrame : 1.0f;
  const double rate = ClampTimelineSpeed(speed);
  // The clock wraps at 2^32: the gap is the forward distance modulo that.
  const std::uint32_t elapsed = nowMs - lastMs_;
  if (!realTime) {
    // lastMs_ stays put here, so short draws add up until a frame is due.
    if (static_cast<double>(elapsed) < perFrame / rate) return 0;
    lastMs_ = nowMs;
    return 1;
  }
  lastMs_ = nowMs;
  // With 40 ms per frame at speed 2, 50 ms add 2.5: two frames now, 0.5 carried.
  carry_ += static_cast<double>(elapsed) * rate / perFrame;
  // A long stall (a modal box) would otherwise come back as a burst of whole loops.
  carry_ = std::min(carry_, 1000.0);
  const double whole = std::floor(carry_);
  carry_ -= whole;
  return static_cast<int>(whole);
}

}  // namespace tervalo
