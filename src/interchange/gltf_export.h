// A character and its motions written as one glTF 2.0 asset: a binary .glb, or a .gltf with one
// .bin and its PNG images beside it.
//
// What the asset holds: a top node named after the character with every object's node below it
// (parents as in the file), one skin whose joints are all the objects (joint i is object i), one
// mesh per mesh object on its own root node, one material per texture (PNG, embedded in a .glb),
// and one animation per motion. Axes: x stays, y stays up, z is negated, so the y-up left-handed
// frame of the programs becomes glTF's y-up right-handed one and the side the motion tool's front
// view shows faces +z; triangles are wound counter-clockwise as glTF wants. Lengths are
// multiplied by the export scale.
//
// The animations reproduce what the programs play: every frame of the loop (the frames a play tick
// shows, in order, from the loop's first frame), one glTF second per 1000 milliseconds of the
// motion's speed, a last key one frame after the loop's end with the first frame's pose so a
// looping player wraps at the right moment. Every object's translation and rotation are keyed
// from the programs' own pose sampling; keys that linear interpolation (for rotations both slerp
// and normalised lerp) reproduces are left out, so LINEAR is exact at every played frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tool_character.h"

namespace tervalo {

// A decoded texture: width × height pixels, rows top first, each 0xAARRGGBB.
struct GltfImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

// Decodes the texture file name (as an object stores it) the way the program that loads the
// character would. False, with the reason in *error, when the program would draw no texture.
using GltfImageReader =
    std::function<bool(const std::string& name, GltfImage* out, std::string* error)>;

struct GltfExportOptions {
  float scale = 1.0f;           // every length is multiplied by it (positive, finite)
  std::string characterName;    // the top node's name; "character" when empty
  GltfImageReader readImage;    // null: every material is untextured
  // Called with each notice of the export (weights normalised, textures left out, ...), one line
  // each without a newline. May be null.
  std::function<void(const std::string&)> notice;
};

// What was written, for the caller's summary line.
struct GltfExportSummary {
  int nodes = 0;
  int joints = 0;
  int meshes = 0;
  int textures = 0;
  int animations = 0;
  int weightSets = 0;  // JOINTS_n/WEIGHTS_n pairs of the largest mesh
  std::vector<std::string> files;  // every file written, the asset first
};

// The motion tool's character with every loaded motion (one animation each, named after the
// motion, over its start to end frames at its speed, sampled with the motion tool's rules). The
// tracks are only read, though sampling may negate rotation keys in place (the same rotation).
// path ends in .glb or .gltf (any case). False, with the reason in *error and no file left, when
// it cannot be written.
bool ExportGltf(ToolCharacter& character, const std::string& path,
                const GltfExportOptions& options, GltfExportSummary* summary, std::string* error);

// The viewer's scene with the one animation it plays (the header's loop at its frame speed, with
// the viewer's rules), named animationName; no animation when no object has keys.
bool ExportGltf(Scene& scene, const std::string& animationName, const std::string& path,
                const GltfExportOptions& options, GltfExportSummary* summary, std::string* error);

// The frames a play clock shows in its steady loop, in order, beginning with the loop's first
// frame: the motion tool's (next = frame + 1, back to start at or past end) when tool, else the
// viewer's (next = frame + 1, less last - first at or past last). At most limit frames; a clock
// that never comes back (an empty viewer range) gives its frames from first until limit.
std::vector<float> PlayedLoop(bool tool, float first, float last, std::size_t limit);

}  // namespace tervalo
