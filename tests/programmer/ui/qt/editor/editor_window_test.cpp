// The buffer editor window offscreen over the simulated programmer's buffer
// and over PcBuffer: typing writes the byte, the window repaints while a
// block is read, a failed read leaves its box (shown outside any paint) and
// no stale bytes, the menu's dialogs and Exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "programmer/ui/qt/editor/editor_dialogs.h"
#include "programmer/ui/qt/editor/editor_window.h"
#include "tests/programmer/ui/core/editor/editor_rig.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/test_app.h"

namespace zolvek::testing {
namespace {

using vx930::testing::TestApp;
using vx930::testing::WithModal;

// Tells whether a paint of the widget is running: the paint runs inside
// this filter.
class PaintScope final : public QObject {
public:
  // Wraps each paint of the watched widget: sets the flag, delivers the paint itself through
  // QObject::event, then clears the flag; returning true stops Qt from delivering it a second
  // time. A paint that arrives while the flag is set passes on untouched.
  explicit PaintScope(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || painting) return false;
    painting = true;
    watched->event(e);  // QObject::event, public: the widget paints here
    painting = false;
    return true;
  }
  bool painting = false;
};

// Records the boxes, and whether a paint was running when each came.
class PaintAwareMessages final : public platform::MessageService {
public:
  // Logs each box's text together with whether a paint was running at that moment, and answers Ok
  // every time.
  platform::Answer Show(const platform::Message& m) override {
    texts.push_back(m.text);
    inPaint.push_back(scope && scope->painting);
    return platform::Answer::Ok;
  }
  void Beep(bool) override {}
  PaintScope* scope = nullptr;
  std::vector<std::string> texts;
  std::vector<bool> inPaint;
};

// Counts the paints of a widget and lets a test look at what each showed.
class PaintWatch final : public QObject {
public:
  explicit PaintWatch(QWidget* w, std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {
    w->installEventFilter(this);
  }
  // The callback runs before the widget paints, and returning false lets the paint go on, so the
  // callback sees the model state that paint will draw.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && onPaint_) onPaint_();
    return false;
  }

private:
  std::function<void()> onPaint_;
};

// The application exists before the widgets of a fixture.
struct WithApp {
  WithApp() { TestApp(); }
};

// Bases are built before members, so WithApp creates the application before the QWidget owner_.
class EditorWindowTest : public ::testing::Test, WithApp {
protected:
  EditorWindowTest() : rig_(kLinkLpt) {
    owner_.resize(900, 600);
    owner_.show();
  }
  ~EditorWindowTest() override {
    // editor_ is a QPointer and is null once the window has been deleted, as after Escape, so only
    // a live editor is closed.
    if (editor_) editor_->close();
    QCoreApplication::processEvents();
    // Clears the hook some tests set, so its lambda, which calls QTest::qWait, is not run after
    // the test.
    rig_.state_.BetweenPasses = nullptr;
  }
  void Open() {
    // The first callback records each enabling or graying of the editor command; the second tells
    // the editor whether another exchange holds the link.
    editor_ = OpenEditorWindow(
        rig_.Parts(), &owner_, [this](bool on) { enables_.push_back(on); }, [this] { return linkInUse_; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_));
    Settle();
  }
  // Until the editor has served what it was asked.
  void Settle() {
    // Polls at most 50 times, 2 ms apart, and stops early if the editor has gone.
    for (int i = 0; i < 50 && editor_ && editor_->Model().Pending(); ++i) QTest::qWait(2);
    QCoreApplication::processEvents();
  }
  std::string Row(int i) { return editor_->Model().Grid().Shown(i); }

  EditorRig rig_;
  QWidget owner_;
  QPointer<EditorWndProc> editor_;
  std::vector<bool> enables_;
  bool linkInUse_ = false;
};

TEST_F(EditorWindowTest, ShowsTheBufferUnderItsMenuAndGraysTheCommand) {
  rig_.ops_.PcBuffer[0x10] = 0x41;
  Open();
  EXPECT_EQ(editor_->objectName(), "EditorWClass");
  EXPECT_EQ(editor_->windowTitle(), "Editor");
  EXPECT_EQ(enables_, (std::vector<bool>{false}));
  for (const EditorMenuItem& item : kEditorMenu) EXPECT_TRUE(editor_->MenuAction(item.id)) << item.id;
  EXPECT_EQ(editor_->MenuAction(1037)->text(), "E&xit");
  // Byte 0x10 is the first byte of row 1; its character 'A' sits at column 48, after the 16
  // three-character hex groups.
  EXPECT_EQ(Row(1).substr(0, 3), "41 ");
  EXPECT_EQ(Row(1)[48], 'A');
  EXPECT_GT(editor_->Model().Grid().View().VisibleRows, 4);
  EXPECT_EQ(editor_->VerticalBar()->maximum(), 32767);  // 65536 rows, scale 2
  EXPECT_EQ(editor_->HorizontalBar()->maximum(), 63);
}

TEST_F(EditorWindowTest, TheWindowLiesOverTheOwnerAndCannotBeResized) {
  Open();
  const QSize size = editor_->size();
  EXPECT_EQ(size, owner_.size());
  EXPECT_EQ(editor_->minimumSize(), size);
  EXPECT_EQ(editor_->maximumSize(), size);
  editor_->resize(size / 2);
  EXPECT_EQ(editor_->size(), size);
}

TEST_F(EditorWindowTest, TypingADigitWritesTheByteThrough) {
  rig_.UseInternalBuffer();
  rig_.FillInternal();
  Open();
  rig_.Forget();
  QTest::keyClick(editor_->Canvas(), Qt::Key_C);
  QTest::keyClick(editor_->Canvas(), Qt::Key_3);
  EXPECT_EQ(rig_.InternalBuffer()[0], 0xC3);
  // One single-byte write at address 0 for each typed digit.
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'u', 0, 1}, {'u', 0, 1}}));
  EXPECT_EQ(Row(0).substr(0, 3), "C3 ");
  // After the second digit the caret moves to the high digit of the next byte, at column 3.
  EXPECT_EQ(editor_->Model().Grid().View().CaretColumn, 3);
  // The keys move the caret and scroll; the bar follows.
  QTest::keyClick(editor_->Canvas(), Qt::Key_PageDown);
  Settle();
  // PageDown scrolls by one page, so the bar's value equals the number of visible rows.
  EXPECT_EQ(editor_->VerticalBar()->value(), editor_->Model().Grid().View().VisibleRows);
}

TEST_F(EditorWindowTest, TheWindowRepaintsWhileABlockIsRead) {
  rig_.UseInternalBuffer();
  rig_.FillInternal();
  Open();
  // The link lets the windows run between the passes of its waits (the
  // reply is late in virtual time; the passes give real time to the window).
  rig_.state_.BetweenPasses = [] {
    QTest::qWait(3);
    return true;
  };
  std::vector<std::string> paintedWhileReading;
  PaintWatch watch(editor_->Canvas(), [&] {
    // Records row 0 only for paints that happen while a read is in progress.
    if (editor_->Model().Busy()) paintedWhileReading.push_back(Row(0));
  });
  rig_.Fault("D#3:late:100");
  rig_.Forget();
  editor_->RepaintBuffer();
  Settle();
  ASSERT_FALSE(paintedWhileReading.empty());
  // During the read the row shows "--" placeholders; once the read completes, it shows the filled
  // bytes.
  EXPECT_EQ(paintedWhileReading.front().substr(0, 3), "-- ");
  EXPECT_EQ(rig_.Transfers().size(), 1u);
  EXPECT_EQ(Row(0).substr(0, 3), "01 ");
}

TEST_F(EditorWindowTest, AFailedReadLeavesAMessageNotStaleBytes) {
  rig_.UseInternalBuffer();
  rig_.FillInternal();
  Open();
  PaintAwareMessages messages;
  platform::ScopedMessages scoped(messages);
  PaintScope scope(editor_->Canvas());
  messages.scope = &scope;
  rig_.state_.BetweenPasses = [] {
    QTest::qWait(1);
    return true;
  };
  // With this fault the read fails: one "ERROR" box, not raised during a paint, and rows of "--"
  // in place of the earlier bytes.
  rig_.Fault("D#5:drop");
  editor_->RepaintBuffer();
  Settle();
  QTest::qWait(20);
  EXPECT_EQ(messages.texts, (std::vector<std::string>{"ERROR"}));
  EXPECT_EQ(messages.inPaint, (std::vector<bool>{false}));
  EXPECT_EQ(Row(0).substr(0, 6), "-- -- ");
  EXPECT_EQ(Row(5).substr(0, 6), "-- -- ");
  // Repaints show the same and ask nothing more.
  editor_->Canvas()->repaint();
  QTest::qWait(20);
  EXPECT_EQ(messages.texts.size(), 1u);
}

TEST_F(EditorWindowTest, ARequestWaitsWhileAnotherExchangeUsesTheLink) {
  rig_.UseInternalBuffer();
  rig_.FillInternal();
  Open();
  rig_.Forget();
  // While the link is reported busy the request stays pending and nothing is transferred; it is
  // served once the link is free.
  linkInUse_ = true;
  editor_->RepaintBuffer();
  QTest::qWait(60);
  EXPECT_TRUE(rig_.Transfers().empty());
  EXPECT_TRUE(editor_->Model().Pending());
  linkInUse_ = false;
  Settle();
  QTest::qWait(40);
  EXPECT_FALSE(editor_->Model().Pending());
  EXPECT_EQ(rig_.Transfers().size(), 1u);
  EXPECT_EQ(Row(0).substr(0, 3), "01 ");
}

TEST_F(EditorWindowTest, FillFromTheMenuShowsTheFilledPlace) {
  Open();
  // WithModal answers whether a FillBox actually appeared.
  const bool shown = WithModal<FillBox>([&] { editor_->MenuAction(1038)->trigger(); },
                                        [](FillBox& box) {
                                          EXPECT_EQ(box.objectName(), "FILL_BOX");
                                          EXPECT_EQ(box.windowTitle(), "FILL");
                                          box.Field(1076)->setText("100");
                                          box.Field(1077)->setText("1FF");
                                          box.Field(1187)->setText("A5");
                                          QTest::mouseClick(box.OkButton(), Qt::LeftButton);
                                        });
  ASSERT_TRUE(shown);
  Settle();
  EXPECT_EQ(rig_.ops_.PcBuffer[0x1FF], 0xA5);
  const GridView& view = editor_->Model().Grid().View();
  // The fill starts at 0x100, which is row 0x10; the view puts that row three down from the top,
  // so the top row is 0xD and Row(3) shows A5.
  EXPECT_EQ(view.TopRow, 0x10u - 3);
  EXPECT_EQ(view.CaretRow, 3);
  EXPECT_EQ(Row(3).substr(0, 3), "A5 ");
}

TEST_F(EditorWindowTest, TheSwapBoxTakesItsTitleAndDrawsProgress) {
  rig_.UseInternalBuffer();
  Open();
  // Menu id 1051 opens the nibble swap; accepting with the range 0–FFFF runs it, and the bar
  // reaches 100.
  const bool shown = WithModal<SwapBox>([&] { editor_->MenuAction(1051)->trigger(); },
                                        [](SwapBox& box) {
                                          EXPECT_EQ(box.objectName(), "SWAP_BOX");
                                          EXPECT_EQ(box.windowTitle(), "Nibble Swap");
                                          box.Field(1076)->setText("0");
                                          box.Field(1077)->setText("FFFF");
                                          box.accept();
                                          EXPECT_EQ(box.ProgressBar()->value(), 100);
                                        });
  EXPECT_TRUE(shown);
  // A field refuses what is not a hexadecimal digit.
  const bool jump = WithModal<ChangeAddress>([&] { editor_->MenuAction(1045)->trigger(); },
                                             [](ChangeAddress& box) {
                                               box.Field(1076)->clear();
                                               QTest::keyClicks(box.Field(1076), "x1yaz");
                                               // Only the hex digits stay, upper-cased: "x1yaz"
                                               // gives "1A".
                                               EXPECT_EQ(box.Field(1076)->text(), "1A");
                                               box.reject();
                                             });
  EXPECT_TRUE(jump);
}

TEST_F(EditorWindowTest, EscapeExitsStoringTheViewAndTheCommandComesBack) {
  Open();
  // Down then Right leaves the caret on row 1, column 1, the low digit of the first byte; Escape
  // closes the window and saves that place.
  QTest::keyClick(editor_->Canvas(), Qt::Key_Down);
  QTest::keyClick(editor_->Canvas(), Qt::Key_Right);
  QTest::keyClick(editor_->Canvas(), Qt::Key_Escape);
  QTest::qWait(5);
  EXPECT_TRUE(editor_.isNull());
  EXPECT_EQ(enables_, (std::vector<bool>{false, true}));
  EXPECT_EQ(rig_.editor_.EditorSavedView.CaretRow, 1);
  EXPECT_EQ(rig_.editor_.EditorSavedView.CaretColumn, 1);
  // Closing sends one checksum to the panel, and the command is enabled again after its graying.
  EXPECT_EQ(rig_.panel_.checksums.size(), 1u);
}

}  // namespace
}  // namespace zolvek::testing
