// What every operation dialog's window shares: the template's name as object
// name, the KeyPollPeriod timer that asks the dialog's logic to look at the
// Y key and the programmer's start key, Run (or Read) and Close passed on to
// the logic, the counter and message fields, and Close (also ESC and the
// window's close button) ending the dialog only when the logic lets it.
//
// The timer is stopped while a Run is under way, so the event pumping of a
// long operation never starts a second one.
#pragma once

#include <QDialog>
#include <QTimer>
#include <utility>

#include "programmer/ui/core/operations/operation_dialog.h"

class QPushButton;
class QGridLayout;

namespace zolvek {

class TextFieldView;

class OperationBox : public QDialog {
  Q_OBJECT

public:
  // model has been opened (Open) before.
  OperationBox(OperationDialog& model, const char* templateName, QWidget* parent);

  OperationDialog& Model() { return model_; }
  QPushButton* RunButton() const { return run_; }
  QPushButton* CloseButton() const { return close_; }
  TextFieldView* MessageView() const { return message_; }
  TextFieldView* CounterView() const { return counter_; }
  QTimer& PollTimer() { return timer_; }

  // Run (or Read): the logic's Run with the timer stopped, then Refresh.
  void RunNow();
  // Close, ESC and the window's close button.
  void reject() override;

protected:
  // Buttons Run (id 1, text runText) and Close (id 2); the fields when their
  // line counts are not 0. The subclass lays them out.
  void MakeControls(const char* runText, bool runIsDefault, int messageLines, int messageColumns, int counterColumns);
  // Shows what the logic changed beside the two fields (lists, labels).
  virtual void Refresh() {}
  // A row of buttons at the right: Run then Close, and any given before.
  QLayout* ButtonRow(std::initializer_list<QWidget*> more = {});

  QPushButton* run_ = nullptr;
  QPushButton* close_ = nullptr;
  TextFieldView* message_ = nullptr;
  TextFieldView* counter_ = nullptr;

private:
  void Tick();

  OperationDialog& model_;
  QTimer timer_;
};

// An operation dialog's whole life, modal over parent: its logic made and
// opened, then its Box (made from the logic and `args`) until Close.
template <class Model, class Box, class... Args>
bool RunOperationBox(OperationEngine& engine, OperationDialogHost& host, QWidget* parent, Args&&... args) {
  Model model(engine, host);
  model.Open();
  Box box(model, std::forward<Args>(args)..., parent);
  box.exec();
  return true;
}

}  // namespace zolvek
