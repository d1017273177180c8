/*
 * Holds what every operation dialog's window shares. RunNow and Tick both do nothing while the
 * logic reports Running. Otherwise they stop the poll timer, call the logic, Refresh the
 * subclass's extra widgets and restart the timer.
 */
#include "programmer/ui/qt/operations/operation_box.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "programmer/ui/qt/operations/text_field_view.h"

namespace zolvek {

OperationBox::OperationBox(OperationDialog& model, const char* templateName, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(templateName);
  setWindowTitle(QString::fromStdString(model_.Title()));
  setModal(true);
  timer_.setInterval(kKeyPollPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &OperationBox::Tick);
  timer_.start();
}

void OperationBox::MakeControls(const char* runText, bool runIsDefault, int messageLines, int messageColumns,
                                int counterColumns) {
  run_ = new QPushButton(runText, this);
  run_->setObjectName("IDOK");
  close_ = new QPushButton("Close", this);
  close_->setObjectName("IDCANCEL");
  (runIsDefault ? run_ : close_)->setDefault(true);
  connect(run_, &QPushButton::clicked, this, &OperationBox::RunNow);
  connect(close_, &QPushButton::clicked, this, &OperationBox::reject);
  // A count of 0 leaves the field pointer null, so a subclass must not lay out a field it did not
  // ask for.
  if (messageLines > 0) {
    message_ = new TextFieldView(model_.Message(), messageLines, messageColumns, this);
    message_->setObjectName("ctl1048");
  }
  if (counterColumns > 0) {
    counter_ = new TextFieldView(model_.Counter(), 1, counterColumns, this);
    counter_->setObjectName("ctl1049");
  }
}

QLayout* OperationBox::ButtonRow(std::initializer_list<QWidget*> more) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* w : more) row->addWidget(w);
  row->addWidget(run_);
  row->addWidget(close_);
  return row;
}

void OperationBox::RunNow() {
  if (model_.Running()) return;
  timer_.stop();
  model_.Run();
  Refresh();
  timer_.start();
}

void OperationBox::Tick() {
  if (model_.Running()) return;
  timer_.stop();
  model_.Tick();
  Refresh();
  timer_.start();
}

void OperationBox::reject() {
  // When the logic's Close returns false, the window stays open and the timer keeps polling.
  if (!model_.Close()) return;
  timer_.stop();
  QDialog::reject();
}

}  // namespace zolvek
