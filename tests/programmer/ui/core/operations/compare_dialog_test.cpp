// The compare dialog over the simulated programmer on every link: the copy of
// the programmer's buffer at opening and its return at closing, the list of
// differences, runs against the saved contents, ESC, a copy that fails, and
// a return that fails: said, with the copy kept for Retry.
#include "programmer/ui/core/operations/compare_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

uint8_t Pattern(uint32_t a) { return static_cast<uint8_t>(a * 7 + 3); }

// An 8 KB device in the programmer's internal buffer; the chip and the
// buffer both hold the same pattern.
std::pair<uint32_t, uint32_t> PatternDevice() { return Device("INTEL", "87C51FA"); }
void HoldPattern(OpDialogRig& rig) {
  for (uint32_t a = 0; a < 0x2000; ++a) rig.InternalBuffer()[a] = Pattern(a);
  rig.Engine([](sim::programmer::Engine& e) {
    for (uint32_t a = 0; a < 0x2000; ++a) e.GetChip().Program(a, Pattern(a));
  });
  rig.ops_.IdCheckEnabled = 0;
}

// The addresses of the device range where the programmer's buffer does not
// hold the pattern.
int NotPattern(OpDialogRig& rig) {
  int n = 0;
  for (uint32_t a = 0; a < 0x2000; ++a) n += rig.InternalBuffer()[a] != Pattern(a);
  return n;
}

class CompareDialogTest : public ::testing::TestWithParam<int32_t> {
protected:
  CompareDialogTest() : rig_(GetParam(), PatternDevice()), transfers_(*rig_.commands_) { HoldPattern(rig_); }

  OpDialogRig rig_;
  BufferTransfers transfers_;
};

TEST_P(CompareDialogTest, OpeningAndClosingCopiesTheBufferToThePcAndBack) {
  CompareDialog dialog(*rig_.engine_, transfers_, rig_.host_);
  EXPECT_EQ(dialog.Title(), "Compare and Display Error");
  ASSERT_TRUE(dialog.OpenCompare());
  EXPECT_TRUE(dialog.CopyComplete());
  EXPECT_FALSE(rig_.Records('D').empty());
  EXPECT_EQ(rig_.Records('U').size(), 0u);
  EXPECT_EQ(rig_.Records('T').back().in, Bytes{6});
  rig_.InternalBuffer()[0x100] = 0xEE;  // what a Run leaves: device data
  rig_.host_.Clear();
  EXPECT_TRUE(dialog.Close());
  EXPECT_FALSE(rig_.Records('U').empty());
  EXPECT_EQ(NotPattern(rig_), 0);
  // A return that worked says nothing and leaves the panel alone.
  EXPECT_EQ(rig_.host_.events, (std::vector<std::string>{"busy", "idle"}));
}

TEST_P(CompareDialogTest, ARunListsEachDifferenceAndStillPassesAndTheNextComparesWithTheSavedCopy) {
  CompareDialog dialog(*rig_.engine_, transfers_, rig_.host_);
  ASSERT_TRUE(dialog.OpenCompare());
  rig_.Engine([](sim::programmer::Engine& e) { e.GetChip().Program(0x1234, 0x00); });
  rig_.host_.Clear();
  dialog.Run();
  EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{"00001234 : 00 - (00001234 : " +
                                                      std::string(OperationAddressText(Pattern(0x1234)).substr(4)) + ")"}));
  EXPECT_EQ(dialog.Message().Line(0), "OK !                           ");
  EXPECT_EQ(dialog.Counter().Line(0), "001FFF");
  EXPECT_EQ(rig_.host_.Beeps(), "ok");
  EXPECT_EQ(rig_.Records('F').size(), 1u);
  // The run read the device into the programmer's buffer; the next run still
  // compares with the contents saved at opening.
  EXPECT_EQ(rig_.InternalBuffer()[0x1234], 0x00);
  dialog.Run();
  EXPECT_EQ(dialog.Lines().size(), 1u);
  rig_.host_.Clear();
  EXPECT_TRUE(dialog.Close());
  EXPECT_EQ(NotPattern(rig_), 0);
  EXPECT_TRUE(rig_.host_.recorded.Shown().empty());
}

TEST_P(CompareDialogTest, AStreamCompareAgainstThePcBufferAndEscKeepTheLinesListed) {
  rig_.UsePcBuffer();
  for (uint32_t a = 0; a < 0x2000; ++a) rig_.ops_.PcBuffer[a] = Pattern(a);
  rig_.ops_.PcBuffer[0x10] = 0x00;
  rig_.ops_.PcBuffer[0x1800] = 0x00;
  CompareDialog dialog(*rig_.engine_, transfers_, rig_.host_);
  ASSERT_TRUE(dialog.OpenCompare());
  EXPECT_TRUE(rig_.Records('D').empty());
  dialog.Run();
  ASSERT_EQ(dialog.Lines().size(), 2u);
  EXPECT_EQ(dialog.Lines()[0].substr(0, 16), "00000010 : " + OperationAddressText(Pattern(0x10)).substr(4) + " - ");
  EXPECT_EQ(dialog.Message().Line(0), "OK !                           ");

  if (GetParam() == kLinkUsb) return;  // ESC at 64 KB boundaries only
  rig_.keys_.PressAtPoll(platform::Key::Escape, GetParam() == kLinkCom ? 0x1000 : 0x10);
  rig_.host_.Clear();
  dialog.Run();
  EXPECT_EQ(dialog.Lines().size(), 1u);  // the first difference, before the abort
  EXPECT_EQ(dialog.Message().Line(0), "USER Terminated                ");
  EXPECT_EQ(dialog.Message().LineColour(0), TextColour::Failure);
  EXPECT_EQ(rig_.host_.Beeps(), "error");
  EXPECT_TRUE(dialog.Close());
  EXPECT_TRUE(rig_.Records('U').empty());  // nothing of the PC buffer goes back
}

TEST_P(CompareDialogTest, ACopyThatFailsAtOpeningEndsTheDialogAndNothingIsWrittenBack) {
  rig_.prog_->AddFault(Fault("D@1#7:drop"));
  CompareDialog dialog(*rig_.engine_, transfers_, rig_.host_);
  EXPECT_FALSE(dialog.OpenCompare());
  EXPECT_FALSE(dialog.CopyComplete());
  ASSERT_FALSE(rig_.host_.recorded.Shown().empty());
  EXPECT_EQ(rig_.host_.recorded.Shown().back().caption, "Programmer Status");
  // Whoever closes it anyway: the programmer's buffer keeps what it holds.
  rig_.InternalBuffer()[0x300] = 0xEE;
  EXPECT_TRUE(dialog.Close());
  EXPECT_TRUE(rig_.Records('U').empty());
  EXPECT_EQ(rig_.InternalBuffer()[0x300], 0xEE);

  // A second opening on a sound line works.
  rig_.prog_->ClearFaults();
  CompareDialog again(*rig_.engine_, transfers_, rig_.host_);
  EXPECT_TRUE(again.OpenCompare());
}

TEST_P(CompareDialogTest, AFailingLinkDuringARunEndsInTheErrorLineAndTheDialogGoesOn) {
  CompareDialog dialog(*rig_.engine_, transfers_, rig_.host_);
  ASSERT_TRUE(dialog.OpenCompare());
  rig_.prog_->PullCable();
  rig_.host_.Clear();
  const uint32_t start = rig_.clock_.Tick();
  dialog.Run();
  EXPECT_LT(rig_.Since(start), 5000u);
  EXPECT_EQ(dialog.Message().Line(0), "Compare Error!         ");
  EXPECT_EQ(rig_.host_.Beeps(), "error");
  rig_.prog_->PlugCable();
  rig_.host_.Clear();
  dialog.Run();
  EXPECT_EQ(dialog.Message().Line(0), "OK !                           ");
  EXPECT_TRUE(dialog.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, CompareDialogTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

// The user at the return's Retry/Cancel box: each one is answered by the next
// step of the script, Cancel once the script is spent (a return that never
// works cannot go round for ever); every other box with OK. All of them go
// to the host's record.
class BoxUser final : public platform::MessageService {
public:
  explicit BoxUser(OpDialogHost& host) : host_(host) {}
  platform::Answer Show(const platform::Message& m) override {
    host_.Show(m);
    if (m.buttons != platform::Buttons::RetryCancel) return platform::Answer::Ok;
    restoreBoxes.push_back(m);
    if (next_ >= steps.size()) return platform::Answer::Cancel;
    return steps[next_++]();
  }
  void Beep(bool success) override { host_.Beep(success); }

  std::vector<std::function<platform::Answer()>> steps;
  std::vector<platform::Message> restoreBoxes;

private:
  OpDialogHost& host_;
  std::size_t next_ = 0;
};

class CompareRestoreTest;

// A way the return at Close fails, after a Run that read the device (whose
// byte at 0x1234 differs from the buffer's) into the programmer's buffer.
struct RestoreFailure {
  const char* name = "";
  // Before the Run, and before Close.
  std::function<void(CompareRestoreTest&)> beforeRun = {}, beforeClose = {};
  // The programmer answers again.
  std::function<void(OpDialogRig&)> heal = {};
  bool userEnded = false;  // ESC ended it
  bool lasting = false;  // a Retry fails again until the programmer is healed
  // Only on USB, where a compare reads a device of this size in one wait for
  // the whole of it; on COM and LPT every wait of a compare and of the return
  // is shorter than ESC's grace.
  bool usbOnly = false;
};

class CompareRestoreTest : public ::testing::TestWithParam<std::tuple<int, int32_t>> {
public:
  CompareRestoreTest()
      : rig_(Link(), PatternDevice()), transfers_(*rig_.commands_), user_(rig_.state_, rig_.ops_, &rig_.keys_) {
    HoldPattern(rig_);
    rig_.Engine([](sim::programmer::Engine& e) { e.GetChip().Program(0x1234, 0x00); });
  }
  const RestoreFailure& Failure() const;
  int32_t Link() const { return std::get<1>(GetParam()); }

  // Opened and run (the device read into the programmer's buffer, unless the
  // failure has the user end the Run), broken for Close.
  void OpenRunBreak() {
    ASSERT_TRUE(dialog_.OpenCompare());
    if (Failure().beforeRun) Failure().beforeRun(*this);
    dialog_.Run();
    ASSERT_EQ(dialog_.Message().Line(0).rfind(Failure().userEnded ? "USER Terminated" : "OK !", 0), 0u)
        << dialog_.Message().Visible();
    user_.Idle();
    rig_.ops_.OperationBusy = 0;
    Failure().beforeClose(*this);
    rig_.host_.Clear();
  }
  // The box of a return that failed; userEnded: by ESC.
  void ExpectSaidAsFailed(const platform::Message& m, bool userEnded) {
    EXPECT_EQ(m.caption, "Programmer Status");
    EXPECT_EQ(m.icon, platform::Icon::Error);
    const char* opening = userEnded
                              ? "Putting your data back into the programmer's buffer was stopped (USER Terminated)."
                              : "Your data could not be put back into the programmer's buffer.";
    EXPECT_EQ(m.text.rfind(opening, 0), 0u) << m.text;
    EXPECT_NE(m.text.find("It now holds what the compare read from the device, not your data."), std::string::npos)
        << m.text;
    EXPECT_NE(m.text.find("reload the buffer (e.g. from its file) before you program"), std::string::npos) << m.text;
  }

  OpDialogRig rig_;
  BufferTransfers transfers_;
  HookedUser user_;
  CompareDialog dialog_{*rig_.engine_, transfers_, rig_.host_};
  BoxUser boxes_{rig_.host_};
  platform::ScopedMessages boxesShown_{boxes_};
};

void Heal(OpDialogRig& rig) {
  rig.prog_->ClearFaults();
  rig.Engine([](sim::programmer::Engine& e) { e.ClearSilence(); });
}

const RestoreFailure kRestoreFailures[] = {
    {.name = "CablePulled",
     .beforeClose = [](CompareRestoreTest& t) { t.rig_.prog_->PullCable(); },
     .heal = [](OpDialogRig& rig) { rig.prog_->PlugCable(); },
     .lasting = true},
    {.name = "SilentFromTheFirstUpload",
     .beforeClose = [](CompareRestoreTest& t) { t.rig_.prog_->AddFault(Fault("U@1:silent")); },
     .heal = Heal,
     .lasting = true},
    // The prompt of a range register of the first block goes unanswered; the
    // programmer is fine after it.
    {.name = "OneBlockFails",
     .beforeClose = [](CompareRestoreTest& t) { t.rig_.prog_->AddFault(Fault("*@5#0:drop")); },
     .heal = Heal},
    // ESC ends the Run's wait for the whole device on a programmer stuck in
    // the read; the return must first wait for it, and ESC ends that too.
    {.name = "EscEndsItsWait",
     .beforeRun =
         [](CompareRestoreTest& t) {
           t.rig_.prog_->AddFault(Fault("P@1:silent"));
           t.user_.PressAt(t.rig_.clock_.Tick() + 1000);
         },
     .beforeClose =
         [](CompareRestoreTest& t) {
           ASSERT_TRUE(t.rig_.link_->Owes());
           t.user_.PressAt(t.rig_.clock_.Tick() + 1000);
         },
     .heal = Heal,
     .userEnded = true,
     .lasting = true,
     .usbOnly = true},
};

const RestoreFailure& CompareRestoreTest::Failure() const { return kRestoreFailures[std::get<0>(GetParam())]; }

TEST_P(CompareRestoreTest, AFailedReturnIsSaidAndRetryPutsTheKeptCopyBack) {
  OpenRunBreak();
  if (HasFatalFailure()) return;
  bool copyKept = true;
  auto retry = [&](bool heal) {
    return [&, heal] {
      copyKept = copyKept && dialog_.CopyComplete();
      if (heal) Failure().heal(rig_);
      return platform::Answer::Retry;
    };
  };
  if (Failure().lasting) boxes_.steps.push_back(retry(false));
  boxes_.steps.push_back(retry(true));
  EXPECT_TRUE(dialog_.Close());
  ASSERT_EQ(boxes_.restoreBoxes.size(), Failure().lasting ? 2u : 1u);
  // A Retry that fails again fails on its own: the ESC that ended the first
  // try is not taken for it.
  for (std::size_t i = 0; i < boxes_.restoreBoxes.size(); ++i)
    ExpectSaidAsFailed(boxes_.restoreBoxes[i], i == 0 && Failure().userEnded);
  EXPECT_TRUE(copyKept);
  EXPECT_EQ(NotPattern(rig_), 0);
  EXPECT_EQ(rig_.host_.Beeps(), "");
  EXPECT_EQ(rig_.host_.Count("panel " + std::to_string(static_cast<int>(PanelField::BufferChecksum))), 0);
}

TEST_P(CompareRestoreTest, CancelLeavesTheBufferSoAndThePanelNoLongerShowsItsChecksum) {
  OpenRunBreak();
  if (HasFatalFailure()) return;
  std::size_t logged = 0;
  boxes_.steps.push_back([&] {
    logged = rig_.prog_->Log().Size();
    return platform::Answer::Cancel;
  });
  rig_.host_.fields[PanelField::BufferChecksum] = "1234";
  EXPECT_TRUE(dialog_.Close());
  ASSERT_EQ(boxes_.restoreBoxes.size(), 1u);
  ExpectSaidAsFailed(boxes_.restoreBoxes[0], Failure().userEnded);
  EXPECT_EQ(rig_.prog_->Log().Size(), logged);  // nothing more went out
  EXPECT_EQ(rig_.host_.fields[PanelField::BufferChecksum], "----");
  EXPECT_EQ(rig_.host_.events.back(), "panel " + std::to_string(static_cast<int>(PanelField::BufferChecksum)));
  EXPECT_EQ(rig_.host_.Beeps(), "");
  if (std::string(Failure().name) == "CablePulled") {
    EXPECT_EQ(rig_.InternalBuffer()[0x1234], 0x00);  // the device's byte, as the box said
  }
}

std::vector<std::tuple<int, int32_t>> FailuresOnLinks() {
  std::vector<std::tuple<int, int32_t>> cases;
  for (int i = 0; i < static_cast<int>(std::size(kRestoreFailures)); ++i)
    for (int32_t link : {kLinkCom, kLinkLpt, kLinkUsb})
      if (!kRestoreFailures[i].usbOnly || link == kLinkUsb) cases.emplace_back(i, link);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Failures, CompareRestoreTest, ::testing::ValuesIn(FailuresOnLinks()),
                         [](const ::testing::TestParamInfo<std::tuple<int, int32_t>>& info) {
                           return std::string(kRestoreFailures[std::get<0>(info.param)].name) + "_" +
                                  LinkName(std::get<1>(info.param));
                         });

// Without a Run on the internal buffer nothing read the device into it: the
// box does not say it did.
TEST_P(CompareDialogTest, AFailedReturnWithoutARunDoesNotSayTheDeviceIsInTheBuffer) {
  CompareDialog dialog(*rig_.engine_, transfers_, rig_.host_);
  ASSERT_TRUE(dialog.OpenCompare());
  rig_.prog_->PullCable();
  BoxUser boxes(rig_.host_);
  const platform::ScopedMessages shown(boxes);
  EXPECT_TRUE(dialog.Close());
  ASSERT_EQ(boxes.restoreBoxes.size(), 1u);
  const std::string& text = boxes.restoreBoxes[0].text;
  EXPECT_NE(text.find("It may no longer hold your data."), std::string::npos) << text;
  EXPECT_EQ(text.find("read from the device"), std::string::npos) << text;
}

}  // namespace
}  // namespace zolvek::testing
