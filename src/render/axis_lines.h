// The viewer's axis lines at the origin: red along +x, green along +y, blue along +z, each 20
// units long, drawn with the scene's depth test through a CameraDevice.
#pragma once

#include <array>

#include "charfile/records.h"

namespace tervalo {

class CameraDevice;

// Three pairs from the origin to (20, 0, 0), (0, 20, 0), (0, 0, 20); normals +y, tu = tv = 0.
const std::array<MeshVertex, 6>& AxisLineVertices();

// World = identity, ambient 0xFFFFFFFF, then each line with a material whose diffuse and ambient
// are its colour (alpha 0), then ambient 0.
void DrawAxisLines(CameraDevice& device);

}  // namespace tervalo
