// The state of the view aids both programs share on top of their documented behaviour: the
// "Fit to character" preference, the skeleton toggle, the mouse camera (its pivot and drag), and
// the timeline's speed, loop and real-time choices with their clock. Every field starts at the
// value that leaves the programs exactly as documented.
#pragma once

#include "render/mouse_camera.h"
#include "render/timeline.h"
#include "render/view_framing.h"

namespace tervalo {

// A keyboard or drag step under the fit preference: this share of the character's radius.
inline constexpr float kFittedStepShare = 0.05f;

struct ViewAids {
  bool fitToCharacter = false;  // frame after every load, scale steps with the size
  bool showSkeleton = false;    // the overlay toggle (a skeleton-only file shows it anyway)
  // Orbits about the centre of the last framing, else the centre of the character when the
  // first drag or wheel turn after a load began.
  MouseCamera mouse;
  // Timeline choices; at 1×, looping, per draw, playback is the programs' own.
  float speed = 1.0f;
  bool loop = true;
  bool realTime = false;
  TimelineClock clock;

  // True when playback is the timeline's rather than the documented clock's.
  bool CustomPlayback() const { return speed != 1.0f || !loop || realTime; }
  // The step length for a character of the given bounds: fallback without the fit preference or
  // without a character, else kFittedStepShare of its radius.
  float StepFor(const Bounds3& bounds, float fallback) const {
    if (!fitToCharacter || bounds.empty || bounds.Radius() <= 0.0f) return fallback;
    return kFittedStepShare * bounds.Radius();
  }
};

}  // namespace tervalo
