/*
 * Finds check marks by a command's place in its radio group, which equals the value it stands for:
 * kCmdFlatShade is at index 2, so it is checked while renderMode is 2.
 */
#include "motiontool/tool_menu_checks.h"

#include "motiontool/tool_commands.h"

namespace tervalo {
namespace {

template <int N>
int IndexIn(const int (&commands)[N], int command) {
  for (int i = 0; i < N; ++i) {
    if (commands[i] == command) return i;
  }
  return -1;
}

}  // namespace

bool ToolMenuChecks::IsChecked(int command) const {
  if (const int i = IndexIn(kRenderModeCommands, command); i >= 0) return i == renderMode;
  if (const int i = IndexIn(kAxisCommands, command); i >= 0) return i == axis;
  if (const int i = IndexIn(kDragModeCommands, command); i >= 0) return i == dragMode;
  return false;
}

}  // namespace tervalo
