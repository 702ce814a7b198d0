/*
 * Turns the host's progress calls into one terminal line. Start stores the title and draws,
 * updates store the new state and redraw, and the end moves to a fresh line. Draw does the drawing
 * and stays silent while output is disabled or no run is active.
 */
#include "exporters/host/terminal_progress.h"

#include <unistd.h>

#include <algorithm>

namespace tervalo::exporters {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* out, bool force)
    : out_(out), enabled_(force || isatty(fileno(out)) != 0) {}

void TerminalProgress::OnProgressStart(const std::string& title, bool displayBar) {
  title_ = title;
  displayBar_ = displayBar;
  active_ = true;
  percent_ = 0;
  Draw();
}

void TerminalProgress::OnProgressUpdate(int percent, bool showPercent) {
  percent = std::clamp(percent, 0, 100);
  // Redraw only when the picture changes: plug-ins report once per node.
  if (percent == percent_ && showPercent == showPercent_) return;
  percent_ = percent;
  showPercent_ = showPercent;
  Draw();
}

void TerminalProgress::OnProgressEnd() {
  if (enabled_ && active_) std::fputc('\n', out_);
  active_ = false;
}

void TerminalProgress::Draw() {
  if (!enabled_ || !active_) return;
  std::string line = "\r" + title_;
  if (displayBar_) {
    // Integer division rounds down: 50 percent fills 15 of the 30 cells, 99 percent fills 29, and
    // only 100 fills them all.
    const int filled = percent_ * kBarWidth / 100;
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "]";
  }
  if (showPercent_) {
    // The percentage is 0 to 100 here, so the text is five characters plus the terminator.
    char number[8];
    std::snprintf(number, sizeof number, " %3d%%", percent_);
    line += number;
  }
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

}  // namespace tervalo::exporters
