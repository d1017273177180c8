/*
 * Builds the erase dialog on OperationBox with an extra set-up button, and the sector dialog whose
 * check boxes write straight into SectorBox. EraseBoxProc runs a plain erase with an empty Setup,
 * so its set-up button is disabled. BlockEraseProc runs a block erase whose set-up button opens
 * the sector dialog over the erase box.
 */
#include "programmer/ui/qt/operations/erase_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "programmer/ui/qt/dialog_buttons.h"
#include "programmer/ui/qt/operations/text_field_view.h"

namespace zolvek {

EraseBox::EraseBox(OperationDialog& model, const char* setupText, Setup setup, QWidget* parent)
    : OperationBox(model, "ERASEBOX", parent) {
  MakeControls("Run", true, 1, 24, 24);
  setup_ = new QPushButton(setupText, this);
  setup_->setObjectName("ctl1098");
  // An empty Setup leaves the button disabled and unconnected.
  setup_->setEnabled(static_cast<bool>(setup));
  // No key poll starts a Run under the set-up dialog.
  if (setup)
    connect(setup_, &QPushButton::clicked, this, [this, setup] {
      PollTimer().stop();
      setup(this);
      PollTimer().start();
    });
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Counter:", this), 0, 0);
  grid->addWidget(counter_, 0, 1);
  grid->addWidget(new QLabel("Message:", this), 1, 0);
  grid->addWidget(message_, 1, 1);
  grid->addLayout(ButtonRow({setup_}), 2, 0, 1, 2);
}

SectorBoxProc::SectorBoxProc(SectorBox& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName("SECTORBOX");
  setWindowTitle(SectorBox::kTitle);
  setModal(true);
  auto* grid = new QGridLayout(this);
  // The kBoxes check boxes are laid out eight per column, box i at row i % 8 and column i / 8; box
  // 10 sits in row 2 of column 1. Object names count up from kFirstBox.
  for (int i = 0; i < SectorBox::kBoxes; ++i) {
    const SectorBox::Box& b = model_.Boxes()[static_cast<std::size_t>(i)];
    auto* box = new QCheckBox(QString::fromStdString(b.label), this);
    box->setObjectName(QString("ctl%1").arg(SectorBox::kFirstBox + i));
    box->setChecked(b.ticked);
    box->setEnabled(b.enabled);
    // Each toggle reaches the model at once, so ticks are kept in the model even if the dialog
    // then closes through Close.
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) { model_.SetTicked(i, on); });
    grid->addWidget(box, i % 8, i / 8);
    boxes_[static_cast<std::size_t>(i)] = box;
  }
  auto [ok, close] = MakeOkCancel(this, "Close");
  connect(ok, &QPushButton::clicked, this, &SectorBoxProc::accept);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(close);
  // The button row goes on row 8, below the boxes, across two columns.
  grid->addLayout(buttons, 8, 0, 1, 2);
}

// OK closes the dialog only when SectorBox::Ok returns true; otherwise it stays open.
void SectorBoxProc::accept() {
  if (model_.Ok()) QDialog::accept();
}

bool EraseBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  return RunOperationBox<EraseDialog, EraseBox>(engine, host, parent, "Block Setup", EraseBox::Setup());
}

bool BlockEraseProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent) {
  const auto sectors = [&engine](QWidget* over) {
    // A new SectorBox is made on each click and ends when the dialog returns, so nothing of it
    // outlives one set-up.
    SectorBox model(engine.Ops());
    SectorBoxProc dialog(model, over);
    dialog.exec();
  };
  return RunOperationBox<BlockEraseDialog, EraseBox>(engine, host, parent, "Block Setup", EraseBox::Setup(sectors));
}

}  // namespace zolvek
