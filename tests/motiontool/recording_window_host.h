// A window host that records what the motion tool's core asks of its window.
#pragma once

#include <map>
#include <vector>

#include "motiontool/tool_window_host.h"

namespace tervalo::testing {

class RecordingWindowHost final : public ToolWindowHost {
 public:
  struct ContextMenu {
    int x = 0;
    int y = 0;
    ToolMenuChecks checks;
  };

  void SetMenuCheck(int command, bool checked) override { checks[command] = checked; }
  void ShowContextMenu(int x, int y, const ToolMenuChecks& shownChecks) override {
    contextMenus.push_back({x, y, shownChecks});
  }
  void DestroyWindow() override { ++destroyRequests; }
  void InvalidateWindow() override { ++invalidations; }
  void PostQuitMessage(int exitCode) override { quitCodes.push_back(exitCode); }
  int ChooseMotion(const std::vector<MotionListEntry>& motions, int currentMotion) override {
    motionLists.push_back(motions);
    listCurrentMotions.push_back(currentMotion);
    if (motionAnswers.empty()) return -1;
    const int answer = motionAnswers.front();
    motionAnswers.erase(motionAnswers.begin());
    return answer;
  }

  std::map<int, bool> checks;  // main menu check marks as last set
  std::vector<ContextMenu> contextMenus;
  int destroyRequests = 0;
  int invalidations = 0;
  std::vector<int> quitCodes;
  std::vector<std::vector<MotionListEntry>> motionLists;
  std::vector<int> listCurrentMotions;
  std::vector<int> motionAnswers;  // consumed front first; empty = nothing chosen
};

}  // namespace tervalo::testing
