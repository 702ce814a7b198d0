/*
 * Blends each vertex's bone matrices into a deformed mesh, and can then close the seams between
 * objects. The SkinObject overloads all end in one template, which reads matrices through a
 * SkinMatrixCache: the caller's, shared across the objects of a pose pass, or a new one for a
 * single object. AverageSeams reads and rewrites the deformedVertices that skinning leaves, so it
 * must run after the objects it joins are skinned.
 */
#include "anim/skinning.h"

#include "anim/posture.h"
#include "anim/skin_rows.h"

namespace tervalo {
namespace {

using skin::Deform;
using skin::Rows;
using skin::RowsOf;

template <PostureObject Object>
void SkinObjectOf(std::span<Object> objects, std::int32_t index, SkinMatrixCache& cache) {
  Object& object = objects[index];
  const std::size_t vertexCount = object.vertices.size();
  if (vertexCount == 0) return;
  object.deformedVertices.resize(vertexCount);
  const Rows rigid = RowsOf(cache.Get(index, object.inverseBind, object.currentWorld));
  const std::size_t weighted = object.weights.size();
  const std::size_t boneCount = objects.size();
  for (std::size_t v = 0; v < vertexCount; ++v) {
    if (v >= weighted) {
      Deform(object.vertices[v], rigid, object.deformedVertices[v]);
      continue;
    }
    // Accumulated from zero link by link, as the straightforward form does: the sum's rounding
    // (and the sign of a zero) depends on it.
    Rows s{};
    for (const BoneWeight& link : object.weights[v].links) {
      // Tested before Get, which does no range check of its own. The other weights are not scaled
      // up: if a 0.25 link is skipped, the remaining 0.75 also scales the translation, and a
      // vertex with no usable link lands at the origin.
      if (link.bone >= boneCount) continue;
      const Object& bone = objects[link.bone];
      const Rows b = RowsOf(cache.Get(link.bone, bone.inverseBind, bone.currentWorld));
      const float w = link.weight;
      s.r[0] += w * b.r[0];
      s.r[1] += w * b.r[1];
      s.r[2] += w * b.r[2];
      s.r[3] += w * b.r[3];
    }
    Deform(object.vertices[v], s, object.deformedVertices[v]);
  }
}

template <PostureObject Object>
void SkinAlone(std::span<Object> objects, std::int32_t index) {
  // A new cache starts all stale, so each bone's matrix comes from its present currentWorld.
  SkinMatrixCache cache;
  cache.Reset(objects.size());
  SkinObjectOf(objects, index, cache);
}

}  // namespace

void SkinMatrixCache::Reset(std::size_t count) {
  matrices_.resize(count);
  // Clearing the flags is enough: old matrices may stay, since Get overwrites a stale one before
  // returning it.
  fresh_.assign(count, 0);
}

void SkinObject(std::span<CharacterObject> objects, std::int32_t index) {
  SkinAlone(objects, index);
}

void SkinObject(std::span<ToolObject> objects, std::int32_t index) { SkinAlone(objects, index); }

void SkinObject(std::span<CharacterObject> objects, std::int32_t index, SkinMatrixCache& cache) {
  SkinObjectOf(objects, index, cache);
}

void SkinObject(std::span<ToolObject> objects, std::int32_t index, SkinMatrixCache& cache) {
  SkinObjectOf(objects, index, cache);
}

void AverageSeams(ToolCharacter& character) {
  std::vector<ToolObject>& objects = character.objects;
  for (const WeldGroup& group : character.weldGroups) {
    // count bounds the reads of members and divides the sums, so it is checked before either.
    if (group.count < 1 || group.count > kWeldGroupMembers) continue;
    bool valid = true;
    for (std::int32_t m = 0; m < group.count && valid; ++m) {
      const WeldGroup::Member& member = group.members[m];
      valid =
          member.object >= 0 && member.object < character.ObjectCount() && member.vertex >= 0 &&
          static_cast<std::size_t>(member.vertex) < objects[member.object].deformedVertices.size();
    }
    if (!valid) continue;
    // Summed in double, where up to eight equal floats add up exactly, so a group whose members
    // already coincide keeps their position to the bit.
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (std::int32_t m = 0; m < group.count; ++m) {
      const Vector3& p =
          objects[group.members[m].object].deformedVertices[group.members[m].vertex].position;
      sx += p.x;
      sy += p.y;
      sz += p.z;
    }
    const Vector3 mean{static_cast<float>(sx / group.count), static_cast<float>(sy / group.count),
                       static_cast<float>(sz / group.count)};
    // Written only after the whole sum is taken; x values 1.0 and 1.5 both become 1.25. A later
    // group sharing a vertex averages this moved position.
    for (std::int32_t m = 0; m < group.count; ++m) {
      objects[group.members[m].object].deformedVertices[group.members[m].vertex].position = mean;
    }
  }
}

}  // namespace tervalo
