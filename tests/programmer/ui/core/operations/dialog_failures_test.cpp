// Every operation dialog on every link, when the programmer goes away during
// a Run (the cable pulled, or the programmer falling silent after it took
// the command): the Run ends within the time its waits allow, with a failure
// line in dark red and the error beep; the dialog is not left running; and
// once the programmer answers again, the next Run passes.
#include <gtest/gtest.h>

#include <functional>

#include "programmer/ui/core/operations/compare_dialog.h"
#include "programmer/ui/core/operations/erase_dialogs.h"
#include "programmer/ui/core/operations/lock_dialogs.h"
#include "programmer/ui/core/operations/program_dialog.h"
#include "programmer/ui/core/operations/signature_dialog.h"
#include "programmer/ui/core/operations/simple_dialogs.h"
#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

struct DialogCase {
  const char* name;
  std::pair<uint32_t, uint32_t> (*device)();
  std::function<std::unique_ptr<OperationDialog>(OpDialogRig&, BufferTransfers&)> make;
  // The longest the Run may take when the programmer falls silent after its
  // first operation command, in virtual ms on COM (a program page of 256
  // bytes at 100 ms a byte, 25.6 s; an erase waits for as long as the
  // device's erase can take, 20 s and 1 ms a byte of 8 KB here and of 64 KB
  // for the block erase).
  uint32_t silentBoundMs;
  // The same on USB, when not twice COM's: a device of 64 KB or less is
  // worked without page handshakes, its status awaited for the whole
  // device at the slowest chip's pace (32 KB programmed at 100 ms a byte,
  // 3277 s; read or checked at 4 ms, 131 s).
  uint32_t usbSilentBoundMs = 0;
};

template <class D>
std::function<std::unique_ptr<OperationDialog>(OpDialogRig&, BufferTransfers&)> Maker() {
  return [](OpDialogRig& rig, BufferTransfers&) { return std::make_unique<D>(*rig.engine_, rig.host_); };
}

const DialogCase kCases[] = {
    {"Program", [] { return Device("INTEL", "87C51FC"); }, Maker<ProgramDialog>(), 30000, 3290000},
    {"Read", [] { return Device("INTEL", "87C51FC"); }, Maker<ReadDialog>(), 10000, 140000},
    {"Blank", [] { return Device("INTEL", "87C51FC"); }, Maker<BlankDialog>(), 10000, 140000},
    {"Verify", [] { return Device("INTEL", "87C51FC"); }, Maker<VerifyDialog>(), 10000, 140000},
    {"Compare", [] { return Device("INTEL", "87C51FC"); },
     [](OpDialogRig& rig, BufferTransfers& t) {
       auto d = std::make_unique<CompareDialog>(*rig.engine_, t, rig.host_);
       EXPECT_TRUE(d->OpenCompare());
       return std::unique_ptr<OperationDialog>(std::move(d));
     },
     10000, 140000},
    {"Erase", [] { return Device("ISSI", "IS89C52A"); }, Maker<EraseDialog>(), 32000},
    {"BlockErase", [] { return Device("PHILIPS", "89C51RD2xx"); }, Maker<BlockEraseDialog>(), 90000},
    {"LockBit", [] { return Device("INTEL", "87C51FC"); }, Maker<LockBitDialog>(), 5000},
    {"MultiLockBit", [] { return Device("HYNIX", "HMS99C52"); }, Maker<MultiLockBitDialog>(), 5000},
    {"LockStatus", [] { return Device("ATMEL", "T89C51RD2"); }, Maker<LockBitStatusDialog>(), 5000},
    {"LockSbStatus", [] { return Device("LG Semicon", "HMS87C1202"); }, Maker<LockBitSbStatusDialog>(), 5000},
    {"Signature", [] { return Device("ISSI", "IS89C52A"); }, Maker<SignatureDialog>(), 5000},
};

class DialogFailuresTest : public ::testing::TestWithParam<std::tuple<int, int32_t>> {
protected:
  const DialogCase& Case() const { return kCases[std::get<0>(GetParam())]; }
  int32_t Link() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    rig_ = std::make_unique<OpDialogRig>(Link(), Case().device());
    ASSERT_FALSE(HasFatalFailure());
    rig_->ops_.IdCheckEnabled = 0;
    rig_->ops_.LockSelection = 1;
    // The programmer's buffer and the chip agree, so verify and compare pass.
    std::fill(rig_->InternalBuffer().begin(), rig_->InternalBuffer().end(), 0xFF);
    transfers_ = std::make_unique<BufferTransfers>(*rig_->commands_);
    dialog_ = Case().make(*rig_, *transfers_);
    dialog_->Open();
  }
  void TearDown() override {
    dialog_.reset();
    transfers_.reset();
    rig_.reset();
  }

  // A red line in either field, the error beep, nothing left running.
  void ExpectFailureShown() {
    bool red = false;
    for (const TextField* f : {&dialog_->Message(), &dialog_->Counter()})
      for (int n = 0; n < TextField::kMaxLines; ++n) red = red || f->LineColour(n) == TextColour::Failure;
    EXPECT_TRUE(red) << dialog_->Message().Visible();
    EXPECT_NE(rig_->host_.Beeps().find("error"), std::string::npos) << rig_->host_.Beeps();
    EXPECT_FALSE(dialog_->Running());
  }
  // The next Run passes.
  void ExpectNextRunPasses() {
    rig_->host_.Clear();
    dialog_->Run();
    const std::string beeps = rig_->host_.Beeps();
    EXPECT_TRUE(beeps == "ok" || beeps == "default") << beeps << "\n" << dialog_->Message().Visible();
  }

  std::unique_ptr<OpDialogRig> rig_;
  std::unique_ptr<BufferTransfers> transfers_;
  std::unique_ptr<OperationDialog> dialog_;
};

TEST_P(DialogFailuresTest, APulledCableFailsTheRunAtOnceAndTheNextRunPassesOnceItIsBack) {
  rig_->prog_->PullCable();
  const uint32_t start = rig_->clock_.Tick();
  dialog_->Run();
  EXPECT_LT(rig_->Since(start), 5000u);
  ExpectFailureShown();
  rig_->prog_->PlugCable();
  ExpectNextRunPasses();
}

TEST_P(DialogFailuresTest, AProgrammerThatFallsSilentFailsTheRunInBoundedTime) {
  rig_->prog_->AddFault(Fault("P@1:silent"));
  const uint32_t start = rig_->clock_.Tick();
  dialog_->Run();
  // USB passes are twice as long as COM's.
  const uint32_t usbBound = Case().usbSilentBoundMs ? Case().usbSilentBoundMs : 2 * Case().silentBoundMs;
  EXPECT_LT(rig_->Since(start), Link() == kLinkUsb ? usbBound : Case().silentBoundMs);
  ExpectFailureShown();
  rig_->prog_->ClearFaults();
  rig_->Engine([](sim::programmer::Engine& e) { e.ClearSilence(); });
  ExpectNextRunPasses();
}

TEST_P(DialogFailuresTest, AnIdCheckThatNeverReachedTheChipSaysWhatTheLinkDid) {
  if (std::string(Case().name) == "Signature") GTEST_SKIP() << "no ID check before its reading";
  if (rig_->ops_.CurrentDevice()->idCheck != 1) GTEST_SKIP() << "a device without an ID check";
  rig_->ops_.IdCheckEnabled = 1;
  struct Failure {
    const char* fault;
    const char* line;
  };
  // A programmer that was restarted meanwhile answers the pack check wrongly
  // or not at all; a chip of another type gives other codes.
  const Failure failures[] = {
      {"B@1:pack", "PACK Error !"},
      {"B@1:nopack", "Time out !"},
      {"*:chipid:010203", "ID"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.fault);
    rig_->prog_->ClearFaults();
    rig_->prog_->AddFault(Fault(f.fault));
    rig_->host_.Clear();
    dialog_->Run();
    ExpectFailureShown();
    const std::string shown = dialog_->Message().Visible();
    EXPECT_NE(shown.find(f.line), std::string::npos) << shown;
    if (std::string(f.line) != "ID") {
      EXPECT_EQ(shown.find("ID"), std::string::npos) << shown;
    }
  }
  rig_->prog_->ClearFaults();
  ExpectNextRunPasses();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFailuresTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kCases))),
                                            ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int32_t>>& info) {
                           return std::string(kCases[std::get<0>(info.param)].name) + "_" +
                                  LinkName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace zolvek::testing
