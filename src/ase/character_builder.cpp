/*
 * Turns one parsed ASE object into a CharacterObject ready to draw and animate.
 * BuildCharacterObject checks the parent and material numbers, then derives matrices, keys,
 * material and finally the mesh, each step reading what earlier ones stored. Objects must be built
 * in ascending index order, because a child reads its parent's inverse bind matrix and scale
 * offset. MeshBuilder splits vertices at texture seams, using CornerTable to give each distinct
 * pair of vertex and texture vertex one output vertex.
 */
#include "ase/character_builder.h"

#include <bit>
#include <cstdarg>

#include "ase/ase_names.h"
#include "charfile/bind_matrices.h"
#include "charfile/file_io.h"
#include "math/quaternion.h"

namespace tervalo {
namespace {

// A face's corners in drawing order (a, c, b), each with the texture vertex that the texture
// face of the same number, stored already in that order, pairs with it.
struct Corner {
  std::uint32_t vertex;
  // Signed, so that a negative number can be refused before it is used as an index.
  std::int32_t textureVertex;
};

// A zero sum comes from a degenerate face, from normals that cancel out or from a vertex no face
// uses; it stays zero instead of being normalised.
Vector3 UnitOrZero(const Vector3& sum) {
  if (sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f) return {};
  return VectorNormalize(sum);
}

// The distinct texture vertices of each ASE vertex in order of first use. Most vertices have
// one, so the first sits in an array by vertex; the further ones (at texture seams) go to an
// open-addressing table keyed by (vertex, texture vertex) that grows with them, so a vertex with
// many seams costs no more than one with few, and a mesh with few seams touches little memory.
class CornerTable {
 public:
  explicit CornerTable(std::size_t vertexCount) : first_(vertexCount, -1) {}
  // The position of t (>= 0) in v's list, appending it when new (listLength[v] grows by one).
  std::int32_t Position(std::uint32_t v, std::int32_t t, std::vector<std::int32_t>& listLength) {
    // Position 0 belongs to this array and table entries start at 1. For one vertex, texture
    // vertices 7, 9, 7, 9 give positions 0, 1, 0, 1 and a list length of 2.
    std::int32_t& first = first_[v];
    if (first == t) return 0;
    if (first < 0) {
      first = t;
      listLength[v] = 1;
      return 0;
    }
    // Must precede the probe, since growing moves the slots and changes mask and shift. It also
    // makes the first 64 slots; the 33rd entry then doubles them. Staying half empty ensures that
    // the probe loop ends.
    if (2 * (used_ + 1) > slots_.size()) Grow();
    // Since t is not negative, the low half never has all its bits set, so no real key equals
    // kEmpty.
    const std::uint64_t key = (std::uint64_t{v} << 32) | static_cast<std::uint32_t>(t);
    for (std::size_t at = SlotOf(key);; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.key == key) return slot.position;
      if (slot.key == kEmpty) {
        slot.key = key;
        slot.position = listLength[v]++;
        ++used_;
        return slot.position;
      }
    }
  }
  // Calls f(v, t, position) for every entry: the firsts by vertex, then the rest in no
  // particular order.
  template <typename F>
  void ForEach(F f) const {
    for (std::size_t v = 0; v < first_.size(); ++v) {
      if (first_[v] >= 0) f(static_cast<std::uint32_t>(v), first_[v], 0);
    }
    for (const Slot& slot : slots_) {
      if (slot.key == kEmpty) continue;
      f(static_cast<std::uint32_t>(slot.key >> 32),
        static_cast<std::int32_t>(slot.key & 0xFFFFFFFFu), slot.position);
    }
  }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  struct Slot {
    std::uint64_t key = kEmpty;
    std::int32_t position = 0;
  };
  // Keeps the top bits of the product: with 64 slots shift_ is 58, leaving 6 bits. The initial
  // shift of 64 would be undefined here, so Grow must have run before.
  std::size_t SlotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  // Capacity stays a power of two, as the mask and the bit count need. Entries are placed afresh
  // because their slots depend on the shift, but they keep their positions, so positions already
  // handed out remain valid.
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t capacity = old.empty() ? 64 : 2 * old.size();
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);
    for (const Slot& slot : old) {
      if (slot.key == kEmpty) continue;
      std::size_t at = SlotOf(slot.key);
      while (slots_[at].key != kEmpty) at = (at + 1) & mask_;
      slots_[at] = slot;
    }
  }

  std::vector<std::int32_t> first_;  // by vertex: its first texture vertex, -1 while unused
  std::vector<Slot> slots_;          // the further ones; at most half full
  std::size_t used_ = 0;
  std::size_t mask_ = 0;
  int shift_ = 64;
};

// Gives the callers one error form and one result to return. The attribute lets the compiler check
// the arguments against the format, which is the fifth parameter.
HRESULT Refuse(std::string* reason, int line, const char* keyword, const char* name,
               const char* format, ...) __attribute__((format(printf, 5, 6)));

HRESULT Refuse(std::string* reason, int line, const char* keyword, const char* name,
               const char* format, ...) {
  if (reason != nullptr) {
    *reason = FormatC("line %d, %s \"%s\": ", line, keyword, name);
    va_list args;
    va_start(args, format);
    AppendFormatCV(*reason, format, args);
    va_end(args);
  }
  return E_INVALIDARG;
}

// Fills the bind matrices that BuildKeys relies on, so it has to run first. An object without a
// parent passes a null inverse to BindLocal.
void BuildMatrices(CharacterObject& out, const AseObject& ase, const CharacterObject* parent) {
  const BindMatrices bind = DeriveBindMatrices(ase.nodeMatrix);
  out.bindWorld = bind.world;
  out.inverseBind = bind.inverse;
  out.scaleOffset = bind.scaleOffset;
  out.bindLocal = BindLocal(out.bindWorld, parent == nullptr ? nullptr : &parent->inverseBind);
  MatrixIdentity(out.currentWorld);
}

// Without samples a track stays empty. If the first sample is not at time 0, a key with the bind
// pose is put in front: samples at 160 and 320 give three keys. Only the value of that key is set
// here; its time is AnimKey's default.
void BuildKeys(CharacterObject& out, const AseObject& ase, const CharacterObject* parent) {
  const std::vector<AnimKey>& positions = ase.positionSamples;
  if (!positions.empty()) {
    if (positions[0].time != 0.0f) {
      AnimKey& first = out.positionKeys.emplace_back();
      // The translation is in the fourth row of the matrix.
      first.position = {out.bindLocal.m41, out.bindLocal.m42, out.bindLocal.m43};
    }
    out.positionKeys.insert(out.positionKeys.end(), positions.begin(), positions.end());
    if (parent != nullptr) {
      // Key 0 stays as it is, whether inserted or read; a point the transform refuses keeps
      // its position.
      for (std::size_t k = 1; k < out.positionKeys.size(); ++k) {
        Vector3& p = out.positionKeys[k].position;
        TransformPoint(p, p, parent->scaleOffset);
      }
    }
  }
  const std::vector<AnimKey>& rotations = ase.rotationSamples;
  if (!rotations.empty()) {
    if (rotations[0].time != 0.0f) {
      Matrix4 local = out.bindLocal;  // rewritten by the conversion
      AnimKey& first = out.rotationKeys.emplace_back();
      QuaternionFromMatrix(first.rotation, local);
    }
    out.rotationKeys.insert(out.rotationKeys.end(), rotations.begin(), rotations.end());
    // Samples are changes relative to the sample before; each key becomes the product so far.
    for (std::size_t k = 1; k < out.rotationKeys.size(); ++k) {
      // Must run in ascending order, as key k - 1 has to be a finished product already. With an
      // inserted bind rotation B and samples d1, d2, the keys become B, B with d1, then that
      // result with d2. The destination is also the second operand.
      QuaternionMultiply(out.rotationKeys[k].rotation, out.rotationKeys[k - 1].rotation,
                         out.rotationKeys[k].rotation);
    }
  }
}

// Builds the mesh of one object, and is meant for a single Build call. It keeps references to the
// source and output, which must outlive it. sums_ is indexed by ASE vertex, not output vertex, so
// copies split at a seam share one smooth normal.
class MeshBuilder {
 public:
  MeshBuilder(const AseObject& ase, const AseMaterial* material, CharacterObject& out)
      : ase_(ase), material_(material), out_(out) {}

  HRESULT Build(std::string* reason);

 private:
  Vector3 FaceNormal(std::size_t f) const;
  // The normal a corner of face f adds to its vertex's sum.
  Vector3 CornerNormal(std::uint32_t v, std::size_t f) const {
    // A given normal is added once per face corner and the sum is normalised later. A vertex that
    // no face uses therefore ends with a zero normal even if one was given.
    if (v < ase_.normalGiven.size() && ase_.normalGiven[v]) return ase_.normals[v];
    return FaceNormal(f);
  }
  // The physique list may be shorter than the vertex list; vertices beyond its end keep default
  // weights. The caller must have sized out_.weights already.
  void CopyWeights(std::uint32_t v, std::size_t outIndex) {
    if (ase_.physique.empty()) return;
    if (v < ase_.physique.size()) out_.weights[outIndex] = ase_.physique[v];
  }
  void BuildWithoutTextureFaces();
  HRESULT BuildWithTextureFaces(std::string* reason);

  const AseObject& ase_;
  const AseMaterial* material_;
  CharacterObject& out_;
  std::vector<Vector3> sums_;
};

// Corners must have been checked by Build. The result has unit length, so large and small faces
// count equally in a vertex's sum, and a degenerate face adds nothing.
Vector3 MeshBuilder::FaceNormal(std::size_t f) const {
  const AseFace& face = ase_.faces[f];
  const Vector3& a = ase_.vertices[face.a];
  const Vector3& b = ase_.vertices[face.b];
  const Vector3& c = ase_.vertices[face.c];
  // Drawn as (a, c, b) in the exchanged axes, the front side is (c - a) x (b - a).
  return UnitOrZero(VectorCross(c - a, b - a));
}

HRESULT MeshBuilder::Build(std::string* reason) {
  const std::size_t vertexCount = ase_.vertices.size();
  // Output indices are stored in 16 bits, so the limit has to keep each vertex number within that
  // range.
  if (vertexCount > static_cast<std::size_t>(kMaxOutputVertices)) {
    return Refuse(reason, ase_.line, "*GEOMOBJECT", ase_.name, "%zu vertices are more than %d",
                  vertexCount, kMaxOutputVertices);
  }
  // All corners are checked before any is used, because the later steps and FaceNormal index by
  // them without testing.
  for (std::size_t f = 0; f < ase_.faces.size(); ++f) {
    const AseFace& face = ase_.faces[f];
    for (const std::uint16_t corner : {face.a, face.b, face.c}) {
      if (corner >= vertexCount) {
        return Refuse(reason, ase_.line, "*GEOMOBJECT", ase_.name,
                      "face %zu has corner %u beyond the %zu vertices", f, corner, vertexCount);
      }
    }
  }
  sums_.assign(vertexCount, Vector3());
  // The two paths treat unused vertices differently: without texture faces each ASE vertex gives
  // one output vertex, while with them only vertices that some face uses are output.
  if (ase_.textureFaces.empty()) {
    BuildWithoutTextureFaces();
    return S_OK;
  }
  return BuildWithTextureFaces(reason);
}

void MeshBuilder::BuildWithoutTextureFaces() {
  const std::size_t vertexCount = ase_.vertices.size();
  out_.indices.reserve(3 * ase_.faces.size());
  for (std::size_t f = 0; f < ase_.faces.size(); ++f) {
    const AseFace& face = ase_.faces[f];
    // Swapping b and c gives the drawing order, which FaceNormal assumes for the front side.
    for (const std::uint16_t v : {face.a, face.c, face.b}) {
      sums_[v] += CornerNormal(v, f);
      out_.indices.push_back(v);
    }
  }
  out_.vertices.resize(vertexCount);
  if (!ase_.physique.empty()) out_.weights.resize(vertexCount);
  for (std::uint32_t v = 0; v < vertexCount; ++v) {
    CopyWeights(v, v);
    out_.vertices[v] = {ase_.vertices[v], UnitOrZero(sums_[v]), 0.0f, 0.0f};
  }
}

HRESULT MeshBuilder::BuildWithTextureFaces(std::string* reason) {
  const std::size_t vertexCount = ase_.vertices.size();
  const std::size_t faceCount = ase_.faces.size();
  // Surplus texture faces are accepted and ignored; too few would leave corners without a partner.
  if (ase_.textureFaces.size() < faceCount) {
    return Refuse(reason, ase_.line, "*GEOMOBJECT", ase_.name,
                  "the %zu faces have only %zu texture faces", faceCount, ase_.textureFaces.size());
  }
  std::vector<std::int32_t> listLength(vertexCount, 0);
  // Holds positions within each vertex's own list, because final output numbers are known only
  // after all the lists are complete.
  std::vector<std::int32_t> cornerPosition(3 * faceCount);
  CornerTable table(vertexCount);
  std::size_t outputCount = 0;
  for (std::size_t f = 0; f < faceCount; ++f) {
    const AseFace& face = ase_.faces[f];
    const AseTextureFace& tface = ase_.textureFaces[f];
    // With face (10, 11, 12) and texture face (3, 5, 4) the pairs are (10, 3), (12, 5) and (11,
    // 4).
    const Corner corners[3] = {{face.a, tface.a}, {face.c, tface.b}, {face.b, tface.c}};
    for (int k = 0; k < 3; ++k) {
      const Corner& corner = corners[k];
      // Must come before table.Position, where -1 means unused.
      if (corner.textureVertex < 0 ||
          static_cast<std::size_t>(corner.textureVertex) >= ase_.textureVertices.size()) {
        return Refuse(reason, ase_.line, "*GEOMOBJECT", ase_.name,
                      "texture face %zu has corner %d beyond the %zu texture vertices", f,
                      corner.textureVertex, ase_.textureVertices.size());
      }
      const std::int32_t before = listLength[corner.vertex];
      cornerPosition[3 * f + static_cast<std::size_t>(k)] =
          table.Position(corner.vertex, corner.textureVertex, listLength);
      // The list length changes only for a new pair, so outputCount counts distinct pairs and the
      // limit applies as soon as it is passed.
      if (listLength[corner.vertex] != before && ++outputCount > kMaxOutputVertices) {
        return Refuse(reason, ase_.line, "*GEOMOBJECT", ase_.name,
                      "more than %d vertices after splitting at texture seams", kMaxOutputVertices);
      }
    }
    for (const Corner& corner : corners) sums_[corner.vertex] += CornerNormal(corner.vertex, f);
  }

  std::vector<std::int32_t> firstOutput(vertexCount, 0);
  std::int32_t next = 0;
  // Running totals give each vertex a contiguous block: list lengths 2, 0, 3 give starts 0, 2, 2
  // and a total of 5, equal to outputCount.
  for (std::size_t v = 0; v < vertexCount; ++v) {
    firstOutput[v] = next;
    next += listLength[v];
  }
  std::vector<std::int32_t> outputTexture(outputCount, 0);
  // The table's visiting order does not matter, since each entry carries its own place within the
  // block.
  table.ForEach([&](std::uint32_t v, std::int32_t t, std::int32_t position) {
    outputTexture[static_cast<std::size_t>(firstOutput[v] + position)] = t;
  });

  out_.vertices.resize(outputCount);
  if (!ase_.physique.empty()) out_.weights.resize(outputCount);
  // Without a material there is no offset or tiling to apply, and the coordinates keep
  // MeshVertex's defaults.
  const bool mapped = !ase_.textureVertices.empty() && material_ != nullptr;
  for (std::uint32_t v = 0; v < vertexCount; ++v) {
    const Vector3 normal = UnitOrZero(sums_[v]);
    for (std::int32_t p = 0; p < listLength[v]; ++p) {
      const std::size_t o = static_cast<std::size_t>(firstOutput[v] + p);
      CopyWeights(v, o);
      MeshVertex& vertex = out_.vertices[o];
      vertex.position = ase_.vertices[v];
      vertex.normal = normal;
      if (mapped) {
        const AseTextureVertex& tv =
            ase_.textureVertices[static_cast<std::size_t>(outputTexture[o])];
        const float w = 1.0f - tv.v;  // ASE v grows upwards, tv downwards
        // Tiling scales about the centre 0.5 after the offset is taken off: u = 1, offset 0.25 and
        // tiling 2 give (1 - 0.25 - 0.5) * 2 + 0.5 = 1.
        vertex.tu = (tv.u - material_->uOffset - 0.5f) * material_->uTiling + 0.5f;
        vertex.tv = (w - material_->vOffset - 0.5f) * material_->vTiling + 0.5f;
      }
    }
  }

  out_.indices.resize(3 * faceCount);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const AseFace& face = ase_.faces[f];
    // Must list the corners in the same order as the first pass, because cornerPosition is read
    // back by k. A vertex whose block starts at 2 and a position of 1 give index 3.
    const std::uint16_t drawn[3] = {face.a, face.c, face.b};
    for (std::size_t k = 0; k < 3; ++k) {
      out_.indices[3 * f + k] =
          static_cast<std::uint16_t>(firstOutput[drawn[k]] + cornerPosition[3 * f + k]);
    }
  }
  return S_OK;
}

}  // namespace

// objects must already have a slot for i, with the slots of lower numbers built. The slot is
// cleared first, so a refusal leaves a default object.
HRESULT BuildCharacterObject(std::int32_t i, const AseObject& ase,
                             const std::vector<AseMaterial>& materials,
                             std::vector<CharacterObject>& objects, std::string* reason) {
  CharacterObject& out = objects[static_cast<std::size_t>(i)];
  out = CharacterObject();
  // Accepts -1 for no parent and anything up to i itself; a higher number would name an object
  // whose matrices are not set yet.
  if (ase.parentIndex < -1 || ase.parentIndex > i) {
    return Refuse(reason, ase.line, "*GEOMOBJECT", ase.name, "parent %d is not built before it",
                  ase.parentIndex);
  }
  if (ase.materialIndex < -1 || ase.materialIndex >= static_cast<std::int32_t>(materials.size())) {
    return Refuse(reason, ase.materialRefLine, "*MATERIAL_REF", ase.name,
                  "material %d is beyond the %zu materials", ase.materialIndex, materials.size());
  }

  out.id = ase.index;
  CopyName(out.name, ase.name);
  CopyName(out.parentName, ase.parentName);
  out.parentId = ase.parentIndex;
  // The parent may be the object itself; its matrices are then read after they are set.
  const CharacterObject* parent =
      ase.parentIndex == -1 ? nullptr : &objects[static_cast<std::size_t>(ase.parentIndex)];
  BuildMatrices(out, ase, parent);
  BuildKeys(out, ase, parent);

  out.material = MaterialRecord();
  out.material.diffuse.r = 1.0f;
  out.material.ambient.r = 1.0f;
  out.material.specular.r = 1.0f;
  // Objects with such a name end here with matrices, keys and the default material, but no mesh or
  // texture name.
  if (IsBipedName(out.name)) return S_OK;

  const AseMaterial* material = nullptr;
  if (ase.materialIndex != -1) {
    material = &materials[static_cast<std::size_t>(ase.materialIndex)];
    out.material = material->material;
    if (material->bitmap[0] != '\0') {
      CopyName(out.textureName, BareFileName(AseFileName(material->bitmap)));
    }
  }

  MeshBuilder mesh(ase, material, out);
  if (HRESULT hr = mesh.Build(reason); FAILED(hr)) {
    // Drops the keys, matrices and partial mesh already stored, so that a failed object is not
    // left half built.
    out = CharacterObject();
    return hr;
  }
  // Copied only once the mesh is complete, so both arrays start with the same size and content.
  out.deformedVertices = out.vertices;
  return S_OK;
}

}  // namespace tervalo
