// The configuration dialogs while the programmer still owes what an
// ESC-ended wait was for. Every kind opens sending nothing (the register
// read of its opening needs the programmer: it waits, and ESC ends it as
// well), closes at once sending nothing, and the first button after the
// programmer answers again sends the put-off preparation first. A button
// that meets the debt says so on result line 0; ESC in that wait ends the
// button's work as the user's, nothing of it sent, though the programmer
// answers within ESC's grace; the next click passes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programmer/ui/core/config/config_choice.h"
#include "programmer/ui/core/config/voltage_dialog.h"
#include "programmer/ui/core/shell/settle_wait_scope.h"
#include "tests/programmer/ui/core/config/config_rig.h"
#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/owing.h"

namespace zolvek::testing {
namespace {

// A chip whose full erase outlasts ESC's grace.
void SlowErase(sim::programmer::ChipParams& c) { c.chipEraseMs = 4000; }

class ConfigOwed : public ::testing::TestWithParam<int32_t> {};

TEST_P(ConfigOwed, EveryKindOpensAndClosesSendingNothingAndItsFirstButtonPreparesFirst) {
  struct Kind {
    const char* name;
    DevicePick device;
    std::optional<ConfigProcedure> procedure;  // none: the voltage dialog
    bool reads;  // its opening reads the programmer's registers
    bool prepares;  // it polls the start key, so it prepares the programmer
    int button;  // one that works on the chip (0: none)
  };
  const Kind kinds[] = {
      {"config option", {0x19}, ConfigProcedure::Option, true, true, ctl::kRead},
      {"clock mode", {0x05}, ConfigProcedure::ClockMode, true, true, ctl::kRead},
      {"option word", {0x24}, ConfigProcedure::OptionWord, true, true, ctl::kRead},
      {"option byte", {0x21}, ConfigProcedure::OptionByte, true, true, ctl::kRead},
      {"hardware byte", {0x1D}, ConfigProcedure::HardwareByte, true, false, ctl::kRead},
      {"serial fuse", {0x1E}, ConfigProcedure::SerialFuse, false, false, kSerialRead},
      {"voltage", {0x19}, std::nullopt, true, false, 0},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    ConfigRig rig(GetParam(), Pick(k.device), SlowErase);
    const DeviceTypeRecord& device = *rig.ops_.CurrentDevice();
    const auto make = [&]() -> std::unique_ptr<ConfigDialog> {
      if (!k.procedure) return std::make_unique<VoltageDialog>(*rig.engine_, rig.config_, device);
      return rig.Make();
    };
    if (k.procedure) {
      const auto choice = ChooseConfigDialog(device);
      ASSERT_TRUE(choice && choice->procedure == *k.procedure) << device.name;
    }
    HookedUser user(rig.state_, rig.ops_);
    LeaveOwing(*rig.engine_, *rig.prog_, user, Owing::Silent, 1000);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::size_t logged = rig.prog_->Log().Size();

    // Opened: a register read waits for what is owed, until ESC ends it.
    const auto open = [&] {
      auto dialog = make();
      const uint32_t start = rig.clock_.Tick();
      if (k.reads) user.PressAt(start + 1000);
      dialog->Open();
      EXPECT_LE(rig.clock_.Tick() - start, k.reads ? 1000 + kEscEndsWithinMs : kAtOnceMs);
      EXPECT_EQ(rig.prog_->Log().Size(), logged);
      EXPECT_TRUE(rig.link_->Owes());
      user.Idle();
      return dialog;
    };
    auto dialog = open();
    const uint32_t start = rig.clock_.Tick();
    EXPECT_EQ(dialog->Click(ctl::kClose), After::Close);
    EXPECT_LE(rig.clock_.Tick() - start, kAtOnceMs);
    EXPECT_EQ(rig.prog_->Log().Size(), logged);
    EXPECT_TRUE(rig.link_->Owes());  // what is owed stays for the next command
    if (!k.button) continue;

    // Opened again, then the programmer answers: the button's work first
    // waits out what was owed, then prepares (where the dialog does) and
    // goes on.
    dialog = open();
    rig.prog_->ClearFaults();
    rig.Forget();
    dialog->Click(k.button);
    const std::string letters = rig.TakenLetters();
    const std::string first = k.prepares ? "TV" : "V";
    EXPECT_EQ(letters.substr(0, first.size()), first) << letters;
    EXPECT_EQ(rig.state_.LinkStatus, kStatusOk) << letters;
    if (dialog->HasResultPanel())
      EXPECT_EQ(dialog->Lines().at(1).tone, LineTone::Blue) << dialog->Lines().at(1).text;
    else
      EXPECT_TRUE(rig.Messages().empty()) << rig.Messages().front();  // a failure would say so in a box
    EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
  }
}

// A dialog's line 0 in the window as the view saw it refreshed: whether the
// waiting line was shown.
struct SeenLines final : ConfigView {
  explicit SeenLines(ConfigDialog& d) : dialog(d) { d.SetView(this); }
  void Refresh() override {
    waiting = waiting || (!dialog.Lines().empty() && dialog.Lines()[0].text == kSettleWaitLine);
  }
  ConfigDialog& dialog;
  bool waiting = false;
};

// The button's wait for what the programmer owes (a full erase it hung in
// half a second before its end) is said on line 0, and ESC ends the button's
// work as the user's: the programmer goes on 300 ms after the press and
// answers within the grace, or stays hung. The click after passes.
TEST_P(ConfigOwed, EscInAButtonsWaitEndsItAsTheUsersAndTheNextClickPasses) {
  struct Case {
    const char* name;
    DevicePick device;
    int button;
    const char* passed;  // line 1 after the next click
    bool resumes;  // the programmer goes on within the grace
  };
  const Case cases[] = {
      {"program, answered within the grace", {0x19}, ctl::kProgram, "Program ok ", true},
      {"program, never answered", {0x19}, ctl::kProgram, "Program ok ", false},
      {"erase, answered within the grace", {0x15}, ctl::kErase, "Erase ok   ", true},
      {"erase, never answered", {0x15}, ctl::kErase, "Erase ok   ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRig rig(GetParam(), Pick(c.device), SlowErase);
    HookedUser user(rig.state_, rig.ops_);
    auto dialog = rig.Open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->HasResultPanel());
    LeaveOwing(*rig.engine_, *rig.prog_, user, Owing::Stalled, 4000, 3500);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const int tones = rig.sounds_.tones;
    const std::string letters = rig.Letters();
    SeenLines seen(*dialog);

    const uint32_t start = rig.clock_.Tick();
    user.PressAt(start + 1000);
    if (c.resumes) user.At(start + 1300, [&] { rig.prog_->Resume(); });
    dialog->Click(c.button);
    EXPECT_TRUE(user.Pressed());
    EXPECT_TRUE(seen.waiting);
    EXPECT_LE(rig.clock_.Tick() - start, 1000 + kEscEndsWithinMs);
    EXPECT_EQ(rig.state_.LinkStatus, kStatusAborted);
    EXPECT_EQ(LineTexts(*dialog), (std::vector<std::string>{"USER Terminated", "", "", ""}));
    EXPECT_EQ(dialog->Lines()[0].tone, LineTone::Red);
    EXPECT_GT(rig.sounds_.tones, tones);  // the error beep
    // Nothing of the click went out (the ended erase's own record may close).
    const std::string now = rig.Letters();
    EXPECT_EQ(now.substr(0, letters.size()), letters);
    EXPECT_EQ(now.find_first_not_of('P', letters.size()), std::string::npos) << now;
    EXPECT_EQ(rig.link_->Owes(), !c.resumes);

    user.Idle();
    if (!c.resumes) rig.prog_->Resume();
    dialog->Click(c.button);
    EXPECT_EQ(dialog->Lines()[1].text, c.passed);
    EXPECT_EQ(rig.state_.LinkStatus, kStatusOk);
    EXPECT_FALSE(rig.link_->Owes());
    EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
  }
}

// The main window's status bar, part 0.
class StatusBar final : public StatusSink {
public:
  void SetStatusText(int part, const std::string& text) override {
    if (part == 0) texts.push_back(text);
  }
  void SetMainProgress(int) override {}
  std::vector<std::string> texts;
};

// A dialog without result lines (family 0x21's option bits) leaves the say
// of a button's wait to the line under it, the status bar; ESC in that wait
// ends the button's work as the user's, said in a box as its other
// failures are.
TEST_P(ConfigOwed, ADialogWithoutResultLinesSaysTheUsersEndInABox) {
  ConfigRig rig(GetParam(), Pick({0x21}), SlowErase);
  StatusBar bar;
  rig.progress_.SetSinks(&bar, &rig.sounds_);
  const SettleWaitScope statusLine(rig.state_, [&](bool waiting) { rig.progress_.ShowSettleWait(waiting); });
  HookedUser user(rig.state_, rig.ops_);
  auto dialog = rig.Open();
  ASSERT_TRUE(dialog);
  ASSERT_FALSE(dialog->HasResultPanel());
  LeaveOwing(*rig.engine_, *rig.prog_, user, Owing::Stalled, 4000, 3500);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.progress_.SetStatusText("Ready");
  bar.texts.clear();
  const std::string letters = rig.Letters();

  const uint32_t start = rig.clock_.Tick();
  user.PressAt(start + 1000);
  user.At(start + 1300, [&] { rig.prog_->Resume(); });
  dialog->Click(ctl::kRead);
  EXPECT_TRUE(user.Pressed());
  EXPECT_LE(rig.clock_.Tick() - start, 1000 + kEscEndsWithinMs);
  EXPECT_EQ(bar.texts, (std::vector<std::string>{"Programmer busy...", "Ready"}));
  EXPECT_EQ(rig.state_.LinkStatus, kStatusAborted);
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{"USER Terminated"});
  const std::string now = rig.Letters();
  EXPECT_EQ(now.substr(0, letters.size()), letters);
  EXPECT_EQ(now.find_first_not_of('P', letters.size()), std::string::npos) << now;

  user.Idle();
  rig.host_.recorded.Clear();
  dialog->Click(ctl::kRead);
  EXPECT_EQ(rig.state_.LinkStatus, kStatusOk);
  EXPECT_TRUE(rig.Messages().empty()) << rig.Messages().front();
  EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, ConfigOwed, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
