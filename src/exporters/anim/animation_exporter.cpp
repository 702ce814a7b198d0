/*
 * Collects a record for each Biped bone it accepts in the host's scene, holding its matrix at time
 * 0 and sampled keys, then writes the records as a TAE file and a dump. Export counts the records
 * first, then walks the tree through CollectBipedNodes, which fills records_ by way of
 * FillBipedRecord. The writers run only after the whole walk has succeeded.
 */
#include "exporters/anim/animation_exporter.h"

#include "charfile/tae_file.h"
#include "exporters/common/clean_node_name.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/host_globals.h"
#include "platform/modelhost/object.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;

}  // namespace

int AnimationExporter::DoExport(const TCHAR* name, ExpInterface*, Interface* host, BOOL,
                                DWORD options) {
  const int result = RunExport(name, host, options, "(TAE).txt");
  records_.clear();
  return result;
}

bool AnimationExporter::Export(INode* root) {
  const Interval range = host_->GetAnimRange();
  range_ = SampleRange{range.Start(), range.End(), GetTicksPerFrame()};
  nodesDone_ = 0;
  // Has to run before the walk: recordsCounted_ sizes records_ and is the divisor for the progress
  // percentage.
  CountRecords(root);
  records_.clear();
  records_.reserve(static_cast<std::size_t>(recordsCounted_));
  nodesDone_ = 0;
  if (!VisitTopNodes(root, [this](INode* node) { CollectBipedNodes(node); })) return false;
  WriteTae();
  WriteDump();
  // The writers' outcome is not taken from return values here; an empty failure_ is what counts as
  // success.
  return failure_.empty();
}

// Accepts a node with a Biped name whose object is geometry, is not a target and converts to a
// triangle mesh with at least one vertex.
bool AnimationExporter::IsRecordNode(INode* node) {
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
  // The conversion may hand back obj itself, which belongs to the scene; only a separate object is
  // deleted, and only after its vertex count has been read.
  if (converted != obj) converted->DeleteThis();
  return hasVertex;
}

bool AnimationExporter::CollectBipedNodes(INode* node) {
  if (selectedOnly_ && !node->Selected()) return false;
  if (host_->GetCancel()) return false;
  if (IsRecordNode(node)) {
    ++nodesDone_;
    // Truncates to whole percent, so 3 of 8 shows 37. A count of 0, or more nodes than were
    // counted, shows 100.
    const int percent = recordsCounted_ > 0 && nodesDone_ <= recordsCounted_
                            ? static_cast<int>(static_cast<float>(nodesDone_) /
                                               static_cast<float>(recordsCounted_) * 100.0f)
                            : 100;
    host_->ProgressUpdate(percent, TRUE);
    if (!FillBipedRecord(node)) return false;
  }
  // Children are visited even when the node itself made no record, and a parent's record comes
  // before those of its descendants.
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    if (!CollectBipedNodes(node->GetChildNode(i))) return false;
  }
  return true;
}

bool AnimationExporter::TrackFits(const BipedRecord& record, const std::vector<AnimKey>& keys,
                                  const char* kind) {
  if (keys.size() <= static_cast<std::size_t>(kTaeMaxTrackKeys)) return true;
  return Fail("bone \"" + std::string(record.name) + "\" needs " + std::to_string(keys.size()) +
              " " + kind + " keys; a track holds at most " + std::to_string(kTaeMaxTrackKeys) +
              " (shorten the animation range)");
}

// A track without changes stays empty, leaving the matrix at time 0 to describe the pose. The
// record is added last, so a bone that fails leaves records_ unchanged.
bool AnimationExporter::FillBipedRecord(INode* node) {
  BipedRecord record;
  if (!NameRecord(node, records_, record)) return false;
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

}  // namespace tervalo::exporters
