/*
 * Loads and saves characters as version 1 CHS files, with ChsDocument as the step between raw
 * bytes and the Scene. LoadChs reads the bytes, ParseChs turns them into a document, and the
 * matrices are then derived again while a new SceneHeader is filled. SaveChs goes the other way:
 * it copies the scene into a document, checks it, serialises it, and writes it beside a readable
 * text dump. BrokenRule serves both directions, so a save is held to the same rules as a load.
 * ParseObject and SerializeChs must agree on the field order.
 */
#include "charfile/chs_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "charfile/bind_matrices.h"
#include "charfile/byte_reader.h"
#include "charfile/field_reader.h"
#include "charfile/file_io.h"

namespace tervalo {
namespace {

// The smallest record: a Biped object with empty strings, no keys and no physique.
constexpr std::size_t kMinRecordSize =
    4 + 4 + 4 + 4 + 64 + 64 + sizeof(MaterialRecord) + 4 + 4 + 4 + 4;

// Each rule of a record that concerns ids and indices. Returns an empty text when the record
// keeps them all, else the first broken one.
std::string BrokenRule(const ChsObject& object, std::int32_t index, std::int32_t objectCount) {
  // Parents and bones are given as positions in the object list, so an id that differs from its
  // position would make those references ambiguous.
  if (object.id != index) return FormatC("id %d is not its index", object.id);
  // An object naming itself as its parent happens in ASE scenes and is kept.
  if (object.parentId != -1 && (object.parentId < 0 || object.parentId > index)) {
    return FormatC("parentId %d is neither -1, an earlier object nor the object itself",
                   object.parentId);
  }
  // Each triangle takes three indices: 36 make 12 faces, while 37 would leave one index without a
  // face.
  if (object.indices.size() % 3 != 0) {
    return FormatC("indexCount %zu is not a multiple of 3", object.indices.size());
  }
  // The comparison is strict: with 4 vertices the highest valid index is 3, and with no vertices
  // the first index already fails.
  for (std::size_t k = 0; k < object.indices.size(); ++k) {
    if (object.indices[k] >= object.vertices.size()) {
      return FormatC("index %zu is %u, not below vertexCount %zu", k,
                     static_cast<unsigned>(object.indices[k]), object.vertices.size());
    }
  }
  // A Biped bone carries no mesh but may keep the weight lists a revision-1 TCE gave it.
  if (!IsBipedName(object.name.c_str()) && !object.weights.empty() &&
      object.weights.size() != object.vertices.size()) {
    return FormatC("physiqueCount %zu is neither 0 nor vertexCount %zu", object.weights.size(),
                   object.vertices.size());
  }
  // What the reader refuses is not written either: a degenerate matrix normalised at a load
  // becomes NaN, and a save of it would give a file that does not load back.
  for (int k = 0; k < 16; ++k) {
    // k runs through the 16 elements row by row and the message counts from 1, so k = 6 is
    // reported as m23.
    if (!std::isfinite(object.bindWorld.Data()[k])) {
      return FormatC("worldMatrix.m%d%d is not a finite number", k / 4 + 1, k % 4 + 1);
    }
  }
  for (std::size_t v = 0; v < object.vertices.size(); ++v) {
    const Vector3& p = object.vertices[v].position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      return FormatC("vertices[%zu].position is not a finite number", v);
    }
  }
  // Both tracks hold AnimKey, so the address of the vector tells which kind is being checked. Only
  // the time and the value belonging to that track are tested.
  for (const auto* track : {&object.positionKeys, &object.rotationKeys}) {
    const bool rotation = track == &object.rotationKeys;
    for (std::size_t k = 0; k < track->size(); ++k) {
      const AnimKey& key = (*track)[k];
      const bool finite =
          std::isfinite(key.time) &&
          (rotation ? std::isfinite(key.rotation.w) && std::isfinite(key.rotation.x) &&
                          std::isfinite(key.rotation.y) && std::isfinite(key.rotation.z)
                    : std::isfinite(key.position.x) && std::isfinite(key.position.y) &&
                          std::isfinite(key.position.z));
      if (!finite) {
        return FormatC("%s[%zu] is not a finite number", rotation ? "rotationKeys" : "positionKeys",
                       k);
      }
    }
  }
  for (std::size_t v = 0; v < object.weights.size(); ++v) {
    for (const BoneWeight& link : object.weights[v].links) {
      if (!std::isfinite(link.weight)) {
        return FormatC("vertex %zu has a weight that is not a finite number", v);
      }
      // Unlike a parent, a bone may be an object later in the list, so the bound is the total
      // count and not this object's index. kNoBone passes whatever the count is.
      if (link.bone != kNoBone && link.bone >= objectCount) {
        return FormatC("vertex %zu names bone %u, but there are only %d objects", v,
                       static_cast<unsigned>(link.bone), objectCount);
      }
    }
  }
  return {};
}

// Reads an int32 count and then that many elements as raw bytes, the layout WriteArray produces. A
// refused count stops it before the array is read.
template <typename T>
bool ReadArray(FieldReader& in, std::vector<T>* out, const char* countName, const char* what) {
  std::int32_t count = 0;
  return in.Count(&count, sizeof(T), countName) && in.Array(out, count, what);
}

// Reads one record in exactly the order SerializeChs writes it; a field added or moved here must
// change there too. Counts, arrays and keys are refused where they are read, and the rules that
// relate several fields wait until the whole record is present.
bool ParseObject(FieldReader& in, std::int32_t index, std::int32_t objectCount, ChsObject& o) {
  const std::size_t start = in.Offset();
  in.SetContext(FormatC("object %d", index));
  if (!in.Read(&o.id, "id") || !in.String(&o.name, "name")) return false;
  // The first context could give only the index; from here on the errors can carry the object's
  // name as well.
  in.SetContext(RecordContext("object", static_cast<std::size_t>(index), o.name));
  // The stored inverse is not used (the loader derives its own), so it is taken as it is,
  // whatever it holds.
  struct StoredMatrix {
    float m[16];
  } inverse;
  // The memcpy below copies sizeof inverse bytes over the Matrix4, so a difference in size would
  // overrun it or leave part of it unset.
  static_assert(sizeof inverse == sizeof o.inverseBind);
  if (!in.Read(&o.parentId, "parentId") || !in.String(&o.parentName, "parentName") ||
      !in.Read(&o.bindWorld, "worldMatrix") || !in.Read(&inverse, "inverseWorldMatrix") ||
      !in.Read(&o.material, "material") || !in.String(&o.textureName, "textureName")) {
    return false;
  }
  std::memcpy(static_cast<void*>(&o.inverseBind), &inverse, sizeof inverse);
  // For a Biped name the file holds no mesh fields at all, not even zero counts. The name
  // therefore decides the layout, and this test must match the one in SerializeChs, or every later
  // field would be read from the wrong place.
  if (!IsBipedName(o.name.c_str())) {
    // The reader's counter runs on across objects, so the difference gives this object's share: 5
    // before and 8 after means 3 zeroed normals here.
    const int zeroedBefore = in.ZeroedNormals();
    if (!ReadArray(in, &o.vertices, "vertexCount", "vertices") ||
        !ReadArray(in, &o.indices, "indexCount", "indices")) {
      return false;
    }
    o.zeroedNormals = in.ZeroedNormals() - zeroedBefore;
  }
  std::int32_t keyCount = 0;
  if (!in.Count(&keyCount, sizeof(AnimKey), "positionKeyCount")) return false;
  // Taken after the count and before the keys, so FiniteKeys gets the offset at which the array
  // begins.
  std::size_t at = in.Offset();
  if (!in.Array(&o.positionKeys, keyCount, "positionKeys") ||
      !in.FiniteKeys(o.positionKeys, false, "positionKeys", at)) {
    return false;
  }
  if (!in.Count(&keyCount, sizeof(AnimKey), "rotationKeyCount")) return false;
  at = in.Offset();
  if (!in.Array(&o.rotationKeys, keyCount, "rotationKeys") ||
      !in.FiniteKeys(o.rotationKeys, true, "rotationKeys", at)) {
    return false;
  }
  std::int32_t physiqueCount = 0;
  // The smallest entry is a vertex without links, which still takes the four bytes of its own
  // pairCount; hence the element size of one int32.
  if (!in.Count(&physiqueCount, sizeof(std::int32_t), "physiqueCount")) return false;
  o.weights.resize(static_cast<std::size_t>(physiqueCount));
  for (VertexWeights& entry : o.weights) {
    if (!ReadArray(in, &entry.links, "pairCount", "bone weights")) return false;
  }
  // Bones may refer to objects that have not been read yet, so they are checked against
  // objectCount and not against the objects parsed so far.
  const std::string broken = BrokenRule(o, index, objectCount);
  // Reported at the start of the record, whose fields the rule relates.
  return broken.empty() || in.Fail(broken, start);
}

// Drops the fraction, so 29.97 becomes 29 and -0.5 becomes 0. Converting a float outside the int32
// range is undefined in C++, so NaN becomes 0 and larger values are held at the limits: 3e9 gives
// 2147483647.
std::int32_t TruncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is exact as a float but 2^31 - 1 is not, so the test is made against the first value that
  // no longer fits.
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  // -2^31 itself fits in an int32, so only values below it are clamped.
  if (value < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Stops at the terminator, or after kNameSize - 1 characters when there is none, so the result
// always passes the length test in SerializeChs. The parameter is a reference to the array, which
// makes the compiler refuse a field of another size.
std::string NameOf(const char (&field)[kNameSize]) {
  return std::string(field, strnlen(field, kNameSize - 1));
}

// Writes the count and then the elements as they lie in memory; an empty vector leaves just the
// four bytes of a zero count. T must hold its data directly, since a pointer inside it would be
// written as an address.
template <typename T>
void WriteArray(ByteWriter& out, const std::vector<T>& items) {
  out.Write(static_cast<std::int32_t>(items.size()));
  out.WriteBytes(items.data(), items.size() * sizeof(T));
}

void AppendMatrix(std::string& out, const Matrix4& m) {
  for (int r = 0; r < 4; ++r) {
    AppendFormatC(out, "%4.4f \t%4.4f \t%4.4f \t %4.4f\n", m.At(r, 0), m.At(r, 1), m.At(r, 2),
                  m.At(r, 3));
  }
  out += "\n";
}

}  // namespace

// Looks at the first four bytes only and says nothing about the rest of the file. They are copied
// out with memcpy because data need not be aligned for an int32.
bool IsChsVersion1(const std::uint8_t* data, std::size_t size) {
  std::int32_t version = 0;
  if (size < sizeof version) return false;
  std::memcpy(&version, data, sizeof version);
  return version == kChsVersion;
}

// The header reads are not tested one by one: a failure is remembered in the reader, and
// FinishParse settles the result from it at the end. The document is built in a local until then.
HRESULT ParseChs(const std::uint8_t* data, std::size_t size, ChsDocument* out, std::string* error) {
  ChsDocument doc;
  FieldReader in(data, size);
  in.Read(&doc.version, "version");
  // A version that could not be read is not judged, so a file that is too short is not reported as
  // having the wrong version.
  if (!in.Failed() && doc.version != kChsVersion) {
    in.Fail(FormatC("version %d is not 1", doc.version), 0);
  }
  in.Read(&doc.firstFrame, "firstFrame");
  in.Read(&doc.lastFrame, "lastFrame");
  in.Read(&doc.frameSpeed, "frameSpeed");
  in.Read(&doc.ticksPerFrame, "ticksPerFrame");
  in.Records(&doc.objects, kMinRecordSize, "objectCount",
             [&](std::int32_t i, std::int32_t count, ChsObject& object) {
               return ParseObject(in, i, count, object);
             });
  return FinishParse(in, doc, out, error);
}

// Applies the rules of the reader to a document built in memory and stops at the first object that
// breaks one. *error is written only when the result is false.
bool CheckChsDocument(const ChsDocument& doc, std::string* error) {
  const auto count = static_cast<std::int32_t>(doc.objects.size());
  for (std::int32_t i = 0; i < count; ++i) {
    const ChsObject& o = doc.objects[static_cast<std::size_t>(i)];
    const std::string broken = BrokenRule(o, i, count);
    if (!broken.empty()) {
      *error = RecordContext("object", static_cast<std::size_t>(i), o.name) + ": " + broken;
      return false;
    }
  }
  return true;
}

// Copies what the file format stores and leaves the scene unchanged; a scene without a header
// gives a document without copied data. The mesh is taken from vertices, while deformedVertices,
// bindLocal and scaleOffset have no place in the format.
ChsDocument ChsDocumentFromScene(const Scene& scene) {
  ChsDocument doc;
  if (!scene.header) return doc;
  const SceneHeader& header = *scene.header;
  doc.firstFrame = TruncateToInt32(header.firstFrame);
  doc.lastFrame = TruncateToInt32(header.lastFrame);
  doc.frameSpeed = TruncateToInt32(header.frameSpeed);
  doc.ticksPerFrame = TruncateToInt32(header.ticksPerFrame);
  doc.objects.resize(header.objects.size());
  for (std::size_t i = 0; i < header.objects.size(); ++i) {
    const CharacterObject& from = header.objects[i];
    ChsObject& to = doc.objects[i];
    to.id = from.id;
    to.name = NameOf(from.name);
    to.parentId = from.parentId;
    to.parentName = NameOf(from.parentName);
    to.bindWorld = from.bindWorld;
    to.inverseBind = from.inverseBind;
    to.material = from.material;
    to.textureName = NameOf(from.textureName);
    to.vertices = from.vertices;
    to.indices = from.indices;
    to.positionKeys = from.positionKeys;
    to.rotationKeys = from.rotationKeys;
    to.weights = from.weights;
  }
  return doc;
}

// Checks nothing but name lengths, so SaveChs runs CheckChsDocument first. The output is cleared
// at the start and filled at the very end, which leaves it empty after a failure.
bool SerializeChs(const ChsDocument& doc, std::vector<std::uint8_t>* bytes, std::string* error) {
  bytes->clear();
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    const ChsObject& o = doc.objects[i];
    for (const std::string* name : {&o.name, &o.parentName, &o.textureName}) {
      // Names are loaded into fields of kNameSize characters including the terminator, so a name
      // of exactly kNameSize bytes is already one too long.
      if (name->size() >= static_cast<std::size_t>(kNameSize)) {
        *error = FormatC("object %zu: a name of %zu bytes does not fit (at most %d)", i,
                         name->size(), kNameSize - 1);
        return false;
      }
    }
  }
  ByteWriter out;
  out.Write(doc.version);
  out.Write(doc.firstFrame);
  out.Write(doc.lastFrame);
  out.Write(doc.frameSpeed);
  out.Write(doc.ticksPerFrame);
  out.Write(static_cast<std::int32_t>(doc.objects.size()));
  for (const ChsObject& o : doc.objects) {
    out.Write(o.id);
    out.WriteString(o.name);
    out.Write(o.parentId);
    out.WriteString(o.parentName);
    out.Write(o.bindWorld);
    out.Write(o.inverseBind);
    out.Write(o.material);
    out.WriteString(o.textureName);
    // Biped objects get no vertex or index count, as ParseObject expects. Writing zero counts
    // instead would shift every field that follows.
    if (!IsBipedName(o.name.c_str())) {
      WriteArray(out, o.vertices);
      WriteArray(out, o.indices);
    }
    WriteArray(out, o.positionKeys);
    WriteArray(out, o.rotationKeys);
    // VertexWeights owns a vector, so the entries cannot be written as one block. Two vertices
    // with 2 links and none give the count 2, then a 2 with its two links, then a 0.
    out.Write(static_cast<std::int32_t>(o.weights.size()));
    for (const VertexWeights& entry : o.weights) WriteArray(out, entry.links);
  }
  *bytes = out.Bytes();
  return true;
}

// Builds the whole dump in memory, so that SaveChs has it complete before it opens a file. Values
// are rounded to four decimals, so the text is for reading and cannot restore the exact data.
std::string ChsDumpText(const ChsDocument& doc) {
  std::string out;
  out += "------------------------- Header Export -------------------------\n\n";
  AppendFormatC(out, "Version    : %d\n", doc.version);
  AppendFormatC(out, "FirstFrame : %d\n", doc.firstFrame);
  AppendFormatC(out, "LastFrame  : %d\n", doc.lastFrame);
  AppendFormatC(out, "FrameSpeed : %d\n", doc.frameSpeed);
  AppendFormatC(out, "TickSpeed  : %d\n", doc.ticksPerFrame);
  out += "\n----------------------- Header Export End -----------------------\n\n";
  out += "----------------------- GeomObject Export -----------------------\n\n";
  const auto count = static_cast<int>(doc.objects.size());
  AppendFormatC(out, "오브젝트 개수 : %d\n\n", count);
  // Objects are numbered from 0 against the total, so the last of three is headed 2/3.
  for (int n = 0; n < count; ++n) {
    const ChsObject& o = doc.objects[static_cast<std::size_t>(n)];
    AppendFormatC(out, "<---------- Geom-Object Number : %d/%d ---------->\n\n", n, count);
    AppendFormatC(out, "오브젝트 ID : %d (%s, size:%d)\n", o.id, o.name.c_str(),
                  static_cast<int>(o.name.size()));
    if (o.parentId != -1) {
      AppendFormatC(out, "Parent 오브젝트 ID : %d (%s, size:%d)\n", o.parentId,
                    o.parentName.c_str(), static_cast<int>(o.parentName.size()));
    }
    out += "----------> Matrix <----------\n";
    AppendMatrix(out, o.bindWorld);
    out += "----------> Inverse Matrix <----------\n";
    AppendMatrix(out, o.inverseBind);
    out += "\n-------------------- Material Info -------------------\n";
    const MaterialRecord& m = o.material;
    AppendFormatC(out, "Ambient  : %4.4f      %4.4f      %4.4f\n", m.ambient.r, m.ambient.g,
                  m.ambient.b);
    AppendFormatC(out, "Diffuse  : %4.4f      %4.4f      %4.4f\n", m.diffuse.r, m.diffuse.g,
                  m.diffuse.b);
    AppendFormatC(out, "Specular : %4.4f      %4.4f      %4.4f\n", m.specular.r, m.specular.g,
                  m.specular.b);
    AppendFormatC(out, "Texture Name : %s, size:%d\n", o.textureName.c_str(),
                  static_cast<int>(o.textureName.size()));
    out += "-------------------- Material End --------------------\n\n";
    if (!IsBipedName(o.name.c_str())) {
      out += "-------------------- Vertex Info --------------------\n";
      AppendFormatC(out, "Vertex 개수 : %d\n", static_cast<int>(o.vertices.size()));
      for (std::size_t k = 0; k < o.vertices.size(); ++k) {
        const MeshVertex& v = o.vertices[k];
        AppendFormatC(out,
                      "Vertex[%5d] : X: %4.4f \tY: %4.4f \tZ: %4.4f \tnX: %4.4f \tnY: %4.4f "
                      "\tnZ: %4.4f\n",
                      static_cast<int>(k), v.position.x, v.position.y, v.position.z, v.normal.x,
                      v.normal.y, v.normal.z);
      }
      out += "-------------------- Vertex End --------------------\n\n";
      out += "-------------------- Index Info --------------------\n";
      AppendFormatC(out, "Index 개수 : %d\n", static_cast<int>(o.indices.size()));
      // Prints one line for each triangle: face 2 shows indices 6, 7 and 8.
      for (std::size_t k = 0; k < o.indices.size() / 3; ++k) {
        AppendFormatC(out, "FaceList[%5d] : A: %d  \tB: %d  \tC: %d\n", static_cast<int>(k),
                      o.indices[3 * k], o.indices[3 * k + 1], o.indices[3 * k + 2]);
      }
      out += "-------------------- Index End --------------------\n\n";
    }
    out += "-------------------- Animation Info --------------------\n";
    AppendFormatC(out, "Pos Animation 개수 : %d\n", static_cast<int>(o.positionKeys.size()));
    for (const AnimKey& key : o.positionKeys) {
      AppendFormatC(out, "%4.4f: %4.4f \t%4.4f \t%4.4f\n", key.time, key.position.x, key.position.y,
                    key.position.z);
    }
    AppendFormatC(out, "Rot Animation 개수 : %d\n", static_cast<int>(o.rotationKeys.size()));
    for (const AnimKey& key : o.rotationKeys) {
      AppendFormatC(out, "%4.4f: %4.4f \t%4.4f \t %4.4f \t%4.4f\n", key.time, key.rotation.x,
                    key.rotation.y, key.rotation.z, key.rotation.w);
    }
    // Only the number of weighted vertices is printed, not their bones and weights.
    AppendFormatC(out, "Physique 개수 : %d\n", static_cast<int>(o.weights.size()));
    out += "-------------------- Animation End --------------------\n\n";
  }
  out += "\n--------------------- GeomObject Export End ---------------------\n\n";
  return out;
}

// Everything that can be refused without touching the disk is tested first, then both files are
// written, then both are put in place. S_OK means that the CHS file and its dump were both
// replaced; each failure adds its own error to reasons.
HRESULT SaveChs(const Scene& scene, const std::string& path, Reasons* reasons) {
  const std::string file = BareFileName(path);
  if (!scene.header) {
    AddError(reasons, FormatC("%s: not saved: no character is loaded.", file.c_str()));
    return E_FAIL;
  }
  // Compared before anything is opened, since both files would otherwise be committed to the same
  // path.
  const std::string dumpPath = DumpPath(path, ".txt");
  if (dumpPath == path) {
    AddError(reasons, FormatC("%s: not saved: its text dump would replace the CHS file itself.",
                              file.c_str()));
    return E_FAIL;
  }
  const ChsDocument doc = ChsDocumentFromScene(scene);
  std::string error;
  // Must come before SerializeChs, which would write out broken ids, indices or non-finite values
  // without complaint.
  if (!CheckChsDocument(doc, &error)) {
    AddError(reasons, FormatC("%s: not saved: %s.", file.c_str(), error.c_str()));
    return E_FAIL;
  }
  std::vector<std::uint8_t> bytes;
  if (!SerializeChs(doc, &bytes, &error)) {
    AddError(reasons, FormatC("%s: not saved: %s.", file.c_str(), error.c_str()));
    return E_FAIL;
  }
  const std::string text = ChsDumpText(doc);

  // Both files are complete in their temporaries before either replaces an old file.
  AtomicFile chs;
  AtomicFile dump;
  if (!chs.Open(path)) {
    AddError(reasons, FormatC("%s: cannot create the CHS file: %s.", file.c_str(),
                              chs.Error().c_str()));
    return E_FAIL;
  }
  // A dump that cannot be created stops the save while the CHS file is still uncommitted, so the
  // old one stays in place.
  if (!dump.Open(dumpPath)) {
    AddError(reasons, FormatC("%s: not saved: cannot create the text dump: %s.", file.c_str(),
                              dump.Error().c_str()));
    return E_FAIL;
  }
  // The dump is not written once the CHS write has failed. An empty error text on chs therefore
  // means that the dump is the one to report.
  if (!chs.Write(bytes.data(), bytes.size()) || !dump.Write(text)) {
    AddError(reasons, FormatC("%s: not saved: %s.", file.c_str(),
                              (chs.Error().empty() ? dump.Error() : chs.Error()).c_str()));
    return E_FAIL;
  }
  // The CHS file goes first: if its commit fails, the dump is not committed either and does not
  // describe data that was never saved.
  if (!chs.Commit()) {
    AddError(reasons, FormatC("%s: not saved: %s.", file.c_str(), chs.Error().c_str()));
    return E_FAIL;
  }
  // By now the new CHS file is in place and stays there, so E_FAIL here does not mean that the
  // character was not saved; the message makes the difference clear.
  if (!dump.Commit()) {
    AddError(reasons, FormatC("%s: saved, but its text dump could not be written: %s.",
                              file.c_str(), dump.Error().c_str()));
    return E_FAIL;
  }
  return S_OK;
}

// The scene is changed only after the file has been parsed and the new header filled, so each
// failure leaves the character loaded before as it was.
HRESULT LoadChs(Scene& scene, const std::string& path, Reasons* reasons) {
  // A file that cannot be opened fails quietly, as the viewer expects; one that opens but
  // cannot be read whole is reported.
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) return E_FAIL;
  std::fclose(probe);

  const std::string file = BareFileName(path);
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) {
    AddError(reasons, FormatC("%s: %s.", file.c_str(), error.c_str()));
    return E_FAIL;
  }
  // IsChsVersion1 also returns false for fewer than four bytes, so without this test a truncated
  // file would pass for one of another version and give S_OK.
  if (bytes.size() < sizeof(std::int32_t)) {
    AddError(reasons, FormatC("%s: the data ends early: %zu bytes hold no CHS version",
                              file.c_str(), bytes.size()));
    return E_FAIL;
  }
  // Another version brings a notice and S_OK with the scene unchanged, so S_OK alone does not tell
  // the caller that a character was loaded.
  if (!IsChsVersion1(bytes.data(), bytes.size())) {
    AddNotice(reasons, kFileVersionMessage);
    return S_OK;
  }
  ChsDocument doc;
  if (FAILED(ParseChs(bytes.data(), bytes.size(), &doc, &error))) {
    AddError(reasons, FormatC("%s: %s", file.c_str(), error.c_str()));
    return E_FAIL;
  }
  // Called while the document is still whole, as the loop below moves the arrays out of it.
  ReportZeroedNormals(path, doc.objects, reasons);
  bytes = {};

  auto header = std::make_unique<SceneHeader>();
  // A float holds whole numbers exactly up to 16777216; a frame number of 16777217 would be
  // rounded to that.
  header->firstFrame = static_cast<float>(doc.firstFrame);
  header->lastFrame = static_cast<float>(doc.lastFrame);
  header->frameSpeed = static_cast<float>(doc.frameSpeed);
  header->ticksPerFrame = static_cast<float>(doc.ticksPerFrame);
  // Sized once before the loop, so the reference to the current object and the pointer to its
  // parent's inverse stay valid while they are used.
  header->objects.resize(doc.objects.size());
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    ChsObject& from = doc.objects[i];
    CharacterObject& to = header->objects[i];
    to.id = from.id;
    CopyName(to.name, from.name.c_str());
    to.parentId = from.parentId;
    CopyName(to.parentName, from.parentName.c_str());
    // The stored inverse is not used: the matrices are derived as for an ASE object.
    const BindMatrices bind = DeriveBindMatrices(from.bindWorld);
    to.bindWorld = bind.world;
    // Has to be set before bindLocal: an object that is its own parent reads this very matrix
    // there, and its local matrix comes out as the identity, apart from rounding, when world can
    // be inverted.
    to.inverseBind = bind.inverse;
    to.scaleOffset = bind.scaleOffset;
    // The parent is this object or an earlier one, whose inverse is already derived.
    to.bindLocal = BindLocal(
        to.bindWorld, to.parentId == -1
                          ? nullptr
                          : &header->objects[static_cast<std::size_t>(to.parentId)].inverseBind);
    to.material = from.material;
    CopyName(to.textureName, from.textureName.c_str());
    to.vertices = std::move(from.vertices);
    // Copied from to.vertices because from.vertices has just been moved away. The deformed mesh
    // thus starts out equal to the bind pose.
    to.deformedVertices = to.vertices;
    to.indices = std::move(from.indices);
    to.positionKeys = std::move(from.positionKeys);
    to.rotationKeys = std::move(from.rotationKeys);
    to.weights = std::move(from.weights);
  }
  // The first change to the scene; nothing after this point returns a failure.
  scene.header = std::move(header);
  scene.textureFolder = FolderOf(path);
  for (const CharacterObject& object : scene.header->objects) {
    // Objects without a texture are skipped, and a folder in the stored name is dropped before it
    // is passed on. A texture shared by two objects is passed twice.
    if (object.textureName[0] != '\0') scene.AddTexture(BareFileName(object.textureName).c_str());
  }
  return S_OK;
}

}  // namespace tervalo
