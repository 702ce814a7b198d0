// The three radio groups of the motion tool's menus: which command carries a check mark.
#pragma once

namespace tervalo {

// The values behind the three radio groups of check marks (render mode 0 wireframe, 1 Gouraud,
// 2 flat; axis 0 X, 1 Y, 2 Z; drag mode 0 move, 1 rotate).
struct ToolMenuChecks {
  int renderMode = 1;
  int axis = 1;
  int dragMode = 1;

  // Whether command carries a check mark: the item of each group's current value does, the
  // other items of the groups do not. False for commands outside the groups.
  bool IsChecked(int command) const;
};

}  // namespace tervalo
