/*
 * Builds the signature dialog's window: code lines refreshed from the logic after each Read and
 * tick, the message field, and the ID check box, whose state is read back from the logic.
 */
#include "programmer/ui/qt/operations/signature_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "programmer/ui/qt/operations/text_field_view.h"

namespace zolvek {

SignatureBox::SignatureBox(SignatureDialog& model, QWidget* parent)
    : OperationBox(model, "SIGNATURE_BOX", parent), signature_(model) {
  // Read is the default button, with a two-line, 13-column message field and no counter. Read is
  // then renamed from IDOK.
  MakeControls("Read", true, 2, 13, 0);
  run_->setObjectName(QString("ctl%1").arg(SignatureDialog::kReadButton));
  auto* column = new QVBoxLayout;
  for (int i = 0; i < SignatureDialog::kLines; ++i) {
    auto* line = new QLabel(this);
    line->setObjectName(QString("ctl%1").arg(SignatureDialog::kFirstLine + i));
    // Each line is wide enough for the sample line plus 8 pixels before anything has been read.
    line->setMinimumWidth(QFontMetrics(line->font()).horizontalAdvance("ID code0 (00) : 00") + 8);
    column->addWidget(line);
    lines_[static_cast<std::size_t>(i)] = line;
  }
  idCheck_ = new QCheckBox("Enable ID check", this);
  idCheck_->setObjectName(QString("ctl%1").arg(SignatureDialog::kIdCheckBox));
  idCheck_->setChecked(signature_.IdCheckTicked());
  connect(idCheck_, &QCheckBox::clicked, this, [this] {
    signature_.ToggleIdCheck();
    // Qt has already flipped the box on the click. It is set again from the logic, so it shows the
    // logic's tick.
    idCheck_->setChecked(signature_.IdCheckTicked());
  });
  auto* grid = new QGridLayout(this);
  grid->addLayout(column, 0, 0);
  grid->addWidget(message_, 0, 1);
  grid->addWidget(idCheck_, 1, 0);
  grid->addLayout(ButtonRow(), 2, 0, 1, 2);
  Refresh();
}

void SignatureBox::Refresh() {
  for (int i = 0; i < SignatureDialog::kLines; ++i)
    lines_[static_cast<std::size_t>(i)]->setText(
        QString::fromStdString(signature_.CodeLines()[static_cast<std::size_t>(i)]));
}

bool SignatureBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<SignatureDialog, SignatureBox>(engine, host, parent);
}

}  // namespace zolvek
