/*
 * A fixed-size modal dialog that shows one SFR's name and value text and, when the SFR is
 * writable, takes a new byte value. Prepare fills it before it is shown; OK, or Enter in the edit,
 * parses the text, and only a parse that yields a byte stores it in value_ and accepts the dialog,
 * while Cancel goes to btnCancelClick.
 */
#include "ide/ui/qt/sfr_edit_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "ide/image/ide_message.h"
#include "ide/ui/core/debugger.h"
#include "ide/ui/qt/enter_presses.h"

namespace vx930 {

TfmSFRSetting::TfmSFRSetting(QWidget* owner) : QDialog(owner) {
  setObjectName("fmSFRSetting");
  setWindowTitle("SFR Setting");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(225, 89);

  name_ = new QLabel("SFR Name", this);
  name_->setObjectName("lbSFRName");
  name_->setGeometry(8, 8, 130, 16);
  readOnly_ = new QLabel("(ReadOnly)", this);
  readOnly_->setObjectName("lbReadOnly");
  readOnly_->setGeometry(8, 30, 100, 16);
  edit_ = new QLineEdit(this);
  edit_->setObjectName("edSFRValue");
  edit_->setGeometry(144, 6, 73, 21);
  ok_ = new QPushButton("Ok", this);
  ok_->setObjectName("btnOk");
  ok_->setGeometry(24, 56, 75, 25);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("btnCancel");
  cancel_->setGeometry(126, 56, 75, 25);
  // Enter in the edit is OK; the buttons must not take it as well. Enter on
  // a focused button presses that button.
  for (QPushButton* b : {ok_, cancel_}) {
    b->setAutoDefault(false);
    PressOnEnter(b);
  }
  connect(edit_, &QLineEdit::returnPressed, this, &TfmSFRSetting::btnOkClick);
  connect(ok_, &QPushButton::clicked, this, &TfmSFRSetting::btnOkClick);
  connect(cancel_, &QPushButton::clicked, this, &TfmSFRSetting::btnCancelClick);

  // Centres the dialog on the primary screen's available area; with no screen it keeps its default
  // position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// A read-only SFR keeps its text but has the edit disabled and the (ReadOnly) label shown. Focus
// then goes to Ok, so Enter presses Ok, and btnOkClick still parses the unchanged text.
void TfmSFRSetting::Prepare(const std::string& label, const std::string& valueText, bool writable) {
  name_->setText(QString::fromStdString(label));
  edit_->setText(QString::fromStdString(valueText));
  edit_->setEnabled(writable);
  readOnly_->setVisible(!writable);
  if (writable) {
    edit_->setFocus();
    edit_->selectAll();
  } else {
    ok_->setFocus();
  }
}

// Text that does not parse shows a message and leaves the dialog open with value_ unchanged, so
// the user can correct it.
void TfmSFRSetting::btnOkClick() {
  const std::optional<uint8_t> value = ParseSfrValue(edit_->text().toStdString());
  if (!value) {
    ShowIdeMessage(kSfrInputInvalid);
    return;
  }
  value_ = *value;
  accept();
}

}  // namespace vx930
