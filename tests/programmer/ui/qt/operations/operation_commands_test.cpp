// The operation dialogs from the main window's commands, offscreen on the
// simulated programmer: the Program command end to end (Run, the pass, ESC
// during a Run through the window's own input guard, the next Run, ESC to
// close), and each operation command and function key opening its dialog.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "programmer/ui/qt/operations/operation_box.h"
#include "tests/programmer/ui/qt/window_rig.h"

namespace zolvek::testing {
namespace {

TEST(OperationCommands, ProgramRunsFromItsCommandAndEscAbortsWithoutClosingTheDialog) {
  WindowRig r;
  MainWndProc& w = r.Start();
  w.show();
  r.rig_.ForgetLog();
  std::string passed, aborted, again;
  bool visibleAfterAbort = false;
  int busyAfterAbort = -1;
  bool closed = false;
  OnNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<OperationBox*>(modal);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), "PROGRAMBOX");
    const TextField& message = box->Model().Message();
    QTest::mouseClick(box->RunButton(), Qt::LeftButton);
    passed = message.Visible();
    Shot(box, "program_passed");

    // ESC as the user gives it while the Run holds the thread: it waits in
    // the queue and arrives at the Run's first progress point.
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    QTest::mouseClick(box->RunButton(), Qt::LeftButton);
    aborted = message.Visible();
    Shot(box, "program_aborted");
    // Once the dialog's own loop has run again: still open, and taking input.
    QTimer::singleShot(30, box, [&, box] {
      visibleAfterAbort = box->isVisible();
      busyAfterAbort = r.rig_.ops_.OperationBusy;
      QTest::mouseClick(box->RunButton(), Qt::LeftButton);
      again = box->Model().Message().Visible();
      // Idle, ESC closes the dialog.
      QTest::keyClick(box, Qt::Key_Escape);
      closed = !box->isVisible();
    });
  });
  // A dialog that took no input any more would never close.
  QTimer::singleShot(5000, &w, [] {
    if (auto* modal = QApplication::activeModalWidget()) modal->close();
  });
  w.MenuAction(cmd::Program)->trigger();

  EXPECT_EQ(passed, "Program OK!\nVerify OK !\n\n");
  EXPECT_EQ(aborted, "Programming now...\nUSER Terminated\n\n");
  EXPECT_TRUE(visibleAfterAbort);
  EXPECT_EQ(busyAfterAbort, 0);
  EXPECT_EQ(again, "Program OK!\nVerify OK !\n\n");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(r.S().Hook().Busy());
  // Two passes, each told to the programmer.
  const std::string letters = r.rig_.Letters();
  EXPECT_EQ(std::count(letters.begin(), letters.end(), 'F'), 2);
  EXPECT_EQ(w.ProgressValue(), 0);  // Close resets the progress
}

TEST(OperationCommands, EachOperationCommandAndFunctionKeyOpensItsDialog) {
  WindowRig r;
  // PHILIPS 89C51RD2xx: block erase, three lock bits, a readable lock
  // status, ID codes.
  MainWndProc& w = r.Start("0\n2\n51\n0\n0\n1\n0\n");
  ASSERT_EQ(std::string(r.S().Ops().CurrentDevice()->name), "89C51RD2xx");
  struct Case {
    std::function<void()> open;
    const char* name;
    const char* title;
  };
  const Case cases[] = {
      {[&] { w.MenuAction(cmd::Read)->trigger(); }, "SIMPLEBOX", "Read Device"},
      {[&] { w.MenuAction(cmd::Blank)->trigger(); }, "SIMPLEBOX", "Blank check Device"},
      {[&] { w.ButtonAction(cmd::Verify)->trigger(); }, "SIMPLEBOX", "Verify Device"},
      {[&] { w.MenuAction(cmd::Compare)->trigger(); }, "COMPARE_BOX", "Compare and Display Error"},
      {[&] { w.MenuAction(cmd::Erase)->trigger(); }, "ERASEBOX", "Erase Device"},
      {[&] { w.MenuAction(cmd::Lock)->trigger(); }, "LOCKBITBOX", "Lockbit(s) Programming"},
      {[&] { r.S().Dispatch().KeyDown(FunctionKey::F7); }, "LOCKBIT_STATUS_BOX", "Lockbit Status"},
      {[&] { r.S().Dispatch().KeyDown(FunctionKey::F8); }, "SIGNATURE_BOX", "89C51RD2xx's ID codes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString name, title;
    OnNextModal([&](QWidget* modal) {
      name = modal->objectName();
      title = modal->windowTitle();
      modal->close();
    });
    c.open();
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(title, c.title);
  }
  EXPECT_TRUE(r.rig_.shown_.Shown().empty()) << r.rig_.shown_.LastText();
}

}  // namespace
}  // namespace zolvek::testing
