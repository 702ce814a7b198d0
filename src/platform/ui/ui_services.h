// The user-interface services the programs' cores use: message boxes and file dialogs.
// The Qt front installs a real implementation; the command line writes to stderr; tests record.
#pragma once

#include <string>
#include <vector>

namespace tervalo {

inline constexpr const char* kErrorTitle = "에러 메시지";
inline constexpr const char* kNoticeTitle = "확인 메시지";

// One open or save dialog: filter as the Win32 pairs "Text\0pattern\0" joined with '|' here,
// e.g. "TCE Files (*.tce)|*.tce|All Files (*.*)|*.*"; defaultExtension without the dot.
struct FileDialogRequest {
  std::string title;
  std::string filter;
  std::string defaultExtension;
  std::string initialPath;
  bool overwritePrompt = false;  // save dialogs: ask before replacing a file
  bool mustExist = false;        // open dialogs: the chosen file must exist
  bool allowMultiple = false;    // open dialogs: several files may be chosen
};

class UiServices {
 public:
  virtual ~UiServices() = default;
  // A modal message box with the information icon, owned by the active window.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  // Fills paths (one, or several with allowMultiple) and returns true when the user chose;
  // false when cancelled.
  virtual bool OpenFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) = 0;
  virtual bool SaveFileDialog(const FileDialogRequest& request, std::string* path) = 0;
};

// Installs services for ReportError and ReportNotice (nullptr: back to stderr). Not owned.
void InstallUiServices(UiServices* services);
// The installed services; never null (the stderr services when none is installed).
UiServices& CurrentUiServices();

// Writes "title: text" lines to stderr and answers every dialog with "cancelled".
class StderrUiServices final : public UiServices {
 public:
  void ShowMessage(const std::string& title, const std::string& text) override;
  bool OpenFileDialog(const FileDialogRequest&, std::vector<std::string>*) override { return false; }
  bool SaveFileDialog(const FileDialogRequest&, std::string*) override { return false; }
};

// Records every message and answers dialogs from queues that tests fill.
class RecordingUiServices final : public UiServices {
 public:
  struct Message {
    std::string title;
    std::string text;
  };
  std::vector<Message> messages;
  std::vector<FileDialogRequest> dialogRequests;
  std::vector<std::vector<std::string>> openAnswers;  // consumed front first; empty = cancel
  std::vector<std::string> saveAnswers;               // consumed front first; empty = cancel

  void ShowMessage(const std::string& title, const std::string& text) override;
  bool OpenFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) override;
  bool SaveFileDialog(const FileDialogRequest& request, std::string* path) override;
};

}  // namespace tervalo
