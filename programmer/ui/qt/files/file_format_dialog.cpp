/*
 * Builds the format dialog's widgets, fills them from LoadFileFormatBox::Initial, and hands each
 * choice back to the box. Picking a format lets the box choose which fill radio is checked. OK
 * gathers every field into a Fields value for box_.Ok, whose answer decides whether the dialog
 * closes. The three address fields come from NewHexField, so each takes at most eight hex
 * characters.
 */
#include "programmer/ui/qt/files/file_format_dialog.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "programmer/ui/core/files/buffer_file_formats.h"
#include "programmer/ui/qt/dialog_buttons.h"
#include "programmer/ui/qt/shell/number_filters.h"

namespace zolvek {

QLineEdit* NewHexField(const char* objectName, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setMaxLength(8);
  InstallHexFilter(field);
  return field;
}

FileFormatDialog::FileFormatDialog(LoadFileFormatBox& box, QWidget* owner) : QDialog(owner), box_(box) {
  setObjectName("LOADFILEFORMATBOX");
  setWindowTitle("File Format");
  formats_ = new QListWidget(this);
  formats_->setObjectName("ctl1121");
  // Each row carries its format index as user data, and later reads take that index rather than
  // the row text; row i holds format i.
  for (uint32_t i = 0; i < kFileFormatCount; ++i) {
    auto* item = new QListWidgetItem(FileFormatName(i), formats_);
    item->setData(Qt::UserRole, i);
  }
  fileStart_ = NewHexField("ctl1124", this);
  fileEnd_ = NewHexField("ctl1125", this);
  bufferStart_ = NewHexField("ctl1076", this);
  auto* fields = new QFormLayout;
  fields->addRow("File start:", fileStart_);
  fields->addRow("File end:", fileEnd_);
  fields->addRow("Buff start:", bufferStart_);

  auto* unused = new QGroupBox(this);
  auto* radios = new QVBoxLayout(unused);
  fill_ = new QButtonGroup(this);
  const char* names[] = {"Don't Care", "00", "FF"};
  // Button ids 0 to 2 follow names[], so a fill value from the box is a button id, and checkedId
  // gives the value back.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(names[i], unused);
    radio->setObjectName(QString("ctl%1").arg(1134 + i));
    radios->addWidget(radio);
    fill_->addButton(radio, i);
  }

  auto [ok, cancel] = MakeOkCancel(this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* right = new QVBoxLayout;
  right->addLayout(fields);
  right->addWidget(unused);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(formats_);
  layout->addLayout(right);
  layout->addLayout(buttons);

  const LoadFileFormatBox::Fields initial = box_.Initial();
  // An initial format out of range leaves no row current, and an initial fill with no matching
  // button leaves every radio unchecked, which Ok reads as kFillFF.
  if (initial.format < kFileFormatCount) formats_->setCurrentRow(static_cast<int>(initial.format));
  if (auto* b = fill_->button(static_cast<int>(initial.fill))) b->setChecked(true);
  fileStart_->setText(QString::fromStdString(initial.fileStart));
  fileEnd_->setText(QString::fromStdString(initial.fileEnd));
  bufferStart_->setText(QString::fromStdString(initial.bufferStart));

  // Connected only after the initial values are set, so selecting the initial row does not call
  // ChooseFormat and overwrite the initial fill; row -1 means no current item.
  connect(formats_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0) return;
    const uint32_t fill = box_.ChooseFormat(formats_->item(row)->data(Qt::UserRole).toUInt());
    fill_->button(static_cast<int>(fill))->setChecked(true);
  });
  connect(ok, &QPushButton::clicked, this, &FileFormatDialog::Ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FileFormatDialog::Ok() {
  // Starting from Initial keeps the initial format when no row is current, and keeps any member of
  // Fields not set below.
  LoadFileFormatBox::Fields f = box_.Initial();
  if (const QListWidgetItem* item = formats_->currentItem()) f.format = item->data(Qt::UserRole).toUInt();
  // checkedId is -1 when no radio is checked, and that case falls back to kFillFF.
  f.fill = fill_->checkedId() < 0 ? kFillFF : static_cast<uint32_t>(fill_->checkedId());
  f.fileStart = fileStart_->text().toStdString();
  f.fileEnd = fileEnd_->text().toStdString();
  f.bufferStart = bufferStart_->text().toStdString();
  // On a false answer the dialog stays open with the user's entries as they are.
  if (box_.Ok(f)) accept();
}

}  // namespace zolvek
