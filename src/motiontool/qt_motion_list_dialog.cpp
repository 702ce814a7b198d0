/*
 * Shows the loaded motions in a read-only table and hands back the index of the one chosen. The
 * constructor fills one row per entry and keeps the entry's own index in indices_ at the same
 * position, so a row number can be turned back into a motion index. ChooseMotionFromList runs the
 * dialog modally and asks for the selection once it was accepted. SelectedMotion reads the table's
 * live selection, so it must be called while the dialog still exists.
 */
#include "motiontool/qt_motion_list_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tervalo {
namespace {

// The editable flag is left out, so a double click accepts the dialog without opening an editor in
// the cell. The table takes ownership of the item once it is set.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

QtMotionListDialog::QtMotionListDialog(const std::vector<MotionListEntry>& motions,
                                       int currentMotion, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(this)) {
  setWindowTitle(QStringLiteral("Motions"));
  auto* layout = new QVBoxLayout(this);
  if (motions.empty()) {
    layout->addWidget(new QLabel(QStringLiteral("No motion is loaded."), this));
  }
  table_->setColumnCount(5);
  table_->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Name"),
                                     QStringLiteral("Plays"), QStringLiteral("File frames"),
                                     QStringLiteral("ms/frame")});
  table_->setRowCount(static_cast<int>(motions.size()));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  for (int row = 0; row < static_cast<int>(motions.size()); ++row) {
    const MotionListEntry& m = motions[row];
    indices_.push_back(m.index);
    table_->setItem(row, 0, Cell(QString::number(m.index)));
    // Motion names are the file's bytes; show them as UTF-8 where they are, byte by byte else.
    const QByteArray bytes = QByteArray::fromStdString(m.name);
    const QString name = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to the replacement character, so finding one selects Latin-1, which
    // has a character for each byte value. A name that really contains that character takes the
    // same path.
    table_->setItem(
        row, 1,
        Cell(name.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : name));
    table_->setItem(row, 2, Cell(QStringLiteral("%1 – %2").arg(m.startFrame).arg(m.endFrame)));
    table_->setItem(row, 3,
                    Cell(QStringLiteral("%1 – %2").arg(m.fileFirstFrame).arg(m.fileLastFrame)));
    table_->setItem(row, 4, Cell(QString::number(m.speed)));
    if (m.index == currentMotion) table_->selectRow(row);
  }
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Play"));
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!motions.empty());
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
  layout->addWidget(buttons);
  resize(460, 300);
}

int QtMotionListDialog::SelectedMotion() const {
  // Selecting a row selects its five cells; they share one row number, so the first item is
  // enough.
  const QList<QTableWidgetItem*> selected = table_->selectedItems();
  if (selected.isEmpty()) return -1;
  const int row = selected.front()->row();
  return row >= 0 && row < static_cast<int>(indices_.size()) ? indices_[row] : -1;
}

int ChooseMotionFromList(const std::vector<MotionListEntry>& motions, int currentMotion,
                         QWidget* parent) {
  QtMotionListDialog dialog(motions, currentMotion, parent);
  if (dialog.exec() != QDialog::Accepted) return -1;
  return dialog.SelectedMotion();
}

}  // namespace tervalo
