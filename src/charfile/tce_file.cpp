/*
 * Turns the bytes of a TCE character file into a TceDocument and back, and fills the viewer's
 * Scene or the motion tool's ToolCharacter from such a document. Parsing goes from ParseTce to
 * ParseObject for each record and on to ParseMesh and ParseWeights, which share one FieldReader
 * for position, error context and the count of zeroed normals. The order of the reads is the file
 * layout, so SerializeTce has to repeat it with the same revision and "Bip" conditions. Both
 * loaders parse into a local document through InterpretTce and change their target only once that
 * has succeeded.
 */
#include "charfile/tce_file.h"

#include <limits>

#include "charfile/bind_matrices.h"
#include "charfile/byte_reader.h"
#include "charfile/field_reader.h"
#include "charfile/file_header.h"
#include "charfile/file_io.h"

namespace tervalo {
namespace {

// Smallest object records: a "Bip" record of revision 2.1 (id, two empty strings, parentId,
// matrix, empty texture name) and of revision 1 (plus material and weight count).
constexpr std::size_t kMinObject21 = 4 + 4 + 4 + 4 + 64 + 4;
constexpr std::size_t kMinObject1 = kMinObject21 + sizeof(MaterialRecord) + 4;

// HeaderLayoutOf's result is used directly as a revision, and doc.revision is passed back as a
// layout to the header functions, so the two sets of constants must stay equal.
static_assert(kTceRevision1 == kHeaderLayout1 && kTceRevision21 == kHeaderLayout21 &&
              kTceHeaderSize == kHeaderBlockSize && kTceTitleSize == kHeaderTitleSize &&
              kTceVersion == kHeaderBlockVersion);

// Reads a list count, then for each list a pair count and its pairs. A list needs at least its own
// 4-byte pairCount, hence the 4 given to Count. Bone ids are checked against the whole file's
// objectCount, so unlike a parentId a bone may name an object that comes later.
bool ParseWeights(FieldReader& in, std::int32_t objectCount, std::vector<VertexWeights>* weights) {
  std::int32_t weightCount = 0;
  if (!in.Count(&weightCount, 4, "weightCount")) return false;
  weights->resize(static_cast<std::size_t>(weightCount));
  for (std::int32_t m = 0; m < weightCount; ++m) {
    std::int32_t pairCount = 0;
    if (!in.Count(&pairCount, sizeof(BoneWeight), "pairCount")) return false;
    // Taken before the array is read, so that a bad pair k can be reported at its own bone id: k
    // pairs further on, plus 4 bytes into the pair.
    const std::size_t at = in.Offset();
    std::vector<BoneWeight>& links = (*weights)[static_cast<std::size_t>(m)].links;
    if (!in.Array(&links, pairCount, "bone weights")) return false;
    for (std::int32_t k = 0; k < pairCount; ++k) {
      const std::uint16_t bone = links[static_cast<std::size_t>(k)].bone;
      if (bone != kNoBone && bone >= objectCount) {
        return in.Fail(FormatC("vertex %d names bone %u, but there are only %d objects", m,
                               static_cast<unsigned>(bone), objectCount),
                       at + static_cast<std::size_t>(k) * sizeof(BoneWeight) + 4);
      }
    }
  }
  return true;
}

// Reads the vertices before the indices, because each index is checked against vertexCount. Both
// counts may be 0, but a mesh without vertices can't have indices, since no index is below 0.
bool ParseMesh(FieldReader& in, TceObjectRecord& object) {
  std::int32_t vertexCount = 0;
  if (!in.Count(&vertexCount, sizeof(MeshVertex), "vertexCount")) return false;
  if (!in.Array(&object.vertices, vertexCount, "vertices")) return false;
  std::int32_t indexCount = 0;
  const std::size_t countAt = in.Offset();
  if (!in.Count(&indexCount, sizeof(std::uint16_t), "indexCount")) return false;
  // Three indices make a triangle: 0 and 6 pass, 7 is refused. The error points at the count,
  // whose offset was saved before it was read.
  if (indexCount % 3 != 0) {
    return in.Fail(FormatC("indexCount %d is not a multiple of 3", indexCount), countAt);
  }
  const std::size_t at = in.Offset();
  if (!in.Array(&object.indices, indexCount, "indices")) return false;
  for (std::int32_t k = 0; k < indexCount; ++k) {
    if (object.indices[static_cast<std::size_t>(k)] >= vertexCount) {
      // An index takes 2 bytes, so a bad index 5 is reported 10 bytes after the start of the
      // array.
      return in.Fail(
          FormatC("index %d is %u, not below vertexCount %d", k,
                  static_cast<unsigned>(object.indices[static_cast<std::size_t>(k)]), vertexCount),
          at + static_cast<std::size_t>(k) * 2);
    }
  }
  return true;
}

// Zero lists means the mesh is not skinned; otherwise list m belongs to vertex m, so the sizes
// must match. With 100 vertices, 0 and 100 pass and 99 fails. The caller passes the offset of
// weightCount, saved before ParseWeights moved on.
bool CheckWeightCount(FieldReader& in, const TceObjectRecord& object, std::size_t at) {
  const std::size_t n = object.weights.size();
  if (n != 0 && n != object.vertices.size()) {
    return in.Fail(
        FormatC("weightCount %zu is neither 0 nor vertexCount %zu", n, object.vertices.size()), at);
  }
  return true;
}

bool ParseObject(FieldReader& in, int revision, std::int32_t index, std::int32_t objectCount,
                 TceObjectRecord& object) {
  in.SetContext(FormatC("object %d", index));
  const std::size_t idAt = in.Offset();
  if (!in.Read(&object.id, "id")) return false;
  // With every id equal to its index, parentId and bone ids can be used directly as positions in
  // the objects array, as the loaders do.
  if (object.id != index) return in.Fail(FormatC("id %d is not its index", object.id), idAt);
  if (!in.String(&object.name, "name")) return false;
  // Until the name has been read, errors can give only the index; from here on they carry the name
  // too.
  in.SetContext(RecordContext("object", static_cast<std::size_t>(index), object.name));
  const std::size_t parentAt = in.Offset();
  if (!in.Read(&object.parentId, "parentId")) return false;
  // Object 3 may have parent -1, 0, 1 or 2, and object 0 only -1. Parents therefore come before
  // their children and cycles can't occur, which the loaders need: they use the parent's inverse
  // bind matrix while filling the child.
  if (object.parentId != -1 && (object.parentId < 0 || object.parentId >= index)) {
    return in.Fail(FormatC("parentId %d is neither -1 nor an earlier object", object.parentId),
                   parentAt);
  }
  if (!in.String(&object.parentName, "parentName")) return false;
  if (!in.Read(&object.bindWorld, "bindWorld")) return false;
  if (revision == kTceRevision1 && !in.Read(&object.material, "material")) return false;
  if (!in.String(&object.textureName, "textureName")) return false;
  const bool biped = IsBipedName(object.name.c_str());
  // The reader keeps one running total for the file, so the object's share is a difference: 5
  // before and 7 after the mesh gives 2. A "Bip" object reads no mesh and gets 0.
  const int zeroedBefore = in.ZeroedNormals();
  if (!biped && !ParseMesh(in, object)) return false;
  object.zeroedNormals = in.ZeroedNormals() - zeroedBefore;
  // A "Bip" record of revision 2.1 ends with its texture name. In revision 1 a weight list still
  // follows and must be consumed, or the next record would start at the wrong byte.
  if (revision == kTceRevision21 && biped) return true;
  const std::size_t weightsAt = in.Offset();
  if (!ParseWeights(in, objectCount, &object.weights)) return false;
  // A "Bip" object has no vertices to compare with, so its weight count is not held to the mesh
  // rule.
  return biped || CheckWeightCount(in, object, weightsAt);
}

// limit includes room for a terminator, so a text of exactly limit bytes is refused.
bool CheckName(const std::string& text, std::size_t limit, const char* what, std::size_t index,
               std::string* error) {
  if (text.size() < limit) return true;
  *error = FormatC("object %zu: %s of %zu bytes does not fit (at most %zu)", index, what,
                   text.size(), limit - 1);
  return false;
}

// Guards the casts of array sizes to the format's int32 counts: 2147483647 fits, one more would
// not.
bool FitsInt32(std::size_t n) {
  return n <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace

std::string TceTitle() { return FormatC("Tervalo Character File V%1.1f QUILMAR R&D 3 Dept.", 2.1); }

int TceRevisionOf(const std::uint8_t* data, std::size_t size) { return HeaderLayoutOf(data, size); }

HRESULT ParseTce(const std::uint8_t* data, std::size_t size, TceDocument* out, std::string* error) {
  TceDocument doc;
  doc.revision = TceRevisionOf(data, size);
  FieldReader in(data, size);
  if (doc.revision == 0) {
    *error = UnknownLayoutReason(size, kTceHeaderNames);
    return E_FAIL;
  }
  // Both revisions keep one value in the same header slot; r21 decides whether it lands in
  // frameRate or frameSpeed, and the other stays 0.
  const bool r21 = doc.revision == kTceRevision21;
  FileHeader header;
  ReadFileHeader(in, doc.revision, kTceHeaderNames, &header);
  doc.title = header.title;
  doc.firstFrame = header.firstFrame;
  doc.lastFrame = header.lastFrame;
  (r21 ? doc.frameRate : doc.frameSpeed) = header.frameSpeed;
  doc.ticksPerFrame = header.ticksPerFrame;
  // The smallest possible record size lets objectCount be checked against the bytes left before
  // the objects are allocated: 840 bytes can hold at most 10 records of revision 2.1, at 84 bytes
  // each.
  in.Records(&doc.objects, r21 ? kMinObject21 : kMinObject1, "objectCount",
             [&](std::int32_t i, std::int32_t count, TceObjectRecord& object) {
               return ParseObject(in, doc.revision, i, count, object);
             });
  return FinishParse(in, doc, out, error);
}

// Builds everything in a local writer and assigns *bytes last, so a refusal leaves *bytes as it
// was. Ids, parent ids, index values and bone ids are written as given; the caller must keep them
// to ParseTce's rules for the result to be readable again.
bool SerializeTce(const TceDocument& doc, std::vector<std::uint8_t>* bytes, std::string* error) {
  if (doc.revision != kTceRevision1 && doc.revision != kTceRevision21) {
    *error = FormatC("revision %d is neither 1 nor 2.1", doc.revision);
    return false;
  }
  const bool r21 = doc.revision == kTceRevision21;
  ByteWriter out;
  const FileHeader header{doc.title, doc.firstFrame, doc.lastFrame,
                          r21 ? doc.frameRate : doc.frameSpeed, doc.ticksPerFrame};
  if (!WriteFileHeader(out, doc.revision, header, kTceHeaderNames, error)) return false;
  if (!FitsInt32(doc.objects.size())) {
    *error = "too many objects";
    return false;
  }
  out.Write(static_cast<std::int32_t>(doc.objects.size()));
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    const TceObjectRecord& o = doc.objects[i];
    if (!CheckName(o.name, kNameSize, "name", i, error) ||
        !CheckName(o.parentName, kNameSize, "parentName", i, error) ||
        !CheckName(o.textureName, kNameSize, "textureName", i, error)) {
      return false;
    }
    const bool biped = IsBipedName(o.name.c_str());
    // These arrays have no place in such a record, so the document is refused rather than written
    // with data missing. Weights on a "Bip" object are accepted for revision 1.
    if (biped && (!o.vertices.empty() || !o.indices.empty() || (r21 && !o.weights.empty()))) {
      *error = FormatC("object %zu: a \"Bip\" object has no mesh%s in this revision", i,
                       r21 ? " or weights" : "");
      return false;
    }
    if (o.indices.size() % 3 != 0) {
      *error = FormatC("object %zu: index count %zu is not a multiple of 3", i, o.indices.size());
      return false;
    }
    if (!FitsInt32(o.vertices.size()) || !FitsInt32(o.indices.size()) ||
        !FitsInt32(o.weights.size())) {
      *error = FormatC("object %zu: an array is too large for the format", i);
      return false;
    }
    out.Write(o.id);
    out.WriteString(o.name);
    out.Write(o.parentId);
    out.WriteString(o.parentName);
    out.Write(o.bindWorld);
    if (!r21) out.Write(o.material);
    out.WriteString(o.textureName);
    if (!biped) {
      out.Write(static_cast<std::int32_t>(o.vertices.size()));
      out.WriteBytes(o.vertices.data(), o.vertices.size() * sizeof(MeshVertex));
      out.Write(static_cast<std::int32_t>(o.indices.size()));
      out.WriteBytes(o.indices.data(), o.indices.size() * sizeof(std::uint16_t));
    }
    // Mirrors the early return in ParseObject: only a "Bip" object in revision 2.1 goes without a
    // weight count.
    if (!biped || !r21) {
      out.Write(static_cast<std::int32_t>(o.weights.size()));
      for (const VertexWeights& w : o.weights) {
        if (!FitsInt32(w.links.size())) {
          *error = FormatC("object %zu: a weight list is too large for the format", i);
          return false;
        }
        out.Write(static_cast<std::int32_t>(w.links.size()));
        // link is a copy, so its reserved field can be zeroed for the file without changing doc.
        for (BoneWeight link : w.links) {
          link.reserved = 0;
          out.Write(link);
        }
      }
    }
  }
  *bytes = out.Bytes();
  return true;
}

// The bytes are complete before the file system is touched, so a document that can't be serialized
// never reaches the existing file.
bool WriteTce(const std::string& path, const TceDocument& doc, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!SerializeTce(doc, &bytes, error)) return false;
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

namespace {

// Another revision is kept apart from a malformed file because the loaders answer it differently:
// the viewer returns S_OK, the motion tool E_FAIL.
enum class TceRead { kOk, kOtherRevision, kMalformed };

// Parses a loader's file of revision wanted, showing the version notice or the refusal.
TceRead InterpretTce(const std::string& path, const std::vector<std::uint8_t>& bytes, int wanted,
                     TceDocument* doc, Reasons* reasons) {
  switch (CheckFileLayout(path, bytes, wanted, kTceHeaderNames, reasons)) {
    case LayoutCheck::kOk:
      break;
    case LayoutCheck::kOtherLayout:
      return TceRead::kOtherRevision;
    case LayoutCheck::kTooShort:
      return TceRead::kMalformed;
  }
  std::string error;
  if (FAILED(ParseTce(bytes.data(), bytes.size(), doc, &error))) {
    AddError(reasons, FormatC("%s: %s", BareFileName(path).c_str(), error.c_str()));
    return TceRead::kMalformed;
  }
  ReportZeroedNormals(path, doc->objects, reasons);
  return TceRead::kOk;
}

}  // namespace

HRESULT LoadTce(Scene& scene, const std::string& path, Reasons* reasons) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) return E_FAIL;
  TceDocument doc;
  switch (InterpretTce(path, bytes, kTceRevision1, &doc, reasons)) {
    case TceRead::kOk:
      break;
    case TceRead::kOtherRevision:
      return S_OK;
    case TceRead::kMalformed:
      return E_FAIL;
  }
  // Filled apart from the scene and moved in after the last object, while the texture folder and
  // texture entries go into the scene directly.
  auto header = std::make_unique<SceneHeader>();
  header->firstFrame = static_cast<float>(doc.firstFrame);
  header->lastFrame = static_cast<float>(doc.lastFrame);
  header->frameSpeed = static_cast<float>(doc.frameSpeed);
  header->ticksPerFrame = static_cast<float>(doc.ticksPerFrame);
  header->objects.resize(doc.objects.size());
  scene.textureFolder = FolderOf(path);
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    TceObjectRecord& r = doc.objects[i];
    CharacterObject& o = header->objects[i];
    o.id = r.id;
    CopyName(o.name, r.name.c_str());
    CopyName(o.parentName, r.parentName.c_str());
    o.parentId = r.parentId;
    o.bindWorld = r.bindWorld;
    // A bind matrix that is not affine keeps the identity inverse rather than garbage.
    MatrixInvertAffine(o.inverseBind, o.bindWorld);
    // A root's local matrix is its world matrix; a child's is its world matrix times the parent's
    // inverse, already computed in an earlier pass. With pure translations, a parent at x = 10 and
    // a child at x = 15 give a local x of 5.
    if (o.parentId == -1) {
      o.bindLocal = o.bindWorld;
    } else {
      MatrixMultiply(o.bindLocal, o.bindWorld, header->objects[o.parentId].inverseBind);
    }
    o.currentWorld = Matrix4{};
    o.material = r.material;
    CopyName(o.textureName, r.textureName.c_str());
    if (o.textureName[0] != '\0') scene.AddTexture(BareFileName(o.textureName).c_str());
    o.vertices = std::move(r.vertices);
    // Copied from o.vertices, because r.vertices has just been moved from.
    o.deformedVertices = o.vertices;
    o.indices = std::move(r.indices);
    o.weights = std::move(r.weights);
  }
  scene.header = std::move(header);
  return S_OK;
}

HRESULT LoadTce(ToolCharacter& character, const std::string& path, Reasons* reasons) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) return E_FAIL;
  // The file is parsed whole before the character is cleared: a refused file, or one of
  // another revision, leaves the character, its motions and its textures as they were.
  TceDocument doc;
  if (InterpretTce(path, bytes, kTceRevision21, &doc, reasons) != TceRead::kOk) return E_FAIL;
  bytes = {};
  // Clear empties the motion table but doesn't touch the texture list, which is therefore cleared
  // separately.
  character.Clear();
  if (character.textureList != nullptr) character.textureList->ClearTextures();

  character.SetFirstFrame(doc.firstFrame);
  character.SetLastFrame(doc.lastFrame);
  character.SetFrameRate(doc.frameRate);
  character.SetTicksPerFrame(doc.ticksPerFrame);
  // Must come before the loop, which writes to character.objects[i]. The array keeps its size from
  // here on, so the pointer to a parent's inverseBind stays valid.
  character.CreateObjects(static_cast<std::int32_t>(doc.objects.size()));
  const std::string folder = FolderOf(path);
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    TceObjectRecord& r = doc.objects[i];
    ToolObject& o = character.objects[i];
    o.id = r.id;
    CopyName(o.name, r.name.c_str());
    o.parentId = r.parentId;
    CopyName(o.parentName, r.parentName.c_str());
    o.rawBindWorld = r.bindWorld;
    // Splits the scale off the stored matrix: the hierarchy works with the scale-free world matrix
    // and its inverse, and scaleOffset holds the rest. A raw matrix that only scales by 2 gives
    // identity for both and a scaleOffset that scales by 2.
    const BindMatrices bind = DeriveBindMatrices(r.bindWorld);
    o.bindWorld = bind.world;
    o.inverseBind = bind.inverse;
    o.scaleOffset = bind.scaleOffset;
    o.bindLocal = BindLocal(
        o.bindWorld, o.parentId == -1 ? nullptr : &character.objects[o.parentId].inverseBind);
    o.currentWorld = Matrix4{};
    CopyName(o.textureName, r.textureName.c_str());
    // Stays -1 when the object names no texture or there is no texture list.
    o.textureIndex = -1;
    if (o.textureName[0] != '\0' && character.textureList != nullptr) {
      o.textureIndex =
          character.textureList->AddTexture(folder, BareFileName(o.textureName).c_str());
    }
    if (IsBipedName(o.name)) continue;
    o.vertices = std::move(r.vertices);
    o.deformedVertices = o.vertices;
    o.indices = std::move(r.indices);
    o.weights = std::move(r.weights);
    // A vertex with a pairCount of 0 is valid to the parser; it only earns a notice here and
    // loading goes on.
    for (std::size_t m = 0; m < o.weights.size(); ++m) {
      if (o.weights[m].links.empty()) {
        AddNotice(reasons,
                  FormatC("Physique 정보를 읽어들이는중. 잘못된 정보를 찾았습니다.\n Vertex "
                          ": %d, Physique Num : %d",
                          static_cast<int>(m), 0));
      }
    }
  }
  // Groups can span objects, so this waits until all meshes are in place. Positions are compared
  // after scaling by 65536 and truncating: x = 1.0 and x = 1.000001 both become 65536 and match on
  // that axis.
  character.BuildWeldGroups();
  return S_OK;
}

}  // namespace tervalo
