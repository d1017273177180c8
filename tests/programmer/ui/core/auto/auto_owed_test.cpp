// The Auto dialog while the programmer still owes what an ESC-ended wait was
// for: opening, the serial-number dialog's Cancel and closing send nothing
// and return at once; the preparation put off at opening is the Auto box's
// own (the serial-number dialog's Cancel leaves it due) and goes out before
// the Run's first commands once the programmer answers; a Run that meets
// the debt says so on result line 0, and ESC in that wait ends the Run as
// the user's with nothing of it sent, though the programmer answers within
// ESC's grace; the Run after passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/programmer/ui/core/auto/auto_rig.h"
#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/owing.h"

namespace zolvek::testing {
namespace {

// A device whose chip erases electrically, its full erase outlasting ESC's
// grace.
std::pair<uint32_t, uint32_t> Erasable() {
  return FindDevice([](uint32_t, uint32_t, const DeviceTypeRecord& d) { return d.family == 0x15 && d.eraseKind != 0; });
}
void SlowErase(sim::programmer::ChipParams& c) { c.chipEraseMs = 4000; }

void TickOnly(AutoBox& box, int id) {
  for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes())) box.SetChecked(b.id, b.id == id);
}

class AutoOwed : public ::testing::TestWithParam<int32_t> {};

TEST_P(AutoOwed, OpeningTheSerialNumberDialogsCancelAndClosingSendNothingAtOnce) {
  AutoRig rig(GetParam());
  rig.Start(Erasable(), SlowErase);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  HookedUser user(rig.state_, rig.ops_);
  LeaveOwing(*rig.engine_, *rig.prog_, user, Owing::Silent, 1000);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const std::size_t logged = rig.prog_->Log().Size();
  struct Step {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"open", [&] { rig.Open(AutoProcedure::General); }},
      {"serial-number dialog cancelled", [&] { rig.box_->SerialSetup(); }},
      {"close", [&] { EXPECT_TRUE(rig.box_->Close()); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const uint32_t start = rig.clock_.Tick();
    s.act();
    EXPECT_LE(rig.clock_.Tick() - start, kAtOnceMs);
    EXPECT_EQ(rig.prog_->Log().Size(), logged);
    EXPECT_TRUE(rig.link_->Owes());
  }
  EXPECT_EQ(rig.autoHost_.serialBoxes, 1);
}

// The programmer answers about a second after the ESC (the erase's 4 s):
// the Auto box and the serial-number dialog inside it opened and cancelled
// meanwhile, the Run waits for it, then prepares, then begins.
TEST_P(AutoOwed, ThePreparationPutOffAtOpeningGoesOutBeforeTheRunsFirstCommands) {
  AutoRig rig(GetParam());
  rig.Start(Erasable(), SlowErase);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  HookedUser user(rig.state_, rig.ops_);
  LeaveOwing(*rig.engine_, *rig.prog_, user, Owing::Live, 1000);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.Forget();
  AutoBox& box = rig.Open(AutoProcedure::General);
  box.SerialSetup();
  ASSERT_EQ(rig.autoHost_.serialBoxes, 1);
  ASSERT_TRUE(rig.link_->Owes());
  TickOnly(box, autobox::kBlank);
  box.Run();
  const auto taken = rig.Taken();
  std::string letters;
  for (const auto& r : taken) letters += static_cast<char>(r.letter);
  ASSERT_EQ(letters.substr(0, 3), "TNV") << letters;
  EXPECT_EQ(taken[0].in, std::vector<uint8_t>{kModeOperationDialog});
  EXPECT_EQ(rig.Results(), "Blank check OK!");
  EXPECT_EQ(rig.sound_.ok, 1);
  EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
}

// The programmer hung in the erase half a second before its end: the Run's
// wait is said on result line 0, and ESC 1 s in ends the Run as the user's,
// whether the programmer goes on 300 ms after the press (and answers within
// the grace) or not. The Run after passes.
TEST_P(AutoOwed, EscInTheRunsWaitEndsItAsTheUsersAndTheNextRunPasses) {
  for (const bool resumes : {true, false}) {
    SCOPED_TRACE(resumes ? "answered within the grace" : "never answered");
    AutoRig rig(GetParam());
    rig.Start(Erasable(), SlowErase);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    HookedUser user(rig.state_, rig.ops_);
    AutoBox& box = rig.Open(AutoProcedure::General);
    TickOnly(box, autobox::kBlank);
    LeaveOwing(*rig.engine_, *rig.prog_, user, Owing::Stalled, 4000, 3500);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string letters = rig.Letters();
    bool waitingShown = false;
    rig.autoHost_.repainted = [&] {
      waitingShown = waitingShown || box.Results().Line(0).rfind(kSettleWaitLine, 0) == 0;
    };
    rig.sound_ = {};

    const uint32_t start = rig.clock_.Tick();
    user.PressAt(start + 1000);
    if (resumes) user.At(start + 1300, [&] { rig.prog_->Resume(); });
    box.Run();
    EXPECT_TRUE(user.Pressed());
    EXPECT_TRUE(waitingShown);
    EXPECT_LE(rig.clock_.Tick() - start, 1000 + kEscEndsWithinMs);
    EXPECT_EQ(rig.Results(), "USER Terminated");
    EXPECT_EQ(box.Results().LineColour(0), AutoColour::Failure);
    EXPECT_EQ(rig.sound_.Errors(), 1);
    EXPECT_EQ(rig.sound_.ok, 0);
    EXPECT_EQ(rig.state_.LinkStatus, kStatusAborted);
    // Neither the Run's start, its idle command, its pack check nor its end
    // went out (the ended erase's own record may close meanwhile).
    const std::string now = rig.Letters();
    EXPECT_EQ(now.substr(0, letters.size()), letters);
    EXPECT_EQ(now.find_first_not_of('P', letters.size()), std::string::npos) << now;
    EXPECT_EQ(rig.link_->Owes(), !resumes);
    EXPECT_FALSE(box.Running());

    user.Idle();
    rig.autoHost_.repainted = {};
    if (!resumes) rig.prog_->Resume();
    rig.sound_ = {};
    rig.Forget();
    box.Run();
    EXPECT_EQ(rig.Results(), "Blank check OK!");
    EXPECT_EQ(rig.Transcript(), "N1 V PB F N0");
    EXPECT_EQ(rig.sound_.ok, 1);
    EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Links, AutoOwed, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), AutoLinkName);

}  // namespace
}  // namespace zolvek::testing
