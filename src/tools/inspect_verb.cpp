// tervalo inspect FILE [--json] [--full]: tells the character and animation files apart by
// their content and prints what they hold.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ase/ase_summary.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "platform/ui/report.h"
#include "text/json_writer.h"
#include "tools/verb.h"
#include "tools/verb_arguments.h"

namespace tervalo::tool {
namespace {

using text::JsonLayout;
using text::JsonWriter;

constexpr char kUsage[] =
    "usage: tervalo inspect FILE [--json] [--full]\n"
    "\n"
    "Tells a TCE character file (revision 2.1 or 1), a TAE animation file (version 2.1 or 1)\n"
    "or a CHS character file apart by its content, whatever its extension, and prints its\n"
    "header and one line per object. An ASE scene (text starting with *3DSMAX_ASCIIEXPORT)\n"
    "is loaded as the viewer loads it and summarised.\n"
    "\n"
    "  --json   print the header and every object's fields as JSON instead\n"
    "  --full   add the arrays: vertices, indices, weights and keys\n"
    "\n"
    "Exit status: 0 the file was read, 1 it is none of these formats or is damaged, 2 usage.\n";

// The values index kKindInfo, so a new kind needs a row at the same position there and a case in
// HeaderOf and TryParse. The two writers treat whatever is neither CHS nor TCE as TAE, so they
// would need a branch of their own for it.
enum class Kind { kChs, kTce1, kTce21, kTae1, kTae21 };

// The result of one parse attempt. Only the document that belongs to kind is filled; the other two
// stay empty and must not be read. trailingBytes is copied out of that document so that formats
// can be compared without knowing which one is in use.
struct Parsed {
  Kind kind;
  ChsDocument chs;
  TceDocument tce;
  TaeDocument tae;
  std::size_t trailingBytes = 0;
};

// How each kind is named and which extension it usually has, in the order of Kind.
struct KindInfo {
  const char* format;   // "CHS", "TCE", "TAE"
  const char* version;  // "1" or "2.1"
  const char* longName;
  const char* extension;
};

constexpr KindInfo kKindInfo[] = {
    {"CHS", "1", "CHS character file, version 1", ".chs"},
    {"TCE", "1", "TCE character file, revision 1", ".tce"},
    {"TCE", "2.1", "TCE character file, revision 2.1", ".tce"},
    {"TAE", "1", "TAE animation file, version 1", ".tae"},
    {"TAE", "2.1", "TAE animation file, version 2.1", ".tae"},
};

// Relies on the rows standing in enum order; there is no range check.
const KindInfo& Info(Kind kind) { return kKindInfo[static_cast<int>(kind)]; }

// What the header section and the object count show, whatever the format.
struct HeaderView {
  const std::string* title;  // 2.1 files only, else null
  std::int32_t version;      // shown for the version-1 layouts
  std::int32_t firstFrame;
  std::int32_t lastFrame;
  bool frameRate;  // TCE 2.1 calls the third field the frame rate, the others the frame speed
  std::int32_t speed;
  std::int32_t ticksPerFrame;
  std::size_t objectCount;
};

// Brings the three document types to one shape, so that the text and JSON outputs share their
// header code. The title points into p, so the view must not outlive it. Only a CHS document
// supplies its stored version; the other layouts get a fixed 1.
HeaderView HeaderOf(const Parsed& p) {
  switch (p.kind) {
    case Kind::kChs:
      return {
          .title = nullptr,
          .version = p.chs.version,
          .firstFrame = p.chs.firstFrame,
          .lastFrame = p.chs.lastFrame,
          .frameRate = false,
          .speed = p.chs.frameSpeed,
          .ticksPerFrame = p.chs.ticksPerFrame,
          .objectCount = p.chs.objects.size(),
      };
    case Kind::kTce1:
    case Kind::kTce21: {
      // Revision 2.1 has a title and keeps its speed value in frameRate; revision 1 has no title
      // to show and uses frameSpeed.
      const bool r21 = p.kind == Kind::kTce21;
      return {
          .title = r21 ? &p.tce.title : nullptr,
          .version = 1,
          .firstFrame = p.tce.firstFrame,
          .lastFrame = p.tce.lastFrame,
          .frameRate = r21,
          .speed = r21 ? p.tce.frameRate : p.tce.frameSpeed,
          .ticksPerFrame = p.tce.ticksPerFrame,
          .objectCount = p.tce.objects.size(),
      };
    }
    case Kind::kTae1:
    case Kind::kTae21:
      break;
  }
  // Both TAE versions leave the switch to get here, since they differ in nothing but the title.
  return {
      .title = p.kind == Kind::kTae21 ? &p.tae.title : nullptr,
      .version = 1,
      .firstFrame = p.tae.firstFrame,
      .lastFrame = p.tae.lastFrame,
      .frameRate = false,
      .speed = p.tae.frameSpeed,
      .ticksPerFrame = p.tae.ticksPerFrame,
      .objectCount = p.tae.objects.size(),
  };
}

// Compares the end of the path without regard to case, so "RUN.TAE" matches ".tae". The length
// test comes first because a shorter path would put the pointer before its start.
bool HasExtension(const std::string& path, const char* extension) {
  const std::size_t n = std::strlen(extension);
  return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}

// The size test has to come first: std::equal reads as many bytes as text has, whatever the vector
// holds.
bool StartsWith(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

// Parses the bytes as one kind and returns whether that worked, with the reason in *error if not.
// Both versions of a format go to the same parser, so what separates them is the kind that
// Candidates proposed. The caller passes a fresh Parsed each time and drops it after a failure.
bool TryParse(Kind kind, const std::vector<std::uint8_t>& bytes, Parsed* out, std::string* error) {
  out->kind = kind;
  HRESULT hr = E_FAIL;
  switch (kind) {
    case Kind::kChs:
      hr = ParseChs(bytes.data(), bytes.size(), &out->chs, error);
      out->trailingBytes = out->chs.trailingBytes;
      break;
    case Kind::kTce1:
    case Kind::kTce21:
      hr = ParseTce(bytes.data(), bytes.size(), &out->tce, error);
      out->trailingBytes = out->tce.trailingBytes;
      break;
    case Kind::kTae1:
    case Kind::kTae21:
      hr = ParseTae(bytes.data(), bytes.size(), &out->tae, error);
      out->trailingBytes = out->tae.trailingBytes;
      break;
  }
  return SUCCEEDED(hr);
}

// The candidates a file's first bytes allow. The three version-1 formats share their first
// 24 bytes, so all three are tried; a 2.1 file says in its title which of the two it is.
std::vector<Kind> Candidates(const std::vector<std::uint8_t>& bytes) {
  // The order of this list matters, as it breaks ties in Choose.
  if (TceRevisionOf(bytes.data(), bytes.size()) == kTceRevision1) {
    return {Kind::kChs, Kind::kTce1, Kind::kTae1};
  }
  if (TceRevisionOf(bytes.data(), bytes.size()) == kTceRevision21) {
    if (StartsWith(bytes, "Tervalo Character File")) return {Kind::kTce21};
    if (StartsWith(bytes, "Tervalo Animation File")) return {Kind::kTae21};
    // The title names neither format, so both are tried and the parsers decide.
    return {Kind::kTce21, Kind::kTae21};
  }
  // An empty list makes RunInspect refuse the file before any parser runs.
  return {};
}

// Chooses among the formats the file parses as: an exact fit (no bytes left over) before one
// with bytes left, then the one the extension names, then the order of the candidates. An empty
// version-1 file is the one case in which all three fit exactly.
int Choose(const std::vector<Parsed>& fits, const std::string& path) {
  // Stays -1 only when fits is empty, which RunInspect rules out before calling.
  int best = -1;
  auto rank = [&](const Parsed& p) {
    // An exact fit counts 2 and the extension 1, so the extension can never outweigh leftover
    // bytes. For "x.tce", a CHS reading that fits exactly gets 2 and beats a TCE reading with
    // bytes left, which gets 1; if both fit exactly, TCE wins by 3 to 2.
    return (p.trailingBytes == 0 ? 2 : 0) + (HasExtension(path, Info(p.kind).extension) ? 1 : 0);
  };
  for (int i = 0; i < static_cast<int>(fits.size()); ++i) {
    // The strict comparison keeps the earlier candidate on a tie. An empty version-1 file called
    // "a.dat" ranks 2 as all three formats, so it is shown as CHS.
    if (best < 0 || rank(fits[i]) > rank(fits[best])) best = i;
  }
  return best;
}

// Makes a name fit for one line of terminal output: a tab becomes \x09, and a line break inside a
// name can't split a row. Bytes from 0x80 up pass unchanged, so names in UTF-8 or a code page keep
// their letters.
std::string Shown(const std::string& name) {
  std::string out;
  for (const char c : name) {
    // Where char is signed, a byte from 0x80 up is negative and would pass for a control character
    // in the test below.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) {
      AppendFormatC(out, "\\x%02X", b);
    } else {
      out += c;
    }
  }
  return out;
}


// Writes the sixteen values in the order they lie in memory, without transposing.
void WriteMatrix(JsonWriter& json, const char* key, const Matrix4& m) {
  json.Key(key);
  json.BeginArray(JsonLayout::kOneLine);
  for (int i = 0; i < 16; ++i) json.Float(m.Data()[i]);
  json.EndArray();
}

void WriteFloats(JsonWriter& json, const char* key, std::initializer_list<float> values) {
  json.Key(key);
  json.BeginArray(JsonLayout::kOneLine);
  for (const float v : values) json.Float(v);
  json.EndArray();
}

void WriteColor(JsonWriter& json, const char* key, const MaterialColor& c) {
  WriteFloats(json, key, {c.r, c.g, c.b, c.a});
}

void WriteMaterial(JsonWriter& json, const MaterialRecord& m) {
  json.Key("material");
  json.BeginObject();
  WriteColor(json, "diffuse", m.diffuse);
  WriteColor(json, "ambient", m.ambient);
  WriteColor(json, "specular", m.specular);
  WriteColor(json, "emissive", m.emissive);
  json.Key("power");
  json.Float(m.power);
  json.EndObject();
}

void WriteVertices(JsonWriter& json, const std::vector<MeshVertex>& vertices) {
  json.Key("vertices");
  json.BeginArray();
  for (const MeshVertex& v : vertices) {
    json.BeginObject(JsonLayout::kOneLine);
    WriteFloats(json, "position", {v.position.x, v.position.y, v.position.z});
    WriteFloats(json, "normal", {v.normal.x, v.normal.y, v.normal.z});
    json.Key("tu");
    json.Float(v.tu);
    json.Key("tv");
    json.Float(v.tv);
    json.EndObject();
  }
  json.EndArray();
}

// Writes one inner array per triangle. Seven indices give the triangles at 0 and 3, and the
// seventh is not written, though indexCount still counts it.
void WriteIndices(JsonWriter& json, const std::vector<std::uint16_t>& indices) {
  json.Key("indices");
  json.BeginArray();
  // Written as k + 2 < size and not k < size - 2, because the unsigned subtraction would wrap for
  // an empty list.
  for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
    json.BeginArray(JsonLayout::kOneLine);
    for (std::size_t j = 0; j < 3; ++j) json.Int(indices[k + j]);
    json.EndArray();
  }
  json.EndArray();
}

// Writes one inner array per entry, so the position in the outer array is the entry's number. An
// entry without links still writes an empty array, which keeps the numbering intact.
void WriteWeights(JsonWriter& json, const std::vector<VertexWeights>& weights) {
  json.Key("weights");
  json.BeginArray();
  for (const VertexWeights& entry : weights) {
    json.BeginArray(JsonLayout::kOneLine);
    for (const BoneWeight& link : entry.links) {
      json.BeginObject();
      json.Key("weight");
      json.Float(link.weight);
      json.Key("bone");
      json.Int(link.bone);
      json.EndObject();
    }
    json.EndArray();
  }
  json.EndArray();
}

// How the four rotation fields of a key are to be read. The output names them differently for each
// form, so that an angle is not taken for a quaternion's w.
enum class RotationForm { kQuaternion, kAxisAngle };

// Position and rotation keys are separate lists, each key with its own time; the lists may differ
// in length and need not share times.
void WriteKeys(JsonWriter& json, const std::vector<AnimKey>& positionKeys,
               const std::vector<AnimKey>& rotationKeys, RotationForm form) {
  json.Key("positionKeys");
  json.BeginArray();
  for (const AnimKey& k : positionKeys) {
    json.BeginObject(JsonLayout::kOneLine);
    json.Key("time");
    json.Float(k.time);
    WriteFloats(json, "position", {k.position.x, k.position.y, k.position.z});
    json.EndObject();
  }
  json.EndArray();
  json.Key("rotationKeys");
  json.BeginArray();
  for (const AnimKey& k : rotationKeys) {
    json.BeginObject(JsonLayout::kOneLine);
    json.Key("time");
    json.Float(k.time);
    if (form == RotationForm::kAxisAngle) {
      // Stored as the angle in radians where w is, then the unit axis.
      json.Key("angle");
      json.Float(k.rotation.w);
      WriteFloats(json, "axis", {k.rotation.x, k.rotation.y, k.rotation.z});
    } else {
      // The scalar part w comes first, then x, y and z.
      WriteFloats(json, "rotation", {k.rotation.w, k.rotation.x, k.rotation.y, k.rotation.z});
    }
    json.EndObject();
  }
  json.EndArray();
}

void WriteCommon(JsonWriter& json, std::int32_t id, const std::string& name, std::int32_t parentId,
                 const std::string& parentName) {
  json.Key("id");
  json.Int(id);
  json.Key("name");
  json.String(name);
  json.Key("parentId");
  json.Int(parentId);
  json.Key("parentName");
  json.String(parentName);
}

// Takes 64 bits so that the 32-bit header fields and the array sizes from WriteCount can share it.
void WriteInt(JsonWriter& json, const char* key, std::int64_t value) {
  json.Key(key);
  json.Int(value);
}

void WriteCount(JsonWriter& json, const char* key, std::size_t count) {
  WriteInt(json, key, static_cast<std::int64_t>(count));
}

// Builds the whole document in memory and prints it at the end in one go. Every object gets its
// counts whether or not full is set; full only adds arrays after them, so a reader of the short
// form can read the long one too.
void WriteJson(const Parsed& p, const std::string& path, bool full, const std::vector<Kind>& also) {
  JsonWriter json;
  json.BeginObject();
  json.Key("file");
  json.String(path);
  json.Key("format");
  json.String(Info(p.kind).format);
  json.Key("version");
  json.String(Info(p.kind).version);
  if (!also.empty()) {
    json.Key("alsoReadsAs");
    json.BeginArray(JsonLayout::kOneLine);
    for (const Kind k : also) json.String(std::string(Info(k).format) + " " + Info(k).version);
    json.EndArray();
  }
  const HeaderView h = HeaderOf(p);
  json.Key("header");
  json.BeginObject();
  // The header carries either a title or a version, never both, depending on the format. A reader
  // of the JSON has to allow for either key.
  if (h.title != nullptr) {
    json.Key("title");
    json.String(*h.title);
  } else {
    WriteInt(json, "version", h.version);
  }
  WriteInt(json, "firstFrame", h.firstFrame);
  WriteInt(json, "lastFrame", h.lastFrame);
  // The key itself changes with the format: frameRate for TCE 2.1, frameSpeed for the rest.
  WriteInt(json, h.frameRate ? "frameRate" : "frameSpeed", h.speed);
  WriteInt(json, "ticksPerFrame", h.ticksPerFrame);
  json.EndObject();

  WriteCount(json, "objectCount", h.objectCount);
  WriteCount(json, "trailingBytes", p.trailingBytes);

  json.Key("objects");
  json.BeginArray();
  if (p.kind == Kind::kChs) {
    for (const ChsObject& o : p.chs.objects) {
      json.BeginObject();
      WriteCommon(json, o.id, o.name, o.parentId, o.parentName);
      WriteMatrix(json, "bindWorld", o.bindWorld);
      WriteMatrix(json, "inverseBind", o.inverseBind);
      WriteMaterial(json, o.material);
      json.Key("textureName");
      json.String(o.textureName);
      WriteCount(json, "vertexCount", o.vertices.size());
      WriteCount(json, "indexCount", o.indices.size());
      WriteCount(json, "positionKeyCount", o.positionKeys.size());
      WriteCount(json, "rotationKeyCount", o.rotationKeys.size());
      WriteCount(json, "weightCount", o.weights.size());
      if (full) {
        WriteVertices(json, o.vertices);
        WriteIndices(json, o.indices);
        WriteKeys(json, o.positionKeys, o.rotationKeys, RotationForm::kQuaternion);
        WriteWeights(json, o.weights);
      }
      json.EndObject();
    }
  } else if (p.kind == Kind::kTce1 || p.kind == Kind::kTce21) {
    for (const TceObjectRecord& o : p.tce.objects) {
      json.BeginObject();
      WriteCommon(json, o.id, o.name, o.parentId, o.parentName);
      WriteMatrix(json, "bindWorld", o.bindWorld);
      // Written for revision 1 alone; for 2.1 the key is left out, not filled with zeros.
      if (p.kind == Kind::kTce1) WriteMaterial(json, o.material);
      json.Key("textureName");
      json.String(o.textureName);
      WriteCount(json, "vertexCount", o.vertices.size());
      WriteCount(json, "indexCount", o.indices.size());
      WriteCount(json, "weightCount", o.weights.size());
      if (full) {
        WriteVertices(json, o.vertices);
        WriteIndices(json, o.indices);
        WriteWeights(json, o.weights);
      }
      json.EndObject();
    }
  } else {
    for (const TaeObjectRecord& o : p.tae.objects) {
      json.BeginObject();
      WriteCommon(json, o.id, o.name, o.parentId, o.parentName);
      // The field is called matrix here but goes out under the same key as in the other two
      // formats.
      WriteMatrix(json, "bindWorld", o.matrix);
      if (p.kind == Kind::kTae1) WriteMaterial(json, o.material);
      WriteCount(json, "positionKeyCount", o.positionKeys.size());
      WriteCount(json, "rotationKeyCount", o.rotationKeys.size());
      if (full) {
        // The same four fields hold an angle and axis in version 2.1 and a quaternion in version
        // 1, so the form has to follow the kind.
        WriteKeys(json, o.positionKeys, o.rotationKeys,
                  p.kind == Kind::kTae21 ? RotationForm::kAxisAngle : RotationForm::kQuaternion);
      }
      json.EndObject();
    }
  }
  json.EndArray();
  json.EndObject();
  std::fputs(json.Text().c_str(), stdout);
}


// One line of the object table, in a form the three record types can be turned into. The pointers
// borrow strings from the parsed document, and texture is null for formats without one. The counts
// are long long to match the %lld in PrintRow.
struct Row {
  std::int32_t id, parentId;
  const std::string* name;
  const std::string* texture;
  long long vertices, indices, weights, positionKeys, rotationKeys;
};

// Prints the arrays of one object below its row. A null pointer means the format has no such
// array; an empty one prints nothing either. Nine significant digits are enough to get the same
// float back from the text.
void PrintArrays(const std::vector<MeshVertex>* vertices, const std::vector<std::uint16_t>* indices,
                 const std::vector<VertexWeights>* weights,
                 const std::vector<AnimKey>* positionKeys, const std::vector<AnimKey>* rotationKeys,
                 bool axisAngle) {
  std::string out;
  if (vertices) {
    for (std::size_t k = 0; k < vertices->size(); ++k) {
      const MeshVertex& v = (*vertices)[k];
      AppendFormatC(
          out, "      vertex %zu: position %.9g %.9g %.9g  normal %.9g %.9g %.9g  uv %.9g %.9g\n",
          k, v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.tu,
          v.tv);
    }
  }
  if (indices) {
    // Steps by whole triangles as WriteIndices does; k / 3 numbers them, so the indices from 6 on
    // are triangle 2.
    for (std::size_t k = 0; k + 2 < indices->size(); k += 3) {
      AppendFormatC(out, "      triangle %zu: %u %u %u\n", k / 3, unsigned{(*indices)[k]},
                    unsigned{(*indices)[k + 1]}, unsigned{(*indices)[k + 2]});
    }
  }
  if (weights) {
    for (std::size_t k = 0; k < weights->size(); ++k) {
      // One line per entry, each link as weight@bone: 0.75 on bone 2 and 0.25 on bone 5 at entry 4
      // read "weights 4: 0.75@2 0.25@5".
      AppendFormatC(out, "      weights %zu:", k);
      for (const BoneWeight& link : (*weights)[k].links) {
        AppendFormatC(out, " %.9g@%u", link.weight, unsigned{link.bone});
      }
      out += '\n';
    }
  }
  if (positionKeys) {
    for (const AnimKey& key : *positionKeys) {
      AppendFormatC(out, "      position key %.9g: %.9g %.9g %.9g\n", key.time, key.position.x,
                    key.position.y, key.position.z);
    }
  }
  if (rotationKeys) {
    for (const AnimKey& key : *rotationKeys) {
      // The stored fields are the same in both branches; only the labels differ, with w holding
      // the angle here.
      if (axisAngle) {
        AppendFormatC(out, "      rotation key %.9g: angle %.9g axis %.9g %.9g %.9g\n", key.time,
                      key.rotation.w, key.rotation.x, key.rotation.y, key.rotation.z);
      } else {
        AppendFormatC(out, "      rotation key %.9g: w %.9g x %.9g y %.9g z %.9g\n", key.time,
                      key.rotation.w, key.rotation.x, key.rotation.y, key.rotation.z);
      }
    }
  }
  std::fputs(out.c_str(), stdout);
}

// The column widths match the heading that PrintText prints: 13 characters for the ids, 27 for the
// mesh columns and 18 for the keys. Change both together, and pass the same mesh and keys values
// that built the heading.
void PrintRow(const Row& r, bool mesh, bool keys) {
  std::string line = FormatC("  %4d %6d", r.id, r.parentId);
  if (mesh) AppendFormatC(line, " %8lld %8lld %8lld", r.vertices, r.indices, r.weights);
  if (keys) AppendFormatC(line, " %8lld %8lld", r.positionKeys, r.rotationKeys);
  line += "  " + Shown(*r.name);
  if (r.texture && !r.texture->empty()) line += " (" + Shown(*r.texture) + ")";
  std::puts(line.c_str());
}

void PrintText(const Parsed& p, const std::string& path, bool full, const std::vector<Kind>& also) {
  std::printf("%s: %s\n", path.c_str(), Info(p.kind).longName);
  if (!also.empty()) {
    std::string list;
    for (const Kind k : also) list += std::string(list.empty() ? "" : ", ") + Info(k).longName;
    std::printf("  (it reads as a %s just as well)\n", list.c_str());
  }
  // CHS sets both flags, TCE only mesh and TAE only keys. They choose the columns here and, once
  // CHS is dealt with, the record type further down.
  const bool mesh = p.kind != Kind::kTae1 && p.kind != Kind::kTae21;
  const bool keys = p.kind != Kind::kTce1 && p.kind != Kind::kTce21;
  const HeaderView h = HeaderOf(p);
  if (h.title != nullptr) std::printf("title: %s\n", Shown(*h.title).c_str());
  std::printf("frames %d to %d, %s %d, ticks per frame %d\n", h.firstFrame, h.lastFrame,
              h.frameRate ? "frame rate" : "frame speed", h.speed, h.ticksPerFrame);
  const std::size_t count = h.objectCount;
  if (p.trailingBytes != 0) {
    std::printf("%zu bytes after the last object (ignored)\n", p.trailingBytes);
  }
  std::printf("%zu objects\n", count);
  // Leaves before the heading, so an empty file shows no table.
  if (count == 0) return;
  std::string heading = "    id parent";
  if (mesh) heading += " vertices  indices  weights";
  if (keys) heading += " pos-keys rot-keys";
  heading += "  name (texture)";
  std::puts(heading.c_str());

  if (p.kind == Kind::kChs) {
    for (const ChsObject& o : p.chs.objects) {
      PrintRow(
          {o.id, o.parentId, &o.name, &o.textureName, static_cast<long long>(o.vertices.size()),
           static_cast<long long>(o.indices.size()), static_cast<long long>(o.weights.size()),
           static_cast<long long>(o.positionKeys.size()),
           static_cast<long long>(o.rotationKeys.size())},
          mesh, keys);
      if (full) {
        PrintArrays(&o.vertices, &o.indices, &o.weights, &o.positionKeys, &o.rotationKeys, false);
      }
    }
  } else if (mesh) {
    // CHS was handled above, so mesh can only mean TCE here. The two zeros in the row are not
    // printed, because keys is false.
    for (const TceObjectRecord& o : p.tce.objects) {
      PrintRow({o.id, o.parentId, &o.name, &o.textureName,
                static_cast<long long>(o.vertices.size()), static_cast<long long>(o.indices.size()),
                static_cast<long long>(o.weights.size()), 0, 0},
               mesh, keys);
      if (full) PrintArrays(&o.vertices, &o.indices, &o.weights, nullptr, nullptr, false);
    }
  } else {
    for (const TaeObjectRecord& o : p.tae.objects) {
      PrintRow({o.id, o.parentId, &o.name, nullptr, 0, 0, 0,
                static_cast<long long>(o.positionKeys.size()),
                static_cast<long long>(o.rotationKeys.size())},
               mesh, keys);
      if (full) {
        PrintArrays(nullptr, nullptr, nullptr, &o.positionKeys, &o.rotationKeys,
                    p.kind == Kind::kTae21);
      }
    }
  }
}

// An ASE scene is text whose first word is its export header (after an optional byte-order mark).
bool LooksLikeAse(const std::vector<std::uint8_t>& bytes) {
  constexpr char kHeader[] = "*3DSMAX_ASCIIEXPORT";
  std::size_t i = 0;
  // Skips a UTF-8 byte-order mark; the white space after it is skipped by the loop below.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  // Two bytes are enough for a yes, so a file starting with either mark goes to the ASE reader and
  // is not tried as a binary format.
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                            (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    return true;  // UTF-16: the ASE reader converts or refuses it with its own message
  }
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' ||
                              bytes[i] == '\n')) {
    ++i;
  }
  // Leaves out the terminating null, which the file does not contain.
  const std::size_t n = sizeof kHeader - 1;
  // i never passes the size: it becomes 3 only if three bytes exist, and the loop stops at the
  // end. So the unsigned subtraction can't wrap, and a file of nothing but spaces gives 0 and
  // false.
  return bytes.size() - i >= n && std::memcmp(bytes.data() + i, kHeader, n) == 0;
}

// Hands the path to SummarizeAse instead of the bytes already read. There is no full parameter, so
// --full changes nothing for an ASE scene.
int InspectAse(const std::string& path, bool json) {
  AseSummary summary;
  std::string reason;
  Reasons reasons;
  const HRESULT hr = SummarizeAse(path, &summary, &reason, &reasons);
  // Comes before the check of the result, so the collected reasons are shown for a scene that
  // loads as well as for one that is refused.
  ShowReasons(reasons);
  if (FAILED(hr)) {
    std::fprintf(stderr, "tervalo inspect: %s: refused as an ASE scene: %s\n", path.c_str(),
                 reason.c_str());
    return kExitFailed;
  }
  if (!json) {
    std::printf("%s: ASE scene\n%s", path.c_str(), FormatAseSummary(summary).c_str());
    return kExitOk;
  }
  JsonWriter w;
  w.BeginObject();
  w.Key("file");
  w.String(path);
  w.Key("format");
  w.String("ASE");
  w.Key("firstFrame");
  w.Float(summary.firstFrame);
  w.Key("lastFrame");
  w.Float(summary.lastFrame);
  w.Key("frameSpeed");
  w.Float(summary.frameSpeed);
  w.Key("ticksPerFrame");
  w.Float(summary.ticksPerFrame);
  // An array of pairs and not a map, so that the keys come out in the order written here.
  const std::pair<const char*, std::int64_t> counts[] = {
      {"objectCount", summary.objectCount},
      {"materialCount", summary.materialCount},
      {"boneCount", summary.boneCount},
      {"meshObjectCount", summary.meshObjectCount},
      {"skinnedObjectCount", summary.skinnedObjectCount},
      {"vertexCount", summary.vertexCount},
      {"triangleCount", summary.triangleCount},
      {"positionKeyCount", summary.positionKeyCount},
      {"rotationKeyCount", summary.rotationKeyCount},
  };
  for (const auto& [name, value] : counts) {
    w.Key(name);
    w.Int(value);
  }
  w.Key("textureNames");
  w.BeginArray(JsonLayout::kOneLine);
  for (const std::string& t : summary.textureNames) w.String(t);
  w.EndArray();
  w.EndObject();
  std::fputs(w.Text().c_str(), stdout);
  return kExitOk;
}

// Reads the file once, sends ASE text off to InspectAse, and otherwise tries each kind the first
// bytes allow. All successful parses are kept, since several version-1 formats can accept the same
// bytes; Choose then picks the one to print.
int RunInspect(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  bool json = false;
  bool full = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a == "--full") {
      full = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("inspect", "unknown option " + a, kUsage);
    } else {
      // A lone "-" is taken as a file name too, because the option test asks for more than one
      // character.
      files.push_back(a);
    }
  }
  if (files.size() != 1) return UsageError("inspect", "give exactly one FILE", kUsage);
  const std::string& path = files[0];
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) {
    std::fprintf(stderr, "tervalo inspect: %s: %s\n", path.c_str(), error.c_str());
    return kExitFailed;
  }
  // Has to come before Candidates, which knows only the binary formats and would lead to a
  // refusal.
  if (LooksLikeAse(bytes)) return InspectAse(path, json);
  const std::vector<Kind> candidates = Candidates(bytes);
  if (candidates.empty()) {
    std::fprintf(stderr,
                 "tervalo inspect: %s: not a TCE, TAE, CHS or ASE file (it starts with neither the "
                 "version 1 nor a 2.1 header; %zu bytes)\n",
                 path.c_str(), bytes.size());
    return kExitFailed;
  }
  std::vector<Parsed> fits;
  std::string reasons;
  for (const Kind kind : candidates) {
    // Made anew for each kind, so a parse that failed halfway leaves nothing behind for the next.
    Parsed parsed;
    std::string why;
    if (TryParse(kind, bytes, &parsed, &why)) {
      fits.push_back(std::move(parsed));
    } else {
      // Kept until the outcome is known: the reasons are printed only if the file is refused, not
      // when another kind fits.
      reasons += FormatC("  as a %s: %s\n", Info(kind).longName, why.c_str());
    }
  }
  // The version-1 formats share their first bytes, and a TAE reader takes any ids: a damaged
  // file of the kind its extension names can still parse, with bytes left over, as another
  // kind. That is the damaged file, not a good one of the other kind.
  const auto named = [&](Kind kind) { return HasExtension(path, Info(kind).extension); };
  const bool fitsExactly = std::any_of(fits.begin(), fits.end(),
                                       [](const Parsed& p) { return p.trailingBytes == 0; });
  const bool namedFits =
      std::any_of(fits.begin(), fits.end(), [&](const Parsed& p) { return named(p.kind); });
  const bool namedCandidate = std::any_of(candidates.begin(), candidates.end(), named);
  // A damaged "x.chs" that parses only as TAE with 40 bytes left is refused: nothing fits exactly,
  // the named kind did not parse, yet it was a candidate. The same bytes as "x.dat" are shown as
  // TAE, because no candidate is named. In both cases of refusal at least one parse failed, so
  // there are reasons to print.
  if (fits.empty() || (!fitsExactly && !namedFits && namedCandidate)) {
    std::fprintf(stderr, "tervalo inspect: %s: refused\n%s", path.c_str(), reasons.c_str());
    return kExitFailed;
  }
  const int chosen = Choose(fits, path);
  std::vector<Kind> also;
  for (int i = 0; i < static_cast<int>(fits.size()); ++i) {
    // Lists another kind only if it and the chosen one both fit exactly. An empty version-1 file
    // named "a.tae" is shown as TAE and also lists CHS and TCE.
    if (i != chosen && fits[i].trailingBytes == 0 && fits[chosen].trailingBytes == 0) {
      also.push_back(fits[i].kind);
    }
  }
  if (json) {
    WriteJson(fits[chosen], path, full, also);
  } else {
    PrintText(fits[chosen], path, full, also);
  }
  return kExitOk;
}

// Hands RunInspect over together with the verb's name and summary line; the object is built during
// static initialisation.
const Verb reg("inspect", "tell TCE, TAE, CHS and ASE files apart and show what they hold",
               RunInspect);

}  // namespace
}  // namespace tervalo::tool
