/*
 * Records what a plug-in does with the progress bar, passes it on to the observer if one is set,
 * and answers cancel queries. Building one also sets the process-wide time settings from its
 * scene, so the latest one built decides them.
 */
#include "platform/modelhost/memory_interface.h"

#include "platform/modelhost/host_globals.h"

namespace tervalo::modelhost {

MemoryInterface::MemoryInterface(MemoryScene& scene) : scene_(scene) {
  // Whatever the caller changed in the scene since it was last evaluated counts from here on.
  scene_.ForgetDerived();
  SetTicksPerFrame(scene.ticksPerFrame);
  SetFrameRate(scene.frameRate);
}

void MemoryInterface::ProgressStart(const TCHAR* title, BOOL displayBar, ProgressFunction, void*) {
  ++progressStarts;
  progressTitle = title != nullptr ? title : "";
  if (observer_ != nullptr) observer_->OnProgressStart(progressTitle, displayBar != FALSE);
}

void MemoryInterface::ProgressUpdate(int percent, BOOL showPercent, const TCHAR* title) {
  // A null title keeps the one already shown.
  if (title != nullptr) progressTitle = title;
  progressPercents.push_back(percent);
  if (observer_ != nullptr) observer_->OnProgressUpdate(percent, showPercent != FALSE);
}

void MemoryInterface::ProgressEnd() {
  ++progressEnds;
  if (observer_ != nullptr) observer_->OnProgressEnd();
}

BOOL MemoryInterface::GetCancel() {
  ++cancelQueries;
  // Once cancelled the query is no longer called, until SetCancel(FALSE) clears the flag.
  if (!cancelled_ && cancelQuery_ && cancelQuery_()) cancelled_ = true;
  return cancelled_ ? TRUE : FALSE;
}

}  // namespace tervalo::modelhost
