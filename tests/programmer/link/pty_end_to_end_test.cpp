// The link's COM transport on the system's serial port against the zolvek-sim
// process on a pseudo-terminal, in real time: COM1 is the simulator's pty.
// The simulator paces bytes at the rate both sides agreed, so the rate
// negotiation is real. Each fault must end within a bounded real time with
// the program's message, never as a success over a spoiled exchange.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "programmer/catalogue/catalogue.h"
#include "programmer/link/connection.h"
#include "programmer/link/downloads.h"
#include "tests/support/board_sim_process.h"
#include "tests/support/log_excerpt.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

namespace zolvek::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Millis = std::chrono::milliseconds;

// The placeholder driver images as the build makes them, one file per driver.
class DriverImageFiles final : public DriverImageSource {
public:
  std::optional<Bytes> Find(std::string_view driverName) const override {
    const std::string wanted = DriverResourceName(driverName);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ZOLVEK_DRIVER_IMAGE_DIR, ec)) {
      if (!SameResourceName(entry.path().filename().string(), wanted)) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return std::nullopt;
  }
};

// Real time on a shared machine. Two things move with the load and are not
// what these tests are about:
//  - A reply wait is a count of 10 ms passes (LinkTimings), and on a loaded
//    machine a pass lasts longer: a pack's 131 passes took up to twice their
//    1310 ms in our runs. Bounds on waits allow for that (kLoadStretch); a
//    wait without bound, or one twice as long as the program's, would still
//    exceed them.
//  - The simulator is a process that may wait for a processor, so an echo can
//    come later than the echo wait of 70 ms allows. Tests whose subject is not
//    the echo wait download with longer passes (SlowEchoesAllowed).
// Where timing decides between two outcomes that the program may both give,
// the test checks the one it got and says which. A failed test prints what
// it did (ms since the simulator started), the messages shown, and the
// simulator's command log, a command it never finished included.
class PtyEndToEnd : public ::testing::Test {
protected:
  static constexpr uint32_t kLoadStretch = 3;

  PtyEndToEnd() : messages_(shown_) {}

  // Starts zolvek-sim with `faults`, points COM1 at its pty, opens it and
  // connects at 115200; a failed assertion when any step does not happen.
  void Start(const std::vector<std::string>& faults = {}) {
    ASSERT_NO_FATAL_FAILURE(Open(faults));
    const auto start = Now();
    const int connected = ConnectProgrammer(*commands_, 0);
    Note("connect", connected, start);
    ASSERT_EQ(connected, 0);
    // One probe at 115200 times out, then 9600 answers and both move: about
    // a second.
    EXPECT_LT(Since(start), Millis(3000));
  }
  void Open(const std::vector<std::string>& faults) {
    Close();
    log_ = (dir_ / ("commands-" + std::to_string(++starts_) + ".log")).string();
    std::vector<std::string> args{"--pace", "--log", log_};
    for (const auto& f : faults) {
      args.push_back("--fault");
      args.push_back(f);
    }
    std::string line = "zolvek-sim";
    for (const auto& a : args) line += " " + a;
    simStart_ = Now();
    notes_ += "  " + line + "\n";
    sim_ = std::make_unique<vx930::testing::BoardSimProcess>(args, ZOLVEK_SIM_PATH);
    ASSERT_GT(sim_->pid(), 0);
    const std::string pty = sim_->ReadLine();
    ASSERT_FALSE(pty.empty()) << "zolvek-sim printed no pty";
    env_ = std::make_unique<vx930::testing::ScopedEnv>("COM1", pty);
    state_ = LinkState{};
    state_.LinkKind = kLinkCom;
    state_.BaudIndex = 0;
    link_ = std::make_unique<ProgrammerLink>(state_);
    commands_ = std::make_unique<Commands>(*link_);
    ASSERT_EQ(link_->Com().ComOpen(1), 1) << pty;
  }
  void TearDown() override { Close(); }

  // Closes the link and ends the simulator; when the test failed, prints
  // what it did, the messages and the simulator's log.
  void Close() {
    if (link_) link_->CloseAll();
    commands_.reset();
    link_.reset();
    env_.reset();
    if (!sim_) return;
    sim_.reset();  // the simulator logs a command still in hand as it ends
    if (!HasFailure() || printed_ == log_) return;
    printed_ = log_;
    std::cout << "what the test did (ms since the simulator started):\n"
              << notes_ << "messages shown:" << Shown() << "\nzolvek-sim's command log:\n"
              << vx930::testing::LogExcerpt(log_);
  }

  // Records a step, its result and how long it took.
  void Note(const std::string& step, int result, std::chrono::steady_clock::time_point from) {
    notes_ += "  " + std::to_string(Since(simStart_).count()) + " " + step + ": " + std::to_string(result) +
              " (LinkStatus " + std::to_string(state_.LinkStatus) + ") after " + std::to_string(Since(from).count()) +
              " ms\n";
  }
  std::string Shown() const {
    std::string all;
    for (const auto& t : shown_.Texts()) all += "\n  \"" + t + "\"";
    return all.empty() ? " none" : all;
  }

  // The simulator is not the subject: an echo it sends late on a loaded
  // machine must not fail a download. Its echoes take a fraction of a
  // millisecond on an idle machine, but we saw one held up for over 280 ms
  // while the machine was building; passes of 150 ms make the echo wait
  // a second. A lost or wrong echo still fails the download.
  void SlowEchoesAllowed() { state_.Timings.comPassMs = 150; }

  // How long ReceiveByte(waitCount) lasts by the program's times.
  Millis WaitOf(uint32_t waitCount) const { return Millis(link_->WaitMs(waitCount)); }

  static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
  static Millis Since(std::chrono::steady_clock::time_point t) { return std::chrono::duration_cast<Millis>(Now() - t); }
  int LoadDriver() {
    const auto start = Now();
    const int r = LoadDeviceDriver(*commands_, driver_, images_, progress_, nullptr);
    Note("load driver", r, start);
    return r;
  }
  int LoadMonitorFile() {
    const auto start = Now();
    const int r = LoadMonitor(*commands_, ZOLVEK_MONITOR_DIR);
    Note("load monitor", r, start);
    return r;
  }
  int Pack() {
    const auto start = Now();
    const int r = CheckPack(*commands_);
    Note("check pack", r, start);
    return r;
  }
  std::string DriverFailed() const { return "Load " + driver_.driverName + ".BIN error!"; }
  std::string Log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  vx930::testing::ScratchDir dir_{"zolvek_link_pty"};
  platform::RecordingMessages shown_;
  platform::ScopedMessages messages_;
  LinkState state_;
  std::unique_ptr<vx930::testing::BoardSimProcess> sim_;
  std::unique_ptr<vx930::testing::ScopedEnv> env_;
  std::unique_ptr<ProgrammerLink> link_;
  std::unique_ptr<Commands> commands_;
  DriverImageFiles images_;
  DriverRef driver_ = DriverOf(*FindDeviceType(0, 0));
  Progress progress_{state_};
  std::string log_;
  std::string printed_;
  std::string notes_;
  int starts_ = 0;
  std::chrono::steady_clock::time_point simStart_ = Now();
};

TEST_F(PtyEndToEnd, ConnectsChecksThePackAndDownloadsMonitorAndDriver) {
  ASSERT_TRUE(images_.Find(driver_.driverName)) << "no placeholder image for " << driver_.driverName;
  ASSERT_NO_FATAL_FAILURE(Start());
  SlowEchoesAllowed();
  const auto start = Now();
  ASSERT_EQ(Pack(), 0);
  EXPECT_EQ(InitProgrammer(*commands_), 0);
  EXPECT_EQ(LoadMonitorFile(), 0);
  EXPECT_EQ(state_.NoMonitor, 0);
  EXPECT_EQ(LoadDriver(), 0);
  EXPECT_EQ(state_.NoDriver, 0);
  EXPECT_EQ(Pack(), 0);
  EXPECT_TRUE(shown_.Shown().empty()) << Shown();
  // About 5.6 KB echoed byte by byte: three or four seconds on an idle
  // machine, each byte a round trip through the scheduler; a bound against a
  // hang, with room for a machine busy building.
  EXPECT_LT(Since(start), Millis(30000));
  // The simulator took both images whole, as announced, and gave neither up.
  // (A probe at 115200 that the simulator read only after the host had
  // written it may be heard at 9600 on a loaded machine, the rate the line had
  // when the simulator last looked; that prompt is then given up. The pty
  // tells no rate per byte; it is not what this test is about.)
  const std::string log = Log();
  const auto monitorBytes = fs::file_size(fs::path(ZOLVEK_MONITOR_DIR) / MonitorFileCom);
  EXPECT_NE(log.find("monitor " + std::to_string(monitorBytes) + " bytes"), std::string::npos);
  EXPECT_NE(log.find("driver " + std::to_string(images_.Find(driver_.driverName)->size()) + " bytes"),
            std::string::npos);
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("LOADMON") != std::string::npos || line.find("LOADDRV") != std::string::npos) {
      EXPECT_EQ(line.find("abandoned"), std::string::npos) << line;
    }
  }
}

// A programmer that never answers: the rate search tries every rate and
// gives up within seconds. Its waits are single reads (prompt windows and
// quiet), about 4.6 s in all; a search that probed a rate twice or waited out
// a drain's limit would take 9 s or more.
TEST_F(PtyEndToEnd, ASilentProgrammerFailsTheRateSearchWithinSeconds) {
  ASSERT_NO_FATAL_FAILURE(Open({"*:silent"}));
  const auto start = Now();
  const int connected = ConnectProgrammer(*commands_, 0);
  Note("connect", connected, start);
  EXPECT_EQ(connected, 1);
  EXPECT_LT(Since(start), Millis(7000));
  EXPECT_EQ(Pack(), 1);
  EXPECT_EQ(state_.LinkStatus, kStatusNoPrompt);
}

TEST_F(PtyEndToEnd, SilenceFailsThePackAndTheNextCommandWithinSeconds) {
  ASSERT_NO_FATAL_FAILURE(Start({"B@1:silent"}));
  auto start = Now();
  EXPECT_EQ(Pack(), 1);
  EXPECT_EQ(state_.LinkStatus, kStatusNoPack);
  EXPECT_LT(Since(start), kLoadStretch * WaitOf(reply_wait::kPack));
  start = Now();
  EXPECT_EQ(LoadMonitorFile(), 1);
  EXPECT_EQ(state_.NoMonitor, 1);
  EXPECT_EQ(shown_.LastText(), "Load MON08E.BIN command error !");
  EXPECT_LT(Since(start), Millis(2500));
}

TEST_F(PtyEndToEnd, ADroppedEchoFailsTheDriverWithinSeconds) {
  ASSERT_NO_FATAL_FAILURE(Start({"L#300:drop"}));
  const auto start = Now();
  EXPECT_EQ(LoadDriver(), 1);
  EXPECT_EQ(state_.NoDriver, 1);
  EXPECT_EQ(shown_.LastText(), DriverFailed());
  EXPECT_LT(Since(start), Millis(3000));
}

TEST_F(PtyEndToEnd, ABadEchoFailsTheMonitor) {
  ASSERT_NO_FATAL_FAILURE(Start({"l#40:badecho"}));
  const auto start = Now();
  EXPECT_EQ(LoadMonitorFile(), 1);
  EXPECT_EQ(state_.NoMonitor, 1);
  EXPECT_EQ(shown_.LastText(), "Load MON08E.BIN error!");
  EXPECT_LT(Since(start), Millis(3000));
}

// The late answer must be drained, not read as the next pack's reply; the
// second pack is then answered on time. The reply comes 2.7 s late, and the
// drain's quiet is set to 3 s here (the program's is the failed wait's length,
// at most one second): whether the pack's 131 passes last their 1.3 s or
// twice that, the reply comes after the wait and before the drain is over.
// On a machine so loaded that the wait outlasts it, the pack takes its own
// late reply (right, but not what this test is about) and the test runs
// again on a fresh simulator.
TEST_F(PtyEndToEnd, ALatePackReplyIsATimeOutAndNotTheNextAnswer) {
  constexpr int kLateMs = 2700;
  constexpr int kAttempts = 4;
  std::string seen;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(Start({"B@1:late:" + std::to_string(kLateMs)}));
    state_.Timings.quietMs = state_.Timings.quietMaxMs = 3000;
    state_.Timings.quietLimitMs = 10000;
    auto start = Now();
    const int first = Pack();
    const Millis waited = Since(start);
    seen += "\n  attempt " + std::to_string(attempt) + ": the first pack gave " + std::to_string(first) + " after " +
            std::to_string(waited.count()) + " ms";
    if (first == 0) {
      // Only a wait that lasted until the reply came may take it.
      EXPECT_GE(waited, Millis(kLateMs - 50)) << seen;
      if (HasFailure()) return;
      continue;
    }
    EXPECT_EQ(state_.LinkStatus, kStatusNoPack) << seen;
    EXPECT_LT(waited, kLoadStretch * WaitOf(reply_wait::kPack)) << seen;
    start = Now();
    EXPECT_EQ(Pack(), 0) << seen;
    EXPECT_EQ(state_.LinkStatus, kStatusOk);
    // The drain (the late reply, then 3 s of quiet) and a pack answered at once.
    EXPECT_LT(Since(start), Millis(kLateMs + 3000 + 2000)) << seen;
    return;
  }
  ADD_FAILURE() << "every pack's wait lasted until its late reply:" << seen;
}

// Later than the drain waits, and a wrong pack code. The late byte meets the
// next prompt (which fails), and the programmer's 'O' to that prompt, late as
// well, costs the one after; no pack ever takes a stale byte for its answer
// (that would be a wrong pack), and the link is back within a few commands.
// On a loaded machine the first pack's passes may last until the late byte
// comes: that pack then takes it, its own reply, as a wrong pack.
TEST_F(PtyEndToEnd, AVeryLateWrongReplyIsNeverTakenForALaterAnswer) {
  constexpr int kLateMs = 2600;
  ASSERT_NO_FATAL_FAILURE(Start({"B@1:pack:2", "B@1:late:" + std::to_string(kLateMs)}));
  auto start = Now();
  EXPECT_EQ(Pack(), 1);
  const Millis waited = Since(start);
  if (waited < Millis(kLateMs - 50)) {
    EXPECT_EQ(state_.LinkStatus, kStatusNoPack) << "the first pack's wait lasted " << waited.count() << " ms";
  } else {
    EXPECT_TRUE(state_.LinkStatus == kStatusNoPack || state_.LinkStatus == kStatusWrongPack)
        << "the first pack's wait lasted " << waited.count() << " ms, LinkStatus " << state_.LinkStatus;
  }
  int tries = 0;
  while (Pack() != 0 && ++tries < 4) EXPECT_EQ(state_.LinkStatus, kStatusNoPrompt) << "try " << tries;
  EXPECT_LT(tries, 4);
  EXPECT_LT(Since(start), kLoadStretch * WaitOf(reply_wait::kPack) + Millis(kLateMs + 4 * 1500));
  SlowEchoesAllowed();
  EXPECT_EQ(LoadMonitorFile(), 0) << Shown();
}
// The cable comes out at the pack's prompt (the two prompts of the rate
// negotiation come first).
TEST_F(PtyEndToEnd, APulledCableFailsEveryCommandWithinSeconds) {
  ASSERT_NO_FATAL_FAILURE(Start({"*@3:cable"}));
  const auto start = Now();
  EXPECT_EQ(Pack(), 1);
  EXPECT_EQ(state_.LinkStatus, kStatusNoPrompt);
  EXPECT_EQ(LoadMonitorFile(), 1);
  EXPECT_EQ(shown_.LastText(), "Load MON08E.BIN command error !");
  EXPECT_EQ(LoadDriver(), 1);
  EXPECT_EQ(state_.NoDriver, 1);
  EXPECT_LT(Since(start), Millis(5000));
}

// The programmer gone for good (its process killed): the port hangs up, so
// every command fails at once instead of waiting out its time.
TEST_F(PtyEndToEnd, TheSimulatorKilledFailsEveryCommandAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(Pack(), 0);
  ::kill(sim_->pid(), SIGKILL);
  EXPECT_EQ(sim_->WaitExit(2000), 128 + SIGKILL);
  const auto start = Now();
  EXPECT_EQ(Pack(), 1);
  EXPECT_NE(state_.LinkStatus, kStatusOk);
  EXPECT_EQ(LoadMonitorFile(), 1);
  EXPECT_EQ(shown_.LastText(), "Load MON08E.BIN command error !");
  EXPECT_EQ(LoadDriver(), 1);
  EXPECT_EQ(state_.NoDriver, 1);
  EXPECT_LT(Since(start), Millis(1500));
}

}  // namespace
}  // namespace zolvek::testing
