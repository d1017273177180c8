// "PROGRAMBOX": the program dialog, a view over ProgramDialog. Check boxes
// 1221 ("Program"), 1222 ("Verify"), 1223 and 1224 (no text), the four-line
// message field 1048 and the counter 1049; Close is the default button.
#pragma once

#include <array>

#include "programmer/ui/core/operations/program_dialog.h"
#include "programmer/ui/qt/operations/operation_box.h"

class QCheckBox;

namespace zolvek {

class ProgramBox final : public OperationBox {
  Q_OBJECT

public:
  ProgramBox(ProgramDialog& model, QWidget* parent = nullptr);
  QCheckBox* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }

private:
  std::array<QCheckBox*, ProgramDialog::kBoxes> boxes_{};
};

// The "&Program" command: the dialog, modal over parent, until Close.
bool ProgramBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);

}  // namespace zolvek
