#include "exporters/mesh/character_exporter.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "exporters/common/clean_node_name.h"
#include "exporters/common/plugin_definition.h"
#include "exporters/common/string_table.h"
#include "platform/modelhost/class_id.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;

DWORD NoProgress(void*) { return 0; }

// "%4.4f" and back: the file keeps exactly the four decimals the dump shows.
float RoundToFourDecimals(float v) {
  const std::string text = FormatC("%4.4f", static_cast<double>(v));
  float out = v;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

}  // namespace

int CharacterExporter::DoExport(const TCHAR* name, ExpInterface*, Interface* host, BOOL,
                                DWORD options) {
  if (name == nullptr || host == nullptr) return 0;
  selectedOnly_ = (options & SCENE_EXPORT_SELECTED) != 0;
  host_ = host;
  failure_.clear();
  const std::string path = name;
  basePath_ = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
  const std::string dumpPath = DumpPath(path, "(TCE).txt");
  if (!tceFile_.Open(path)) {
    Fail("cannot create " + path + " (" + std::strerror(errno) + ")");
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  if (!dumpFile_.Open(dumpPath)) {
    tceFile_.Abandon();
    Fail("cannot create " + dumpPath + " (" + std::strerror(errno) + ")");
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  host_->ProgressStart(GetString(ThisPlugin().progressTitleString), TRUE, NoProgress, nullptr);
  bool ok = Export();
  host_->ProgressEnd();
  records_.clear();
  materials_.clear();
  if (ok && !tceFile_.Commit()) ok = Fail("cannot write " + path);
  if (ok && !dumpFile_.Commit()) ok = Fail("cannot write " + dumpPath);
  if (!ok) {
    tceFile_.Abandon();
    dumpFile_.Abandon();
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  return 1;
}

bool CharacterExporter::Fail(std::string reason) {
  if (failure_.empty()) failure_ = std::move(reason);
  return false;
}

bool CharacterExporter::Export() {
  INode* root = host_->GetRootNode();
  if (root == nullptr) return Fail("the scene has no root node");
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
  // The count only sizes the record table; it follows exactly the rules of the filling walk
  // (same selection stop, same node test), so both always agree.
  recordsCounted_ = 0;
  for (int i = 0; i < root->NumberOfChildren(); ++i) {
    if (host_->GetCancel()) break;
    CountGeometryNodes(root->GetChildNode(i));
  }
  records_.clear();
  records_.reserve(static_cast<std::size_t>(recordsCounted_));
  for (int i = 0; i < root->NumberOfChildren(); ++i) {
    if (host_->GetCancel()) break;
    CollectGeometryNodes(root->GetChildNode(i));
    if (!failure_.empty()) return false;
  }
  WriteTceHeader();
  WriteTceObjects();
  return failure_.empty();
}

void CharacterExporter::CollectMaterials(INode* node) {
  ++nodesTotal_;
  Mtl* material = node->GetMtl();
  if (material != nullptr) {
    bool listed = false;
    for (Mtl* m : materials_) listed = listed || m == material;
    if (!listed) materials_.push_back(material);
  }
  for (int i = 0; i < node->NumberOfChildren(); ++i) CollectMaterials(node->GetChildNode(i));
}

bool CharacterExporter::IsRecordNode(INode* node) {
  const ObjectState os = node->EvalWorldState(0);
  return os.obj != nullptr && os.obj->SuperClassID() == kGeomObjectSuperClassId &&
         !(os.obj->ClassID() == kTargetClassId);
}

bool CharacterExporter::CountGeometryNodes(INode* node) {
  if (selectedOnly_ && !node->Selected()) return false;
  if (IsRecordNode(node)) ++recordsCounted_;
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    if (!CountGeometryNodes(node->GetChildNode(i))) return false;
  }
  return true;
}

bool CharacterExporter::CollectGeometryNodes(INode* node) {
  if (selectedOnly_ && !node->Selected()) return false;
  ++nodesDone_;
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

bool CharacterExporter::NameFits(INode* node) {
  const std::size_t length = std::strlen(node->GetName());
  if (length < static_cast<std::size_t>(kCleanNameSize)) return true;
  return Fail("the node name \"" + std::string(CleanNodeName(node->GetName())).substr(0, 40) +
              "...\" is " + std::to_string(length) + " bytes long; names hold at most 255");
}

bool CharacterExporter::FillNodeRecord(INode* node) {
  const ObjectState os = node->EvalWorldState(0);
  if (os.obj == nullptr || os.obj->ClassID() == kTargetClassId) return true;
  const Matrix3 world = node->GetNodeTM(0);
  if (!NameFits(node)) return false;
  NodeRecord record;
  record.id = static_cast<std::int32_t>(records_.size());
  record.parentId = -1;
  CopyName(record.name, CleanNodeName(node->GetName()));
  INode* parent = node->GetParentNode();
  if (parent != nullptr && !parent->IsRootNode()) {
    if (!NameFits(parent)) return false;
    CopyName(record.parentName, CleanNodeName(parent->GetName()));
    record.parentId = FindNodeId(record.parentName);
  }
  ConvertNodeMatrix(world, record);
  // The record counts as made before its mesh is read, as bone look-ups see it.
  records_.push_back(std::move(record));
  return ExtractMesh(node, records_.back());
}

std::int32_t CharacterExporter::FindNodeId(const char* name) const {
  for (const NodeRecord& r : records_) {
    if (std::strcmp(r.name, name) == 0) return r.id;
  }
  return -1;
}

void CharacterExporter::ConvertNodeMatrix(const Matrix3& m, NodeRecord& record) {
  const Point3 r0 = m.GetRow(0);
  const Point3 r1 = m.GetRow(1);
  const Point3 r2 = m.GetRow(2);
  const Point3 r3 = m.GetRow(3);
  const Point3 rows[4] = {r0, r2, r1, r3};
  Matrix4& out = record.matrix;
  for (int r = 0; r < 4; ++r) {
    out.At(r, 0) = RoundToFourDecimals(rows[r].x);
    out.At(r, 1) = RoundToFourDecimals(rows[r].z);
    out.At(r, 2) = RoundToFourDecimals(rows[r].y);
    out.At(r, 3) = r == 3 ? 1.0f : 0.0f;
  }
}

}  // namespace tervalo::exporters
