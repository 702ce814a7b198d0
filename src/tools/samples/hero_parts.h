// The sample hero's body and sword as parametric surface parts. Each part is a closed tube
// (u around it from 0 to 1, the seam at the back; v along it from 0 to 1) with a cap at each
// end, its rectangle of the texture atlas, its Physique weights and its paint. The same
// description makes the triangle mesh (hero_mesh.h) and draws the texture (hero_texture.h), so
// what is painted lands where it belongs on the figure. Host axes, bind pose, scene units.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/modelhost/point3.h"
#include "tools/samples/hero_skeleton.h"

namespace tervalo::samples {

inline constexpr int kAtlasSize = 256;  // the texture is kAtlasSize x kAtlasSize pixels
inline constexpr int kAtlasMargin = 2;  // pixels painted around each part's own area

// A colour with components 0 to 1.
struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

// Pixels [x0, x1) x [y0, y1) of the atlas, rows from the top of the image. The part's (u, v)
// square maps to the rectangle less kAtlasMargin on every side; v = 0 is the upper edge.
struct AtlasRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
};

struct Influence {
  int bone = 0;  // index into HeroSkeleton::bones()
  float weight = 1.0f;
};

struct SurfacePart {
  std::string name;
  AtlasRect rect;
  int rings = 2;     // rings of vertices along v, at v = i / (rings - 1)
  int segments = 3;  // vertices around each ring, at u = j / segments
  std::uint32_t smoothing = 1;
  std::function<modelhost::Point3(float u, float v)> surface;
  modelhost::Point3 startCap;  // the vertex that closes the ring at v = 0
  modelhost::Point3 endCap;    // ... and at v = 1
  // Bone weights at a surface point (summing to 1); unset for an unskinned part.
  std::function<std::vector<Influence>(float u, float v, const modelhost::Point3& p)> weights;
  std::function<Rgb(float u, float v, const modelhost::Point3& p)> paint;
};

// Torso, neck, head, arms, hands, legs and boots, in world space at the bind pose.
std::vector<SurfacePart> HeroBodyParts(const HeroSkeleton& skeleton);

// The sword held in the right hand, in world space at the bind pose; *grip receives the point
// the sword's pivot sits on (the middle of its grip, inside the right fist).
std::vector<SurfacePart> HeroSwordParts(const HeroSkeleton& skeleton, modelhost::Point3* grip);

}  // namespace tervalo::samples
