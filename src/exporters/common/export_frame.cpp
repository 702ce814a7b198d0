/*
 * Runs one export from opening the files to committing or abandoning them, and holds the counting
 * walk. RunExport sets selectedOnly_, host_ and failure_ before it calls the plug-in's Export,
 * since the walks depend on them. Errors travel as a false result with the reason kept in
 * failure_, which RunExport logs before it returns 0.
 */
#include "exporters/common/export_frame.h"

#include <cerrno>

#include "exporters/common/plugin_definition.h"
#include "exporters/common/string_table.h"
#include "platform/modelhost/class_id.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;

DWORD NoProgress(void*) { return 0; }

}  // namespace

int ExportFrame::RunExport(const TCHAR* name, Interface* host, DWORD options,
                           const char* dumpSuffix) {
  if (name == nullptr || host == nullptr) return 0;
  selectedOnly_ = (options & SCENE_EXPORT_SELECTED) != 0;
  host_ = host;
  // A reason left from an earlier run would make VisitTopNodes stop after its first child and keep
  // Fail from storing a new one.
  failure_.clear();
  const std::string path = name;
  const std::string dumpPath = DumpPath(path, dumpSuffix);
  if (!dataFile_.Open(path)) {
    Fail("cannot create " + path + " (" + std::strerror(errno) + ")");
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  if (!dumpFile_.Open(dumpPath)) {
    // The data temporary is already open at this point, so it is dropped before returning.
    dataFile_.Abandon();
    Fail("cannot create " + dumpPath + " (" + std::strerror(errno) + ")");
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  host_->ProgressStart(GetString(ThisPlugin().progressTitleString), TRUE, NoProgress, nullptr);
  INode* root = host_->GetRootNode();
  bool ok = root != nullptr ? Export(root) : Fail("the scene has no root node");
  host_->ProgressEnd();
  if (ok && !dataFile_.Commit()) ok = Fail("cannot write " + path);
  if (ok && !dumpFile_.Commit()) ok = Fail("cannot write " + dumpPath);
  if (!ok) {
    dataFile_.Abandon();
    dumpFile_.Abandon();
    host_->LogMessage(failure_.c_str());
    return 0;
  }
  return 1;
}

bool ExportFrame::Fail(std::string reason) {
  if (failure_.empty()) failure_ = std::move(reason);
  return false;
}

bool ExportFrame::NameFits(INode* node) {
  const std::size_t length = std::strlen(node->GetName());
  if (length < static_cast<std::size_t>(kCleanNameSize)) return true;
  return Fail("the node name \"" + std::string(CleanNodeName(node->GetName())).substr(0, 40) +
              "...\" is " + std::to_string(length) + " bytes long; names hold at most 255");
}

void ExportFrame::CountRecords(INode* root) {
  recordsCounted_ = 0;
  VisitTopNodes(root, [this](INode* node) { CountRecordNodes(node); });
}

bool ExportFrame::CountRecordNodes(INode* node) {
  if (selectedOnly_ && !node->Selected()) return false;
  if (IsRecordNode(node)) ++recordsCounted_;
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    // False climbs through the whole recursion, so an unselected node also ends the count for its
    // later siblings and those of its ancestors. CountRecords ignores the result and goes on with
    // the root's next child.
    if (!CountRecordNodes(node->GetChildNode(i))) return false;
  }
  return true;
}

}  // namespace tervalo::exporters
