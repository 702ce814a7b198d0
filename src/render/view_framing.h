// Fitting a camera to a character: the box around what is drawn (bind pose and current pose,
// meshes and bone origins) and the camera position that shows the whole box, keeping the view
// direction. Plain maths on the character records; no device.
#pragma once

#include <span>

#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "math/matrix4.h"
#include "math/vector3.h"

namespace tervalo {

// An axis-aligned box in world units; empty until the first point.
struct Bounds3 {
  Vector3 min;
  Vector3 max;
  bool empty = true;

  void Add(const Vector3& p);
  Vector3 Centre() const { return 0.5f * (min + max); }
  // Half the diagonal: the radius of the sphere through the corners (0 when empty).
  float Radius() const;
};

// Every bind-pose vertex and bone origin (row 4 of bindWorld; bones are Biped nodes and nodes
// without a mesh) of the objects; with posed also every deformed vertex (objects whose deformed
// array matches their vertex count) and every current bone origin (row 4 of currentWorld). Empty
// without objects.
Bounds3 CharacterBounds(std::span<const CharacterObject> objects, bool posed);
// The same for the motion tool's objects, each point taken through model (the character's
// modelMatrix, which the tool draws them with).
Bounds3 CharacterBounds(std::span<const ToolObject> objects, bool posed, const Matrix4& model);

// The half-extents of a perspective view at distance 1: a point (x, y, z) in view space is inside
// when |x| ≤ tanHalfWidth · z and |y| ≤ tanHalfHeight · z.
struct ViewLens {
  float tanHalfWidth = 1.0f;
  float tanHalfHeight = 1.0f;
  float nearPlane = 1.0f;
};

// The viewer's fixed projection (_11 2.0, _22 2.8, near plane 1).
ViewLens ViewerLens();
// The motion tool's projection: fieldOfViewDegrees vertically, width / height wider across,
// near plane nearPlane. A zero height counts as 1.
ViewLens ToolLens(int fieldOfViewDegrees, int width, int height, float nearPlane);

// The share of the picture's limiting side the framed box takes (its tightest corner touches it).
inline constexpr float kFramedFill = 0.75f;

// The camera position that looks along look (unit) with up (unit, perpendicular to look) at the
// box's centre from just far enough for every corner to lie within fill of the lens's extents
// (0 < fill ≤ 1) and beyond its near plane. An empty box gives centre - look: the caller keeps its
// camera instead.
Vector3 FramedPosition(const Bounds3& box, const Vector3& look, const Vector3& up,
                       const ViewLens& lens, float fill = kFramedFill);

}  // namespace tervalo
