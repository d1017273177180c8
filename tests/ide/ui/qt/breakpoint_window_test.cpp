// The breakpoint window and its property dialog offscreen, over the real
// debugger: the list follows the table, the check marks change it at once,
// and the dialog refuses bad input and stays open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "ide/ui/qt/breakpoint_property.h"
#include "ide/ui/qt/breakpoint_window.h"
#include "tests/ide/ui/core/debugger_fixture.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/test_app.h"

namespace vx930::testing {
namespace {

// Fixture over the real debugger from DebuggerFixture. It registers a fake source view first and
// then the breakpoint window with the debugger's views, and shows the window. The tests then drive
// the window and read back state_.BreakPointTable, the fake's marks and the recorded messages.
class BreakPointWindowTest : public DebuggerFixture {
protected:
  BreakPointWindowTest() {
    // The application object has to exist before any widget is built, so it is fetched first.
    TestApp();
    debugger_->Views().Register(views_.CreateSourceView());
    // The fake is owned by views_; source_ only points at the one just registered.
    source_ = views_.sources.back().get();
    window_ = std::make_unique<TfmBreakPoint>(std::make_unique<DebuggerBreakPointHost>(*debugger_));
    // Registration is what lets the debugger reload the list itself, as TakeSourceBreakPoints does
    // below without a RefreshList.
    debugger_->Views().Register(window_.get());
    window_->show();
  }

  QListWidget* List() { return window_->CheckListBox1(); }
  // Each row becomes its text plus "+" when checked or "-" when not, e.g. an enabled entry at
  // 0x1234 reads "1234+".
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    for (int i = 0; i < List()->count(); ++i)
      items.push_back(List()->item(i)->text().toStdString() +
                      (List()->item(i)->checkState() == Qt::Checked ? "+" : "-"));
    return items;
  }
  // The popup menu and the property dialog act only on a selected row, so tests select one before
  // using them.
  void Select(int row) { List()->setCurrentRow(row); }

  FakeSource* source_ = nullptr;
  std::unique_ptr<TfmBreakPoint> window_;
};

// The table starts with two entries, both at address 0 and disabled; addresses show as four
// uppercase hex digits.
TEST_F(BreakPointWindowTest, TheListShowsEachEntrysAddressAndEnabledMark) {
  EXPECT_EQ(window_->windowTitle(), "Break Point");
  EXPECT_EQ(window_->BrkCount(), 2);
  EXPECT_EQ(Items(), (std::vector<std::string>{"0000-", "0000-"}));
  // Setting an entry enables it, but the list only shows it after RefreshList.
  debugger_->SetBreakPoint(1, 0x1234, 5);
  window_->RefreshList();
  EXPECT_EQ(Items(), (std::vector<std::string>{"0000-", "1234+"}));
  // Marks taken from the source window reload the list too.
  source_->marks[0] = 0x00AB;
  debugger_->TakeSourceBreakPoints();
  EXPECT_EQ(Items(), (std::vector<std::string>{"00AB+", "1234+"}));
}

TEST_F(BreakPointWindowTest, UncheckingAnItemDisablesItsBreakPointAtOnce) {
  debugger_->SetBreakPoint(0, 0x0100, 0);
  debugger_->SetBreakPoint(1, 0x0200, 7);
  window_->RefreshList();
  List()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(state_.BreakPointTable[1].enabled, 0);
  EXPECT_EQ(state_.BreakPointTable[1].address, 0x0200u);
  EXPECT_EQ(state_.BreakPointTable[1].passCount, 7);
  EXPECT_EQ(state_.BreakPointTable[0].enabled, 1);
  // The fake marks a disabled entry with -1 and an enabled one with its address, so entry 0 still
  // shows 0x0100.
  EXPECT_EQ(source_->marks[1], -1);
  EXPECT_EQ(source_->marks[0], 0x0100);

  // The popup's Enable toggles the selected entry the same way.
  Select(1);
  // The mouse-up opens pmBrkSetting, with miEnable's check mirroring the selected entry, here
  // entry 1, which is now disabled.
  window_->CheckListBox1MouseUp(QPoint(10, 10));
  EXPECT_FALSE(window_->miEnable()->isChecked());
  // The popup is hidden before the click handler is called directly, so no menu is left open.
  window_->pmBrkSetting()->hide();
  window_->miEnableClick();
  EXPECT_EQ(state_.BreakPointTable[1].enabled, 1);
  EXPECT_EQ(Items()[1], "0200+");
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(BreakPointWindowTest, WithoutASelectionNeitherMenuNorDialogOpens) {
  List()->clearSelection();
  // The click lands on row 0 itself, so a missing menu can only be due to the lack of a selection.
  const QPoint inside = List()->visualItemRect(List()->item(0)).center();
  QTest::mouseRelease(List()->viewport(), Qt::RightButton, {}, inside);
  EXPECT_FALSE(window_->pmBrkSetting()->isVisible());
  const bool shown =
      WithModal<TfmBrkProperty>([&] { QTest::keyClick(List(), Qt::Key_Return); }, [](TfmBrkProperty& d) { d.reject(); });
  EXPECT_FALSE(shown);

  Select(0);
  QTest::mouseRelease(List()->viewport(), Qt::RightButton, {}, inside);
  EXPECT_TRUE(window_->pmBrkSetting()->isVisible());
  window_->pmBrkSetting()->hide();
}

TEST_F(BreakPointWindowTest, ThePropertyDialogRefusesBadInputAndStaysOpen) {
  // Entry 1 starts disabled at 0x0ABC with pass count 9.
  state_.BreakPointTable[1] = BreakPointRec{0x0ABC, 0, 9};
  window_->RefreshList();
  Select(1);
  std::vector<std::string> captions;
  const bool shown = WithModal<TfmBrkProperty>([&] { QTest::keyClick(List(), Qt::Key_Return); },
                                        [&](TfmBrkProperty& d) {
                                          captions.push_back(d.windowTitle().toStdString());
                                          EXPECT_EQ(d.edAddress()->text(), "0ABC");
                                          EXPECT_EQ(d.edPassCnt()->text(), "9");
                                          // "10000" is past 0xFFFF, and 255 is refused below as
                                          // well. The first OK reports only the address, so the
                                          // address is checked first and one failure stops the
                                          // check.
                                          d.edAddress()->setText("10000");
                                          d.edPassCnt()->setText("255");
                                          d.btnOk()->click();
                                          EXPECT_TRUE(d.isVisible());
                                          // With the address fixed, the second OK fails on the
                                          // pass count alone. 254 passes further down, so 254 is
                                          // the highest count accepted.
                                          d.edAddress()->setText("FFFF");
                                          d.btnOk()->click();
                                          EXPECT_TRUE(d.isVisible());
                                          EXPECT_EQ(d.edPassCnt()->text(), "255") << "the text stays as typed";
                                          EXPECT_EQ(state_.BreakPointTable[1].address, 0x0ABCu)
                                              << "nothing changes before OK succeeds";
                                          d.edPassCnt()->setText("254");
                                          d.btnOk()->click();
                                        });
  ASSERT_TRUE(shown);
  // The caption carries the entry's index, here 1.
  EXPECT_EQ(captions, std::vector<std::string>{"Break Point 1 Property"});
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{"Address input invalid", "Pass count input invalid"}));
  const BreakPointRec& bp = state_.BreakPointTable[1];
  EXPECT_EQ(bp.address, 0xFFFFu);
  EXPECT_EQ(bp.passCount, 254);
  // The confirmed entry also updates the list row and the source mark to its new address.
  EXPECT_EQ(bp.enabled, 1) << "confirming enables a disabled entry";
  EXPECT_EQ(Items()[1], "FFFF+");
  EXPECT_EQ(source_->marks[1], 0xFFFF);
}

// Return in the address field moves focus to the pass count, and Return there moves it to OK, with
// the dialog still open; Cancel then leaves entry 0 at address 0 and disabled.
TEST_F(BreakPointWindowTest, EnterMovesThroughTheFieldsAndCancelChangesNothing) {
  Select(0);
  const bool shown = WithModal<TfmBrkProperty>([&] { window_->miPropertyClick(); },
                                        [&](TfmBrkProperty& d) {
                                          d.edAddress()->setFocus();
                                          d.edAddress()->setText("1234");
                                          QTest::keyClick(d.edAddress(), Qt::Key_Return);
                                          EXPECT_TRUE(d.isVisible());
                                          EXPECT_EQ(d.focusWidget(), d.edPassCnt());
                                          QTest::keyClick(d.edPassCnt(), Qt::Key_Return);
                                          EXPECT_TRUE(d.isVisible());
                                          EXPECT_EQ(d.focusWidget(), d.btnOk());
                                          d.btnCancel()->click();
                                        });
  ASSERT_TRUE(shown);
  EXPECT_EQ(state_.BreakPointTable[0].address, 0u);
  EXPECT_EQ(state_.BreakPointTable[0].enabled, 0);
}

// Enter on a focused button presses it: Address, Enter, Pass Count, Enter,
// Enter confirms; Enter on Cancel cancels.
TEST_F(BreakPointWindowTest, EnterOnTheFocusedButtonPressesIt) {
  // One round per button: toCancel tabs from OK to Cancel before the final Enter. The other fields
  // are entry 0 as expected afterwards.
  struct Case {
    bool toCancel;
    uint32_t address;
    uint8_t passCount;
    uint8_t enabled;
  };
  // The Ok round expects the typed 0x1234 and 7 with the entry enabled. The Cancel round expects
  // the zeroed entry set at the top of the loop.
  for (const Case& c : {Case{false, 0x1234, 7, 1}, Case{true, 0x0000, 0, 0}}) {
    SCOPED_TRACE(c.toCancel ? "Cancel" : "Ok");
    // Each round resets entry 0, so the Ok round's result cannot carry into the Cancel round.
    state_.BreakPointTable[0] = BreakPointRec{};
    Select(0);
    bool closedByEnter = false;
    const bool shown = WithModal<TfmBrkProperty>([&] { window_->miPropertyClick(); },
                                          [&](TfmBrkProperty& d) {
                                            d.edAddress()->setFocus();
                                            d.edAddress()->clear();
                                            // keyClicks types key by key instead of calling
                                            // setText, so the input goes through the fields' key
                                            // handling.
                                            QTest::keyClicks(d.edAddress(), "1234");
                                            QTest::keyClick(d.edAddress(), Qt::Key_Return);
                                            d.edPassCnt()->clear();
                                            QTest::keyClicks(d.edPassCnt(), "7");
                                            QTest::keyClick(d.edPassCnt(), Qt::Key_Return);
                                            if (c.toCancel) QTest::keyClick(d.btnOk(), Qt::Key_Tab);
                                            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
                                            closedByEnter = !d.isVisible();
                                            // If Enter did not close the dialog, it is rejected so
                                            // WithModal returns, and closedByEnter fails the check
                                            // instead.
                                            if (!closedByEnter) d.reject();
                                          });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(state_.BreakPointTable[0].address, c.address);
    EXPECT_EQ(state_.BreakPointTable[0].passCount, c.passCount);
    EXPECT_EQ(state_.BreakPointTable[0].enabled, c.enabled);
  }
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(BreakPointWindowTest, WhileTheTargetRunsTheTableIsLeftAlone) {
  debugger_->SetBreakPoint(0, 0x0100, 0);
  window_->RefreshList();
  // Stopped at 0 marks the target as running.
  state_.Stopped = 0;
  List()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(state_.BreakPointTable[0].enabled, 1);
  EXPECT_EQ(Items()[0], "0100+") << "the check mark is put back";
  Select(0);
  const bool shown = WithModal<TfmBrkProperty>([&] { window_->miPropertyClick(); }, [](TfmBrkProperty& d) { d.reject(); });
  EXPECT_FALSE(shown);
  // Each refused action shows the message once: one for the check mark, one for the property
  // dialog.
  EXPECT_EQ(messages_.Texts(),
            (std::vector<std::string>{"Please Stop the ICE First !!", "Please Stop the ICE First !!"}));
}

TEST_F(BreakPointWindowTest, ClosingFreesTheWindowAndTheDebuggerForgetsIt) {
  // Built on the heap, because Close() is expected to delete the window once deferred deletes are
  // delivered.
  auto* window = new TfmBreakPoint(std::make_unique<DebuggerBreakPointHost>(*debugger_));
  // The ChildWindow pointer is taken while the object is whole. When destroyed fires, only that
  // stored value is handed to ViewClosed.
  const ChildWindow* id = window;
  QObject::connect(window, &QObject::destroyed, [this, id] { debugger_->ViewClosed(id); });
  debugger_->Views().Register(window);
  // QPointer turns null when the QObject is destroyed, which is what the next check relies on.
  QPointer<TfmBreakPoint> alive(window);
  window->show();
  window->Close();
  // Delivers the deferred delete at once instead of waiting for an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(debugger_->fmBreakPoint(), nullptr);
}

}  // namespace
}  // namespace vx930::testing
