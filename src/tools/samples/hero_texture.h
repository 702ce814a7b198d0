// The sample hero's texture atlas, painted from the same surface parts that make its meshes.
#pragma once

#include <vector>

#include "tools/samples/hero_parts.h"
#include "tools/samples/texture_image.h"

namespace tervalo::samples {

// A kAtlasSize square picture: every part's rectangle painted by its paint function at the
// surface point each texel maps to (the margins repeat the edge), the rest a plain grey.
RgbaImage PaintAtlas(const std::vector<SurfacePart>& parts);

}  // namespace tervalo::samples
