// The main window offscreen: the port dialog loop of the first paint, the
// controls, and what closing the window does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ide/link/cmdset_commands.h"
#include "ide/ui/qt/main_window.h"
#include "ide/ui/qt/source_window.h"
#include "platform/messages.h"
#include "sim/ice/engine_protocol.h"
#include "tests/ide/ui/core/board_link.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_app.h"

namespace vx930::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Every fixture and script here uses this shared application; MainWindowTest calls it before any
// window is built.
QApplication& App() { return TestApp(); }

// Answers each showing of the port dialog from a script: a port to select
// and OK, or Cancel (0). Records the port selected when it appeared.
class PortScript : public QObject {
public:
  // A 5 ms timer polls for the dialog. It still fires while the dialog's own modal loop runs,
  // which is how a blocking FormPaint gets answered.
  explicit PortScript(std::deque<int> answers) : answers_(std::move(answers)) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  std::vector<int> shownWith;
  std::vector<bool> centredOnScreen;

private:
  // A TSelectPort is answered only once. last_ keeps further polls from answering the same dialog
  // again before the queued answer has run. An empty script answers Cancel, so a dialog that keeps
  // coming back still ends.
  void Poll() {
    auto* dialog = qobject_cast<TSelectPort*>(QApplication::activeModalWidget());
    if (!dialog || dialog == last_) return;
    last_ = dialog;
    shownWith.push_back(dialog->SelectedPort());
    centredOnScreen.push_back(dialog->frameGeometry().center() == dialog->screen()->availableGeometry().center());
    const int answer = answers_.empty() ? 0 : answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    // The answer is queued with the dialog as context, so the clicks come from the event loop, and
    // Qt drops the call if the dialog is gone first.
    QTimer::singleShot(0, dialog, [this, dialog, answer] {
      if (answer == 0) {
        dialog->findChild<QPushButton*>("CancelBtn")->click();
      } else {
        // Radio buttons are named "COM" plus the number, e.g. answer 2 checks "COM2".
        dialog->findChild<QRadioButton*>(QString("COM%1").arg(answer))->setChecked(true);
        dialog->findChild<QPushButton*>("OKBtn")->click();
      }
      // Cleared so that a later dialog created at the same address is still seen as new.
      last_ = nullptr;
    });
  }
  std::deque<int> answers_;
  QTimer timer_;
  QObject* last_ = nullptr;
};

// Opens a port only for the numbers it is told, onto a simulated board.
class TestOpener final : public LinkOpener {
public:
  TestOpener(sim::ice::Board& board, platform::VirtualClock& clock, std::vector<int> good)
      : board_(board), clock_(clock), good_(std::move(good)) {}
  // Records every port asked for, then lets the real SerialLinkOpener open it. Its factory gives a
  // BoardLink onto the simulated board only for ports listed in good_ and a null link otherwise,
  // so a failed open takes the serial opener's own path.
  std::unique_ptr<ComPortHandle> OpenPort(int portNo) override {
    opened.push_back(portNo);
    SerialLinkOpener inner([this](int n) -> std::unique_ptr<platform::ByteLink> {
      if (std::find(good_.begin(), good_.end(), n) == good_.end()) return nullptr;
      return std::make_unique<BoardLink>(board_, clock_);
    });
    return inner.OpenPort(portNo);
  }
  std::unique_ptr<IceCommands> CreateCommands(ComPortHandle& port) override {
    return SerialLinkOpener().CreateCommands(port);
  }
  std::vector<int> opened;

private:
  sim::ice::Board& board_;
  platform::VirtualClock& clock_;
  std::vector<int> good_;
};

// messageScope_ is declared after messages_ and so built after it; it routes message boxes to
// messages_ for the test's lifetime. dir_ is the scratch directory holding the window's config
// file.
class MainWindowTest : public ::testing::Test {
protected:
  MainWindowTest() : messageScope_(messages_) { App(); }

  // opener_ keeps a raw view of the opener after the window takes ownership; it is valid only
  // while that window lives.
  std::unique_ptr<TForm1> MakeWindow(std::vector<int> goodPorts) {
    auto opener = std::make_unique<TestOpener>(board_, clock_, std::move(goodPorts));
    opener_ = opener.get();
    return std::make_unique<TForm1>(dir_.string(), std::move(opener));
  }
  IniFile Ini() const { return IniFile((dir_ / "VX930_ice.cfg").string()); }

  platform::RecordingMessages messages_;
  platform::ScopedMessages messageScope_;
  platform::VirtualClock clock_;
  sim::ice::Board board_;
  ScratchDir dir_{"vx930_main"};
  TestOpener* opener_ = nullptr;
};

// The config names port 3 and no port opens. The script picks 2 and then cancels, so only port 2
// is ever tried, and the config keeps 3.
TEST_F(MainWindowTest, AFailedOpenShowsTheDialogAgainAndCancelLeavesNoLink) {
  Ini().WriteInteger("PATH", "COM_PORT", 3);
  auto window = MakeWindow({});
  PortScript script({2, 0});
  window->FormPaint();
  // The first showing carries the port from the config; the second carries the port chosen before.
  EXPECT_EQ(script.shownWith, (std::vector<int>{3, 2})) << "preselected, then the last choice";
  EXPECT_EQ(script.centredOnScreen, (std::vector<bool>{true, true}));
  EXPECT_EQ(opener_->opened, (std::vector<int>{2}));
  ASSERT_EQ(messages_.Shown().size(), 2u);
  EXPECT_EQ(messages_.Shown()[0].text, "Open ComPort Error!!");
  EXPECT_EQ(messages_.Shown()[0].caption, "") << "the port's own box has no caption";
  EXPECT_EQ(messages_.Shown()[1].text, "Can't Open the Serial Port!!");
  EXPECT_EQ(messages_.Shown()[1].caption, "VX930_IDE");
  EXPECT_FALSE(window->State().ComPort);
  EXPECT_FALSE(window->State().IceCmd);
  EXPECT_EQ(Ini().ReadInteger("PATH", "COM_PORT", 0), 3) << "not written";
  // The halted controls, and Reset says why nothing works.
  EXPECT_TRUE(window->Action("NormRunBtn")->isEnabled());
  EXPECT_FALSE(window->Action("StopBtn")->isEnabled());
  window->Action("ResetBtn")->trigger();
  EXPECT_EQ(messages_.LastText(), "Please Set Com Port First!!");
}

// Halted controls from the start, while the port dialog still asks; and the
// Run menu's Stop is the tool bar's.
TEST_F(MainWindowTest, ControlsStartHaltedAndRunStopStopsTheTarget) {
  auto window = MakeWindow({1});
  // These checks run before FormPaint, i.e. while no port is chosen yet.
  for (const char* name : {"LoadBtn", "NormRunBtn", "StepBtn", "ResetBtn", "Load1", "NormalRun1", "Reset1"})
    EXPECT_TRUE(window->Action(name)->isEnabled()) << name;
  for (const char* name : {"StopBtn", "Stop1"}) EXPECT_FALSE(window->Action(name)->isEnabled()) << name;

  PortScript script({1});
  window->FormPaint();
  ASSERT_TRUE(window->State().IceCmd);
  window->Action("FreeRunBtn")->trigger();  // erased code: runs for ever
  ASSERT_EQ(window->State().Stopped, 0);
  ASSERT_TRUE(window->Action("Stop1")->isEnabled());
  // The log is cleared so that only the frames sent by Stop are collected.
  board_.Log().Clear();
  window->Action("Stop1")->trigger();
  Names sent;
  // Only host-to-board frames of at least four bytes count; their byte 3 is the command code that
  // CommandName names.
  for (const auto& e : board_.Log().Entries())
    if (e.direction == sim::ice::Direction::HostToBoard && e.bytes.size() >= 4)
      sent.push_back(sim::ice::CommandName(e.bytes[3]));
  EXPECT_EQ(sent, Names{"icStop"});
  EXPECT_TRUE(window->Timer1()->isActive()) << "the poll sees the halt";
  // The poll is stopped here so that it does not outlive the test.
  window->Timer1()->stop();
}

TEST_F(MainWindowTest, OkOnAPortThatOpensMakesTheLinkAndRemembersThePort) {
  auto window = MakeWindow({2});
  PortScript script({2});
  window->FormPaint();
  // With no COM_PORT in the config, the dialog shows port 1 preselected.
  EXPECT_EQ(script.shownWith, (std::vector<int>{1}));
  EXPECT_TRUE(window->State().ComPort);
  EXPECT_TRUE(window->State().IceCmd);
  EXPECT_EQ(Ini().ReadInteger("PATH", "COM_PORT", 0), 2);
  EXPECT_TRUE(messages_.Texts().empty());
  // A later paint never shows the dialog again.
  PortScript again({0});
  window->FormPaint();
  EXPECT_TRUE(again.shownWith.empty());
  EXPECT_TRUE(window->State().IceCmd);
}

TEST_F(MainWindowTest, TheWindowCarriesTheCaptionMenusAndToolBarHints) {
  auto window = MakeWindow({});
  EXPECT_EQ(window->windowTitle(), "VX930 IDE");
  const std::pair<const char*, const char*> items[] = {{"Load1", "&Open"},
                                                       {"Exit1", "E&xit"},
                                                       {"NormalRun1", "&Normal Run "},
                                                       {"FreeRun1", "Fr&ee Run"},
                                                       {"Step1", "Step &Into"},
                                                       {"StepOver1", "Step &Over"},
                                                       {"Stop1", "&Stop"},
                                                       {"Reset1", "&Reset"},
                                                       {"SFRH1", "&SFR"},
                                                       {"InternalRAM1", "&In_256 RAM"},
                                                       {"muInternal1kRAM1", "In_1K RAM&1"},
                                                       {"Disassemble1", "Code "},
                                                       {"About1", "&About"}};
  for (const auto& [name, text] : items) EXPECT_EQ(window->Action(name)->text().toStdString(), text) << name;
  const std::pair<const char*, const char*> hints[] = {
      {"LoadBtn", "Open"},     {"NormRunBtn", "Normal Run"}, {"FreeRunBtn", "Free Run"}, {"StopBtn", "Stop"},
      {"StepBtn", "StepInto"}, {"StepOverBtn", "StepOver"},  {"ResetBtn", "Reset"}};
  for (const auto& [name, hint] : hints) {
    EXPECT_EQ(window->Action(name)->toolTip().toStdString(), hint) << name;
    EXPECT_FALSE(window->Action(name)->icon().isNull()) << name;
  }
  // A 30 ms poll interval, not started when the window is built.
  EXPECT_EQ(window->Timer1()->interval(), 30);
  EXPECT_FALSE(window->Timer1()->isActive());
}

TEST_F(MainWindowTest, ClosingSavesTheLayoutDropsTheLinkAndOnlyMinimisesTheSourceWindow) {
  auto window = MakeWindow({1});
  PortScript script({1});
  window->FormPaint();
  window->show();
  // An OMF-less HEX program so a source window exists.
  const std::string hex = (dir_ / "P.HEX").string();
  // A HEX file with one data record and an end record, and no OMF file beside it.
  std::ofstream(hex) << ":0300000002000FEC\n:00000001FF\n";
  ASSERT_TRUE(window->Controller().OpenHexFile(hex));
  auto* source = dynamic_cast<TfmSrcForm*>(window->Controller().fmSrcForm());
  ASSERT_NE(source, nullptr);
  window->Timer1()->start();
  window->close();
  EXPECT_FALSE(window->Timer1()->isActive());
  EXPECT_FALSE(window->State().IceCmd);
  EXPECT_FALSE(window->State().ComPort);
  EXPECT_FALSE(window->State().HexDecoder);
  // The layout is saved to the config, including that the main window existed.
  EXPECT_TRUE(Ini().ReadBool("WINDOW", "MAIN_WIN_EXIST", false));
  EXPECT_EQ(window->Controller().fmSrcForm(), source) << "the source window lives until the end";
  EXPECT_TRUE(source->isMinimized());
  window.reset();  // destroys the children while the controller still exists
}

// Records when a widget of one window paints.
class PaintLog : public QObject {
public:
  // The filter is installed on the whole application, so paints of any child widget are seen. Only
  // those whose top-level window is window_ are logged, with the clock's tick. It returns false,
  // so every event still reaches its widget.
  PaintLog(QWidget* window, platform::Clock& clock) : window_(window), clock_(clock) { qApp->installEventFilter(this); }
  ~PaintLog() override { qApp->removeEventFilter(this); }
  std::vector<uint32_t> ticks;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && widget && widget->window() == window_) ticks.push_back(clock_.Tick());
    return false;
  }

private:
  QWidget* window_;
  platform::Clock& clock_;
};

// The link the port dialog opened lets the window repaint while a command
// waits for the board: a window resized just before a Reset on a board that
// answers busy for ever paints long before the wait ends, and then says why.
// No poll tick runs inside the wait.
TEST_F(MainWindowTest, TheWindowPaintsWhileResetWaitsForABoardThatNeverGetsReady) {
  // The test measures the wait and the paint times with clock_.Tick.
  platform::ScopedClock clockScope(clock_);
  auto window = MakeWindow({1});
  PortScript script({1});
  window->FormPaint();
  ASSERT_TRUE(window->State().IceCmd);
  window->show();
  QCoreApplication::processEvents();
  // The board stays busy on command 0x0C for as long as the rule stands.
  sim::ice::FaultRule busy;
  busy.kind = sim::ice::FaultKind::Busy;
  busy.command = 0x0C;
  board_.AddFault(busy);

  PaintLog paints(window.get(), clock_);
  window->resize(900, 600);
  // A poll tick due during the wait must not reach the link inside it.
  window->Timer1()->setInterval(0);
  window->Timer1()->start();
  const uint32_t start = clock_.Tick();
  window->Action("ResetBtn")->trigger();
  const uint32_t took = clock_.Tick() - start;
  window->Timer1()->stop();
  EXPECT_EQ(window->StatusText(0).toStdString(), "") << "the poll ran inside the wait";
  ASSERT_FALSE(paints.ticks.empty()) << "no paint while Reset waited " << took << " ms";
  // The first paint must come within 250 ms. The wait itself must last at least kBusyPollLimitMs
  // and end within 500 ms after it, with kIceNotReady as the only message.
  EXPECT_LE(paints.ticks.front() - start, 250u);
  EXPECT_GE(took, CCmdSet::kBusyPollLimitMs);
  EXPECT_LE(took, CCmdSet::kBusyPollLimitMs + 500);
  EXPECT_EQ(messages_.Texts(), Names{kIceNotReady});
}

}  // namespace
}  // namespace vx930::testing
