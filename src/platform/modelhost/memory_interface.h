// MemoryInterface: the host Interface over a MemoryScene. It makes the scene's time settings
// the process's (GetTicksPerFrame, GetFrameRate), keeps the log and the progress calls for the
// caller, forwards progress to an optional observer, and asks an optional cancel query.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/modelhost/interface.h"
#include "platform/modelhost/memory_scene.h"

namespace tervalo::modelhost {

// Receives the progress bar's calls (a terminal bar, a test recorder).
class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  virtual void OnProgressStart(const std::string& title, bool displayBar) = 0;
  virtual void OnProgressUpdate(int percent, bool showPercent) = 0;
  virtual void OnProgressEnd() = 0;
};

class MemoryInterface final : public Interface {
 public:
  // The scene is not owned and must outlive the interface.
  explicit MemoryInterface(MemoryScene& scene);

  INode* GetRootNode() override { return scene_.Root(); }
  Interval GetAnimRange() override { return scene_.animRange; }
  void ProgressStart(const TCHAR* title, BOOL displayBar, ProgressFunction fn, void* arg) override;
  void ProgressUpdate(int percent, BOOL showPercent = TRUE, const TCHAR* title = nullptr) override;
  void ProgressEnd() override;
  // Asks the cancel query (when set and not cancelled yet); once it says yes, stays cancelled.
  BOOL GetCancel() override;
  void SetCancel(BOOL cancel) override { cancelled_ = cancel != FALSE; }
  void LogMessage(const TCHAR* text) override { log.emplace_back(text != nullptr ? text : ""); }

  // Not owned; null for none.
  void SetProgressObserver(ProgressObserver* observer) { observer_ = observer; }
  // Asked by GetCancel; true means the user cancelled.
  void SetCancelQuery(std::function<bool()> query) { cancelQuery_ = std::move(query); }

  std::vector<std::string> log;
  // What the plug-in did with the progress bar.
  std::string progressTitle;
  std::vector<int> progressPercents;
  int progressStarts = 0;
  int progressEnds = 0;
  int cancelQueries = 0;

 private:
  MemoryScene& scene_;
  ProgressObserver* observer_ = nullptr;
  std::function<bool()> cancelQuery_;
  bool cancelled_ = false;
};

}  // namespace tervalo::modelhost
