/*
 * Builds the modal serial-number window over a SerialNumberDialog model. The model's opening
 * fields set the three radio pairs and the three text fields. Choosing HEX or BCD goes to the
 * model at once, and the model's note and start-value filter are shown again. OK gathers every
 * control into a Fields value and closes only if the model's Ok accepts it. Cancel, Esc and the
 * close button all tell the model Cancel before the window closes.
 */
#include "programmer/ui/qt/auto/serial_box.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "programmer/ui/qt/shell/number_filters.h"

namespace zolvek {

namespace {

// The control ids in the same order as radios_ and kRadioTexts; each becomes an object name "ctl"
// plus the id.
constexpr int kRadioIds[6] = {1221, 1222, 1226, 1227, 1228, 1229};
constexpr const char* kRadioTexts[6] = {"ON", "OFF", "Low Byte", "High Byte", "HEX", "BCD"};

}  // namespace

SerialBoxProc::SerialBoxProc(SerialNumberDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName("SERIAL_BOX");
  setWindowTitle(SerialNumberDialog::kTitle);
  setModal(true);

  // Read once here; later model changes reach the window only through ChooseBcd.
  const SerialNumberDialog::Fields opening = model_.Opening();
  for (int i = 0; i < 6; ++i) {
    radios_[i] = new QRadioButton(kRadioTexts[i], this);
    radios_[i]->setObjectName(QString("ctl%1").arg(kRadioIds[i]));
  }
  // Each pair is a group of its own.
  for (int i = 0; i < 6; i += 2) {
    // Radios that share a parent are all mutually exclusive by default, so without these groups
    // checking HEX would uncheck ON. Each group makes only its own two buttons exclude each other.
    auto* group = new QButtonGroup(this);
    group->addButton(radios_[i]);
    group->addButton(radios_[i + 1]);
  }
  // Index 0/1 is ON/OFF, 2/3 is Low/High Byte and 4/5 is HEX/BCD, so each flag checks one member
  // of its pair.
  radios_[opening.on ? 0 : 1]->setChecked(true);
  radios_[opening.highByte ? 3 : 2]->setChecked(true);
  radios_[opening.bcd ? 5 : 4]->setChecked(true);

  length_ = new QLineEdit(QString::fromStdString(opening.length), this);
  length_->setObjectName("ctl1224");
  length_->setMaxLength(SerialNumberDialog::kLengthFieldChars);
  // Length takes decimal digits only and address takes hex digits only. The start value's filter
  // comes from the model because it depends on the chosen counting.
  InstallDecFilter(length_);
  address_ = new QLineEdit(QString::fromStdString(opening.address), this);
  address_->setObjectName("ctl1223");
  address_->setMaxLength(SerialNumberDialog::kAddressFieldChars);
  InstallHexFilter(address_);
  start_ = new QLineEdit(QString::fromStdString(opening.startValue), this);
  start_->setObjectName("ctl1225");
  start_->setMaxLength(SerialNumberDialog::kStartFieldChars);
  InstallNumberFilter(start_, model_.StartValueFilter());
  note_ = new QLabel(QString::fromStdString(model_.CountingNote()), this);
  note_->setObjectName("ctl1230");

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("IDOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("IDCANCEL");

  auto* grid = new QGridLayout(this);
  int row = 0;
  grid->addWidget(new QLabel("Serial Number:", this), row, 0);
  grid->addWidget(radios_[0], row, 1);
  grid->addWidget(radios_[1], row++, 2);
  grid->addWidget(new QLabel("Length:", this), row, 0);
  grid->addWidget(length_, row, 1);
  // The grid's rows run: serial on/off, length, address (spanning two columns), display format,
  // start value with its note, and direction. The buttons take the last row.
  grid->addWidget(new QLabel("(1-8 Byte)", this), row++, 2);
  grid->addWidget(new QLabel("S/N Start Address:", this), row, 0);
  grid->addWidget(address_, row++, 1, 1, 2);
  grid->addWidget(new QLabel("Display Format:", this), row, 0);
  grid->addWidget(radios_[4], row, 1);
  grid->addWidget(radios_[5], row++, 2);
  grid->addWidget(new QLabel("Start Serial No.:", this), row, 0);
  grid->addWidget(start_, row, 1);
  grid->addWidget(note_, row++, 2);
  grid->addWidget(new QLabel("Direction (MSB in):", this), row, 0);
  grid->addWidget(radios_[2], row, 1);
  grid->addWidget(radios_[3], row++, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, row, 0, 1, 3);

  // Only the HEX/BCD pair changes anything while the window is open; the other radios are read
  // only on OK.
  connect(radios_[4], &QRadioButton::clicked, this, [this] { ChooseBcd(false); });
  connect(radios_[5], &QRadioButton::clicked, this, [this] { ChooseBcd(true); });
  connect(ok, &QPushButton::clicked, this, &SerialBoxProc::accept);
  connect(cancel, &QPushButton::clicked, this, &SerialBoxProc::reject);
}

// Looks an id up in kRadioIds by a linear scan, e.g. 1228 gives radios_[4] (HEX). An id that is
// not in the list gives null.
QRadioButton* SerialBoxProc::Radio(int id) const {
  for (int i = 0; i < 6; ++i)
    if (kRadioIds[i] == id) return radios_[i];
  return nullptr;
}

void SerialBoxProc::ChooseBcd(bool bcd) {
  // The model is told first so that the note and the filter below reflect the new counting.
  model_.ChooseBcd(bcd);
  note_->setText(QString::fromStdString(model_.CountingNote()));
  // The field takes the digits of the new counting from its next focus on.
  InstallNumberFilter(start_, model_.StartValueFilter());
}

void SerialBoxProc::accept() {
  SerialNumberDialog::Fields f;
  // radios_[0] is ON, radios_[3] is High Byte and radios_[5] is BCD; the other member of each pair
  // reads as false.
  f.on = radios_[0]->isChecked();
  f.highByte = radios_[3]->isChecked();
  f.bcd = radios_[5]->isChecked();
  f.length = length_->text().toStdString();
  f.address = address_->text().toStdString();
  f.startValue = start_->text().toStdString();
  // When Ok refuses, the window stays open with whatever was typed.
  if (model_.Ok(f)) QDialog::accept();
}

void SerialBoxProc::reject() {
  // The model hears of the cancel before the window closes.
  model_.Cancel();
  QDialog::reject();
}

}  // namespace zolvek
