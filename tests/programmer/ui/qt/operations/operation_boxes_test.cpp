// The operation dialogs' windows offscreen, over their logic on the simulated
// programmer: each opens under its template's name with its controls by
// their ids; a Run that passes and one that fails; ESC during a Run aborts
// it, does not close the dialog, and the dialog takes the next Run; the Y key
// runs through the 300 ms timer; a Run that must first wait for the
// programmer says so on screen for that wait only; the block and lock-bit
// set-up dialogs.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/qt/key_state_filter.h"
#include "programmer/ui/qt/operations/compare_box.h"
#include "programmer/ui/qt/operations/erase_box.h"
#include "programmer/ui/qt/operations/lock_boxes.h"
#include "programmer/ui/qt/operations/program_box.h"
#include "programmer/ui/qt/operations/signature_box.h"
#include "programmer/ui/qt/operations/simple_box.h"
#include "programmer/ui/qt/operations/text_field_view.h"
#include "programmer/ui/core/shell/settle_wait_scope.h"
#include "tests/programmer/ui/core/operations/op_dialog_rig.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/test_app.h"

namespace zolvek::testing {
namespace {

using vx930::testing::TestApp;
using vx930::testing::WithModal;

// What the main window does around an operation: the key filter latches ESC
// and Y and swallows user input while the programmer is busy; progress points
// pump the event queue (so the dialog repaints and ESC gets through); and
// once the event loop idles after an aborted operation, the busy flag that
// the abort left set is cleared, so the dialog takes input again.
class Guard final : public StatusSink {
public:
  explicit Guard(OpsState& ops) : ops_(ops), filter_(keys, [this] { return pumping_ > 0 || ops_.OperationBusy; }) {
    qApp->installEventFilter(&filter_);
    idle_ = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [this] {
      if (pumping_ == 0) ops_.OperationBusy = 0;
    });
  }
  ~Guard() override {
    QObject::disconnect(idle_);
    qApp->removeEventFilter(&filter_);
  }
  void SetStatusText(int, const std::string&) override {}
  void SetMainProgress(int) override {
    ++pumping_;
    QCoreApplication::processEvents();
    --pumping_;
    ++pumps;
  }

  platform::LatchingKeyState keys;
  int pumps = 0;

private:
  OpsState& ops_;
  int pumping_ = 0;
  platform::KeyStateFilter filter_;
  QMetaObject::Connection idle_;
};

// The first line of a text field's view as each paint put it on screen.
class PaintedLine final : public QObject {
public:
  PaintedLine(QWidget& view, const TextField& field) : view_(view), field_(field) { view_.installEventFilter(this); }
  ~PaintedLine() override { view_.removeEventFilter(this); }
  // What the view shows now: the line its last paint drew ("" before any).
  const std::string& Shown() const { return shown_; }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) shown_ = field_.Line(0);
    return false;
  }

private:
  QWidget& view_;
  const TextField& field_;
  std::string shown_;
};

class OperationBoxesTest : public ::testing::Test {
protected:
  explicit OperationBoxesTest(std::pair<uint32_t, uint32_t> device = Device("INTEL", "87C51FC"))
      : app_(TestApp()), rig_(kLinkLpt, device), guard_(rig_.ops_), engine_(*rig_.commands_, rig_.ops_, rig_.progress_, guard_.keys) {
    rig_.progress_.SetSinks(&guard_, &rig_.host_);
    for (std::size_t i = 0; i < 0x8000; ++i) rig_.InternalBuffer()[i] = static_cast<uint8_t>(i * 5);
  }

  // Lets the event loop wait for input for a while, as a dialog's own loop
  // does between the user's actions.
  static void Idle(int ms = 50) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // A Run of the box after a wait the user ended, its programmer owing a
  // reply for a second more (a Run that passes before it leaves a line to
  // hide, and the Run passes as that one did); `done`:
  // what its first line shows at the end, exactly. `shot`: where a picture
  // of the waiting box goes when ZOLVEK_SHOTS names a folder.
  void ExpectTheWaitShown(OperationBox& box, const std::string& done, const char* shot) {
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    rig_.host_.Clear();
    QTest::mouseClick(box.RunButton(), Qt::LeftButton);
    const std::string passed = rig_.host_.Beeps();
    ASSERT_EQ(passed.find("error"), std::string::npos) << passed;
    rig_.host_.Clear();
    rig_.state_.BetweenPasses = [] { return false; };
    EXPECT_EQ(rig_.link_->ReceiveByte(100), 0);
    ASSERT_TRUE(rig_.link_->Owes());

    const TextField& field = box.Model().Message();
    const PaintedLine painted(*box.MessageView(), field);
    auto waiting = [&] { return painted.Shown().rfind(kSettleWaitLine, 0) == 0; };
    bool shownWhileOwed = false, shownAtWork = false;
    QImage picture;
    // The Run is at its own work once one of its commands reached the programmer.
    const std::size_t before = rig_.prog_->Log().Size();
    rig_.state_.BetweenPasses = [&] {
      if (rig_.prog_->Log().Size() != before) {
        shownAtWork = shownAtWork || waiting();
      } else if (waiting()) {
        shownWhileOwed = true;
        if (picture.isNull()) picture = box.grab().toImage();
      }
      return true;
    };
    QTest::mouseClick(box.RunButton(), Qt::LeftButton);
    rig_.state_.BetweenPasses = nullptr;
    EXPECT_TRUE(shownWhileOwed) << "the waiting line was not on screen while the programmer owed";
    EXPECT_FALSE(shownAtWork) << "the waiting line stayed on screen while the programmer was at the Run's work";
    EXPECT_EQ(painted.Shown(), done) << "the waiting line left a trace";
    EXPECT_EQ(field.Line(0), done);
    EXPECT_EQ(rig_.host_.Beeps(), passed);  // and then it ran as before
    if (const char* dir = std::getenv("ZOLVEK_SHOTS"); dir && !picture.isNull())
      picture.save(QString("%1/%2").arg(dir, shot));
  }

  QApplication& app_;
  OpDialogRig rig_;
  Guard guard_;
  OperationEngine engine_;
};

TEST_F(OperationBoxesTest, TheProgramBoxPassesFailsAndShowsItsLinesInItsColours) {
  ProgramDialog model(engine_, rig_.host_);
  model.Open();
  ProgramBox box(model);
  EXPECT_EQ(box.objectName(), "PROGRAMBOX");
  EXPECT_EQ(box.windowTitle(), "Program Device");
  EXPECT_TRUE(box.CloseButton()->isDefault());
  for (int id : {1221, 1222, 1223, 1224})
    EXPECT_TRUE(box.findChild<QCheckBox*>(QString("ctl%1").arg(id))) << id;
  EXPECT_EQ(box.Box(0)->text(), "Program");
  EXPECT_TRUE(box.Box(0)->isChecked() && box.Box(1)->isChecked());
  ASSERT_TRUE(box.findChild<TextFieldView*>("ctl1048") && box.findChild<TextFieldView*>("ctl1049"));
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

  QTest::mouseClick(box.RunButton(), Qt::LeftButton);
  EXPECT_EQ(model.Message().Line(0), "Program OK!            ");
  EXPECT_EQ(model.Message().Line(1), "Verify OK !         ");
  EXPECT_EQ(rig_.host_.Beeps(), "ok");
  EXPECT_GT(guard_.pumps, 0);

  rig_.prog_->AddFault(Fault("*:failat:0x2345"));
  rig_.Engine([](sim::programmer::Engine& e) { std::fill(e.GetChip().Memory().begin(), e.GetChip().Memory().end(), 0xFF); });
  rig_.host_.Clear();
  QTest::mouseClick(box.RunButton(), Qt::LeftButton);
  EXPECT_EQ(model.Message().Line(1), "Error at 002345 !   ");
  EXPECT_EQ(model.Message().LineColour(1), TextColour::Failure);
  EXPECT_EQ(rig_.host_.Beeps(), "error");
  // The view paints what the field holds: dark red where the failure is.
  const QImage image = box.MessageView()->grab().toImage();
  bool red = false;
  for (int y = 0; y < image.height() && !red; ++y)
    for (int x = 0; x < image.width() && !red; ++x) red = image.pixelColor(x, y) == QColor(128, 0, 0);
  EXPECT_TRUE(red);

  box.Box(1)->click();
  EXPECT_EQ(model.Options(), 1u);
  box.CloseButton()->click();
  EXPECT_FALSE(box.isVisible());
}

TEST_F(OperationBoxesTest, EscAbortsTheRunWithoutClosingTheDialogAndTheNextRunWorks) {
  ProgramDialog model(engine_, rig_.host_);
  model.Open();
  ProgramBox box(model);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

  // ESC pressed while the Run is under way: it arrives at the first progress point.
  QTimer::singleShot(0, &box, [&] {
    QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  });
  QCoreApplication::processEvents();  // the single shot fires, the key events wait in the queue
  box.RunNow();
  EXPECT_EQ(model.Message().Line(1), "USER Terminated     ");
  EXPECT_EQ(rig_.state_.LinkStatus, kStatusAborted);
  EXPECT_EQ(rig_.host_.Beeps(), "error");
  Idle();
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(rig_.ops_.OperationBusy, 0);

  rig_.host_.Clear();
  QTest::mouseClick(box.RunButton(), Qt::LeftButton);
  EXPECT_EQ(model.Message().Line(0), "Program OK!            ");
  EXPECT_EQ(model.Message().Line(1), "Verify OK !         ");
  EXPECT_EQ(rig_.host_.Beeps(), "ok");
  // Idle, ESC is Close again.
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_FALSE(box.isVisible());
}

// After a wait the user ended, a Run first waits for what the programmer
// owes: the window's first line says so on screen while it waits, no longer
// (not while the programmer is at the Run's own work), and nothing of it is
// left once the Run is done, on a box whose Run redraws the whole line and
// on one that draws over only a part of it.
TEST_F(OperationBoxesTest, ARunSaysOnItsFirstLineThatItWaitsForTheProgrammerWhileItWaits) {
  {
    SCOPED_TRACE("program");
    ProgramDialog model(engine_, rig_.host_);
    model.Open();
    ProgramBox box(model);
    ExpectTheWaitShown(box, "Program OK!            ", "esc_wait.png");
  }
  {
    SCOPED_TRACE("signature");
    SignatureDialog model(engine_, rig_.host_);
    model.Open();
    SignatureBox box(model);
    ExpectTheWaitShown(box, "Read ok             ", "esc_wait_signature.png");
  }
}

TEST_F(OperationBoxesTest, TheYKeyRunsThroughTheTimer) {
  BlankDialog model(engine_, rig_.host_);
  model.Open();
  SimpleBox box(model);
  EXPECT_EQ(box.objectName(), "SIMPLEBOX");
  EXPECT_EQ(box.windowTitle(), "Blank check Device");
  EXPECT_EQ(box.PollTimer().interval(), 300);
  EXPECT_TRUE(box.RunButton()->isDefault());
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::keyClick(&box, Qt::Key_Y);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !rig_.host_.Beeps().empty(); }, 2000));
  EXPECT_EQ(model.Message().Line(0), "OK !                                      ");
  box.CloseButton()->click();
}

TEST_F(OperationBoxesTest, EachEntryPointOpensItsTemplateAndCloses) {
  BufferTransfers transfers(*rig_.commands_);
  struct Case {
    const char* name;
    const char* title;
    std::function<bool()> run;
    bool idleOnClose = true;
  };
  OperationDialogHost& h = rig_.host_;
  const Case cases[] = {
      {"PROGRAMBOX", "Program Device", [&] { return ProgramBoxProc(engine_, h, nullptr); }},
      {"SIMPLEBOX", "Read Device", [&] { return ReadBoxProc(engine_, h, nullptr); }},
      {"SIMPLEBOX", "Blank check Device", [&] { return BlankBoxProc(engine_, h, nullptr); }},
      {"SIMPLEBOX", "Verify Device", [&] { return VerifyBoxProc(engine_, h, nullptr); }},
      {"COMPARE_BOX", "Compare and Display Error", [&] { return CompareBoxProc(engine_, transfers, h, nullptr); }},
      {"ERASEBOX", "Erase Device", [&] { return EraseBoxProc(engine_, h, nullptr); }},
      {"ERASEBOX", "Erase Device", [&] { return BlockEraseProc(engine_, h, nullptr); }},
      {"LOCKBITBOX", "Lockbit(s) Programming", [&] { return LockBitBoxProc(engine_, h, nullptr); }},
      {"ERASEBOX", "Lockbit(s) Programming", [&] { return MultiLockBitProc(engine_, h, nullptr); }},
      {"LOCKBIT_STATUS_BOX", "Lockbit Status", [&] { return LockBitStatusProc(engine_, h, nullptr); }},
      {"LOCKBIT_STATUS_BOX", "Lockbit Status", [&] { return LockBitSbStatusProc(engine_, h, nullptr); }, false},
      {"SIGNATURE_BOX", "87C51FC's ID codes", [&] { return SignatureBoxProc(engine_, h, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    rig_.prog_->Log().Clear();
    bool ran = false;
    EXPECT_TRUE(WithModal<OperationBox>([&] { ran = c.run(); },
                                        [&](OperationBox& box) {
                                          EXPECT_EQ(box.objectName(), c.name);
                                          EXPECT_EQ(box.windowTitle(), c.title);
                                          box.CloseButton()->click();
                                        }));
    EXPECT_TRUE(ran);
    const auto modes = rig_.Records('T');
    EXPECT_TRUE(std::any_of(modes.begin(), modes.end(), [](const auto& r) { return r.in == Bytes{6}; }));
    EXPECT_EQ(!rig_.Records('V').empty(), c.idleOnClose);
  }
}

TEST_F(OperationBoxesTest, TheCompareBoxListsTheDifferencesAndADoubleClickRunsAgain) {
  BufferTransfers transfers(*rig_.commands_);
  CompareDialog model(engine_, transfers, rig_.host_);
  ASSERT_TRUE(model.OpenCompare());
  CompareBox box(model);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  rig_.Engine([](sim::programmer::Engine& e) {
    for (uint32_t a = 0; a < 0x8000; ++a) e.GetChip().Program(a, static_cast<uint8_t>(a * 5));
    e.GetChip().Program(0x10, 0x00);
  });
  box.RunNow();
  ASSERT_EQ(box.List()->count(), 1);
  EXPECT_EQ(box.List()->item(0)->text(), "00000010 : 00 - (00000010 : 50)");
  rig_.host_.Clear();
  const QPoint at = box.List()->visualItemRect(box.List()->item(0)).center();
  QTest::mouseClick(box.List()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(box.List()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(box.List()->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(rig_.host_.Beeps(), "ok");
  EXPECT_EQ(box.List()->count(), 1);
  box.CloseButton()->click();
  EXPECT_FALSE(box.isVisible());
}

TEST_F(OperationBoxesTest, BlockSetupOpensTheSectorBoxAndItsOkNeedsABlock) {
  OpDialogRig rig(kLinkLpt, Device("PHILIPS", "89C538"));
  OperationEngine engine(*rig.commands_, rig.ops_, rig.progress_, guard_.keys);
  BlockEraseDialog model(engine, rig.host_);
  model.Open();
  QWidget* setupOver = nullptr;
  EraseBox box(model, "Block Setup", [&](QWidget* over) {
    setupOver = over;
    SectorBox sectors(rig.ops_);
    SectorBoxProc dialog(sectors, over);
    EXPECT_EQ(dialog.objectName(), "SECTORBOX");
    EXPECT_EQ(dialog.windowTitle(), "Block Setup");
    EXPECT_EQ(dialog.Box(4)->text(), "Block4 (C000-FFFF)");
    EXPECT_FALSE(dialog.Box(5)->isEnabled());
    for (int i = 0; i < 5; ++i) dialog.Box(i)->setChecked(false);
    dialog.accept();
    EXPECT_EQ(rig.host_.recorded.LastText(), "Please setting block selection.");
    dialog.Box(2)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  });
  EXPECT_TRUE(box.SetupButton()->isEnabled());
  EXPECT_EQ(box.SetupButton()->objectName(), "ctl1098");
  box.SetupButton()->click();
  EXPECT_EQ(setupOver, &box);  // the set-up dialog opens over the erase box
  EXPECT_EQ(rig.ops_.SelectedBlocks, 0x04);
  EXPECT_EQ(rig.ops_.PartialBlockMode, 1);
}

TEST_F(OperationBoxesTest, TheLockBitBoxChainsItsBoxesAndTheSelectBoxItsBits) {
  LockBitDialog model(engine_, rig_.host_);
  model.Open();
  LockBitBox box(model);
  EXPECT_EQ(box.Box(0)->objectName(), "ctl1350");
  EXPECT_EQ(box.Box(2)->text(), "Lockbit3");
  box.Box(0)->click();  // unticked: the others follow
  EXPECT_FALSE(box.Box(1)->isChecked() || box.Box(2)->isChecked());
  box.Box(2)->click();
  EXPECT_TRUE(box.Box(0)->isChecked() && box.Box(1)->isChecked());

  rig_.ops_.CurFamily = 0x26;
  rig_.ops_.LockSelection = 1;
  LockBitSelect select(rig_.ops_, rig_.progress_);
  LockBitSelectProc selectBox(select);
  EXPECT_EQ(selectBox.objectName(), "LOCKBIT_SELECT_BOX");
  selectBox.Box(3)->click();
  EXPECT_FALSE(selectBox.Box(0)->isChecked());
  selectBox.accept();
  EXPECT_EQ(rig_.ops_.LockSelection, 0x08u);
}

TEST_F(OperationBoxesTest, TheSignatureBoxReadsAndItsBoxIsTheIdCheckSwitch) {
  SignatureDialog model(engine_, rig_.host_);
  model.Open();
  SignatureBox box(model);
  EXPECT_EQ(box.CodeLine(0)->text(), "ID code0 (89) : ");
  EXPECT_EQ(box.CodeLine(2)->text(), "ID code2 (FC) : ");
  EXPECT_EQ(box.RunButton()->objectName(), "ctl1395");
  box.RunNow();
  EXPECT_EQ(box.CodeLine(0)->text(), "ID code0 (89) : 89");
  EXPECT_EQ(model.Message().Line(1), "ID correct   ");
  ASSERT_TRUE(box.IdCheckBox()->isChecked());
  box.IdCheckBox()->click();
  EXPECT_EQ(rig_.ops_.IdCheckEnabled, 0u);
  EXPECT_FALSE(box.IdCheckBox()->isChecked());
}

}  // namespace
}  // namespace zolvek::testing
