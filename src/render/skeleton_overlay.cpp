/*
 * Turns the objects of a character into a line list and draws it on top of the scene. The
 * overloads for the two object types forward to shared templates, so both programs get the same
 * geometry from their own records. DrawCharacterSkeleton sizes the joint crosses from the
 * character's bounds, builds the list and passes it to DrawSkeletonOverlay, which saves the device
 * state it changes and puts it back. Nothing is kept between calls: the matrices must already hold
 * the wanted pose, and the list is built again for every draw.
 */
#include "render/skeleton_overlay.h"

#include "anim/posture.h"
#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/vertex_formats.h"
#include "render/view_framing.h"

namespace tervalo {
namespace {

MeshVertex LineVertex(const Vector3& p) {
  MeshVertex v;
  v.position = p;
  v.normal = {0.0f, 1.0f, 0.0f};
  return v;
}

template <PostureObject Object>
std::vector<MeshVertex> Lines(std::span<const Object> objects, bool posed, float markerSize) {
  std::vector<MeshVertex> lines;
  const auto origin = [posed](const Object& o) {
    const Matrix4& m = posed ? o.currentWorld : o.bindWorld;
    return Vector3{m.m41, m.m42, m.m43};
  };
  const auto count = static_cast<std::int32_t>(objects.size());
  for (const Object& o : objects) {
    if (!IsSkeletonBone(o.name, o.vertexCount())) continue;
    const Vector3 p = origin(o);
    // A parentId outside 0 to count - 1 gives a cross without a line, which also keeps the index
    // below in range. The parent may stand before or after its child, since finished matrices are
    // read here and none are computed.
    if (o.parentId >= 0 && o.parentId < count) {
      const Object& parent = objects[static_cast<std::size_t>(o.parentId)];
      if (IsSkeletonBone(parent.name, parent.vertexCount())) {
        lines.push_back(LineVertex(p));
        lines.push_back(LineVertex(origin(parent)));
      }
    }
    // A bone adds 6 vertices, or 8 with a parent line. With markerSize 2 and an origin at (10, 0,
    // 0), the x pair runs from (8, 0, 0) to (12, 0, 0).
    const Vector3 axes[3] = {{markerSize, 0, 0}, {0, markerSize, 0}, {0, 0, markerSize}};
    for (const Vector3& a : axes) {
      lines.push_back(LineVertex(p - a));
      lines.push_back(LineVertex(p + a));
    }
  }
  return lines;
}

// An empty span gives true as well, as no object speaks against it.
template <PostureObject Object>
bool NoMeshes(std::span<const Object> objects) {
  for (const Object& o : objects) {
    if (o.vertexCount() != 0) return false;
  }
  return true;
}

}  // namespace

bool IsSkeletonBone(const char* name, int vertexCount) {
  return vertexCount == 0 || IsBipedName(name);
}

std::vector<MeshVertex> SkeletonLineList(std::span<const CharacterObject> objects, bool posed,
                                         float markerSize) {
  return Lines(objects, posed, markerSize);
}

std::vector<MeshVertex> SkeletonLineList(std::span<const ToolObject> objects, bool posed,
                                         float markerSize) {
  return Lines(objects, posed, markerSize);
}

bool HasNoMeshes(std::span<const CharacterObject> objects) { return NoMeshes(objects); }
bool HasNoMeshes(std::span<const ToolObject> objects) { return NoMeshes(objects); }

void DrawSkeletonOverlay(IDirect3DDevice7& device, const std::vector<MeshVertex>& lines) {
  if (lines.empty()) return;
  std::uint32_t depth = D3DZB_TRUE;
  // The result is not looked at; depth starts as D3DZB_TRUE so that the restore at the end has a
  // usable value even if the call leaves it unwritten.
  device.GetRenderState(D3DRENDERSTATE_ZENABLE, &depth);
  D3DMATERIAL7 kept;
  device.GetMaterial(&kept);
  // The next frame's first lines (the viewer's axes) draw with whatever texture is left set.
  Ref<IDirectDrawSurface7> keptTexture;
  // GetTexture adds a reference, which keptTexture holds until the function ends, so the texture
  // outlives being unbound from the stage during the draw.
  device.GetTexture(0, &keptTexture);

  // Emissive only: the light and the ambient level add nothing, so the colour is the same
  // whatever the programs' light does.
  D3DMATERIAL7 colour;
  colour.emissive = {kSkeletonRed, kSkeletonGreen, kSkeletonBlue, 1.0f};
  device.SetTexture(0, nullptr);
  device.SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  device.SetMaterial(&colour);
  // The count is in vertices, two for each line.
  device.DrawPrimitive(D3DPT_LINELIST, kFvfUnlitVertex, lines.data(),
                       static_cast<std::uint32_t>(lines.size()), 0);
  device.SetMaterial(&kept);
  device.SetTexture(0, keptTexture.get());
  device.SetRenderState(D3DRENDERSTATE_ZENABLE, depth);
}

void DrawCharacterSkeleton(IDirect3DDevice7& device, std::span<const CharacterObject> objects,
                           bool posed) {
  const float marker = kJointMarkerShare * CharacterBounds(objects, posed).Radius();
  DrawSkeletonOverlay(device, SkeletonLineList(objects, posed, marker));
}

void DrawCharacterSkeleton(IDirect3DDevice7& device, std::span<const ToolObject> objects,
                           bool posed) {
  // A default Matrix4 is the identity, so the radius is measured in the same space as the points
  // of the list.
  const float marker = kJointMarkerShare * CharacterBounds(objects, posed, Matrix4{}).Radius();
  DrawSkeletonOverlay(device, SkeletonLineList(objects, posed, marker));
}

}  // namespace tervalo
