#include "render/view_framing.h"

#include <algorithm>
#include <cmath>

#include "anim/posture.h"

namespace tervalo {
namespace {

Vector3 Origin(const Matrix4& m) { return {m.m41, m.m42, m.m43}; }

template <PostureObject Object, class Place>
Bounds3 Collect(std::span<const Object> objects, bool posed, Place place) {
  Bounds3 box;
  for (const Object& o : objects) {
    // A mesh node's own origin is often far from its vertices (the exporters' world origin);
    // only bones stand where their origin is.
    const bool bone = o.vertices.empty() || IsBipedName(o.name);
    for (const MeshVertex& v : o.vertices) box.Add(place(v.position));
    if (bone) box.Add(place(Origin(o.bindWorld)));
    if (!posed) continue;
    // A deformed array that does not match was never filled for these vertices; the programs
    // draw the bind pose for it, so it adds nothing here.
    if (o.deformedVertices.size() == o.vertices.size()) {
      for (const MeshVertex& v : o.deformedVertices) box.Add(place(v.position));
    }
    if (bone) box.Add(place(Origin(o.currentWorld)));
  }
  return box;
}

}  // namespace

void Bounds3::Add(const Vector3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

float Bounds3::Radius() const { return empty ? 0.0f : 0.5f * VectorLength(max - min); }

Bounds3 CharacterBounds(std::span<const CharacterObject> objects, bool posed) {
  return Collect(objects, posed, [](const Vector3& p) { return p; });
}

Bounds3 CharacterBounds(std::span<const ToolObject> objects, bool posed, const Matrix4& model) {
  return Collect(objects, posed, [&model](const Vector3& p) {
    Vector3 out;
    if (FAILED(TransformPoint(out, p, model))) return p;
    return out;
  });
}

ViewLens ViewerLens() { return {1.0f / 2.0f, 1.0f / 2.8f, 1.0f}; }

ViewLens ToolLens(int fieldOfViewDegrees, int width, int height, float nearPlane) {
  const float half = static_cast<float>(fieldOfViewDegrees) * 3.141592f / 360.0f;
  const float tanHeight = std::tan(half);
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  return {tanHeight * aspect, tanHeight, nearPlane};
}

Vector3 FramedPosition(const Bounds3& box, const Vector3& look, const Vector3& up,
                       const ViewLens& lens, float fill) {
  const Vector3 centre = box.Centre();
  if (box.empty) return centre - look;
  // The corners in the view space of a camera standing at the centre; moving it back by d adds d
  // to every depth, so each corner asks for its own smallest d and the largest one wins.
  Matrix4 view;
  MatrixViewAlong(view, centre, look, up);
  const float tanW = std::max(lens.tanHalfWidth * fill, 1e-6f);
  const float tanH = std::max(lens.tanHalfHeight * fill, 1e-6f);
  float distance = 0.0f;
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                         (i & 4) ? box.max.z : box.min.z};
    Vector3 v;
    TransformPoint(v, corner, view);
    distance = std::max({distance, std::fabs(v.x) / tanW - v.z, std::fabs(v.y) / tanH - v.z,
                         lens.nearPlane * 1.05f - v.z});
  }
  return centre - distance * look;
}

}  // namespace tervalo
