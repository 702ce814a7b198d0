// Interface: what the host offers a plug-in during an export: the scene root, the animation
// range, the progress bar with its cancel query, and the host's message log.
#pragma once

#include "platform/modelhost/host_types.h"
#include "platform/modelhost/inode.h"

namespace tervalo::modelhost {

// Called by the host while the progress bar is up; the plug-ins pass one that does nothing.
using ProgressFunction = DWORD (*)(void* arg);

class Interface {
 public:
  virtual ~Interface() = default;
  virtual INode* GetRootNode() = 0;
  // The scene's animation range in ticks.
  virtual Interval GetAnimRange() = 0;
  // Shows the progress bar with title (copied; may be null); displayBar FALSE hides the bar.
  virtual void ProgressStart(const TCHAR* title, BOOL displayBar, ProgressFunction fn,
                             void* arg) = 0;
  // percent 0 to 100; showPercent shows the number; title (may be null) replaces the title.
  virtual void ProgressUpdate(int percent, BOOL showPercent = TRUE,
                              const TCHAR* title = nullptr) = 0;
  virtual void ProgressEnd() = 0;
  // Non-zero once the user asked to cancel; stays set until SetCancel(FALSE).
  virtual BOOL GetCancel() = 0;
  virtual void SetCancel(BOOL cancel) = 0;
  // Appends one line (no line end needed) to the host's log, which the user sees after the
  // export; plug-ins give their reasons for refusing an export here.
  virtual void LogMessage(const TCHAR* text) = 0;
};

// The exported scene as the export call passes it; the plug-ins read the scene through
// Interface instead.
class ExpInterface {
 public:
  virtual ~ExpInterface() = default;
};

}  // namespace tervalo::modelhost
