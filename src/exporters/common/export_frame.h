// The frame of DoExport both plug-ins share, for one export: the data file and its text dump
// opened as temporaries, the host's progress bar around the plug-in's walk, both files put in
// place only when the walk succeeded, and otherwise the first failure's reason in the host's log.
// Also the pieces both walks are made of: the counting walk, the record's names and parent link.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/records.h"
#include "exporters/common/clean_node_name.h"
#include "exporters/common/frame_scene_export.h"
#include "platform/modelhost/inode.h"
#include "platform/modelhost/interface.h"

namespace tervalo::exporters {

class ExportFrame : public FrameSceneExport {
 protected:
  // DoExport's body: writes name and name minus its last four characters plus dumpSuffix, each
  // through a temporary renamed into place once both are complete. 1 when both were written, 0
  // when name or host is null, a file cannot be created or written, the scene has no root or
  // Export fails; then the reason is in the host's log and neither target is touched.
  int RunExport(const modelhost::TCHAR* name, modelhost::Interface* host, modelhost::DWORD options,
                const char* dumpSuffix);

  // The plug-in's walk from the scene root, writing dataFile_ and dumpFile_; false after Fail.
  virtual bool Export(modelhost::INode* root) = 0;
  // The node test both walks of the plug-in apply.
  virtual bool IsRecordNode(modelhost::INode* node) = 0;

  // Keeps the first reason given; always false.
  bool Fail(std::string reason);
  // True when the node's name fits a cleaned name (255 bytes); else Fail naming the node.
  bool NameFits(modelhost::INode* node);
  // Runs visit on each child of root in order until the user cancels or a visit has failed;
  // false after a failure.
  template <typename Visit>
  bool VisitTopNodes(modelhost::INode* root, Visit visit);
  // Sets recordsCounted_ to the nodes below root that IsRecordNode accepts, walked with the
  // filling walk's rules (the same order, and an unselected node ends the walk when only the
  // selection is exported), so the count sizes the record table exactly unless the user cancels.
  void CountRecords(modelhost::INode* root);
  // The record's id (its index among records), cleaned name and parent link: for a parent other
  // than the scene root its cleaned name and the id of the first record of that name (-1 when
  // not exported). False after Fail when either name does not fit.
  template <typename Record>
  bool NameRecord(modelhost::INode* node, const std::vector<Record>& records, Record& record);
  // The id of the first record named name, or -1. Records may only be appended between calls
  // (the walks' rule); the ones added since the last call are indexed on the way.
  template <typename Record>
  std::int32_t FindRecordId(const std::vector<Record>& records, const char* name);

  bool selectedOnly_ = false;
  modelhost::Interface* host_ = nullptr;
  AtomicFile dataFile_;
  AtomicFile dumpFile_;
  std::int32_t recordsCounted_ = 0;
  std::string failure_;

 private:
  // First record id of each name over records[0, indexedRecords_): a parent or bone lookup per
  // node and per skin vertex would otherwise scan every record made so far.
  std::unordered_map<std::string, std::int32_t> recordIds_;
  std::size_t indexedRecords_ = 0;

  bool CountRecordNodes(modelhost::INode* node);
};

template <typename Visit>
bool ExportFrame::VisitTopNodes(modelhost::INode* root, Visit visit) {
  for (int i = 0; i < root->NumberOfChildren(); ++i) {
    if (host_->GetCancel()) break;
    visit(root->GetChildNode(i));
    if (!failure_.empty()) return false;
  }
  return true;
}

template <typename Record>
bool ExportFrame::NameRecord(modelhost::INode* node, const std::vector<Record>& records,
                             Record& record) {
  if (!NameFits(node)) return false;
  record.id = static_cast<std::int32_t>(records.size());
  record.parentId = -1;
  CopyName(record.name, CleanNodeName(node->GetName()));
  modelhost::INode* parent = node->GetParentNode();
  if (parent != nullptr && !parent->IsRootNode()) {
    if (!NameFits(parent)) return false;
    CopyName(record.parentName, CleanNodeName(parent->GetName()));
    record.parentId = FindRecordId(records, record.parentName);
  }
  return true;
}

template <typename Record>
std::int32_t ExportFrame::FindRecordId(const std::vector<Record>& records, const char* name) {
  if (records.size() < indexedRecords_) {
    recordIds_.clear();
    indexedRecords_ = 0;
  }
  for (; indexedRecords_ < records.size(); ++indexedRecords_) {
    const Record& r = records[indexedRecords_];
    recordIds_.try_emplace(r.name, r.id);
  }
  const auto it = recordIds_.find(name);
  return it == recordIds_.end() ? -1 : it->second;
}

}  // namespace tervalo::exporters
