/*
 * Builds the manufacturer and type chooser over DeviceDialog. Each list is filled from the logic.
 * A row change is passed back to the logic, and then the dependent list and the two name fields
 * are redrawn from it. OK, or a double-click on a type, calls the logic's Accept before the dialog
 * ends.
 */
#include "programmer/ui/qt/shell/device_dialog.h"
#include "programmer/ui/qt/dialog_buttons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace zolvek {

namespace {

void Fill(QListWidget* list, const std::vector<ListItem>& items, int row) {
  // Signals are blocked while the list is cleared and refilled, so currentRowChanged never reaches
  // the logic mid-fill.
  const QSignalBlocker block(list);
  list->clear();
  for (const ListItem& item : items) {
    auto* it = new QListWidgetItem(QString::fromStdString(item.text), list);
    // Each row keeps the logic's index for its entry.
    it->setData(Qt::UserRole, item.index);
  }
  list->setCurrentRow(row);
  // A row of -1 leaves the list with no current row and nothing to scroll to.
  if (row >= 0) list->scrollToItem(list->item(row));
}

}  // namespace

MfrTypeBox::MfrTypeBox(DeviceDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName("MFRTYPEBOX");
  setWindowTitle(DeviceDialog::kTitle);
  setModal(true);

  auto* mfrHeading = new QLabel("Manufacturer", this);
  auto* typeHeading = new QLabel("Type", this);
  mfrList_ = new QListWidget(this);
  mfrList_->setObjectName("ctl1096");
  typeList_ = new QListWidget(this);
  typeList_->setObjectName("ctl1097");
  for (QListWidget* list : {mfrList_, typeList_}) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(160, 240);
  }
  mfrText_ = new QLabel(this);
  mfrText_->setObjectName("ctl1094");
  typeText_ = new QLabel(this);
  typeText_->setObjectName("ctl1095");
  for (QLabel* text : {mfrText_, typeText_}) text->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  const OkCancelButtons made = MakeOkCancel(this);
  ok_ = made.ok;
  cancel_ = made.cancel;

  auto* grid = new QGridLayout(this);
  grid->addWidget(mfrHeading, 0, 0);
  grid->addWidget(typeHeading, 0, 1);
  grid->addWidget(mfrList_, 1, 0);
  grid->addWidget(typeList_, 1, 1);
  grid->addWidget(mfrText_, 2, 0);
  grid->addWidget(typeText_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  grid->addLayout(buttons, 3, 0, 1, 2);

  // Both lists are filled from the logic's current rows before any signal is connected.
  Fill(mfrList_, model_.Manufacturers(), model_.ManufacturerRow());
  FillTypes();

  connect(mfrList_, &QListWidget::currentRowChanged, this, [this](int row) {
    model_.SelectManufacturerRow(row);
    FillTypes();
  });
  connect(typeList_, &QListWidget::currentRowChanged, this, [this](int row) {
    model_.SelectTypeRow(row);
    ShowNames();
  });
  connect(typeList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { accept(); });
  connect(ok_, &QPushButton::clicked, this, &MfrTypeBox::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  mfrList_->setFocus();
}

void MfrTypeBox::FillTypes() {
  // Fill blocks the list's signals, so the type list's own handler does not run here, and the
  // names are redrawn directly.
  Fill(typeList_, model_.Types(), model_.TypeRow());
  ShowNames();
}

void MfrTypeBox::ShowNames() {
  mfrText_->setText(QString::fromStdString(model_.ManufacturerText()));
  typeText_->setText(QString::fromStdString(model_.TypeText()));
}

void MfrTypeBox::accept() {
  // The notices that end the set-up are owned by this dialog: it closes after them.
  model_.Accept();
  QDialog::accept();
}

bool MfrTypeBoxProc(OpsState& ops, Commands& commands, DeviceDialogHost& host, QWidget* parent) {
  DeviceDialog model(ops, commands, host);
  MfrTypeBox box(model, parent);
  // Returns true only when the dialog ends accepted, by OK or a type double-click. Cancel or
  // Escape gives false.
  return box.exec() == QDialog::Accepted;
}

}  // namespace zolvek
