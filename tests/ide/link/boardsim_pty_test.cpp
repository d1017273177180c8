// End to end: vx930-boardsim as a child process on a pseudo-terminal, COM1
// pointed at it through the environment, the real serial port and real time.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ide/image/hex_decoder.h"
#include "ide/link/cmd_set.h"
#include "ide/link/load_progress_form.h"
#include "ide/link/tx_rom.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/support/board_sim_process.h"
#include "tests/support/log_excerpt.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_app.h"

namespace vx930 {
namespace {

using Steady = std::chrono::steady_clock;

long MsSince(Steady::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count());
}

using testing::BoardSimProcess;
using testing::ScopedEnv;

// Real time on a shared machine: the simulator is a process that may wait for
// a processor, so now and then a reply comes later than a command's read
// allows. Where that is not what a test is about, the test says what it saw
// and tries again on a fresh board, a few times at most; every outcome that
// is taken must be one the program may give. A failed test prints what it
// did (ticks of the clock the board's log uses), the messages shown and the
// board's frame log.
class BoardSimTest : public ::testing::Test {
protected:
  static constexpr int kAttempts = 4;

  // Ends the simulator before (if any), starts one with `args`, points COM1
  // at it and opens the command set.
  void Start(std::vector<std::string> args = {}) {
    EndSim();
    logPath_ = (dir_ / ("frames-" + std::to_string(++starts_) + ".log")).string();
    args.insert(args.end(), {"--log", logPath_});
    partsAtStart_ = FailureParts();
    std::string shown;
    for (const auto& a : args) shown += " " + a;
    Note("vx930-boardsim" + shown);
    sim = std::make_unique<BoardSimProcess>(std::move(args));
    const std::string path = sim->ReadLine();
    ASSERT_FALSE(path.empty()) << "vx930-boardsim did not start: " << testing::kBoardSimPath;
    env = std::make_unique<ScopedEnv>("COM1", path);
    port = std::make_unique<COM_Port>(1);
    ASSERT_TRUE(port->OpenPort()) << path;
    cmd = std::make_unique<CCmdSet>(port.get());
  }
  void TearDown() override { EndSim(); }

  // A line of what the test did, stamped with the tick the board's log uses.
  void Note(const std::string& what) {
    notes_ += "  " + std::to_string(platform::CurrentClock().Tick()) + " " + what + "\n";
  }

  // Reads the board's code memory back through the command set. A block
  // whose read fails is asked again (the board may have answered late); a
  // block read back different fails at once.
  bool CodeMemoryEquals(const CodeImage& image) {
    std::array<uint8_t, 64> block;
    for (uint32_t a = 0; a < 0x10000; a += 64) {
      int tries = 0;
      while (!cmd->RxROMBlock(static_cast<uint16_t>(a), block)) {
        Note("no code block at " + std::to_string(a) + " on try " + std::to_string(tries + 1));
        if (++tries == kAttempts) {
          ADD_FAILURE() << "no code block at " << a << " in " << kAttempts << " tries";
          return false;
        }
      }
      if (!std::equal(block.begin(), block.end(), image.begin() + a)) {
        ADD_FAILURE() << "code differs in the block at " << a;
        return false;
      }
    }
    return true;
  }

  std::string Shown() const {
    std::string all;
    for (const auto& t : messages.Texts()) all += "\n  \"" + t + "\"";
    return all.empty() ? " none" : all;
  }

  platform::RecordingMessages messages;
  platform::ScopedMessages scope{messages};
  std::unique_ptr<BoardSimProcess> sim;
  std::unique_ptr<ScopedEnv> env;
  std::unique_ptr<COM_Port> port;
  std::unique_ptr<CCmdSet> cmd;

private:
  static int FailureParts() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }
  // Closes the link and ends the simulator; when the test failed while it
  // served, prints what the test did, the messages and the board's log.
  void EndSim() {
    cmd.reset();
    port.reset();
    env.reset();
    if (!sim) return;
    sim.reset();
    if (FailureParts() == partsAtStart_) return;
    std::cout << "what the test did (ms):\n"
              << notes_ << "messages shown:" << Shown() << "\nthe board's frame log (ms):\n"
              << testing::LogExcerpt(logPath_);
  }

  testing::ScratchDir dir_{"boardsim_pty"};
  std::string logPath_;
  std::string notes_;
  int starts_ = 0;
  int partsAtStart_ = 0;
};

TEST_F(BoardSimTest, AHexProgramDownloadedOverThePtyIsWhatCodeMemoryHolds) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto image = std::make_unique<CodeImage>();
  CDecodeHex decoder(image.get());
  ASSERT_TRUE(decoder.LoadHexFile(VX_FIXTURES_DIR "/sdcc/arith.ihx"));
  ASSERT_TRUE(cmd->EraseChip());
  TTxROM rom(*cmd, *image);
  rom.Start();
  rom.Join();
  ASSERT_TRUE(rom.GetSuccess());
  Note("downloaded");
  EXPECT_TRUE(CodeMemoryEquals(*image));
  EXPECT_TRUE(messages.Shown().empty()) << Shown();
}

TEST_F(BoardSimTest, TheDownloadDialogRunsAFullImageToItsEnd) {
  testing::TestApp();
  ASSERT_NO_FATAL_FAILURE(Start());
  auto image = std::make_unique<CodeImage>();
  std::mt19937 rng(57600);
  std::generate(image->begin(), image->end(), [&] { return static_cast<uint8_t>(rng()); });

  TLoadProgressForm form(cmd.get(), *image);
  EXPECT_EQ(form.exec(), QDialog::Accepted) << Shown();
  Note("the dialog closed");
  EXPECT_TRUE(messages.Shown().empty()) << Shown();
  EXPECT_TRUE(CodeMemoryEquals(*image));
}

// The poll gives up after its time, whatever the number of busy answers: a
// pty, which has no baud rate, brings thousands of them in that time. A busy
// check that the simulator answered later than its reads allow fails the read
// on the link instead (NotReady false), before the poll's time: that says
// nothing of the poll's bound, so the read is tried again on a fresh board.
TEST_F(BoardSimTest, ABoardStuckAtBusyFailsTheReadWithinItsBound) {
  std::string seen;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(Start({"--fault", "0C:busy"}));
    std::array<uint8_t, 58> sfr{};
    const auto start = Steady::now();
    EXPECT_FALSE(cmd->RxSFR(sfr));
    const long ms = MsSince(start);
    const std::string outcome = (cmd->NotReady() ? "not ready after " : "the link failed after ") +
                                std::to_string(ms) + " ms";
    Note(outcome);
    seen += "\n  attempt " + std::to_string(attempt) + ": " + outcome;
    if (!cmd->NotReady()) continue;
    // The poll counts whole ticks of a millisecond clock, so it may end up to
    // one tick before the limit measured here. The slack above it covers the
    // last busy check and a loaded machine; a poll bounded by its count of
    // answers would end far from the limit either way.
    EXPECT_GE(ms, static_cast<long>(CCmdSet::kBusyPollLimitMs) - 2) << seen;
    EXPECT_LT(ms, static_cast<long>(CCmdSet::kBusyPollLimitMs) + 1000) << seen;
    // Commands without a poll still work.
    EXPECT_TRUE(cmd->ResetICE());
    return;
  }
  ADD_FAILURE() << "the poll never ran its course:" << seen;
}

// A board that answers busy a little longer than usual (after a reset, or
// while it gathers a list) is waited for: its 1500 busy answers come in far
// less than the poll's time on a fast line. On a machine so loaded that they
// do not, the read may give up, but never before the poll's time; a read that
// failed on the link (a busy check answered later than its reads allow) is
// tried again on a fresh board.
TEST_F(BoardSimTest, ABoardBusyForManyFastAnswersIsWaitedFor) {
  std::string seen;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(Start({"--fault", "0C:busy:1500"}));
    std::array<uint8_t, 58> sfr{};
    const auto start = Steady::now();
    const bool read = cmd->RxSFR(sfr);
    const long ms = MsSince(start);
    const std::string outcome = (read              ? "read after "
                                 : cmd->NotReady() ? "not ready after "
                                                   : "the link failed after ") +
                                std::to_string(ms) + " ms";
    Note(outcome);
    seen += "\n  attempt " + std::to_string(attempt) + ": " + outcome;
    if (read) {
      EXPECT_EQ(sfr[kSfrIndexSP], 0x07) << seen;
      return;
    }
    if (cmd->NotReady()) {
      EXPECT_GE(ms, static_cast<long>(CCmdSet::kBusyPollLimitMs)) << seen;
      return;
    }
  }
  ADD_FAILURE() << "every read failed on the link:" << seen;
}

// On real time and the real port: one block answered 300 ms late, the
// replies queued behind it coming one by one, and a block refused after it.
// How many tries the late block costs depends on timing, so the download may
// end either way; what it may never do is pass as complete with a block the
// board did not take. An erase that the simulator answered too late for both
// its tries tells nothing of that, and is tried again on a fresh board.
TEST_F(BoardSimTest, ALateBlockReplyThenARefusedBlockNeverPassesAsComplete) {
  testing::TestApp();
  const std::string eraseFailed = "Erase Chip Failed, Please Check Link!!";
  for (const char* refused : {"01@8:failblock:12", "01@9:failblock:12"}) {
    SCOPED_TRACE(refused);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      ASSERT_NO_FATAL_FAILURE(Start({"--fault", "01@6:late:300", "--fault", refused}));
      auto image = std::make_unique<CodeImage>();
      image->fill(0xFF);
      std::mt19937 rng(300);
      std::generate_n(image->begin(), 16 * 64, [&] { return static_cast<uint8_t>(rng()); });
      messages.Clear();
      const auto start = Steady::now();
      TLoadProgressForm form(cmd.get(), *image);
      // A download that stalled waits for OK, which nobody presses here: the
      // test closes it and fails instead of hanging.
      bool stuck = false;
      QTimer::singleShot(60000, &form, [&] {
        stuck = true;
        form.done(QDialog::Rejected);
      });
      const int result = form.exec();
      const std::string outcome = std::string(result == QDialog::Accepted ? "accepted" : "rejected") + " after " +
                                  std::to_string(MsSince(start)) + " ms, messages:" + Shown();
      Note(std::string(refused) + ": the download " + outcome);
      EXPECT_FALSE(stuck) << "the dialog was still open after 60 s; " << outcome;
      if (result == QDialog::Accepted) {
        EXPECT_TRUE(messages.Shown().empty()) << outcome;
        EXPECT_TRUE(CodeMemoryEquals(*image)) << outcome;
        break;
      }
      if (messages.Texts() == std::vector<std::string>{eraseFailed} && attempt < kAttempts) continue;
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Download Program Failed !! Please Check Link "})
          << outcome;
      break;
    }
  }
}

// Real time on a shared machine: the slack covers scheduling delays of a
// loaded machine; a command that retried without bound would take seconds.
TEST_F(BoardSimTest, ASilentOrGarblingBoardFailsEachCommandWithinItsTries) {
  constexpr long kSlackMs = 700;
  for (const char* fault : {"*:none", "*:badsum", "*:wrongcode", "*:short"}) {
    SCOPED_TRACE(fault);
    ASSERT_NO_FATAL_FAILURE(Start({"--fault", fault}));
    auto start = Steady::now();
    EXPECT_FALSE(cmd->ResetICE());
    EXPECT_LT(MsSince(start), 3 * 105 + kSlackMs);
    std::array<uint8_t, 64> block{};
    start = Steady::now();
    EXPECT_FALSE(cmd->RxInRAM(block, 0));
    EXPECT_LT(MsSince(start), 2 * 105 + kSlackMs);
    uint8_t status = 0;
    start = Steady::now();
    EXPECT_FALSE(cmd->BusyCheck(status));
    EXPECT_LT(MsSince(start), 4 * CCmdSet::kBusyReadMs + 20 + kSlackMs);
    Note(std::string(fault) + " done");
  }
}

TEST_F(BoardSimTest, AHangUpFailsTheCommandsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start({"--fault", "05:hangup"}));
  EXPECT_FALSE(cmd->ResetICE());  // the frame that hangs up is not answered
  const auto start = Steady::now();
  uint8_t status = 0;
  EXPECT_FALSE(cmd->BusyCheck(status));
  EXPECT_FALSE(cmd->RunICE());
  EXPECT_LT(MsSince(start), 1500);
}

}  // namespace
}  // namespace vx930
