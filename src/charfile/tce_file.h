// The TCE character file, revisions 2.1 (written by the character exporter, read by the motion
// tool) and 1 (read by the viewer): the raw document, its bounds-checked parser, its writer and
// the two programs' loaders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "charfile/records.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "charfile/version_message.h"
#include "platform/hresult.h"
#include "platform/reasons.h"

namespace tervalo {

inline constexpr int kTceRevision1 = 1;
inline constexpr int kTceRevision21 = 21;
inline constexpr int kTceHeaderSize = 256;  // revision 2.1
inline constexpr int kTceTitleSize = 128;   // revision 2.1: title field inside the header
inline constexpr int kTceHeader1Size = 20;  // revision 1
inline constexpr float kTceVersion = 2.1f;  // bit pattern 0x40066666, compared exactly

// The title the exporter writes: "Tervalo Character File V2.1 QUILMAR R&D 3 Dept." (47 bytes).
std::string TceTitle();

// One object record. Names are the file's bytes (at most 259, as stored; the loaders use them
// up to the first zero byte). For a "Bip" name there is no mesh: vertices and indices are empty
// (revision 2.1 has no weights either; revision 1 stores a weight list for every object).
struct TceObjectRecord {
  std::int32_t id = 0;  // index in the file
  std::string name;
  std::int32_t parentId = -1;  // -1 or an earlier object's id
  std::string parentName;      // may name a node that was not exported
  Matrix4 bindWorld;
  MaterialRecord material;  // revision 1 only; not written for 2.1
  std::string textureName;  // bare file name, empty for none
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;  // three per triangle, each below vertices.size()
  std::vector<VertexWeights> weights;  // one per vertex when skinned, else empty
  int zeroedNormals = 0;  // read: vertex normals that were NaN or infinite, now (0, 0, 0)

  friend bool operator==(const TceObjectRecord&, const TceObjectRecord&) = default;
};

struct TceDocument {
  int revision = kTceRevision21;  // kTceRevision21 or kTceRevision1
  // Revision 2.1 header: title (text up to its terminator, at most 127 bytes; the rest of the
  // 128-byte field and the 108 reserved bytes are written as 0), then the four integers.
  std::string title = TceTitle();
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::int32_t frameRate = 0;   // revision 2.1: frames per second of the host scene
  std::int32_t frameSpeed = 0;  // revision 1: the same slot, by that revision's name
  std::int32_t ticksPerFrame = 0;
  std::vector<TceObjectRecord> objects;  // objectCount = objects.size()
  // Bytes after the last record: ignored by the loaders, not written back.
  std::size_t trailingBytes = 0;

  friend bool operator==(const TceDocument&, const TceDocument&) = default;
};

// 1 when data starts with the int32 1, kTceRevision21 when the float at offset 128 is exactly
// 2.1, else 0 (unknown, or too short to tell).
int TceRevisionOf(const std::uint8_t* data, std::size_t size);

// Parses either revision (told apart as by TceRevisionOf). Refuses, with E_FAIL and a reason in
// *error (English, naming the object and the byte offset), data that ends early, an unknown
// version, a string length below 0 or of 260 or more, a count below 0 or beyond the bytes left,
// an id other than its index, a parentId neither -1 nor an earlier object, an index count not a
// multiple of 3, an index at or above vertexCount, a weight count other than 0 or vertexCount
// for a mesh, and a bone id at or above objectCount other than 65535. *out is only written on
// success. Never allocates more than the data could hold.
HRESULT ParseTce(const std::uint8_t* data, std::size_t size, TceDocument* out, std::string* error);

// The file's bytes for doc, in doc.revision's layout; for revision 2.1 exactly what the
// character exporter writes. False, with a reason, when a name or the title does not fit its
// field or a count does not fit the format (no bytes then).
bool SerializeTce(const TceDocument& doc, std::vector<std::uint8_t>* bytes, std::string* error);

// Writes doc to path through a temporary file renamed into place; on failure the old file is
// kept and *error says why.
bool WriteTce(const std::string& path, const TceDocument& doc, std::string* error);

// The viewer's load (revision 1), onto a Scene its caller has cleared. E_FAIL when the file
// cannot be read (no message) or is malformed (an error naming the file and the fault; the
// scene is unchanged). A file of another revision gives the version notice and returns S_OK
// with the scene unchanged. Sets scene.textureFolder to the file's folder and adds each object's
// texture by its bare file name. The messages for the user are added to *reasons (may be null).
HRESULT LoadTce(Scene& scene, const std::string& path, Reasons* reasons = nullptr);

// The motion tool's load (revision 2.1). E_FAIL with the character unchanged when the file
// cannot be read, is of another revision (the version notice) or is malformed (an error
// naming the file and the fault): the file is parsed whole first. An accepted file clears the
// character (and character.textureList when set, which empties the motion table), then the
// objects are filled with derived matrices, textures are added through character.textureList
// (textureIndex -1 without one), each weight entry without pairs gives its Physique notice, and
// the weld groups are built. The messages for the user are added to *reasons (may be null).
HRESULT LoadTce(ToolCharacter& character, const std::string& path, Reasons* reasons = nullptr);

}  // namespace tervalo
