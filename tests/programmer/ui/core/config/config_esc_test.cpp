// ESC in the configuration, fuse and full-erase waits, which run outside an
// operation (OperationBusy 0): the press reaches the input hook while the
// wait pumps the event queue, ends the wait as the user's (LinkStatus 5),
// the dialog shows its failure line for the step, and the next click
// settles what the programmer still owed and passes. The same for the Auto
// sequence's configuration step and its "Erasing Config now..." erase, which
// show "USER Terminated".
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "programmer/ui/core/config/config_choice.h"
#include "programmer/ui/core/shell/settle_wait_scope.h"
#include "tests/programmer/ui/core/auto/auto_rig.h"
#include "tests/programmer/ui/core/config/config_rig.h"
#include "tests/programmer/ui/core/hooked_user.h"

namespace zolvek::testing {
namespace {

struct ConfigCase {
  const char* name;
  DevicePick device;
  int button;
  std::function<void(ConfigDialog&)> before;  // controls set before the click
  std::function<void(sim::programmer::ChipParams&)> slow;  // the chip's slow step
  uint32_t escMs;  // into the click
  const char* failure;  // line 1 after ESC
  const char* success;  // line 1 after the next click
};

class ConfigEsc : public ::testing::TestWithParam<int32_t> {};

TEST_P(ConfigEsc, EscEndsTheWaitAndTheNextClickPasses) {
  const ConfigCase cases[] = {
      // Family 0x19's option register: the configuration's wait (50 s on
      // COM and LPT, 100 s on USB).
      {"configuration", {0x19}, ctl::kProgram, {},
       [](sim::programmer::ChipParams& c) { c.fuseProgramMs = 30000; }, 3000, "Program error", "Program ok "},
      // Family 0x09's fuses (5 s on COM and LPT, 10 s on USB).
      {"fuses", {0x09}, ctl::kProgram, [](ConfigDialog& d) { d.Click(1434); },
       [](sim::programmer::ChipParams& c) { c.fuseProgramMs = 4000; }, 1000, "Program error", "Program ok "},
      // Family 0x15's Erase: the full erase.
      {"full erase", {0x15}, ctl::kErase, {}, [](sim::programmer::ChipParams& c) { c.chipEraseMs = 9000; }, 3000,
       "Erase error", "Erase ok   "},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRig rig(GetParam(), Pick(c.device), c.slow);
    HookedUser user(rig.state_, rig.ops_);
    auto dialog = rig.Open();
    ASSERT_TRUE(dialog);
    if (c.before) c.before(*dialog);
    const uint32_t start = rig.clock_.Tick();
    user.PressAt(start + c.escMs);
    dialog->Click(c.button);
    const uint32_t took = rig.clock_.Tick() - start;
    EXPECT_TRUE(user.Pressed());
    EXPECT_EQ(rig.ops_.OperationBusy, 0);
    EXPECT_EQ(rig.state_.LinkStatus, kStatusAborted);
    ASSERT_GE(dialog->Lines().size(), 2u);
    EXPECT_EQ(dialog->Lines()[1].text, c.failure);
    EXPECT_EQ(dialog->Lines()[1].tone, LineTone::Red);
    EXPECT_GE(took, c.escMs + HelpHookProc::kEscGraceMs);
    EXPECT_LE(took, c.escMs + HelpHookProc::kEscGraceMs + 100);

    user.Idle();
    dialog->Click(c.button);
    EXPECT_EQ(dialog->Lines()[1].text, c.success);
    EXPECT_EQ(rig.state_.LinkStatus, kStatusOk);
    EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
  }
}

// The Auto sequence's configuration step and the configuration erase of its
// erase step: the step's user-abort line, then a Run that passes.
TEST_P(ConfigEsc, TheAutoConfigurationStepsShowTheUsersAbort) {
  struct AutoCase {
    const char* name;
    DevicePick device;
    int step;
    std::function<void(sim::programmer::ChipParams&)> slow;
    const char* aborted;  // the panel after ESC
    const char* passed;
  };
  const AutoCase cases[] = {
      {"configuration", {0x19}, autobox::kConfig, [](sim::programmer::ChipParams& c) { c.fuseProgramMs = 30000; },
       "Program config...\nUSER Terminated", "Program config OK !"},
      {"configuration erase", {0x12}, autobox::kErase,
       [](sim::programmer::ChipParams& c) { c.chipEraseMs = 4000; },
       "Erasing Config now...\nUSER Terminated", "Erase OK!"},
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.name);
    AutoRig rig(GetParam());
    rig.Start(Pick(c.device), c.slow);
    HookedUser user(rig.state_, rig.ops_);
    AutoBox& box = rig.Open(AutoProcedure::General);
    for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes())) box.SetChecked(b.id, b.id == c.step);
    // The chip erase of the erase step takes 4 s; ESC comes in the
    // configuration erase after it.
    user.PressAt(rig.clock_.Tick() + (c.step == autobox::kErase ? 5000 : 3000));
    box.Run();
    EXPECT_TRUE(user.Pressed());
    EXPECT_EQ(rig.state_.LinkStatus, kStatusAborted);
    EXPECT_EQ(rig.Results(), c.aborted);
    user.Idle();
    rig.ops_.OperationBusy = 0;
    box.Run();
    EXPECT_EQ(rig.Results(), c.passed);
    EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
  }
}

// After ESC in family 0x19's configuration wait the programmer still owes
// its answer: Close returns at once and sends nothing; Program first waits
// for it, saying so on line 0, and then passes.
TEST_P(ConfigEsc, AfterEscCloseIsAtOnceAndTheNextClickSaysItWaits) {
  ConfigRig rig(GetParam(), Pick({0x19}), [](sim::programmer::ChipParams& c) { c.fuseProgramMs = 30000; });
  HookedUser user(rig.state_, rig.ops_);
  auto dialog = rig.Open();
  ASSERT_TRUE(dialog);
  user.PressAt(rig.clock_.Tick() + 3000);
  dialog->Click(ctl::kProgram);
  ASSERT_EQ(rig.state_.LinkStatus, kStatusAborted);
  ASSERT_TRUE(rig.link_->Owes());
  user.Idle();

  struct Seen final : ConfigView {
    ConfigDialog* d = nullptr;
    bool waiting = false;
    void Refresh() override { waiting = waiting || (!d->Lines().empty() && d->Lines()[0].text == kSettleWaitLine); }
  } view;
  view.d = dialog.get();
  dialog->SetView(&view);

  const std::size_t logged = rig.prog_->Log().Size();
  {
    auto other = rig.Make();
    ASSERT_TRUE(other);
    const uint32_t start = rig.clock_.Tick();
    EXPECT_EQ(other->Click(ctl::kClose), After::Close);
    EXPECT_LE(rig.clock_.Tick() - start, 20u);
    EXPECT_EQ(rig.prog_->Log().Size(), logged);
    EXPECT_TRUE(rig.link_->Owes());
  }

  dialog->Click(ctl::kProgram);
  EXPECT_TRUE(view.waiting);
  EXPECT_NE(dialog->Lines()[0].text, kSettleWaitLine);
  EXPECT_EQ(dialog->Lines()[1].text, "Program ok ");
  EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, ConfigEsc, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
