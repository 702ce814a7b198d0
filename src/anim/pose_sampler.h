// Sampling the local matrices of a whole character pass after pass, with what can be worked out
// once kept between passes: a key cursor per track, one key search for a position and rotation
// track that share their key times, and each pair of rotation keys' angle and its sine.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "anim/posture.h"
#include "anim/track_sampling.h"

namespace tervalo {

class PoseSampler {
 public:
  // Prepares the tracks of every object (in the motion tool, its tracks of motion). Build again
  // after changing key times or rotations other than by sampling; Fits tells whether the key
  // counts and arrays are still the ones prepared, not whether keys were edited in place.
  void Build(std::span<const CharacterObject> objects);
  void Build(std::span<const ToolObject> objects, std::int32_t motion);
  bool Fits(std::span<const CharacterObject> objects) const;
  bool Fits(std::span<const ToolObject> objects, std::int32_t motion) const;

  // locals[i] = PoseObject(objects[i], frame, variant) for every object, with the same rotation
  // keys negated in place as the interpolation does: bit for bit but for the sines of the
  // interpolation, which are taken from a series accurate to far below a float's rounding
  // (within 1e-6 of PoseObject). Rebuilds when it does not fit. locals must hold one matrix per
  // object.
  void Sample(std::span<CharacterObject> objects, float frame, const SampleVariant& variant,
              std::span<Matrix4> locals);
  void Sample(std::span<ToolObject> objects, std::int32_t motion, float frame,
              const SampleVariant& variant, std::span<Matrix4> locals);

  struct Track {
    const AnimKey* keys = nullptr;
    std::uint32_t count = 0;
    bool ordered = true;      // times never decrease: the cursor gives the search's key
    std::uint32_t lower = 0;  // cursor: the first key whose time is not below the last frame
    float endFrame = 0.0f;    // motion tool: the end frame of the cached high key
    std::int32_t high = -1;   // its FindKeyAtOrBefore, -1 before the first use
  };
  struct Entry {
    Track position;
    Track rotation;
    bool sharedTimes = false;  // both ordered with equal key times: one search serves both
    // Per rotation key pair k, k + 1: acos of |dot| and its sine (the sign of the dot does not
    // change them), or a negative angle where the pair is close enough to blend linearly.
    std::vector<float> theta;
    std::vector<float> sinTheta;
  };

 private:
  template <PostureObject Object>
  void BuildOf(std::span<const Object> objects, TrackChoice tracks);
  template <PostureObject Object>
  bool FitsOf(std::span<const Object> objects, TrackChoice tracks) const;
  template <PostureObject Object>
  void SampleOf(std::span<Object> objects, TrackChoice tracks, float frame,
                const SampleVariant& variant, std::span<Matrix4> locals);


 public:
  // The rotation work of a pass, gathered so that several bones are finished together: one
  // column per object, padded to whole groups of eight. Per column a mode (kRows: the 3x3 part
  // in is taken as it is; kKey: key a; kLinear, kSlerp: keys a and b, b already negated in place
  // as QuaternionSlerp does, blended by t), and the rows out, unit length.
  enum Mode : std::int32_t { kRows, kKey, kLinear, kSlerp };
  enum Field { kAw, kAx, kAy, kAz, kBw, kBx, kBy, kBz, kT, kTheta, kSinTheta, kIn, kOut = kIn + 9,
               kFields = kOut + 9 };
  struct Batch {
    std::size_t stride = 0;
    std::vector<float> values;  // kFields rows of stride columns
    std::vector<std::int32_t> modes;
    float* Field(int f) { return values.data() + static_cast<std::size_t>(f) * stride; }
  };
  static void FinishRotations(Batch& batch);

 private:
  std::vector<Entry> entries_;
  Batch batch_;
};

}  // namespace tervalo
