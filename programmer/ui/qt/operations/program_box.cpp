/*
 * Builds the program dialog's window: four check boxes tied to the logic's option bits, the
 * message field, the counter and the buttons.
 */
#include "programmer/ui/qt/operations/program_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "programmer/ui/qt/operations/text_field_view.h"

namespace zolvek {

ProgramBox::ProgramBox(ProgramDialog& model, QWidget* parent) : OperationBox(model, "PROGRAMBOX", parent) {
  // Close is the default button, and the message field and the counter are both 24 columns wide.
  MakeControls("Run", false, ProgramDialog::kMessageLines, 24, 24);
  static const char* const kTexts[ProgramDialog::kBoxes] = {"Program", "Verify", "", ""};
  auto* boxes = new QVBoxLayout;
  for (int i = 0; i < ProgramDialog::kBoxes; ++i) {
    auto* box = new QCheckBox(kTexts[i], this);
    box->setObjectName(QString("ctl%1").arg(ProgramDialog::kFirstBox + i));
    // Box i shows bit i of Options. With Options 0b0101, the first and third boxes start ticked.
    box->setChecked((model.Options() >> i) & 1);
    // The box is connected after its initial tick is set, so setting that tick does not call
    // SetOption.
    connect(box, &QCheckBox::toggled, this, [&model, i](bool on) { model.SetOption(i, on); });
    boxes->addWidget(box);
    boxes_[static_cast<std::size_t>(i)] = box;
  }
  auto* grid = new QGridLayout(this);
  grid->addLayout(boxes, 0, 0, 2, 1);
  grid->addWidget(message_, 0, 1, 1, 2);
  grid->addWidget(new QLabel("Counter:", this), 1, 1);
  grid->addWidget(counter_, 1, 2);
  grid->addLayout(ButtonRow(), 2, 0, 1, 3);
}

bool ProgramBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<ProgramDialog, ProgramBox>(engine, host, parent);
}

}  // namespace zolvek
