/*
 * Shows messages and file choices in modal Qt windows. Each call settles the owner window first,
 * runs the box or dialog until it closes, destroys it, and only then gives the activation back to
 * the owner. The setup of boxes and dialogs is kept apart from running them, so it can be examined
 * without showing anything. Titles, texts and filters are converted from UTF-8, paths with QFile's
 * file-name encoding in both directions.
 */
#include "platform/ui/qt_ui_services.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace tervalo {
namespace {

// Keeps empty parts: "A|*.a|" gives "A", "*.a" and "", because a start equal to the size still
// runs the loop once more. An empty filter gives no parts.
std::vector<std::string> SplitPairs(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= filter.size() && !filter.empty()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  return parts;
}

std::string ToFileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A box or dialog takes the activation; without a window manager nobody gives it back to the
// owner when it closes, and an inactive program window draws no frames.
void ReturnActivation(QWidget* owner) {
  if (owner == nullptr || !owner->isVisible() || owner->isMinimized()) return;
  owner->raise();
  owner->activateWindow();
}

}  // namespace

// The result is null when no owner is set and no window of the application is active; the box or
// dialog then has no parent.
QWidget* QtUiServices::Owner() const {
  return owner_ != nullptr ? owner_ : QApplication::activeWindow();
}

void QtUiServices::ShowMessage(const std::string& title, const std::string& text) {
  // Asked once, before exec: with no owner set, the active window would be the box itself while it
  // is open.
  QWidget* owner = Owner();
  std::unique_ptr<QMessageBox> box = CreateMessageBox(owner, title, text);
  box->exec();
  // The box has to be gone before the owner is raised and activated.
  box.reset();
  ReturnActivation(owner);
}

bool QtUiServices::OpenFileDialog(const FileDialogRequest& request,
                                  std::vector<std::string>* paths) {
  QWidget* owner = Owner();
  // Declared outside the block so that the choice outlives the dialog, which is destroyed before
  // the activation goes back.
  QStringList chosen;
  {
    QFileDialog dialog(owner);
    ConfigureFileDialog(dialog, request, false);
    if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles();
  }
  ReturnActivation(owner);
  // A cancelled dialog returns before paths is cleared, so the caller's old contents stay.
  if (chosen.isEmpty()) return false;
  paths->clear();
  for (const QString& p : chosen) paths->push_back(ToFileSystemPath(p));
  return true;
}

bool QtUiServices::SaveFileDialog(const FileDialogRequest& request, std::string* path) {
  QWidget* owner = Owner();
  QStringList chosen;
  {
    QFileDialog dialog(owner);
    ConfigureFileDialog(dialog, request, true);
    if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles();
  }
  ReturnActivation(owner);
  if (chosen.isEmpty()) return false;
  *path = ToFileSystemPath(chosen.front());
  return true;
}

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const std::string& title,
                                              const std::string& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Information, QString::fromStdString(title),
                                           QString::fromStdString(text), QMessageBox::Ok, owner);
  // Keeps Qt from reading message text that looks like HTML as markup.
  box->setTextFormat(Qt::PlainText);
  return box;
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save) {
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving ignores mustExist and allowMultiple; when opening, allowMultiple comes first and
  // implies existing files.
  if (save) {
    dialog.setFileMode(QFileDialog::AnyFile);
  } else if (request.allowMultiple) {
    dialog.setFileMode(QFileDialog::ExistingFiles);
  } else {
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  // The option is a negative one: it is switched off only for a save with overwritePrompt, and on
  // in the other cases.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(save && request.overwritePrompt));
  // initialPath is in the file system's encoding, like the paths the dialogs return, so a returned
  // path can be passed in again.
  if (!request.initialPath.empty()) {
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.initialPath)));
  }
}

QStringList QtNameFilters(const std::string& filter) {
  const std::vector<std::string> parts = SplitPairs(filter);
  QStringList filters;
  // Steps over text and pattern together: "TCE Files (*.tce)|*.tce|All Files" gives "TCE Files
  // (*.tce)" unchanged and "All Files (*)".
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    const QString text = QString::fromStdString(parts[i]);
    const QString pattern = i + 1 < parts.size() ? QString::fromStdString(parts[i + 1]) : "*";
    const QString suffix = "(" + pattern + ")";
    filters << (text.endsWith(suffix, Qt::CaseInsensitive) ? text : text + " " + suffix);
  }
  return filters;
}

}  // namespace tervalo
