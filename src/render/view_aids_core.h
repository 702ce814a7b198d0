// What the view-aid front of a program's window (the timeline bar, the Problems panel, Reload on
// Change, the View menu's marks) asks of that program's core. Both programs' cores implement it;
// nothing here knows which program it is.
#pragma once

#include <string>
#include <vector>

#include "render/load_problems.h"
#include "render/timeline.h"
#include "render/view_aids.h"

namespace tervalo {

class ViewAidsCore {
 public:
  virtual ~ViewAidsCore() = default;

  virtual ViewAids& aids() = 0;
  // A menu command or a key-down (virtual-key code) the front does not handle itself.
  virtual void OnCommand(int command) = 0;
  virtual void OnKeyDown(int virtualKey) = 0;
  // The "Fit to character" preference, as the View menu's toggle sets it.
  virtual void SetFitToCharacter(bool on) = 0;

  // The frames the timeline covers, the frame shown and whether it plays.
  virtual TimelineRange PlayRange() const = 0;
  virtual float CurrentFrame() const = 0;
  virtual bool Playing() const = 0;
  // Starts or stops playing, as the SPACE key does.
  virtual void TogglePlaying() = 0;
  // Stops playing and shows frame (clamped to the range).
  virtual void ScrubTo(float frame) = 0;
  // Draws the current frame now; false while there is no display to draw on.
  virtual bool DrawNow() = 0;

  // The files what is shown came from, in load order; ReloadFiles loads them again without a
  // message box and returns the first message (empty when every file loaded).
  virtual const std::vector<std::string>& loadedFiles() const = 0;
  virtual std::string ReloadFiles() = 0;
  // The notices of the loads behind what is shown.
  virtual LoadProblems& problems() = 0;
};

}  // namespace tervalo
