// The user-interface services on Qt Widgets: information message boxes and the file dialogs.
// For the programs' Qt fronts only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QStringList>

#include "platform/ui/ui_services.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace tervalo {

class QtUiServices final : public UiServices {
 public:
  // owner (not owned; may be null) owns the boxes and dialogs; without one, the application's
  // active window does.
  explicit QtUiServices(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  // A modal box with the information icon and an OK button; text and title are UTF-8.
  void ShowMessage(const std::string& title, const std::string& text) override;
  // Paths come back in the file system's encoding (the bytes fopen takes).
  bool OpenFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) override;
  bool SaveFileDialog(const FileDialogRequest& request, std::string* path) override;

 private:
  QWidget* Owner() const;

  QWidget* owner_;
};

// The box ShowMessage shows, not yet shown (tests look at it).
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const std::string& title,
                                              const std::string& text);

// Sets dialog up for request: accept mode open or save, file mode (an existing file, several
// with allowMultiple, any name otherwise), the name filters, the default suffix and the
// overwrite confirmation (only with overwritePrompt).
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save);

// The request's "Text|pattern|Text|pattern" pairs as Qt name filters: the text, followed by the
// pattern in parentheses unless the text already ends with it (ignoring case). A text without
// its pattern (an odd count) is taken as a text whose pattern is "*".
QStringList QtNameFilters(const std::string& filter);

}  // namespace tervalo
