/*
 * Holds the process-wide pointer to the installed services and sends formatted reports through it
 * to a message box. With nothing installed, messages go to stderr and dialogs count as cancelled.
 * The recording services stand in for a user by logging calls and replaying queued answers.
 */
#include "platform/ui/ui_services.h"

#include <cstdarg>
#include <cstdio>

#include "platform/ui/report.h"

namespace tervalo {
namespace {

UiServices* g_services = nullptr;

void Report(const char* title, const char* format, va_list args) {
  // 256 bytes with the terminator, as the original's buffer; vsnprintf cuts a longer text.
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  CurrentUiServices().ShowMessage(title, text);
}

}  // namespace

// Only the pointer is kept, so the services must outlive their installation; install nullptr or
// others before destroying them.
void InstallUiServices(UiServices* services) { g_services = services; }

UiServices& CurrentUiServices() {
  // Built on first use, so reports work even before anything is installed.
  static StderrUiServices fallback;
  return g_services ? *g_services : fallback;
}

void StderrUiServices::ShowMessage(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void RecordingUiServices::ShowMessage(const std::string& title, const std::string& text) {
  messages.push_back({title, text});
}

bool RecordingUiServices::OpenFileDialog(const FileDialogRequest& request,
                                         std::vector<std::string>* paths) {
  // Recorded before the queue is checked, so a request that finds no answer is logged too.
  dialogRequests.push_back(request);
  if (openAnswers.empty()) return false;
  *paths = openAnswers.front();
  openAnswers.erase(openAnswers.begin());
  // A queued empty answer is used up, empties *paths and counts as cancel; with no answer queued,
  // *paths stays as it was.
  return !paths->empty();
}

bool RecordingUiServices::SaveFileDialog(const FileDialogRequest& request, std::string* path) {
  dialogRequests.push_back(request);
  if (saveAnswers.empty()) return false;
  *path = saveAnswers.front();
  saveAnswers.erase(saveAnswers.begin());
  return !path->empty();
}

void ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(kErrorTitle, format, args);
  va_end(args);
}

void ReportNotice(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(kNoticeTitle, format, args);
  va_end(args);
}

void ShowReasons(const Reasons& reasons) {
  for (const Reason& r : reasons.messages) {
    if (r.kind == ReasonKind::kNotice) {
      // The text goes in as an argument, so a percent sign in it is not taken as a format.
      ReportNotice("%s", r.text.c_str());
    } else {
      ReportError("%s", r.text.c_str());
    }
  }
}

}  // namespace tervalo
