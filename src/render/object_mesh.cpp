#include "render/object_mesh.h"

#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/vertex_formats.h"

namespace tervalo {

void DrawObjectMesh(IDirect3DDevice7& device, const std::vector<MeshVertex>& vertices,
                    const std::vector<MeshVertex>& deformedVertices,
                    const std::vector<std::uint16_t>& indices, bool deformed) {
  // Until something poses the object its deformed array is empty (or left from an earlier
  // character of another size); drawing it would read past the array.
  const bool useDeformed = deformed && deformedVertices.size() == vertices.size();
  const std::vector<MeshVertex>& drawn = useDeformed ? deformedVertices : vertices;
  device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvfUnlitVertex, drawn.data(),
                              static_cast<std::uint32_t>(drawn.size()), indices.data(),
                              static_cast<std::uint32_t>(indices.size()), 0);
}

}  // namespace tervalo
