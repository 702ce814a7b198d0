/*
 * Turns tube-shaped surface parts into a single triangle mesh. For one part at a time it samples
 * the surface on a grid of rings and segments, adds two cap points, works out which corner order
 * faces outward, and then emits the wall and the caps with indices shifted past the parts before
 * it. Positions and texture vertices are numbered separately because the texture needs an extra
 * column at the seam. When the mesh is skinned, weights stays parallel to vertices, one list per
 * vertex.
 */
#include "tools/samples/hero_mesh.h"

#include <algorithm>
#include <cmath>

namespace tervalo::samples {

using modelhost::CrossProd;
using modelhost::DotProd;
using modelhost::Point3;

namespace {

constexpr int kMaxInfluences = 4;
constexpr float kSmallestWeight = 0.01f;

// Sums duplicate bones, drops tiny weights, keeps the strongest few and makes them sum to 1,
// rounded to four decimals as a rigging tool would show them.
std::vector<Influence> CleanWeights(const std::vector<Influence>& raw) {
  std::vector<Influence> merged;
  for (const Influence& i : raw) {
    auto it = std::find_if(merged.begin(), merged.end(),
                           [&](const Influence& m) { return m.bone == i.bone; });
    if (it != merged.end()) {
      it->weight += i.weight;
    } else {
      merged.push_back(i);
    }
  }
  // The stable sort leaves equally weighted bones in the order they first appeared, so which of
  // them survives the cut to four does not depend on the library.
  std::stable_sort(merged.begin(), merged.end(),
                   [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
  if (merged.size() > kMaxInfluences) merged.resize(kMaxInfluences);
  merged.erase(std::remove_if(merged.begin(), merged.end(),
                              [](const Influence& i) { return i.weight < kSmallestWeight; }),
               merged.end());
  float total = 0.0f;
  for (const Influence& i : merged) total += i.weight;
  // The last bone takes what the rounded ones leave, so the sum stays 1. Raw weights 0.7, 0.295
  // and 0.005 lose the third, total 0.995, and become 0.7035 and 0.2965. An empty list passes
  // through untouched.
  float rest = 1.0f;
  for (std::size_t k = 0; k < merged.size(); ++k) {
    if (k + 1 == merged.size()) {
      merged[k].weight = std::round(rest * 10000.0f) / 10000.0f;
    } else {
      merged[k].weight = std::round(merged[k].weight / total * 10000.0f) / 10000.0f;
      rest -= merged[k].weight;
    }
  }
  return merged;
}

Point3 Centroid(const std::vector<Point3>& points, int first, int count) {
  Point3 sum;
  for (int i = 0; i < count; ++i) sum += points[static_cast<std::size_t>(first + i)];
  return sum / static_cast<float>(count);
}

// True when the triangle a, b, c faces away from inside.
bool FacesAway(const Point3& a, const Point3& b, const Point3& c, const Point3& inside) {
  // The cross product points to the side from which a, b, c run counter-clockwise; a positive dot
  // product with the line from inside to the triangle's centre means that side is outward. A
  // triangle without area returns false.
  const Point3 n = CrossProd(b - a, c - a);
  return DotProd(n, (a + b + c) / 3.0f - inside) > 0.0f;
}

}  // namespace

HeroMesh BuildMesh(const std::vector<SurfacePart>& parts, const Point3& origin) {
  HeroMesh mesh;
  bool skinned = false;
  // One weighted part makes the whole mesh skinned; parts without weights then add empty lists to
  // keep the indices aligned.
  for (const SurfacePart& part : parts) skinned = skinned || static_cast<bool>(part.weights);

  for (const SurfacePart& part : parts) {
    const int rings = part.rings;
    const int segments = part.segments;
    const int firstVertex = static_cast<int>(mesh.vertices.size());
    const int firstTexture = static_cast<int>(mesh.textureVertices.size());
    const float left = static_cast<float>(part.rect.x0 + kAtlasMargin);
    const float top = static_cast<float>(part.rect.y0 + kAtlasMargin);
    const float width = static_cast<float>(part.rect.x1 - part.rect.x0 - 2 * kAtlasMargin);
    const float height = static_cast<float>(part.rect.y1 - part.rect.y0 - 2 * kAtlasMargin);
    auto textureAt = [&](float u, float v) {
      const float s = (left + u * width) / static_cast<float>(kAtlasSize);
      // Atlas rows count downward but r counts upward, hence the flip.
      const float r = 1.0f - (top + v * height) / static_cast<float>(kAtlasSize);
      return std::array<float, 2>{s, r};
    };
    auto addVertex = [&](const Point3& p, float u, float v) {
      mesh.vertices.push_back(p - origin);
      if (skinned) {
        // Weight functions get the world position, not the one less origin.
        mesh.weights.push_back(part.weights ? CleanWeights(part.weights(u, v, p))
                                            : std::vector<Influence>{});
      }
    };

    std::vector<Point3> world;  // this part's vertices before the origin is taken off
    for (int i = 0; i < rings; ++i) {
      // Needs at least two rings, or this divides by zero.
      const float v = static_cast<float>(i) / static_cast<float>(rings - 1);
      for (int j = 0; j < segments; ++j) {
        const float u = static_cast<float>(j) / static_cast<float>(segments);
        world.push_back(part.surface(u, v));
        addVertex(world.back(), u, v);
      }
      // One more column than the ring has vertices: u = 1 needs its own texture vertex, or the
      // last quad would run back across the whole rect to u = 0.
      for (int j = 0; j <= segments; ++j) {
        mesh.textureVertices.push_back(
            textureAt(static_cast<float>(j) / static_cast<float>(segments), v));
      }
    }
    const int startCap = firstVertex + rings * segments;
    const int endCap = startCap + 1;
    world.push_back(part.startCap);
    addVertex(part.startCap, 0.5f, 0.0f);
    world.push_back(part.endCap);
    addVertex(part.endCap, 0.5f, 1.0f);
    const int startCapTexture = static_cast<int>(mesh.textureVertices.size());
    mesh.textureVertices.push_back(textureAt(0.5f, 0.0f));
    mesh.textureVertices.push_back(textureAt(0.5f, 1.0f));

    // The vertex index wraps at the seam and the texture index does not. With 4 segments, ring 1,
    // segment 4 is vertex 4 but texture vertex 9.
    auto vertex = [&](int ring, int segment) { return ring * segments + segment % segments; };
    auto texture = [&](int ring, int segment) { return ring * (segments + 1) + segment; };
    // Which corner order faces outward: decided once per part by a vote over its quads, so a
    // pinched ring cannot flip single triangles.
    int vote = 0;
    for (int i = 0; i + 1 < rings; ++i) {
      const Point3 inside = (Centroid(world, i * segments, segments) +
                             Centroid(world, (i + 1) * segments, segments)) /
                            2.0f;
      for (int j = 0; j < segments; ++j) {
        const Point3& a = world[static_cast<std::size_t>(vertex(i, j))];
        const Point3& b = world[static_cast<std::size_t>(vertex(i, j + 1))];
        const Point3& c = world[static_cast<std::size_t>(vertex(i + 1, j + 1))];
        vote += FacesAway(a, b, c, inside) ? 1 : -1;
      }
    }
    const bool keep = vote >= 0;
    auto addFace = [&](int a, int ta, int b, int tb, int c, int tc) {
      MeshFace f;
      // Corners arrive numbered within the part. Swapping the second and third reverses the
      // winding, and their texture vertices must move with them.
      f.v[0] = firstVertex + a;
      f.t[0] = firstTexture + ta;
      if (keep) {
        f.v[1] = firstVertex + b, f.t[1] = firstTexture + tb;
        f.v[2] = firstVertex + c, f.t[2] = firstTexture + tc;
      } else {
        f.v[1] = firstVertex + c, f.t[1] = firstTexture + tc;
        f.v[2] = firstVertex + b, f.t[2] = firstTexture + tb;
      }
      f.smoothing = part.smoothing;
      mesh.faces.push_back(f);
    };
    for (int i = 0; i + 1 < rings; ++i) {
      for (int j = 0; j < segments; ++j) {
        addFace(vertex(i, j), texture(i, j), vertex(i, j + 1), texture(i, j + 1),
                vertex(i + 1, j + 1), texture(i + 1, j + 1));
        addFace(vertex(i, j), texture(i, j), vertex(i + 1, j + 1), texture(i + 1, j + 1),
                vertex(i + 1, j), texture(i + 1, j));
      }
    }
    // Caps: fans from the cap vertices. Ring 0 runs the same way round as every ring, so the
    // start cap takes the quads' order reversed and the end cap the quads' order.
    const int last = rings - 1;
    const int capTexture = startCapTexture - firstTexture;
    for (int j = 0; j < segments; ++j) {
      addFace(startCap - firstVertex, capTexture, vertex(0, j + 1), texture(0, j + 1), vertex(0, j),
              texture(0, j));
      addFace(endCap - firstVertex, capTexture + 1, vertex(last, j), texture(last, j),
              vertex(last, j + 1), texture(last, j + 1));
    }
  }
  return mesh;
}

}  // namespace tervalo::samples
