#include "charfile/tae_file.h"

#include <cstring>
#include <limits>

#include "charfile/byte_reader.h"
#include "charfile/field_reader.h"
#include "charfile/file_io.h"
#include "platform/ui/report.h"

namespace tervalo {
namespace {

// Smallest entries: id, two empty strings, parent id, matrix, two zero counts (version 2.1),
// plus the material (version 1).
constexpr std::size_t kMinEntry21 = 4 + 4 + 4 + 4 + 64 + 4 + 4;
constexpr std::size_t kMinEntry1 = kMinEntry21 + sizeof(D3DMATERIAL7);

std::uint32_t FloatBits(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

bool ParseTrack(FieldReader& in, bool limited, const char* countName, const char* keysName,
                std::vector<AnimKey>* keys) {
  std::int32_t count = 0;
  if (!in.Count(&count, sizeof(AnimKey), countName, limited ? kTaeMaxTrackKeys : -1)) {
    return false;
  }
  return in.Array(keys, count, keysName);
}

bool ParseEntry(FieldReader& in, bool v21, std::int32_t index, TaeObjectRecord& entry) {
  in.SetContext(FormatC("entry %d", index));
  if (!in.Read(&entry.id, "id")) return false;
  if (!in.String(&entry.name, "name")) return false;
  in.SetContext(RecordContext("entry", static_cast<std::size_t>(index), entry.name));
  const std::size_t parentAt = in.Offset();
  if (!in.Read(&entry.parentId, "parent id")) return false;
  if (entry.parentId != -1 && (entry.parentId < 0 || entry.parentId >= index)) {
    return in.Fail(FormatC("parent id %d is neither -1 nor an earlier entry", entry.parentId),
                   parentAt);
  }
  if (!in.String(&entry.parentName, "parent name")) return false;
  if (!in.Read(&entry.matrix, "matrix")) return false;
  if (!v21 && !in.Read(&entry.material, "material")) return false;
  return ParseTrack(in, v21, "position key count", "position keys", &entry.positionKeys) &&
         ParseTrack(in, v21, "rotation key count", "rotation keys", &entry.rotationKeys);
}

bool CheckText(const std::string& text, const char* what, std::size_t index, std::string* error) {
  if (text.size() < static_cast<std::size_t>(kNameSize)) return true;
  *error = FormatC("entry %zu: %s of %zu bytes does not fit (at most %d)", index, what, text.size(),
                   kNameSize - 1);
  return false;
}

void WriteText(ByteWriter& out, const std::string& text) {
  out.Write(static_cast<std::int32_t>(text.size()));
  out.WriteBytes(text.data(), text.size());
}

// The last object named name (the viewer's rule), or -1.
std::int32_t FindLastObject(const SceneHeader& header, const std::string& name) {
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

int TaeVersionOf(const std::uint8_t* data, std::size_t size) {
  std::int32_t first = 0;
  std::uint32_t bits = 0;
  if (size >= 4) std::memcpy(&first, data, 4);
  if (size >= 4 && first == 1) return kTaeVersion1;
  if (size >= 132) std::memcpy(&bits, data + 128, 4);
  if (size >= 132 && bits == FloatBits(kTaeVersion)) return kTaeVersion21;
  return 0;
}

HRESULT ParseTae(const std::uint8_t* data, std::size_t size, TaeDocument* out, std::string* error) {
  TaeDocument doc;
  doc.version = TaeVersionOf(data, size);
  if (doc.version == 0) {
    *error = size < 132 ? FormatC("the data ends early: %zu bytes hold no TAE header", size)
                        : "not a TAE file of version 1 or 2.1: unknown version (at byte 0)";
    return E_FAIL;
  }
  const bool v21 = doc.version == kTaeVersion21;
  FieldReader in(data, size);
  if (v21) {
    char title[kTaeTitleSize];
    float version = 0.0f;
    in.Read(&title, "identification text");
    in.Read(&version, "version");
    in.Read(&doc.firstFrame, "first frame");
    in.Read(&doc.lastFrame, "last frame");
    in.Read(&doc.frameSpeed, "frame speed");
    in.Read(&doc.ticksPerFrame, "ticks per frame");
    in.Skip(kTaeHeaderSize - 148, "reserved header bytes");
    title[kTaeTitleSize - 1] = '\0';
    doc.title = title;
  } else {
    std::int32_t version = 0;
    in.Read(&version, "version");
    in.Read(&doc.firstFrame, "first frame");
    in.Read(&doc.lastFrame, "last frame");
    in.Read(&doc.frameSpeed, "frame speed");
    in.Read(&doc.ticksPerFrame, "ticks per frame");
    doc.title.clear();
  }
  std::int32_t count = 0;
  in.Count(&count, v21 ? kMinEntry21 : kMinEntry1, "object count");
  if (!in.Failed()) {
    doc.objects.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      if (!ParseEntry(in, v21, i, doc.objects[static_cast<std::size_t>(i)])) break;
    }
  }
  if (in.Failed()) {
    *error = in.Error();
    return E_FAIL;
  }
  doc.trailingBytes = in.Remaining();
  *out = std::move(doc);
  return S_OK;
}

bool SerializeTae(const TaeDocument& doc, std::vector<std::uint8_t>* bytes, std::string* error) {
  if (doc.version != kTaeVersion1 && doc.version != kTaeVersion21) {
    *error = FormatC("version %d is neither 1 nor 2.1", doc.version);
    return false;
  }
  const bool v21 = doc.version == kTaeVersion21;
  ByteWriter out;
  if (v21) {
    if (doc.title.size() >= static_cast<std::size_t>(kTaeTitleSize) ||
        std::memchr(doc.title.data(), 0, doc.title.size()) != nullptr) {
      *error = "the identification text does not fit its 128-byte field";
      return false;
    }
    // Its first four bytes are where version 1 keeps its version: the text "\x01" would read
    // back as a version-1 file.
    if (doc.title == "\x01") {
      *error = "the identification text \"\\x01\" would read as version 1";
      return false;
    }
    std::uint8_t header[kTaeHeaderSize] = {};
    std::memcpy(header, doc.title.data(), doc.title.size());
    const float version = kTaeVersion;
    std::memcpy(header + 128, &version, 4);
    std::memcpy(header + 132, &doc.firstFrame, 4);
    std::memcpy(header + 136, &doc.lastFrame, 4);
    std::memcpy(header + 140, &doc.frameSpeed, 4);
    std::memcpy(header + 144, &doc.ticksPerFrame, 4);
    out.WriteBytes(header, sizeof header);
  } else {
    out.Write(std::int32_t{1});
    out.Write(doc.firstFrame);
    out.Write(doc.lastFrame);
    out.Write(doc.frameSpeed);
    out.Write(doc.ticksPerFrame);
  }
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
    const std::size_t limit = v21 ? static_cast<std::size_t>(kTaeMaxTrackKeys) : kMaxCount;
    if (e.positionKeys.size() > limit || e.rotationKeys.size() > limit) {
      *error = FormatC("entry %zu: a track has more than %zu keys", i, limit);
      return false;
    }
    out.Write(e.id);
    WriteText(out, e.name);
    out.Write(e.parentId);
    WriteText(out, e.parentName);
    out.Write(e.matrix);
    if (!v21) out.Write(e.material);
    out.Write(static_cast<std::int32_t>(e.positionKeys.size()));
    out.WriteBytes(e.positionKeys.data(), e.positionKeys.size() * sizeof(AnimKey));
    out.Write(static_cast<std::int32_t>(e.rotationKeys.size()));
    out.WriteBytes(e.rotationKeys.data(), e.rotationKeys.size() * sizeof(AnimKey));
  }
  *bytes = out.Bytes();
  return true;
}

bool WriteTae(const std::string& path, const TaeDocument& doc, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!SerializeTae(doc, &bytes, error)) return false;
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

HRESULT LoadTae(Scene& scene, const std::string& path) {
  if (!scene.header) {
    ReportNotice("TCE 파일이 로드되지 않았습니다.");
    return E_FAIL;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) return E_FAIL;
  const std::string file = BareFileName(path);
  if (bytes.size() < 4) {
    ReportError("%s: the data ends early: %zu bytes hold no TAE header", file.c_str(),
                bytes.size());
    return E_FAIL;
  }
  if (TaeVersionOf(bytes.data(), bytes.size()) != kTaeVersion1) {
    ReportNotice("%s", kFileVersionMessage);
    return E_FAIL;
  }
  TaeDocument doc;
  if (FAILED(ParseTae(bytes.data(), bytes.size(), &doc, &error))) {
    ReportError("%s: %s", file.c_str(), error.c_str());
    return E_FAIL;
  }

  SceneHeader& header = *scene.header;
  header.firstFrame = static_cast<float>(doc.firstFrame);
  header.lastFrame = static_cast<float>(doc.lastFrame);
  header.frameSpeed = static_cast<float>(doc.frameSpeed);
  header.ticksPerFrame = static_cast<float>(doc.ticksPerFrame);
  for (TaeObjectRecord& entry : doc.objects) {
    const std::int32_t id = FindLastObject(header, entry.name);
    const std::int32_t parent = FindLastObject(header, entry.parentName);
    if (id < 0 || (parent < 0 && header.objects[id].parentId != -1)) {
      ReportNotice("바이패드 정보가 일치하지 않습니다.\nBiped구성을 동일하게 설정하시기 바랍니다.");
      return E_FAIL;
    }
    CharacterObject& o = header.objects[id];
    o.weights.clear();
    o.bindWorld = entry.matrix;
    MatrixInvertAffine(o.inverseBind, o.bindWorld);
    // The character's own parent link decides, not the file's. A CHS object may name itself,
    // and then its own new inverse is the parent's.
    const CharacterObject* p = scene.Object(o.parentId);
    if (p == nullptr) {
      o.bindLocal = o.bindWorld;
    } else {
      MatrixMultiply(o.bindLocal, o.bindWorld, p->inverseBind);
    }
    o.currentWorld = Matrix4{};
    o.material = entry.material;
    o.positionKeys = std::move(entry.positionKeys);
    o.rotationKeys = std::move(entry.rotationKeys);
  }
  return S_OK;
}

}  // namespace tervalo
