// The list of loaded motions: name, the range played, the file's range and the speed of each,
// with the shown motion selected. Choosing one (OK or a double click) gives its index.
#pragma once

#include <vector>

#include <QDialog>

#include "motiontool/tool_window_host.h"

class QTableWidget;

namespace tervalo {

class QtMotionListDialog final : public QDialog {
 public:
  QtMotionListDialog(const std::vector<MotionListEntry>& motions, int currentMotion,
                     QWidget* parent = nullptr);

  // The index of the selected motion, or -1 when none is selected.
  int SelectedMotion() const;
  QTableWidget* table() const { return table_; }

 private:
  QTableWidget* table_;
  std::vector<int> indices_;
};

// Runs the dialog modally; the chosen motion's index, or -1 when it was cancelled or the list
// is empty.
int ChooseMotionFromList(const std::vector<MotionListEntry>& motions, int currentMotion,
                         QWidget* parent);

}  // namespace tervalo
