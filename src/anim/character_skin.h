// The skinning of a whole character from flat link arrays, built once from the objects'
// weights and reused pass after pass, optionally spread over several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "anim/posture.h"
#include "anim/skin_kernels.h"
#include "anim/track_sampling.h"

namespace tervalo {

// Characters with fewer vertices than this are skinned on the calling thread alone: below it,
// handing the work to other threads costs more than it saves.
inline constexpr std::size_t kParallelSkinVertices = 50000;

// Per mesh object: its vertices grouped into runs of equal link count, the links as flat
// arrays (bone as an index into the mesh's own bone list, weight as stored), links naming no
// object of the character left out (they add nothing). Build it after loading and again after
// changing any object's weights or vertex count or the number of objects; Fits tells whether
// the counts still match, not whether the weights were edited in place.
class CharacterSkin {
 public:
  void Build(std::span<const CharacterObject> objects);
  void Build(std::span<const ToolObject> objects);
  bool Fits(std::span<const CharacterObject> objects) const;
  bool Fits(std::span<const ToolObject> objects) const;

  // Vertices of all mesh objects together.
  std::size_t VertexCount() const { return vertexCount_; }

  struct Run {
    std::uint32_t first = 0;  // first vertex
    std::uint32_t count = 0;
    std::uint32_t links = 0;  // links per vertex, or skin::kRigid
    std::size_t linkStart = 0;
    bool exactWeights = true;  // every weight passes skin::WeightIsExact
    bool unitWeights = true;   // every weight is exactly 1
  };
  struct Mesh {
    std::int32_t object = 0;
    std::size_t vertexCount = 0;
    std::size_t weightCount = 0;
    std::vector<Run> runs;
    std::vector<std::uint16_t> bones;  // index into palette
    std::vector<float> weights;
    std::vector<std::uint16_t> palette;  // object index of each bone the mesh names
    // The palette's skinning matrices of the pass, each on a cache line of its own so that
    // the loops read a matrix half without crossing lines.
    std::vector<Matrix4, skin::LineAligned<Matrix4>> matrices;
    Matrix4 rigid;                       // the object's own skinning matrix of the pass
    std::vector<skin::SpreadMatrix> spread;  // matrices and rigid (last) spread for AVX2
    bool exactMatrices = false;              // every spread palette matrix SpreadIsExact
  };

 private:
  template <PostureObject Object>
  friend struct SkinPass;
  template <PostureObject Object>
  void BuildOf(std::span<const Object> objects);
  template <PostureObject Object>
  bool FitsOf(std::span<const Object> objects) const;

  std::vector<Mesh> meshes_;
  std::vector<std::uint8_t> usage_;  // per object: kUsedNow, kUsedBefore
  std::vector<Matrix4> now_;
  std::vector<Matrix4> before_;
  std::vector<skin::RunJob> jobs_;  // the pass's runs, kept to spare an allocation per pass
  std::vector<skin::RunJob> pieces_;
  std::size_t objectCount_ = 0;
  std::size_t vertexCount_ = 0;
};

// Deforms every mesh object of the character into its deformedVertices with its bones'
// skinning matrices inverseBind · currentWorld as they are now: the same bits as SkinObject on
// each object. Rebuilds skin when it does not fit the objects. threads: 0 for
// ConfiguredThreadCount(); more than one thread is used only from kParallelSkinVertices
// vertices on.
void SkinCharacter(std::span<CharacterObject> objects, CharacterSkin& skin, int threads = 0);
void SkinCharacter(std::span<ToolObject> objects, CharacterSkin& skin, int threads = 0);

// PoseCharacter (character_pose.h) over a kept skin: every object posed and composed in array
// order, then every mesh skinned as SkinObject would right after its own pose step (a bone
// later in the array with its matrix of the previous pass). Same results as PoseCharacter.
void PoseCharacter(std::span<CharacterObject> objects, float frame, const SampleVariant& variant,
                   CharacterSkin& skin, int threads = 0);
void PoseCharacter(std::span<ToolObject> objects, std::int32_t motion, float frame,
                   const SampleVariant& variant, CharacterSkin& skin, int threads = 0);

}  // namespace tervalo
