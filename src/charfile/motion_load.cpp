/*
 * Loads one motion from a TAE file into a character that already has objects, then writes a text
 * dump of the result. The bytes are read, checked for layout and parsed, and a motion is added to
 * the character's table; its index also picks the key slot in every object. File entries are
 * matched to objects by name and parent while their tracks are built aside, and a mismatch takes
 * the motion out again. After that the slots are written, the frame count is raised and the dump
 * is made from the stored keys.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "charfile/bind_matrices.h"
#include "charfile/file_header.h"
#include "charfile/file_io.h"
#include "charfile/motion_tracks.h"
#include "charfile/tae_file.h"

namespace tervalo {
namespace {

// The first object named name (the motion tool's rule), or -1.
std::int32_t FindFirstObject(const ToolCharacter& character, const std::string& name) {
  // The match is exact and case-sensitive; where names repeat, a file entry can reach only the
  // first object.
  for (std::size_t i = 0; i < character.objects.size(); ++i) {
    if (std::strcmp(character.objects[i].name, name.c_str()) == 0) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

// a + b held at the int32 limits: the tool's frame count grows by every motion's last frame.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  using Limits = std::numeric_limits<std::int32_t>;
  // The sum is taken in 64 bits, where it cannot overflow, and then clamped: 2147483647 + 5 stays
  // 2147483647.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{a} + b, Limits::min(), Limits::max()));
}

// One file entry's result, held until all entries have matched; object is an index into
// character.objects.
struct MotionTracks {
  std::int32_t object = 0;
  Matrix4 local;
  std::vector<AnimKey> positionKeys;
  std::vector<AnimKey> rotationKeys;
};

// Reads slot m of every object, so the tracks must be stored first; the keys printed are the
// converted local ones, not the file's. An object the file did not name still gets its block, with
// key counts of 0.
std::string MotionDumpText(const ToolCharacter& character, std::int32_t m) {
  std::string text;
  AppendFormatC(text, "Object Data Num : %d\n\n", character.ObjectCount());
  for (std::int32_t i = 0; i < character.ObjectCount(); ++i) {
    const ToolObject& o = character.objects[static_cast<std::size_t>(i)];
    AppendFormatC(text, "\n%d ID Name : %s, ParentID Name : %s\n\n", i, o.name, o.parentName);
    const std::vector<AnimKey>& positions = o.positionKeys[static_cast<std::size_t>(m)];
    AppendFormatC(text, "Pos Ani Key Num : %d\n", static_cast<int>(positions.size()));
    for (std::size_t k = 0; k < positions.size(); ++k) {
      const AnimKey& key = positions[k];
      AppendFormatC(text, "Pos Key %d [Frame : %4.4f] %4.4f \t%4.4f \t%4.4f\n", static_cast<int>(k),
                    key.time, key.position.x, key.position.y, key.position.z);
    }
    const std::vector<AnimKey>& rotations = o.rotationKeys[static_cast<std::size_t>(m)];
    AppendFormatC(text, "\nRot Ani Key Num : %d\n", static_cast<int>(rotations.size()));
    for (std::size_t k = 0; k < rotations.size(); ++k) {
      const AnimKey& key = rotations[k];
      AppendFormatC(text, "Rot Key %d [Frame : %4.4f] %4.4f \t%4.4f \t%4.4f \t%4.4f\n",
                    static_cast<int>(k), key.time, key.rotation.x, key.rotation.y, key.rotation.z,
                    key.rotation.w);
    }
  }
  return text;
}

}  // namespace

// Cuts the name three characters after its first dot, not its last: "run.tae.bak" gives "run.tae",
// but "a.b.tae" gives "a.b.t". A name with no dot, or with at most three characters after it,
// stays whole.
std::string MotionNameFromPath(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos && dot + 4 < name.size()) name.resize(dot + 4);
  return name;
}

HRESULT LoadTae(ToolCharacter& character, const std::string& path, const std::string& dumpFolder,
                Reasons* reasons) {
  if (character.ObjectCount() == 0) return E_FAIL;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) return E_FAIL;
  const std::string file = BareFileName(path);
  if (CheckFileLayout(path, bytes, kTaeVersion21, kTaeHeaderNames, reasons) != LayoutCheck::kOk) {
    return E_FAIL;
  }
  TaeDocument doc;
  if (FAILED(ParseTae(bytes.data(), bytes.size(), &doc, &error))) {
    AddError(reasons, FormatC("%s: %s", file.c_str(), error.c_str()));
    return E_FAIL;
  }
  bytes = {};

  MotionTable& table = character.motionTable;
  // Taken before AddMotion, which fills the slot at the current count and then raises the count,
  // so m is the new motion's index.
  const std::int32_t m = table.MotionCount();
  const std::string name = MotionNameFromPath(path);
  if (!table.AddMotion(name.c_str(), doc.firstFrame, doc.lastFrame, doc.frameSpeed, reasons)) {
    return E_FAIL;
  }

  // The tracks are built aside and stored only once every entry matched, so a mismatch leaves
  // slot m as it was.
  std::vector<MotionTracks> built;
  built.reserve(doc.objects.size());
  for (TaeObjectRecord& entry : doc.objects) {
    const std::int32_t id = FindFirstObject(character, entry.name);
    if (id < 0) {
      // The documented text, then the bone that was not found.
      AddNotice(reasons, FormatC("Biped 정보가 일치하지 않습니다.\nBiped구성을 동일하게 설정하시기 "
                                 "바랍니다.\nbone \"%s\" is not in the character",
                                 entry.name.c_str()));
      // Undoes the AddMotion above; this works because the new motion is still the last one.
      table.RemoveLastMotion();
      return E_FAIL;
    }
    ToolObject& o = character.objects[static_cast<std::size_t>(id)];
    const std::int32_t parentFound = FindFirstObject(character, entry.parentName);
    const std::int32_t parentId = parentFound >= 0 ? parentFound : entry.parentId;
    // A parent name found in the character decides by its index there, whatever number the file
    // holds: a name found at object 2 passes for o.parentId 2 even if the file says 4. An unknown
    // parent name passes only for a root, with -1 on both sides; 3 and 3 would still be refused.
    if (parentId != o.parentId || (parentFound < 0 && o.parentId != -1)) {
      AddNotice(reasons,
                FormatC("(%d %d(%s) Biped Parent연결 오류\nBiped의 Parent-Link정보가 "
                        "Character(TCE)와 일치하지 않습니다.\nTAE파일의 Biped Parent-Link가 잘못 "
                        "연결될수 있으니 확인 바랍니다.",
                        parentId, o.parentId, o.name));
      table.RemoveLastMotion();
      return E_FAIL;
    }
    // The character's parent link, checked at its load to name an earlier object.
    const ToolObject* parent = character.Object(o.parentId);
    const Matrix4 local =
        BindLocal(o.bindWorld, parent != nullptr ? &parent->inverseBind : nullptr);

    MotionTracks tracks;
    tracks.object = id;
    tracks.local = local;
    tracks.positionKeys = LocalPositionTrack(std::move(entry.positionKeys), local,
                                             parent != nullptr ? &parent->scaleOffset : nullptr);
    tracks.rotationKeys = LocalRotationTrack(std::move(entry.rotationKeys), local);
    built.push_back(std::move(tracks));
  }

  // Removing a motion resets only its table record, so slot m may still hold old keys; objects the
  // file does not name must end up with none.
  for (ToolObject& o : character.objects) {
    o.positionKeys[static_cast<std::size_t>(m)].clear();
    o.rotationKeys[static_cast<std::size_t>(m)].clear();
  }
  for (MotionTracks& tracks : built) {
    ToolObject& o = character.objects[static_cast<std::size_t>(tracks.object)];
    // There is one bindLocal per object, not per motion, so every load that names the object
    // writes it again. If two entries name the same object, the later one wins.
    o.bindLocal = tracks.local;
    o.currentWorld = Matrix4{};
    o.positionKeys[static_cast<std::size_t>(m)] = std::move(tracks.positionKeys);
    o.rotationKeys[static_cast<std::size_t>(m)] = std::move(tracks.rotationKeys);
  }
  // Adds the file's own last frame, not the trimmed end in the table: a count of 100 and a file
  // ending at 30 give 130.
  character.SetLastFrame(SaturatingAdd(character.lastFrame, doc.lastFrame));

  const std::string dump = MotionDumpText(character, m);
  const std::string dumpPath = JoinPath(dumpFolder, name + ".txt");
  if (!WriteFileAtomically(dumpPath, dump.data(), dump.size())) {
    // The motion is loaded and playable; only its text dump is missing.
    AddNotice(reasons, FormatC("%s: loaded, but its dump %s could not be written", file.c_str(),
                               dumpPath.c_str()));
    // Nothing is rolled back here, so this failure, unlike the earlier ones, leaves the motion
    // count raised.
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace tervalo
