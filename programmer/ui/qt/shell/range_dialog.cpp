/*
 * Builds the modal address-range dialog over a RangeDialog model. Four line edits are filled from
 * the model's opening fields: the first three take hexadecimal filters and the fourth is
 * read-only. OK hands the three editable texts back to the model, which decides whether the dialog
 * closes. EditStructProc creates the model, places the dialog at the status panel's corner and
 * runs it.
 */
#include "programmer/ui/qt/shell/range_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "programmer/ui/qt/dialog_buttons.h"
#include "programmer/ui/qt/shell/number_filters.h"

namespace zolvek {

EditStruct::EditStruct(RangeDialog& model, QWidget* parent, std::optional<ScreenPoint> at)
    : QDialog(parent), model_(model) {
  setObjectName("EDITSTRUCT");
  setWindowTitle(RangeDialog::kTitle);
  setModal(true);

  const RangeDialog::Fields opening = model_.Opening();
  // The order here is the order of fields_: 0 device start, 1 device end, 2 buffer start, 3 buffer
  // end. The accessors and the grid below rely on it.
  const std::string* texts[4] = {&opening.deviceStart, &opening.deviceEnd, &opening.bufferStart, &opening.bufferEnd};
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit(QString::fromStdString(*texts[i]), this);
    // Gives object names ctl1074 to ctl1077; for example, i = 2 gives ctl1076.
    field->setObjectName(QString("ctl%1").arg(1074 + i));
    field->setMaxLength(RangeDialog::kFieldLength);
    // The buffer end is only shown, so it gets no filter.
    if (i == 3)
      field->setReadOnly(true);
    else
      InstallHexFilter(field);
    fields_[i] = field;
  }

  const OkCancelButtons made = MakeOkCancel(this);
  ok_ = made.ok;
  cancel_ = made.cancel;

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Start ........ End", this), 0, 1, 1, 2, Qt::AlignHCenter);
  grid->addWidget(new QLabel("Device:", this), 1, 0);
  grid->addWidget(fields_[0], 1, 1);
  grid->addWidget(fields_[1], 1, 2);
  grid->addWidget(new QLabel("Buffer:", this), 2, 0);
  grid->addWidget(fields_[2], 2, 1);
  grid->addWidget(fields_[3], 2, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  grid->addLayout(buttons, 3, 0, 1, 3);

  connect(ok_, &QPushButton::clicked, this, &EditStruct::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  if (at) move(at->x, at->y);
  fields_[0]->setFocus();
}

void EditStruct::accept() {
  // The buffer end goes as an empty string, so the model judges only the three editable fields.
  const RangeDialog::Fields typed{fields_[0]->text().toStdString(), fields_[1]->text().toStdString(),
                                  fields_[2]->text().toStdString(), {}};
  // When the model refuses, the dialog stays open with the typed text intact.
  if (model_.Ok(typed)) QDialog::accept();
}

bool EditStructProc(OpsState& ops, Commands& commands, RangeDialogHost& host, QWidget* parent) {
  // The model is declared before the dialog, which holds a reference to it, so the model outlives
  // the dialog through exec().
  RangeDialog model(ops, commands, host);
  EditStruct box(model, parent, host.StatusPanelTopLeft());
  return box.exec() == QDialog::Accepted;
}

}  // namespace zolvek
