// The TAE animation file, versions 2.1 (written by the animation exporter, read by the motion
// tool as one motion) and 1 (read by the viewer onto the character it holds): the raw document,
// its bounds-checked parser, its writer and the two programs' loaders.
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

inline constexpr int kTaeVersion1 = 1;
inline constexpr int kTaeVersion21 = 21;
inline constexpr int kTaeHeaderSize = 256;  // version 2.1
inline constexpr int kTaeTitleSize = 128;
inline constexpr int kTaeHeader1Size = 20;    // version 1
inline constexpr float kTaeVersion = 2.1f;    // bit pattern 0x40066666, compared exactly
inline constexpr int kTaeMaxTrackKeys = 256;  // version 2.1 tracks

// The identification text the exporter writes: "Tervalo Animation File V2.1 QUILMAR R&D 3 Dept.".
std::string TaeTitle();

// One bone entry, keys as stored in the file. Version 2.1 rotation keys are raw: rotation.w
// holds the angle in radians (offset 16) and rotation.x, y, z the unit axis; the first key is
// relative to the parent, each later one the change since the frame before. Version 1 rotation
// keys are quaternions (w, x, y, z) relative to the parent.
struct TaeObjectRecord {
  std::int32_t id = 0;         // read and ignored by the loaders
  std::string name;            // file bytes, at most 259
  std::int32_t parentId = -1;  // any value: the loaders match the parent by name
  std::string parentName;
  Matrix4 matrix;                     // world matrix at frame 0
  MaterialRecord material;            // version 1 only; not written for 2.1
  std::vector<AnimKey> positionKeys;  // P; at most 256 in version 2.1
  std::vector<AnimKey> rotationKeys;  // R; at most 256 in version 2.1

  friend bool operator==(const TaeObjectRecord&, const TaeObjectRecord&) = default;
};

struct TaeDocument {
  int version = kTaeVersion21;     // kTaeVersion21 or kTaeVersion1
  std::string title = TaeTitle();  // version 2.1 only, at most 127 bytes
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::int32_t frameSpeed = 0;  // the source scene's frame rate
  std::int32_t ticksPerFrame = 0;
  std::vector<TaeObjectRecord> objects;
  std::size_t trailingBytes = 0;  // after the last entry: ignored, not written back

  friend bool operator==(const TaeDocument&, const TaeDocument&) = default;
};

// kTaeVersion1 when data starts with the int32 1, kTaeVersion21 when the float at offset 128 is
// exactly 2.1, else 0.
int TaeVersionOf(const std::uint8_t* data, std::size_t size);

// Parses either version. Refuses, with E_FAIL and a reason in *error (naming the entry and the
// byte offset), data that ends early, an unknown version, a string length below 0 or of 260 or
// more, a count below 0 or beyond the bytes left, and more than 256 keys in a version-2.1 track.
// Ids and parent ids are taken as they stand. *out is only written on success.
HRESULT ParseTae(const std::uint8_t* data, std::size_t size, TaeDocument* out, std::string* error);

// The file's bytes for doc in doc.version's layout; for 2.1 exactly what the exporter writes.
// False, with a reason, when a name or the title does not fit or a 2.1 track exceeds 256 keys.
bool SerializeTae(const TaeDocument& doc, std::vector<std::uint8_t>* bytes, std::string* error);

// Writes doc through a temporary file renamed into place; on failure the old file is kept.
bool WriteTae(const std::string& path, const TaeDocument& doc, std::string* error);

// The viewer's load (version 1) onto the character the scene holds. Without a character: its
// notice, E_FAIL. Unreadable file: E_FAIL, no message. Another version: the version notice,
// E_FAIL, scene unchanged. Malformed: an error naming the file and the fault, E_FAIL, scene
// unchanged. A name that matches no object: the Biped notice, E_FAIL, scene unchanged (every
// entry is matched before any is applied). The messages are added to *reasons (may be null).
HRESULT LoadTae(Scene& scene, const std::string& path, Reasons* reasons = nullptr);

// The motion tool's load (version 2.1): the file becomes one new motion, its name the file name
// cut three characters after its first dot, tracks converted to chained quaternions and stored
// under the new motion's index; lastFrame is raised by the file's last frame. The dump
// "<motion name>.txt" is then written into dumpFolder ("" = the current directory). E_FAIL with
// nothing changed when no character is loaded, the file cannot be read, has another version
// (notice), is malformed (an error) or the table refuses the motion (its notice); E_FAIL with
// the motion removed on a Biped name or parent-link mismatch (notice); E_FAIL with the motion
// kept and a notice naming the dump when the dump cannot be written. The messages are added to
// *reasons (may be null).
HRESULT LoadTae(ToolCharacter& character, const std::string& path, const std::string& dumpFolder,
                Reasons* reasons = nullptr);

// The motion name the tool gives the file at path: the part after the last '/' or '\\', up to
// and including the three characters after its first dot (all of it without a dot).
std::string MotionNameFromPath(const std::string& path);

}  // namespace tervalo
