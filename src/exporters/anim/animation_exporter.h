// AnimationExporter: the animation plug-in's scene-export object. DoExport samples every Biped
// bone of the host scene over its animation range and writes the TAE file (version 2.1) and its
// "(TAE).txt" dump beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exporters/anim/biped_record.h"
#include "exporters/anim/key_sampling.h"
#include "exporters/common/export_frame.h"
#include "platform/modelhost/inode.h"
#include "platform/modelhost/interface.h"

namespace tervalo::exporters {

class AnimationExporter final : public ExportFrame {
 public:
  // Writes name (the TAE file) and name minus its last four characters plus "(TAE).txt", each
  // through a temporary file renamed into place once complete. Returns 1 when both were
  // written (also after a cancel, with the bones gathered until then), 0 when a file cannot be
  // created or written, a bone's track would need more than 256 keys, or a node name does not
  // fit 255 bytes: then the reason (naming the bone) is in the host's log and neither target is
  // touched. Uses only name, host and options bit 0 (SCENE_EXPORT_SELECTED).
  int DoExport(const modelhost::TCHAR* name, modelhost::ExpInterface* ei,
               modelhost::Interface* host, modelhost::BOOL suppressPrompts,
               modelhost::DWORD options) override;

 private:
  bool Export(modelhost::INode* root) override;
  // The bone test both walks share: a "Bip" name and geometry (not a target) whose triangle
  // mesh at time 0 has a vertex.
  bool IsRecordNode(modelhost::INode* node) override;
  bool CollectBipedNodes(modelhost::INode* node);
  bool FillBipedRecord(modelhost::INode* node);
  bool TrackFits(const BipedRecord& record, const std::vector<AnimKey>& keys, const char* kind);
  void WriteTae();
  void WriteDump();

  SampleRange range_;
  std::int32_t nodesDone_ = 0;
  std::vector<BipedRecord> records_;  // records filled = records_.size()
};

}  // namespace tervalo::exporters
