// The viewer's animation clock over its Scene.
#pragma once

#include <cstdint>

#include "charfile/scene.h"
#include "platform/clock/clock.h"

namespace tervalo {

// The viewer's playback state; it lives as long as the viewer, and loading does not reset it.
struct ViewerAnimationState {
  bool playing = false;               // toggled by the viewer's keyboard
  float currentFrame = 0.0f;          // frame being shown
  float lastSampledFrame = 0.0f;      // frame of the last pose
  std::uint32_t lastAdvanceTime = 0;  // clock milliseconds of the last advance
};

// One pass of the viewer's clock: while playing with a character loaded, and at least the
// header's frameSpeed milliseconds after the last advance, moves to the next frame (wrapping at
// lastFrame back by lastFrame - firstFrame) and, when the frame changed, poses, composes and
// skins every object with the viewer's sampling rules. True when it posed.
bool AnimateTick(Scene& scene, ViewerAnimationState& state, const Clock& clock = ProgramClock());

}  // namespace tervalo
