/*
 * One window layout serves the read, blank-check and verify commands; only the logic class passed
 * to RunOperationBox differs.
 */
#include "programmer/ui/qt/operations/simple_box.h"

#include <QGridLayout>
#include <QLabel>

#include "programmer/ui/qt/operations/text_field_view.h"

namespace zolvek {

SimpleBox::SimpleBox(OperationDialog& model, QWidget* parent) : OperationBox(model, "SIMPLEBOX", parent) {
  // Run is the default button. The one-line message field is 42 columns wide and the counter 24,
  // each under its caption in a two-column grid.
  MakeControls("Run", true, 1, 42, 24);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Counter:", this), 0, 0);
  grid->addWidget(counter_, 0, 1);
  grid->addWidget(new QLabel("Message:", this), 1, 0);
  grid->addWidget(message_, 1, 1);
  grid->addLayout(ButtonRow(), 2, 0, 1, 2);
}

bool ReadBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<ReadDialog, SimpleBox>(engine, host, parent);
}
bool BlankBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<BlankDialog, SimpleBox>(engine, host, parent);
}
bool VerifyBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<VerifyDialog, SimpleBox>(engine, host, parent);
}

}  // namespace zolvek
