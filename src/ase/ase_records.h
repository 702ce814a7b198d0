// The intermediate records of an ASE load: what the file says about each material and each
// geometry object, already in the system's axes (the file's y and z exchanged). They live only
// while one file is loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "charfile/records.h"
#include "math/matrix4.h"
#include "math/vector3.h"

namespace tervalo {

// One "*MATERIAL" block. Within a block the last value read for a field wins, sub-materials and
// map channels included.
struct AseMaterial {
  std::int32_t number = 0;      // the integer after "*MATERIAL"
  char name[520] = {};          // first word after "*MATERIAL_NAME", cut to fit; not used further
  char bitmap[kNameSize] = {};  // file name from "*BITMAP", empty if none
  MaterialRecord material;      // ambient, diffuse, specular r g b; alphas, emissive, power stay 0
  float uOffset = 0.0f;
  float vOffset = 0.0f;
  float uTiling = 0.0f;  // 0 until "*UVW_U_TILING" is read
  float vTiling = 0.0f;
};

struct AseTextureVertex {
  float u = 0.0f;
  float v = 0.0f;
};

// A texture face, stored with the file's last two corners exchanged: file (a, b, c) is (a, c, b).
struct AseTextureFace {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
};

// A mesh face, corners in file order; each below the object's vertex count when read.
struct AseFace {
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  std::uint16_t c = 0;
  std::int32_t materialId = 0;  // "*MESH_MTLID"; not used further
};

// One "*GEOMOBJECT" block. The arrays are created by their count keywords at that count and
// indexed only below it; an array whose count keyword never came stays empty.
struct AseObject {
  std::int32_t index = 0;     // position among the file's geometry objects, from 0
  char name[kNameSize] = {};  // last "*NODE_NAME" read
  char parentName[kNameSize] = {};
  std::int32_t parentIndex = -1;  // found by name among the objects read so far (itself included)
  std::int32_t vertexCount = 0;   // "*MESH_NUMVERTEX", at most 65536
  std::int32_t faceCount = 0;     // "*MESH_NUMFACES"; faces is created with it by the face list
  std::int32_t textureVertexCount = 0;
  std::int32_t textureFaceCount = 0;
  std::int32_t materialIndex = -1;  // "*MATERIAL_REF", checked against the materials when built
  Matrix4 nodeMatrix;               // identity until "*TM_ROW" lines are read
  std::vector<Vector3> vertices;    // [vertexCount]
  std::vector<Vector3> normals;     // [vertexCount] once a normals block was read, else empty
  std::vector<std::uint8_t> normalGiven;  // per vertex: 1 when a "*MESH_VERTEXNORMAL" named it
  std::int32_t zeroedNormals = 0;         // vertices whose normal read as NaN or infinite: zero
  std::vector<AseTextureVertex> textureVertices;  // [textureVertexCount]
  std::vector<AseTextureFace> textureFaces;       // [textureFaceCount]
  std::vector<AseFace> faces;                     // [faceCount as the face list began]
  std::vector<AnimKey> positionSamples;           // time in frames, position; in file order
  std::vector<AnimKey> rotationSamples;           // time in frames, rotation; in file order
  std::vector<VertexWeights> physique;            // by vertex; empty when the object has none

  // Where the "*GEOMOBJECT" keyword and the last "*MATERIAL_REF" begin in the text read (null
  // for none); valid only while that text lives.
  const char* at = nullptr;
  const char* materialRefAt = nullptr;
  // Their 1-based lines, for messages; 0 until CountAseObjectLines counts them.
  int line = 0;
  int materialRefLine = 0;
};

}  // namespace tervalo
