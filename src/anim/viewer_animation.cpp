/*
 * Moves playback on by at most one frame per call, however late the call comes, and poses the
 * character only when the frame changed.
 */
#include "anim/viewer_animation.h"

#include "anim/character_pose.h"
#include "anim/elapsed.h"

namespace tervalo {

bool AnimateTick(Scene& scene, ViewerAnimationState& state, const Clock& clock) {
  if (!state.playing || !scene.header) return false;
  SceneHeader& header = *scene.header;
  const std::uint32_t now = clock.Milliseconds();
  if (static_cast<float>(ElapsedMilliseconds(state.lastAdvanceTime, now)) < header.frameSpeed) {
    return false;
  }
  state.lastAdvanceTime = now;
  state.currentFrame += 1.0f;
  // With firstFrame 10 and lastFrame 50, reaching 50 gives 50 - 50 + 10 = 10.
  if (state.currentFrame >= header.lastFrame) {
    state.currentFrame = state.currentFrame - header.lastFrame + header.firstFrame;
  }
  if (state.currentFrame == state.lastSampledFrame) return false;
  state.lastSampledFrame = state.currentFrame;
  PoseCharacter(header.objects, state.currentFrame, ViewerVariant());
  return true;
}

}  // namespace tervalo
