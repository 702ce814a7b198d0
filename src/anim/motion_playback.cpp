/*
 * Advances a tool character through its motions: a timed tick either plays the current motion one
 * frame on or blends one step towards a newly selected one, and untimed calls step or jump to a
 * frame. Selecting a motion stores only the blend's two ends; later ticks pose the character from
 * them. Playing, stepping and jumping share PoseCurrentMotion, while a blend composes and skins
 * object by object itself. All of them work on character.playback, where lastTickTime paces both
 * kinds of tick.
 */
#include "anim/motion_playback.h"

#include "anim/character_pose.h"
#include "anim/elapsed.h"
#include "anim/key_search.h"
#include "anim/pose.h"
#include "anim/skinning.h"

namespace tervalo {
namespace {

// The playback state may outlive the motions it names (clearing the character keeps it), so the
// current motion is looked up, never assumed.
const MotionRecord* CurrentMotion(const ToolCharacter& character) {
  const std::int32_t m = character.playback.currentMotion;
  if (m < 0) return nullptr;
  return character.motionTable.GetMotion(m);
}

bool IntervalPassed(PlaybackState& state, std::int64_t interval, const Clock& clock) {
  const std::uint32_t now = clock.Milliseconds();
  const std::uint32_t last = static_cast<std::uint32_t>(state.lastTickTime);
  if (static_cast<std::int64_t>(ElapsedMilliseconds(last, now)) < interval) return false;
  // The new base is now, not last + interval, so lateness is not caught up: with an interval of 33
  // and a last tick at 0, a call at 50 passes and one at 80, only 30 later, does not.
  state.lastTickTime = static_cast<std::int32_t>(now);
  return true;
}

void PoseCurrentMotion(ToolCharacter& character, const MotionRecord& motion) {
  PoseCharacter(character.objects, character.playback.currentMotion,
                character.playback.currentFrame,
                MotionToolVariant(static_cast<float>(motion.startFrame),
                                  static_cast<float>(motion.endFrame)));
}

std::span<AnimKey> Track(std::array<std::vector<AnimKey>, kMotionCapacity>& tracks,
                         std::int32_t motion) {
  // Motions outside the table, such as a negative previousMotion, count as having no keys instead
  // of indexing out of range.
  if (motion < 0 || motion >= kMotionCapacity) return {};
  return tracks[motion];
}

// The blended local matrix of one object for TransitionTick.
Matrix4 BlendLocal(ToolObject& object, const PlaybackState& state, float startFrame, float t,
                   bool done) {
  const std::span<AnimKey> currentRotations = Track(object.rotationKeys, state.currentMotion);
  const std::span<AnimKey> currentPositions = Track(object.positionKeys, state.currentMotion);
  Matrix4 m = object.bindLocal;
  // The current motion alone decides here: an object it leaves unanimated goes straight to its
  // bind pose, whatever the previous motion did with it.
  if (currentRotations.empty() && currentPositions.empty()) {
    MatrixNormalizeAxes(m);
    return m;
  }
  const std::span<AnimKey> previousRotations = Track(object.rotationKeys, state.previousMotion);
  const std::span<AnimKey> previousPositions = Track(object.positionKeys, state.previousMotion);
  // Both tracks must have keys, since FindKeyAtOrBefore returns -1 for an empty one, which cannot
  // index it.
  if (!previousRotations.empty() && !currentRotations.empty()) {
    const AnimKey& a = previousRotations[FindKeyAtOrBefore(previousRotations, state.previousFrame)];
    AnimKey& b = currentRotations[FindKeyAtOrBefore(currentRotations, startFrame)];
    Quaternion q = b.rotation;
    // The last step takes b itself, so the blend ends on the exact key with no rounding.
    if (!done) QuaternionSlerp(q, a.rotation, b.rotation, t);
    MatrixFromQuaternion(m, q);
  } else {
    m.m41 = m.m42 = m.m43 = 0.0f;
    m.m44 = 1.0f;
  }
  Vector3 p{object.bindLocal.m41, object.bindLocal.m42, object.bindLocal.m43};
  if (!previousPositions.empty() && !currentPositions.empty()) {
    const Vector3& a =
        previousPositions[FindKeyAtOrBefore(previousPositions, state.previousFrame)].position;
    const Vector3& b = currentPositions[FindKeyAtOrBefore(currentPositions, startFrame)].position;
    p = done ? b : Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  m.m41 = p.x;
  m.m42 = p.y;
  m.m43 = p.z;
  MatrixNormalizeAxes(m);
  return m;
}

}  // namespace

bool UpdateMotion(ToolCharacter& character, const Clock& clock) {
  if (!character.playback.playing || character.motionTable.MotionCount() == 0) return false;
  const bool posed = character.playback.transitioning ? TransitionTick(character, clock)
                                                      : PlayMotionTick(character, clock);
  AverageSeams(character);
  return posed;
}

bool PlayMotionTick(ToolCharacter& character, const Clock& clock) {
  const MotionRecord* motion = CurrentMotion(character);
  if (motion == nullptr) return false;
  PlaybackState& state = character.playback;
  if (!IntervalPassed(state, motion->speed, clock)) return false;
  state.currentFrame += 1.0f;
  // Ticks do not show endFrame itself: with a range of 10 to 20, frame 19 is followed by 10. The
  // negated test also sends a NaN frame back to startFrame.
  if (!(state.currentFrame < static_cast<float>(motion->endFrame))) {
    state.currentFrame = static_cast<float>(motion->startFrame);
  }
  if (state.currentFrame == state.lastSampledFrame) return false;
  PoseCurrentMotion(character, *motion);
  state.lastSampledFrame = state.currentFrame;
  return true;
}

bool SelectMotion(ToolCharacter& character, std::int32_t index) {
  if (index < 0 || index >= character.motionTable.MotionCount()) return false;
  PlaybackState& state = character.playback;
  state.transitionStep = 0.0f;
  // The old motion and frame are saved before being overwritten. A selection made during a blend
  // from 2 to 5 starts from motion 5 at its start frame, not from the half-blended pose.
  state.previousMotion = state.currentMotion;
  state.previousFrame = state.currentFrame;
  state.currentMotion = index;
  state.transitioning = 1;
  state.currentFrame = static_cast<float>(character.motionTable.GetMotion(index)->startFrame);
  return true;
}

bool TransitionTick(ToolCharacter& character, const Clock& clock) {
  const MotionRecord* motion = CurrentMotion(character);
  if (motion == nullptr) return false;
  PlaybackState& state = character.playback;
  if (!IntervalPassed(state, state.transitionInterval, clock)) return false;
  state.transitionStep += 1.0f;
  const bool done = state.transitionStep >= static_cast<float>(kTransitionSteps);
  const float startFrame = static_cast<float>(motion->startFrame);
  if (done) {
    state.currentFrame = startFrame;
    state.transitioning = 0;
  }
  const float t = state.transitionStep / static_cast<float>(kTransitionSteps);
  std::span<ToolObject> objects = character.objects;
  SkinMatrixCache cache;
  cache.Reset(objects.size());
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(objects.size()); ++i) {
    ComposeWorld(objects, i, BlendLocal(objects[i], state, startFrame, t, done));
    // A mesh earlier in the array may have cached this bone's old matrix; dropping it lets the
    // meshes from here on take the new one.
    cache.Invalidate(i);
    SkinObject(objects, i, cache);
  }
  return true;
}

bool StepFrame(ToolCharacter& character, bool forward) {
  if (character.motionTable.MotionCount() == 0) return false;
  PlaybackState& state = character.playback;
  // SelectMotion has already made the new motion current, so the next step moves on from its start
  // frame.
  if (state.transitioning) {
    state.transitioning = 0;
    return false;
  }
  const MotionRecord* motion = CurrentMotion(character);
  if (motion == nullptr) return false;
  state.currentFrame += forward ? 1.0f : -1.0f;
  if (state.currentFrame < 0.0f) state.currentFrame = 0.0f;
  // Stepping is bounded by the file, not the play range, so it can go past endFrame; the next play
  // tick then wraps to startFrame.
  const float last = static_cast<float>(motion->fileLastFrame);
  if (state.currentFrame >= last) state.currentFrame = last;
  if (state.currentFrame == state.lastSampledFrame) return false;
  PoseCurrentMotion(character, *motion);
  state.lastSampledFrame = state.currentFrame;
  AverageSeams(character);
  return true;
}

bool PoseMotionFrame(ToolCharacter& character, std::int32_t motion, float frame) {
  const MotionRecord* record = motion >= 0 ? character.motionTable.GetMotion(motion) : nullptr;
  // A negative index fails here as well, because it gives no record and is not 0.
  if (record == nullptr && !(motion == 0 && character.motionTable.MotionCount() == 0)) {
    return false;
  }
  PlaybackState& state = character.playback;
  state.currentMotion = motion;
  state.currentFrame = frame;
  state.lastSampledFrame = frame;
  if (record != nullptr) {
    PoseCurrentMotion(character, *record);
  } else {
    // Slot 0 may still hold the tracks of a motion that was removed; none is loaded, so none
    // is used.
    PoseCharacter(character.objects, -1, frame, MotionToolVariant(0.0f, 0.0f));
  }
  AverageSeams(character);
  return true;
}

}  // namespace tervalo
