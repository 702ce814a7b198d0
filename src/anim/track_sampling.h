// Sampling a key track at a frame, with the two programs' clamping rules.
#pragma once

#include <cstdint>
#include <span>

#include "charfile/records.h"

namespace tervalo {

enum class SampleRules : std::uint8_t {
  kViewer,      // frame 0 takes the first key; frames at or past the last key take the last key
  kMotionTool,  // startFrame and frames at or past endFrame take the key at or before them
};

// The clamping rules of one sampling pass. Frames are in the tracks' time unit (frames).
struct SampleVariant {
  SampleRules rules = SampleRules::kViewer;
  float startFrame = 0.0f;  // kMotionTool only: the motion's start frame
  float endFrame = 0.0f;    // kMotionTool only: the motion's end frame
};

inline SampleVariant ViewerVariant() { return {}; }
inline SampleVariant MotionToolVariant(float startFrame, float endFrame) {
  return {SampleRules::kMotionTool, startFrame, endFrame};
}

// out = the position track's value at frame: a key's position, or the linear blend of the two
// keys around frame. False, out untouched, for an empty track. Times must be in increasing
// order (equal times allowed) for the result to be the one a scan from key 0 gives.
bool SampleTrack(Vector3& out, std::span<const AnimKey> track, float frame,
                 const SampleVariant& variant);

// out = the rotation track's value at frame: a key's rotation, or QuaternionSlerp of the two
// keys around frame, which may negate the later key's rotation in place (the same rotation).
// False, out untouched, for an empty track.
bool SampleTrack(Quaternion& out, std::span<AnimKey> track, float frame,
                 const SampleVariant& variant);

}  // namespace tervalo
