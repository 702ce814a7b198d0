/*
 * Draws three coloured lines from the origin. The vertices carry no colour: each line gets its own
 * material, shown under full white ambient light.
 */
#include "render/axis_lines.h"

#include "math/matrix4.h"
#include "render/camera_device.h"

namespace tervalo {
namespace {

MeshVertex AxisVertex(float x, float y, float z) {
  MeshVertex v;
  v.position = {x, y, z};
  v.normal = {0.0f, 1.0f, 0.0f};
  return v;
}

D3DMATERIAL7 AxisMaterial(float r, float g, float b) {
  D3DMATERIAL7 material;
  material.diffuse = {r, g, b, 0.0f};
  material.ambient = {r, g, b, 0.0f};
  return material;
}

}  // namespace

// Built once and shared; the reference stays valid until the program ends.
const std::array<MeshVertex, 6>& AxisLineVertices() {
  static const std::array<MeshVertex, 6> kVertices{AxisVertex(0, 0, 0), AxisVertex(20, 0, 0),
                                                   AxisVertex(0, 0, 0), AxisVertex(0, 20, 0),
                                                   AxisVertex(0, 0, 0), AxisVertex(0, 0, 20)};
  return kVertices;
}

void DrawAxisLines(CameraDevice& device) {
  static const D3DMATERIAL7 kMaterials[3] = {AxisMaterial(1, 0, 0), AxisMaterial(0, 1, 0),
                                             AxisMaterial(0, 0, 1)};
  const std::array<MeshVertex, 6>& vertices = AxisLineVertices();
  // The identity world matrix stays set after the call, so whatever is drawn next has to set its
  // own.
  device.SetWorldTransform(Matrix4{});
  device.SetAmbient(0xFFFFFFFFu);
  for (int axis = 0; axis < 3; ++axis) {
    device.SetMaterial(kMaterials[axis]);
    // Each axis owns two neighbouring vertices: axis 1 draws vertices 2 and 3.
    device.DrawLineList(&vertices[axis * 2], 2);
  }
  // Sets 0 rather than the earlier ambient value; callers that need another must set it again.
  device.SetAmbient(0);
}

}  // namespace tervalo
