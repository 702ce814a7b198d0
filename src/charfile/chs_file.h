// The viewer's own CHS character file (version 1) and its ".txt" dump. Unlike TCE it carries
// the animation keys. Little-endian, no padding: a 24-byte header (version, firstFrame,
// lastFrame, frameSpeed, ticksPerFrame, objectCount as int32) and one record per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "charfile/records.h"
#include "charfile/scene.h"
#include "charfile/version_message.h"
#include "platform/hresult.h"
#include "platform/reasons.h"

namespace tervalo {

inline constexpr std::int32_t kChsVersion = 1;
inline constexpr std::size_t kChsHeaderSize = 24;

// One object record as stored. Names are the file's bytes (at most 259; the loader uses them
// up to the first zero byte). Biped objects ("Bip" names) have no vertex and index sections;
// every object has keys and a physique list.
struct ChsObject {
  std::int32_t id = 0;  // the record's index
  std::string name;
  std::int32_t parentId = -1;  // -1 for a root, else an earlier object or the object itself
  std::string parentName;
  Matrix4 bindWorld;    // the stored world matrix
  Matrix4 inverseBind;  // the stored inverse world matrix; the loader derives its own
  MaterialRecord material;
  std::string textureName;  // empty for none
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;  // three per triangle, each below vertices.size()
  std::vector<AnimKey> positionKeys;
  std::vector<AnimKey> rotationKeys;
  std::vector<VertexWeights> weights;  // physique: empty, or one per vertex for a mesh
  int zeroedNormals = 0;  // read: vertex normals that were NaN or infinite, now (0, 0, 0)

  friend bool operator==(const ChsObject&, const ChsObject&) = default;
};

struct ChsDocument {
  std::int32_t version = kChsVersion;
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::int32_t frameSpeed = 0;
  std::int32_t ticksPerFrame = 0;
  std::vector<ChsObject> objects;  // objectCount = objects.size()
  std::size_t trailingBytes = 0;   // after the last record: ignored, not written back

  friend bool operator==(const ChsDocument&, const ChsDocument&) = default;
};

// True when data starts with the int32 1, the only CHS version.
bool IsChsVersion1(const std::uint8_t* data, std::size_t size);

// Parses a whole CHS file held in memory. Refuses, with E_FAIL and a reason in *error (naming
// the object and the byte offset), a version other than 1, data that ends early, a string length
// below 0 or of 260 or more, a count below 0 or beyond the bytes left, an id other than its
// index, a parentId that is neither -1, an earlier object nor the object itself, an index count
// that is not a multiple of 3, an index at or above vertexCount, a physique count other than 0
// or vertexCount for a mesh, and a bone id at or above objectCount other than 65535. *out is
// only written on success. Never allocates more than the data could hold.
HRESULT ParseChs(const std::uint8_t* data, std::size_t size, ChsDocument* out, std::string* error);

// The rules above that concern ids, parents, indices and bones, checked on a document; false
// with *error on the first broken one. SaveChs uses it so a saved file always loads back.
bool CheckChsDocument(const ChsDocument& doc, std::string* error);

// The document of what the scene holds: header floats truncated toward zero (30.7 gives 30;
// NaN gives 0, values beyond int32 are clamped), every object with its names up to their
// terminator and its arrays copied. A scene without a header gives an empty document.
ChsDocument ChsDocumentFromScene(const Scene& scene);

// The file bytes of doc, written as it is (CheckChsDocument tells whether it will load back).
// False, with a reason and no bytes, when a name does not fit its field (260 bytes or more).
bool SerializeChs(const ChsDocument& doc, std::vector<std::uint8_t>* bytes, std::string* error);

// The text dump of a document, byte for byte as the viewer writes it ("%4.4f" in the C locale,
// LF line ends).
std::string ChsDumpText(const ChsDocument& doc);

// Writes the scene's character to path and its dump to the path without its last four
// characters plus ".txt", each through a temporary file renamed into place. Refuses (E_FAIL,
// with an error in *reasons, both old files kept) when no character is loaded, when the dump
// path would be the CHS path itself, when the scene breaks the rules of ParseChs, or when a file
// cannot be written; only when the dump alone cannot be put in place is the new CHS file already
// there (the message says so). S_OK when both files are in place. reasons may be null.
HRESULT SaveChs(const Scene& scene, const std::string& path, Reasons* reasons = nullptr);

// Loads a CHS file into a scene cleared with Scene::Clear: header, objects (bind matrices with
// scale removed, inverseBind, scaleOffset and bindLocal derived, currentWorld identity) and
// texture entries (by bare file name, looked up in the file's folder). E_FAIL without a message
// when the file cannot be opened (with an error when it opens but cannot be read); S_OK with the
// version notice and the scene unchanged for a version other than 1; E_FAIL with an error naming
// the file and the fault, scene unchanged, for a damaged file. The messages are added to *reasons
// (may be null).
HRESULT LoadChs(Scene& scene, const std::string& path, Reasons* reasons = nullptr);

}  // namespace tervalo
