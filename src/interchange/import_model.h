// What the interchange readers (glTF through tinygltf; FBX, Collada and BVH through Assimp) take
// out of a file, in the file's own axes and units, before it becomes host scenes: the skeleton
// with its bind pose, the skinned meshes, the base-colour images and every clip sampled into
// joint world matrices at one frame rate. Plain records; the readers own no library objects
// after they return.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tervalo::interchange {

// A 4 x 4 matrix in column-vector convention (p' = M p), m[row][col], doubles.
struct Xform {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

using Vec3d = std::array<double, 3>;
// x, y, z, w
using Quatd = std::array<double, 4>;

Xform Multiply(const Xform& a, const Xform& b);  // a applied after b
Xform Inverse(const Xform& a);                  // general inverse; identity when singular
Vec3d TransformPoint(const Xform& a, const Vec3d& p);
Vec3d TransformVector(const Xform& a, const Vec3d& v);  // no translation
Xform ComposeTrs(const Vec3d& t, const Quatd& r, const Vec3d& s);
// The rotation and translation of a, its axes scaled to unit length (scale and shear dropped
// as far as normalising the columns drops them).
Xform RigidPart(const Xform& a);
// Unit quaternion of the rotation part of a rigid matrix.
Quatd RotationOf(const Xform& a);
Quatd Slerp(Quatd a, Quatd b, double t);
Quatd Normalized(Quatd q);

struct ImportJoint {
  std::string sourceName;  // as the file names it; "" for an unnamed node
  int sourceIndex = -1;    // the node's index in the file (glTF) or its walk order (Assimp)
  int parent = -1;         // index of the nearest ancestor joint, -1 for a root
  // World matrix at the bind: the inverse of its inverse bind matrix taken to world space, or
  // its rest world matrix where no skin binds it.
  Xform bindWorld;
};

struct ImportWeight {
  int joint = 0;  // index into ImportSource::joints
  double weight = 0.0;
};

struct ImportMesh {
  std::string name;
  std::vector<Vec3d> positions;  // world space at the bind
  std::vector<Vec3d> normals;    // world space at the bind, unit; empty when the file has none
  // Texture coordinates, v counted from the top of the image (glTF's convention); empty for none.
  std::vector<std::array<double, 2>> uvs;
  std::vector<std::uint32_t> triangles;  // counter-clockwise seen from the front
  // Per vertex the joints and weights as the file gives them; empty when the mesh is not
  // skinned (then rigidJoint, or nothing).
  std::vector<std::vector<ImportWeight>> weights;
  int rigidJoint = -1;  // an unskinned mesh under a joint follows it
  int material = -1;    // index into ImportSource::materials
};

struct ImportImage {
  std::string name;                // file stem or "image_N"
  std::vector<std::uint8_t> data;  // encoded (PNG, JPEG, BMP, TGA ...) as stored
};

struct ImportMaterial {
  std::string name;
  int image = -1;  // base-colour texture's image, -1 for none
};

struct ImportClip {
  std::string name;  // the file's name for it, "" when unnamed
  int frameCount = 0;
  double startTime = 0.0;  // seconds of the file's timeline at frame 0
  // world[joint][frame]: every joint's world matrix at each frame, file axes and units
  std::vector<std::vector<Xform>> world;
  bool hasKeys = false;
};

struct ImportSource {
  std::string path;
  std::string kind;  // "glTF", "FBX", "Collada", "BVH", ...
  // Takes the file's axes and units to host axes (z up) in metres: a rotation times a uniform
  // scale.
  Xform toHost;
  double frameRate = 30.0;  // frames a second the clips were sampled at
  std::vector<ImportJoint> joints;
  std::vector<ImportMesh> meshes;
  std::vector<ImportMaterial> materials;
  std::vector<ImportImage> images;
  std::vector<ImportClip> clips;
  std::vector<std::string> notices;
};

struct ReadOptions {
  double fps = 0.0;  // 0: the file's own rate (30 for glTF)
};

// Reads a glTF 2.0 file (.gltf with external or data: buffers, .glb). False with a reason that
// names the file and the element on any fault.
bool ReadGltf(const std::string& path, const ReadOptions& options, ImportSource* out,
              std::string* error);
// Reads what Assimp reads (FBX, Collada, BVH, ...). False with a reason as above.
bool ReadWithAssimp(const std::string& path, const ReadOptions& options, ImportSource* out,
                    std::string* error);
// Picks the reader by extension (.gltf and .glb: ReadGltf, anything else: ReadWithAssimp).
bool ReadInterchangeFile(const std::string& path, const ReadOptions& options, ImportSource* out,
                         std::string* error);

}  // namespace tervalo::interchange
