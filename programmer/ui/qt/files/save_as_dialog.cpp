/*
 * Builds the save-as dialog from SaveAsBox's initial values and path line, and on OK hands the
 * file name, start and end, as typed, to SaveAsBox::Ok. The box's outcome may replace the file
 * name shown and decides whether the dialog closes. Cancel rejects without asking the box.
 */
#include "programmer/ui/qt/files/save_as_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "programmer/ui/qt/dialog_buttons.h"
#include "programmer/ui/qt/files/file_format_dialog.h"

namespace zolvek {

SaveAsDialog::SaveAsDialog(SaveAsBox& box, QWidget* owner) : QDialog(owner), box_(box) {
  setObjectName("SAVEASBOX");
  setWindowTitle("Save buffer to file");
  const SaveAsBox::Fields initial = box_.Initial();
  // A name may be a whole path here, so the field takes one.
  file_ = new QLineEdit(QString::fromStdString(initial.file), this);
  file_->setObjectName("ctl1123");
  file_->setMinimumWidth(260);
  // The path line is read once here and is not refreshed when Ok changes the file name.
  auto* path = new QLabel(QString::fromStdString(box_.PathLine()), this);
  path->setObjectName("ctl1147");
  // Start and end each take at most eight hex characters through NewHexField.
  start_ = NewHexField("ctl1076", this);
  start_->setText(QString::fromStdString(initial.start));
  end_ = NewHexField("ctl1077", this);
  end_->setText(QString::fromStdString(initial.end));
  auto* fields = new QFormLayout;
  fields->addRow("File:", file_);
  fields->addRow("Path:", path);
  fields->addRow("Buff start:", start_);
  fields->addRow("Buff end:", end_);

  auto [ok, cancel] = MakeOkCancel(this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &SaveAsDialog::Ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SaveAsDialog::Ok() {
  const SaveAsBox::Outcome out =
      box_.Ok({file_->text().toStdString(), start_->text().toStdString(), end_->text().toStdString()});
  // A returned name replaces what was typed even when the dialog stays open, so the next OK sends
  // that name.
  if (out.file) file_->setText(QString::fromStdString(*out.file));
  if (out.close) accept();
}

}  // namespace zolvek
