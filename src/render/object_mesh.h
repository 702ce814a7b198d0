// Drawing one object's mesh, as both programs' frames do.
#pragma once

#include <cstdint>
#include <vector>

#include "charfile/records.h"
#include "platform/gfx/device.h"

namespace tervalo {

// Draws the object's indexed triangles (unlit vertex format): from deformedVertices when deformed
// is set and they are as many as the bind vertices, else from the bind vertices.
void DrawObjectMesh(IDirect3DDevice7& device, const std::vector<MeshVertex>& vertices,
                    const std::vector<MeshVertex>& deformedVertices,
                    const std::vector<std::uint16_t>& indices, bool deformed);

}  // namespace tervalo
