// ESC during an operation: it aborts the operation, does not close the
// dialog, and afterwards the dialog takes keys and clicks again. A small
// dialog runs a long operation through the operation engine on the
// simulated programmer, letting the windows repaint at every step as the
// progress display does.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "tests/programmer/ui/qt/window_rig.h"

namespace zolvek::testing {
namespace {

class LongOperationDialog final : public QDialog {
public:
  LongOperationDialog(Shell& shell, QWidget* owner) : QDialog(owner), shell_(shell) {
    setObjectName("LongOperation");
    run_ = new QPushButton("Run", this);
    other_ = new QPushButton("Other", this);
    edit_ = new QLineEdit(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(run_);
    layout->addWidget(other_);
    layout->addWidget(edit_);
    connect(run_, &QPushButton::clicked, this, [this] { Run(); });
    connect(other_, &QPushButton::clicked, this, [this] { ++otherClicks; });
  }

  // Steps until ESC, each shown on the progress bar.
  void Run() {
    ++runs;
    FrameSteps steps;
    steps.checkDriver = false;
    steps.zone = FrameSteps::Zone::None;
    OperationEngine& engine = shell_.Engine();
    result = engine.RunFrame(steps, nullptr, [&] {
      LinkState& link = shell_.Link();
      link.ProgressTotal = kSteps;
      for (int i = 0; i < kSteps; ++i) {
        if (i == 20) onStep20();
        if (engine.EscDown()) {
          link.LinkStatus = kStatusAborted;
          abortedAt = i;
          return 1;
        }
        link.ProgressCount = i;
        engine.ShowProgress(nullptr);
      }
      return 0;
    });
    busyAfterRun = shell_.Ops().OperationBusy;
  }

  static constexpr int kSteps = 100;
  std::function<void()> onStep20 = [] {};
  int runs = 0;
  int otherClicks = 0;
  int result = -1;
  int abortedAt = -1;
  int busyAfterRun = -1;
  QPushButton* run_;
  QPushButton* other_;
  QLineEdit* edit_;

private:
  Shell& shell_;
};

TEST(EscAbort, TheDialogStaysOpenAndTakesInputAgain) {
  WindowRig r;
  MainWndProc& w = r.Start();
  w.show();
  LongOperationDialog dialog(r.S(), &w);
  // In the middle of the run: a click on another button and ESC, both as
  // the user would give them while the operation holds the UI thread.
  dialog.onStep20 = [&] {
    QTest::mouseClick(dialog.other_, Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Each step pumps at most every few milliseconds: let the next one run.
    QTest::qWait(InputGuard::kPumpMs + 5);
  };
  bool checked = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.run_->click();
    // The operation has returned; the dialog's own loop runs again.
    QTimer::singleShot(20, &dialog, [&] {
      checked = true;
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(r.rig_.ops_.OperationBusy, 0);
      QTest::mouseClick(dialog.other_, Qt::LeftButton);
      QTest::keyClicks(dialog.edit_, "ok");
      EXPECT_EQ(dialog.otherClicks, 1);
      EXPECT_EQ(dialog.edit_->text(), "ok");
      // ESC now is the user's: it closes the dialog.
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
  });
  // A dialog that takes no input any more would never close.
  QTimer::singleShot(3000, &dialog, [&] {
    if (dialog.isVisible()) dialog.done(99);
  });
  const int code = dialog.exec();
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_EQ(dialog.result, 1);
  EXPECT_GE(dialog.abortedAt, 20);
  EXPECT_LT(dialog.abortedAt, LongOperationDialog::kSteps);
  // The engine left the flag for the hook, as it does after an abort.
  EXPECT_EQ(dialog.busyAfterRun, 1);
  EXPECT_EQ(code, QDialog::Rejected);
}

TEST(EscAbort, ARunToItsEndLeavesNothingBusy) {
  WindowRig r;
  MainWndProc& w = r.Start();
  LongOperationDialog dialog(r.S(), &w);
  dialog.Run();
  EXPECT_EQ(dialog.result, 0);
  EXPECT_EQ(dialog.busyAfterRun, 0);
  EXPECT_FALSE(r.S().Hook().Busy());
  EXPECT_EQ(w.ProgressValue(), 100);
}

}  // namespace
}  // namespace zolvek::testing
