/*
 * Gathers a scene's geometry nodes into character records and writes them out. Export first walks
 * the tree for materials and a node total, then reads the textures, counts the records and fills
 * them depth first, each parent before its children; the header and objects are written last. The
 * members materials_ and records_ carry data between these steps, and a step that returns false
 * ends Export early.
 */
#include "exporters/mesh/character_exporter.h"

#include <charconv>

#include "charfile/file_io.h"
#include "platform/modelhost/class_id.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;

// "%4.4f" and back: the file keeps exactly the four decimals the dump shows.
float RoundToFourDecimals(float v) {
  // For example, 0.12345678 becomes the text 0.1235 and then the float nearest to it.
  const std::string text = FormatC("%4.4f", static_cast<double>(v));
  // from_chars leaves out untouched when it cannot parse the text, so v is the fallback.
  float out = v;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

}  // namespace

int CharacterExporter::DoExport(const TCHAR* name, ExpInterface*, Interface* host, BOOL,
                                DWORD options) {
  const int result = RunExport(name, host, options, "(TCE).txt");
  // Cleared after failure as well as success: CollectMaterials only appends, so leftovers would
  // enter the next export.
  records_.clear();
  materials_.clear();
  return result;
}

bool CharacterExporter::Export(INode* root) {
  nodesTotal_ = 0;
  nodesDone_ = 0;
  CollectMaterials(root);
  if (materials_.size() > static_cast<std::size_t>(kMaxMaterials)) {
    return Fail("the scene uses " + std::to_string(materials_.size()) +
                " materials; a character holds at most 24");
  }
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (!ReadMaterialTexture(materials_[i], static_cast<int>(i))) return false;
  }
  CountRecords(root);
  records_.clear();
  records_.reserve(static_cast<std::size_t>(recordsCounted_));
  if (!VisitTopNodes(root, [this](INode* node) { CollectGeometryNodes(node); })) return false;
  WriteTceHeader();
  WriteTceObjects();
  return failure_.empty();
}

void CharacterExporter::CollectMaterials(INode* node) {
  // Every node counts, geometry or not, because CollectGeometryNodes divides by this total for its
  // progress.
  ++nodesTotal_;
  Mtl* material = node->GetMtl();
  if (material != nullptr) {
    bool listed = false;
    // Compared by pointer, so a shared material is listed once; its place in first-met order is
    // the index ReadMaterialTexture gets.
    for (Mtl* m : materials_) listed = listed || m == material;
    if (!listed) materials_.push_back(material);
  }
  for (int i = 0; i < node->NumberOfChildren(); ++i) CollectMaterials(node->GetChildNode(i));
}

bool CharacterExporter::IsRecordNode(INode* node) {
  // Target objects share the geometry superclass, so only the class id rules them out.
  // FillNodeRecord skips them too, and the two tests must agree.
  const ObjectState os = node->EvalWorldState(0);
  return os.obj != nullptr && os.obj->SuperClassID() == kGeomObjectSuperClassId &&
         !(os.obj->ClassID() == kTargetClassId);
}

bool CharacterExporter::CollectGeometryNodes(INode* node) {
  if (selectedOnly_ && !node->Selected()) return false;
  ++nodesDone_;
  // Truncated to a whole percent: node 3 of 8 reports 37.
  host_->ProgressUpdate(
      static_cast<int>(static_cast<float>(nodesDone_) / static_cast<float>(nodesTotal_) * 100.0f),
      TRUE);
  const ObjectState os = node->EvalWorldState(0);
  if (os.obj != nullptr && os.obj->SuperClassID() == kGeomObjectSuperClassId) {
    if (!FillNodeRecord(node)) return false;
  }
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    if (!CollectGeometryNodes(node->GetChildNode(i))) return false;
  }
  return true;
}

bool CharacterExporter::FillNodeRecord(INode* node) {
  const ObjectState os = node->EvalWorldState(0);
  // True without a record: the walk goes on to this node's children.
  if (os.obj == nullptr || os.obj->ClassID() == kTargetClassId) return true;
  const Matrix3 world = node->GetNodeTM(0);
  NodeRecord record;
  if (!NameRecord(node, records_, record)) return false;
  ConvertNodeMatrix(world, record);
  // The record counts as made before its mesh is read, as bone look-ups see it.
  records_.push_back(std::move(record));
  return ExtractMesh(node, records_.back());
}

void CharacterExporter::ConvertNodeMatrix(const Matrix3& m, NodeRecord& record) {
  const Point3 r0 = m.GetRow(0);
  const Point3 r1 = m.GetRow(1);
  const Point3 r2 = m.GetRow(2);
  const Point3 r3 = m.GetRow(3);
  // Rows 1 and 2 trade places here, and y and z trade within each row below, so the matrix both
  // takes and gives points in the system's axes. Host row 1 of (0, 1, 0) becomes row 2 of (0, 0,
  // 1).
  const Point3 rows[4] = {r0, r2, r1, r3};
  Matrix4& out = record.matrix;
  for (int r = 0; r < 4; ++r) {
    out.At(r, 0) = RoundToFourDecimals(rows[r].x);
    out.At(r, 1) = RoundToFourDecimals(rows[r].z);
    out.At(r, 2) = RoundToFourDecimals(rows[r].y);
    // Row vectors put the translation in row 3, so only that row ends in 1.
    out.At(r, 3) = r == 3 ? 1.0f : 0.0f;
  }
}

}  // namespace tervalo::exporters
