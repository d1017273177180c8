/*
 * Builds the lock-bit dialogs' windows over their logic, and the entry points that run them. In
 * LockBitBox and LockBitSelectProc, a click on a check box goes to the logic, then Sync copies
 * every box back from it, so the boxes show what the logic decided. LockStatusBox shows the
 * logic's status lines through Refresh, which OperationBox calls after each Run and each tick.
 * MultiLockBitProc reuses EraseBox, whose setup button opens a new LockBitSelectProc each time.
 */
#include "programmer/ui/qt/operations/lock_boxes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "programmer/ui/qt/dialog_buttons.h"
#include "programmer/ui/qt/operations/erase_box.h"
#include "programmer/ui/qt/operations/text_field_view.h"

namespace zolvek {

namespace {

// OK goes to accept and Close goes to reject, so the dialog's own overrides of both run. The OK
// button is also handed back through ok.
QHBoxLayout* OkClose(QDialog* dialog, QPushButton*& ok) {
  const OkCancelButtons okClose = MakeOkCancel(dialog, "Close");
  ok = okClose.ok;
  auto* close = okClose.cancel;
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(close);
  return row;
}

}  // namespace

// --- LOCKBITBOX ---

LockBitBox::LockBitBox(LockBitDialog& model, QWidget* parent) : OperationBox(model, "LOCKBITBOX", parent), lock_(model) {
  // Close is the default button and the message field is 25 columns wide. A counter column count
  // of 0 leaves counter_ null.
  MakeControls("Run", false, LockBitDialog::kMessageLines, 25, 0);
  auto* column = new QVBoxLayout;
  for (int i = 0; i < LockBitDialog::kBoxes; ++i) {
    auto* box = new QCheckBox(this);
    box->setObjectName(QString("ctl%1").arg(LockBitDialog::kFirstBox + i));
    connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
      lock_.Click(i, on);
      // Sync rereads every box, not only box i, so whatever Click did to the other boxes shows
      // too.
      Sync();
    });
    column->addWidget(box);
    boxes_[static_cast<std::size_t>(i)] = box;
  }
  column->addStretch();
  auto* grid = new QGridLayout(this);
  grid->addLayout(column, 0, 0);
  grid->addWidget(message_, 0, 1);
  grid->addLayout(ButtonRow(), 1, 0, 1, 2);
  Sync();
}

void LockBitBox::Sync() {
  for (int i = 0; i < LockBitDialog::kBoxes; ++i) {
    const LockBitDialog::Box& b = lock_.Boxes()[static_cast<std::size_t>(i)];
    QCheckBox* box = boxes_[static_cast<std::size_t>(i)];
    // Blocks the box's signals while the logic's state is written into it, so nothing set here
    // goes back to the logic.
    const QSignalBlocker block(box);
    box->setText(QString::fromStdString(b.label));
    box->setEnabled(b.enabled);
    box->setChecked(b.ticked);
  }
}

// --- LOCKBIT_SELECT_BOX ---

LockBitSelectProc::LockBitSelectProc(LockBitSelect& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName("LOCKBIT_SELECT_BOX");
  setWindowTitle(LockBitSelect::kTitle);
  setModal(true);
  auto* column = new QVBoxLayout(this);
  for (int i = 0; i < LockBitSelect::kBoxes; ++i) {
    auto* box = new QCheckBox(QString::fromStdString(model_.Labels()[static_cast<std::size_t>(i)]), this);
    box->setObjectName(QString("ctl%1").arg(LockBitSelect::kFirstBox + i));
    connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
      model_.Click(i, on);
      Sync();
    });
    column->addWidget(box);
    boxes_[static_cast<std::size_t>(i)] = box;
  }
  QPushButton* ok = nullptr;
  column->addLayout(OkClose(this, ok));
  Sync();
}

void LockBitSelectProc::Sync() {
  for (int i = 0; i < LockBitSelect::kBoxes; ++i) {
    const QSignalBlocker block(boxes_[static_cast<std::size_t>(i)]);
    // Only the ticks follow the logic here; the labels were set once, when the boxes were made.
    boxes_[static_cast<std::size_t>(i)]->setChecked(model_.Ticked()[static_cast<std::size_t>(i)]);
  }
}

// Unlike OperationBox::reject, both accept and reject here end the dialog right after calling the
// logic, with no check of the result.
void LockBitSelectProc::accept() {
  model_.Ok();
  QDialog::accept();
}

void LockBitSelectProc::reject() {
  model_.Close();
  QDialog::reject();
}

// --- LOCKBIT_STATUS_BOX ---

LockStatusBox::LockStatusBox(LockStatusDialog& model, QWidget* parent)
    : OperationBox(model, "LOCKBIT_STATUS_BOX", parent), status_(model) {
  MakeControls("Read", true, 2, 13, 0);
  // Read is the default button here, and it is renamed from IDOK to the status dialog's own id.
  run_->setObjectName(QString("ctl%1").arg(LockStatusDialog::kReadButton));
  auto* column = new QVBoxLayout;
  for (int i = 0; i < LockStatusDialog::kLines; ++i) {
    auto* line = new QLabel(this);
    line->setObjectName(QString("ctl%1").arg(LockStatusDialog::kFirstLine + i));
    // Each line is at least as wide as the sample text plus 8 pixels, so a full status line fits
    // before anything has been read.
    line->setMinimumWidth(QFontMetrics(line->font()).horizontalAdvance("Lock bit 1 : Unprogrammed") + 8);
    column->addWidget(line);
    lines_[static_cast<std::size_t>(i)] = line;
  }
  auto* grid = new QGridLayout(this);
  grid->addLayout(column, 0, 0);
  grid->addWidget(message_, 0, 1);
  grid->addLayout(ButtonRow(), 1, 0, 1, 2);
  Refresh();
}

void LockStatusBox::Refresh() {
  for (int i = 0; i < LockStatusDialog::kLines; ++i)
    lines_[static_cast<std::size_t>(i)]->setText(
        QString::fromStdString(status_.StatusLines()[static_cast<std::size_t>(i)]));
}

// --- Entry points ---

bool LockBitBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<LockBitDialog, LockBitBox>(engine, host, parent);
}

bool MultiLockBitProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  // engine is captured by reference. It outlives the lambda because RunOperationBox returns only
  // after the box is closed.
  const auto select = [&engine](QWidget* over) {
    LockBitSelect model(engine.Ops(), engine.Prog());
    LockBitSelectProc dialog(model, over);
    dialog.exec();
  };
  return RunOperationBox<MultiLockBitDialog, EraseBox>(engine, host, parent, MultiLockBitDialog::kSetupText,
                                                       EraseBox::Setup(select));
}

bool LockBitStatusProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<LockBitStatusDialog, LockStatusBox>(engine, host, parent);
}

bool LockBitSbStatusProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<LockBitSbStatusDialog, LockStatusBox>(engine, host, parent);
}

}  // namespace zolvek
