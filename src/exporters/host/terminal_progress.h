// TerminalProgress: the host's progress bar drawn on a terminal, one line redrawn in place:
// "Data Exporting... [##########          ]  50%". Draws nothing when the stream is not a
// terminal (unless forced), so logs and pipes stay clean.
#pragma once

#include <cstdio>
#include <string>

#include "platform/modelhost/memory_interface.h"

namespace tervalo::exporters {

class TerminalProgress final : public modelhost::ProgressObserver {
 public:
  // out is not owned. force: draw even when out is not a terminal.
  explicit TerminalProgress(std::FILE* out, bool force = false);
  void OnProgressStart(const std::string& title, bool displayBar) override;
  void OnProgressUpdate(int percent, bool showPercent) override;
  void OnProgressEnd() override;

 private:
  void Draw();

  std::FILE* out_;
  bool enabled_;
  bool active_ = false;
  bool displayBar_ = true;
  bool showPercent_ = true;
  int percent_ = -1;
  std::string title_;
};

}  // namespace tervalo::exporters
