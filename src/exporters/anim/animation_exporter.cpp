#include "exporters/anim/animation_exporter.h"

#include <cerrno>
#include <cstring>

#include "charfile/tae_file.h"
#include "exporters/common/clean_node_name.h"
#include "exporters/common/plugin_definition.h"
#include "exporters/common/string_table.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/host_globals.h"
#include "platform/modelhost/object.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;

DWORD NoProgress(void*) { return 0; }

}  // namespace

int AnimationExporter::DoExport(const TCHAR* name, ExpInterface*, Interface* host, BOOL,
                                DWORD options) {
  if (name == nullptr || host == nullptr) return 0;
  selectedOnly_ = (options & SCENE_EXPORT_SELECTED) != 0;
  host_ = host;
  failure_.clear();
  const std::string path = name;
  const std::string dumpPath = DumpPath(path, "(TAE).txt");
  if (!taeFile_.Open(path)) {
    Fail("cannot create " + path + " (" + std::strerror(errno) + ")");
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  if (!dumpFile_.Open(dumpPath)) {
    taeFile_.Abandon();
    Fail("cannot create " + dumpPath + " (" + std::strerror(errno) + ")");
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  host_->ProgressStart(GetString(ThisPlugin().progressTitleString), TRUE, NoProgress, nullptr);
  bool ok = Export();
  host_->ProgressEnd();
  records_.clear();
  if (ok && !taeFile_.Commit()) ok = Fail("cannot write " + path);
  if (ok && !dumpFile_.Commit()) ok = Fail("cannot write " + dumpPath);
  if (!ok) {
    taeFile_.Abandon();
    dumpFile_.Abandon();
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  return 1;
}

bool AnimationExporter::Fail(std::string reason) {
  if (failure_.empty()) failure_ = std::move(reason);
  return false;
}

bool AnimationExporter::Export() {
  INode* root = host_->GetRootNode();
  if (root == nullptr) return Fail("the scene has no root node");
  const Interval range = host_->GetAnimRange();
  range_ = SampleRange{range.Start(), range.End(), GetTicksPerFrame()};
  nodesDone_ = 0;
  recordsCounted_ = 0;
  for (int i = 0; i < root->NumberOfChildren(); ++i) {
    if (host_->GetCancel()) break;
    CountBipedNodes(root->GetChildNode(i));
  }
  records_.clear();
  records_.reserve(static_cast<std::size_t>(recordsCounted_));
  nodesDone_ = 0;
  for (int i = 0; i < root->NumberOfChildren(); ++i) {
    if (host_->GetCancel()) break;
    CollectBipedNodes(root->GetChildNode(i));
    if (!failure_.empty()) return false;
  }
  WriteTae();
  WriteDump();
  return failure_.empty();
}

bool AnimationExporter::IsExportedBone(INode* node) {
  if (!IsBipedName(CleanNodeName(node->GetName()))) return false;
  const ObjectState os = node->EvalWorldState(0);
  Object* obj = os.obj;
  if (obj == nullptr || obj->SuperClassID() != kGeomObjectSuperClassId ||
      obj->ClassID() == kTargetClassId || !obj->CanConvertToType(kTriObjectClassId)) {
    return false;
  }
  Object* converted = obj->ConvertToType(0, kTriObjectClassId);
  if (converted == nullptr) return false;
  const bool hasVertex = static_cast<TriObject*>(converted)->GetMesh().getNumVerts() > 0;
  if (converted != obj) converted->DeleteThis();
  return hasVertex;
}

// Both walks follow the same rules (selection stop, bone test), so the count is exactly the
// number of records the second walk fills unless the user cancels in between.
bool AnimationExporter::CountBipedNodes(INode* node) {
  if (selectedOnly_ && !node->Selected()) return false;
  if (IsExportedBone(node)) ++recordsCounted_;
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    if (!CountBipedNodes(node->GetChildNode(i))) return false;
  }
  return true;
}

bool AnimationExporter::CollectBipedNodes(INode* node) {
  if (selectedOnly_ && !node->Selected()) return false;
  if (host_->GetCancel()) return false;
  if (IsExportedBone(node)) {
    ++nodesDone_;
    const int percent = recordsCounted_ > 0 && nodesDone_ <= recordsCounted_
                            ? static_cast<int>(static_cast<float>(nodesDone_) /
                                               static_cast<float>(recordsCounted_) * 100.0f)
                            : 100;
    host_->ProgressUpdate(percent, TRUE);
    if (!FillBipedRecord(node)) return false;
  }
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    if (!CollectBipedNodes(node->GetChildNode(i))) return false;
  }
  return true;
}

bool AnimationExporter::NameFits(INode* node) {
  const std::size_t length = std::strlen(node->GetName());
  if (length < static_cast<std::size_t>(kCleanNameSize)) return true;
  return Fail("the node name \"" + std::string(CleanNodeName(node->GetName())).substr(0, 40) +
              "...\" is " + std::to_string(length) + " bytes long; names hold at most 255");
}

bool AnimationExporter::TrackFits(const BipedRecord& record, const std::vector<AnimKey>& keys,
                                  const char* kind) {
  if (keys.size() <= static_cast<std::size_t>(kTaeMaxTrackKeys)) return true;
  return Fail("bone \"" + std::string(record.name) + "\" needs " + std::to_string(keys.size()) +
              " " + kind + " keys; a track holds at most " + std::to_string(kTaeMaxTrackKeys) +
              " (shorten the animation range)");
}

bool AnimationExporter::FillBipedRecord(INode* node) {
  if (!NameFits(node)) return false;
  BipedRecord record;
  record.id = static_cast<std::int32_t>(records_.size());
  record.parentId = -1;
  CopyName(record.name, CleanNodeName(node->GetName()));
  INode* parent = node->GetParentNode();
  if (parent != nullptr && !parent->IsRootNode()) {
    if (!NameFits(parent)) return false;
    CopyName(record.parentName, CleanNodeName(parent->GetName()));
    record.parentId = FindRecordId(record.parentName);
  }
  record.matrix = SystemMatrix(node->GetNodeTM(0));
  const AnimationChanges changes = DetectAnimation(node, range_);
  if (changes.position) {
    SamplePositionKeys(node, range_, &record.positionKeys);
    if (!TrackFits(record, record.positionKeys, "position")) return false;
  }
  if (changes.rotation) {
    SampleRotationKeys(node, range_, &record.rotationKeys);
    if (!TrackFits(record, record.rotationKeys, "rotation")) return false;
  }
  records_.push_back(std::move(record));
  return true;
}

std::int32_t AnimationExporter::FindRecordId(const char* name) const {
  for (const BipedRecord& r : records_) {
    if (std::strcmp(r.name, name) == 0) return r.id;
  }
  return -1;
}

}  // namespace tervalo::exporters
