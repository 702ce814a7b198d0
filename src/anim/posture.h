// The posture of a character's object as pose, compose, skin and the views of a pose see it. The viewer's
// CharacterObject and the motion tool's ToolObject hold the same members under the same names;
// they differ only in where the tracks live (one pair per object, or one pair per motion). Each
// of those steps is written once as a template over PostureObject, with tracks taken through
// TracksOf; the public overloads for the two types only choose the instantiation.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tool_character.h"

namespace tervalo {

template <class T>
concept PostureObject = requires(T& object) {
  { object.name } -> std::same_as<char(&)[kNameSize]>;
  { object.parentId } -> std::same_as<std::int32_t&>;
  { object.bindWorld } -> std::same_as<Matrix4&>;
  { object.bindLocal } -> std::same_as<Matrix4&>;
  { object.inverseBind } -> std::same_as<Matrix4&>;
  { object.currentWorld } -> std::same_as<Matrix4&>;
  { object.vertices } -> std::same_as<std::vector<MeshVertex>&>;
  { object.deformedVertices } -> std::same_as<std::vector<MeshVertex>&>;
  { object.weights } -> std::same_as<std::vector<VertexWeights>&>;
  { object.vertexCount() } -> std::same_as<std::int32_t>;
};

static_assert(PostureObject<CharacterObject>);
static_assert(PostureObject<ToolObject>);

// An object's pair of key tracks; either may be empty. Interpolation may negate rotation keys in
// place, so the rotations are mutable when the object is.
template <class Key>
struct ObjectTracks {
  std::span<const AnimKey> positions;
  std::span<Key> rotations;
};

// Which tracks of an object a pose pass samples: the viewer object's own, or the tool object's
// tracks of one motion (0 to kMotionCapacity - 1; any other index has none, so the object keeps
// its bindLocal).
struct TrackChoice {
  std::int32_t motion = 0;

  bool Valid() const { return motion >= 0 && motion < kMotionCapacity; }

  ObjectTracks<AnimKey> Of(CharacterObject& o) const { return {o.positionKeys, o.rotationKeys}; }
  ObjectTracks<const AnimKey> Of(const CharacterObject& o) const {
    return {o.positionKeys, o.rotationKeys};
  }
  ObjectTracks<AnimKey> Of(ToolObject& o) const {
    if (!Valid()) return {};
    const auto m = static_cast<std::size_t>(motion);
    return {o.positionKeys[m], o.rotationKeys[m]};
  }
  ObjectTracks<const AnimKey> Of(const ToolObject& o) const {
    if (!Valid()) return {};
    const auto m = static_cast<std::size_t>(motion);
    return {o.positionKeys[m], o.rotationKeys[m]};
  }
};

}  // namespace tervalo
