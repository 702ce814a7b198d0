/*
 * Reads and writes TAE animations in both layouts and applies a version-1 file to the character a
 * Scene holds. ParseEntry and SerializeTae walk an entry's fields in the same order, so a layout
 * change has to be made in both. The viewer's load parses into a local document, matches its
 * entries to the character's objects by name, and only then replaces matrices, materials and keys.
 * That last pass runs in file order and reads each parent's inverse bind as it stands at that
 * moment.
 */
#include "charfile/tae_file.h"

#include <cstring>
#include <limits>

#include "charfile/byte_reader.h"
#include "charfile/field_reader.h"
#include "charfile/file_header.h"
#include "charfile/file_io.h"

namespace tervalo {
namespace {

// Smallest entries: id, two empty strings, parent id, matrix, two zero counts (version 2.1),
// plus the material (version 1).
constexpr std::size_t kMinEntry21 = 4 + 4 + 4 + 4 + 64 + 4 + 4;
// 88 + 68 = 156 bytes. ParseTae passes the minimum for its version to Records as the least an
// entry can take, against which an object count can be judged.
constexpr std::size_t kMinEntry1 = kMinEntry21 + sizeof(MaterialRecord);

// The version numbers double as header layout numbers: TaeVersionOf returns HeaderLayoutOf's
// result unchanged, and doc.version is passed on as the layout, so the two sets must stay equal.
static_assert(kTaeVersion1 == kHeaderLayout1 && kTaeVersion21 == kHeaderLayout21 &&
              kTaeHeaderSize == kHeaderBlockSize && kTaeTitleSize == kHeaderTitleSize &&
              kTaeVersion == kHeaderBlockVersion);

bool ParseTrack(FieldReader& in, bool limited, const char* countName, const char* keysName,
                std::vector<AnimKey>* keys) {
  std::int32_t count = 0;
  // A version-2.1 track is held to 256 keys; -1 is passed for version 1, which has no such limit.
  if (!in.Count(&count, sizeof(AnimKey), countName, limited ? kTaeMaxTrackKeys : -1)) {
    return false;
  }
  // Taken before Array moves past the keys, so FiniteKeys is given the offset where the first one
  // starts.
  const std::size_t at = in.Offset();
  // The label is more than message text: finding "rotation" in it sets the flag for FiniteKeys, so
  // rewording the label in ParseEntry could change the check.
  return in.Array(keys, count, keysName) &&
         in.FiniteKeys(*keys, std::strstr(keysName, "rotation") != nullptr, keysName, at);
}

bool ParseEntry(FieldReader& in, bool v21, std::int32_t index, TaeObjectRecord& entry) {
  // Until the name has been read, a failure can be placed only by the entry's index; the context
  // is set again once the name is known.
  in.SetContext(FormatC("entry %d", index));
  if (!in.Read(&entry.id, "id")) return false;
  if (!in.String(&entry.name, "name")) return false;
  in.SetContext(RecordContext("entry", static_cast<std::size_t>(index), entry.name));
  // Any parent id is taken: the loaders bind entries to the character by name, and an
  // exporter of a subset of bones writes the character's ids here, not the file's.
  if (!in.Read(&entry.parentId, "parent id")) return false;
  if (!in.String(&entry.parentName, "parent name")) return false;
  if (!in.Read(&entry.matrix, "matrix")) return false;
  // A 2.1 entry has no material bytes, so its record keeps the default, all zeros.
  if (!v21 && !in.Read(&entry.material, "material")) return false;
  return ParseTrack(in, v21, "position key count", "position keys", &entry.positionKeys) &&
         ParseTrack(in, v21, "rotation key count", "rotation keys", &entry.rotationKeys);
}

bool CheckText(const std::string& text, const char* what, std::size_t index, std::string* error) {
  // 259 bytes pass and 260 are refused, which leaves room for the terminator in a 260-byte name
  // field.
  if (text.size() < static_cast<std::size_t>(kNameSize)) return true;
  *error = FormatC("entry %zu: %s of %zu bytes does not fit (at most %d)", index, what, text.size(),
                   kNameSize - 1);
  return false;
}

// The last object named name (the viewer's rule), or -1.
std::int32_t FindLastObject(const SceneHeader& header, const std::string& name) {
  // The scan never stops at a match: with the same name at 2 and 5 the result is 5. Case counts.
  std::int32_t found = -1;
  for (std::size_t i = 0; i < header.objects.size(); ++i) {
    if (std::strcmp(header.objects[i].name, name.c_str()) == 0) {
      found = static_cast<std::int32_t>(i);
    }
  }
  return found;
}

}  // namespace

std::string TaeTitle() { return FormatC("Tervalo Animation File V%1.1f QUILMAR R&D 3 Dept.", 2.1); }

int TaeVersionOf(const std::uint8_t* data, std::size_t size) { return HeaderLayoutOf(data, size); }

HRESULT ParseTae(const std::uint8_t* data, std::size_t size, TaeDocument* out, std::string* error) {
  TaeDocument doc;
  doc.version = TaeVersionOf(data, size);
  if (doc.version == 0) {
    *error = UnknownLayoutReason(size, kTaeHeaderNames);
    return E_FAIL;
  }
  const bool v21 = doc.version == kTaeVersion21;
  FieldReader in(data, size);
  FileHeader header;
  // Read failures are not tested here or after Records; the reader goes to FinishParse, whose
  // result is the caller's.
  ReadFileHeader(in, doc.version, kTaeHeaderNames, &header);
  doc.title = header.title;
  doc.firstFrame = header.firstFrame;
  doc.lastFrame = header.lastFrame;
  doc.frameSpeed = header.frameSpeed;
  doc.ticksPerFrame = header.ticksPerFrame;
  in.Records(&doc.objects, v21 ? kMinEntry21 : kMinEntry1, "object count",
             [&](std::int32_t i, std::int32_t, TaeObjectRecord& entry) {
               return ParseEntry(in, v21, i, entry);
             });
  return FinishParse(in, doc, out, error);
}

// The output is built in a local writer and handed over at the end, so *bytes is unchanged on
// every failure.
bool SerializeTae(const TaeDocument& doc, std::vector<std::uint8_t>* bytes, std::string* error) {
  if (doc.version != kTaeVersion1 && doc.version != kTaeVersion21) {
    *error = FormatC("version %d is neither 1 nor 2.1", doc.version);
    return false;
  }
  const bool v21 = doc.version == kTaeVersion21;
  ByteWriter out;
  const FileHeader header{doc.title, doc.firstFrame, doc.lastFrame, doc.frameSpeed,
                          doc.ticksPerFrame};
  if (!WriteFileHeader(out, doc.version, header, kTaeHeaderNames, error)) return false;
  constexpr auto kMaxCount = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (doc.objects.size() > kMaxCount) {
    *error = "too many entries";
    return false;
  }
  out.Write(static_cast<std::int32_t>(doc.objects.size()));
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    const TaeObjectRecord& e = doc.objects[i];
    if (!CheckText(e.name, "name", i, error) || !CheckText(e.parentName, "parent name", i, error)) {
      return false;
    }
    // A 2.1 track of 257 keys is refused, since ParseTrack would not take it back; a version 1
    // track is bound only by the int32 that stores its count.
    const std::size_t limit = v21 ? static_cast<std::size_t>(kTaeMaxTrackKeys) : kMaxCount;
    if (e.positionKeys.size() > limit || e.rotationKeys.size() > limit) {
      *error = FormatC("entry %zu: a track has more than %zu keys", i, limit);
      return false;
    }
    out.Write(e.id);
    out.WriteString(e.name);
    out.Write(e.parentId);
    out.WriteString(e.parentName);
    out.Write(e.matrix);
    if (!v21) out.Write(e.material);
    out.Write(static_cast<std::int32_t>(e.positionKeys.size()));
    // Keys go out as they lie in memory, 32 bytes each, so three keys take 96 bytes and the field
    // order of AnimKey is part of the file format.
    out.WriteBytes(e.positionKeys.data(), e.positionKeys.size() * sizeof(AnimKey));
    out.Write(static_cast<std::int32_t>(e.rotationKeys.size()));
    out.WriteBytes(e.rotationKeys.data(), e.rotationKeys.size() * sizeof(AnimKey));
  }
  *bytes = out.Bytes();
  return true;
}

bool WriteTae(const std::string& path, const TaeDocument& doc, std::string* error) {
  std::vector<std::uint8_t> bytes;
  // Serializing comes before the path is touched, so a document that does not fit leaves an
  // existing file alone.
  if (!SerializeTae(doc, &bytes, error)) return false;
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

HRESULT LoadTae(Scene& scene, const std::string& path, Reasons* reasons) {
  if (!scene.header) {
    AddNotice(reasons, "TCE 파일이 로드되지 않았습니다.");
    return E_FAIL;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) return E_FAIL;
  // ParseTae accepts both versions, so this check is what keeps 2.1 files out: their rotation keys
  // hold angle and axis, not the quaternions the viewer's objects take.
  if (CheckFileLayout(path, bytes, kTaeVersion1, kTaeHeaderNames, reasons) != LayoutCheck::kOk) {
    return E_FAIL;
  }
  TaeDocument doc;
  if (FAILED(ParseTae(bytes.data(), bytes.size(), &doc, &error))) {
    AddError(reasons, FormatC("%s: %s", BareFileName(path).c_str(), error.c_str()));
    return E_FAIL;
  }

  // Every entry is matched before any is applied, so a refused file leaves the character as
  // it was.
  SceneHeader& header = *scene.header;
  std::vector<std::int32_t> ids(doc.objects.size());
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    const TaeObjectRecord& entry = doc.objects[i];
    const std::int32_t id = FindLastObject(header, entry.name);
    const std::int32_t parent = FindLastObject(header, entry.parentName);
    // A parent name that matches nothing is accepted only when the character's own object is a
    // root. The parent index serves this test alone; the link used below is the object's parentId.
    if (id < 0 || (parent < 0 && header.objects[id].parentId != -1)) {
      AddNotice(reasons,
                "바이패드 정보가 일치하지 않습니다.\nBiped구성을 동일하게 설정하시기 바랍니다.");
      return E_FAIL;
    }
    // Entry i belongs to object ids[i]. Two entries of one name share an object, and the later one
    // then overwrites the earlier.
    ids[i] = id;
  }
  header.firstFrame = static_cast<float>(doc.firstFrame);
  header.lastFrame = static_cast<float>(doc.lastFrame);
  header.frameSpeed = static_cast<float>(doc.frameSpeed);
  header.ticksPerFrame = static_cast<float>(doc.ticksPerFrame);
  // Only objects named by an entry are changed; the others keep the matrices, material and keys
  // they had.
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    TaeObjectRecord& entry = doc.objects[i];
    CharacterObject& o = header.objects[ids[i]];
    // weightCount() is 0 from here on, which marks the object as not skinned.
    o.weights.clear();
    o.bindWorld = entry.matrix;
    MatrixInvertAffine(o.inverseBind, o.bindWorld);
    // The character's own parent link decides, not the file's. A CHS object may name itself,
    // and then its own new inverse is the parent's.
    const CharacterObject* p = scene.Object(o.parentId);
    // Object() gives null for -1 and for an index out of range; such an object counts as a root,
    // so its local matrix is its world matrix.
    if (p == nullptr) {
      o.bindLocal = o.bindWorld;
    } else {
      // World times the parent's inverse leaves the part relative to the parent: with pure shifts,
      // a bone at x = 10 under a parent at x = 4 gets x = 6. A parent handled earlier in this loop
      // already supplies its new inverse.
      MatrixMultiply(o.bindLocal, o.bindWorld, p->inverseBind);
    }
    o.currentWorld = Matrix4{};
    o.material = entry.material;
    // The tracks are replaced, not extended, so an entry without keys leaves its object without
    // any.
    o.positionKeys = std::move(entry.positionKeys);
    o.rotationKeys = std::move(entry.rotationKeys);
  }
  return S_OK;
}

}  // namespace tervalo
