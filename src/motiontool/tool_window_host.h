// What the motion tool's core asks of its window: check marks in the main menu, the context
// menu, closing, repainting, ending the loop, and the motion list. The Qt front implements it;
// tests record the calls.
#pragma once

#include <string>
#include <vector>

#include "motiontool/tool_menu_checks.h"

namespace tervalo {

// One loaded motion as the motion list shows it (the motion table's record).
struct MotionListEntry {
  int index = 0;
  std::string name;
  int startFrame = 0;
  int endFrame = 0;
  int fileFirstFrame = 0;
  int fileLastFrame = 0;
  int speed = 0;  // milliseconds per frame
};

class ToolWindowHost {
 public:
  virtual ~ToolWindowHost() = default;
  // Sets or clears command's check mark in the main menu.
  virtual void SetMenuCheck(int command, bool checked) = 0;
  // Shows the context menu (ToolContextMenu) with these check marks at (x, y) in screen
  // coordinates, owned by the window; (-1, -1), as the keyboard asks for it, puts it over the
  // window. A chosen item reaches the core as its command.
  virtual void ShowContextMenu(int x, int y, const ToolMenuChecks& checks) = 0;
  // Closes and destroys the window; the core's OnDestroy runs on the way.
  virtual void DestroyWindow() = 0;
  // Erases the whole window and has it repainted.
  virtual void InvalidateWindow() = 0;
  // Ends the program's message loop with exitCode once the current message is handled.
  virtual void PostQuitMessage(int exitCode) = 0;
  // Shows the loaded motions with currentMotion marked; the index of the one chosen, or -1
  // when the user chose none.
  virtual int ChooseMotion(const std::vector<MotionListEntry>& motions, int currentMotion) = 0;
};

}  // namespace tervalo
