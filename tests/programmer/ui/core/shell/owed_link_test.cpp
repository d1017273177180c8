// After ESC ended a Program on USB whose programmer then stopped answering:
// the link set-up's OK (the user's way back after power-cycling it) and the
// exit send nothing to it and return at once; the set-up drops what was
// owed with the link it closes, so the link is usable at once.
#include <gtest/gtest.h>

#include "sim/programmer/faults.h"
#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/shell_rig.h"

namespace zolvek::testing {
namespace {

constexpr uint32_t kAtOnceMs = 20;

class OwedLink : public ::testing::Test {
protected:
  static RigOptions Options() {
    RigOptions o;
    o.usbProgrammer = true;
    return o;
  }
  OwedLink() : rig_(Options()) {}

  // A Program of the default device ended by ESC 4 s in, the programmer
  // silent from its program command on.
  void Strand() {
    rig_.WriteSettings("0\n0\n0\n0\n0\n1\n0\n");
    rig_.S().InitInstance();
    ASSERT_EQ(rig_.link_.LinkKind, kLinkUsb);
    ASSERT_EQ(rig_.link_.Offline, 0);
    std::string error;
    rig_.prog_->AddFault(*sim::programmer::ParseFaultSpec("P:silent", &error));
    user_.emplace(rig_.link_, rig_.S().Ops());
    user_->PressAt(rig_.clock_.Tick() + 4000);
    rig_.S().Engine().ProgramDevice(nullptr, nullptr);
    ASSERT_EQ(rig_.link_.LinkStatus, kStatusAborted);
    ASSERT_TRUE(rig_.S().ProgLink().Owes());
    user_->Idle();
    rig_.S().Ops().OperationBusy = 0;
    rig_.ForgetLog();
  }

  ShellRig rig_;
  std::optional<HookedUser> user_;
};

TEST_F(OwedLink, LinkSetupOkReconnectsAtOnceWithoutWhatWasOwed) {
  Strand();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  auto dialog = rig_.S().NewIoDefDialog();
  dialog->InitDialog();
  // Power-cycled: it answers again, and holds nothing of the ended run.
  rig_.prog_->ClearFaults();
  const uint32_t start = rig_.clock_.Tick();
  dialog->Ok();
  EXPECT_LE(rig_.clock_.Tick() - start, 3000u);  // the reconnection's own exchanges, no settle
  EXPECT_EQ(rig_.Letters().find('Q'), std::string::npos) << rig_.Letters();  // no quit to a programmer at work
  EXPECT_FALSE(rig_.S().ProgLink().Owes());
  EXPECT_EQ(dialog->View().status, "EXIST");
  EXPECT_EQ(rig_.link_.Offline, 0);
  EXPECT_EQ(rig_.S().Cmd().BeginOperation(), 0);
}

TEST_F(OwedLink, QuittingReturnsAtOnceAndSendsNothing) {
  Strand();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const uint32_t start = rig_.clock_.Tick();
  rig_.S().Destroy();
  EXPECT_LE(rig_.clock_.Tick() - start, kAtOnceMs);
  EXPECT_EQ(rig_.Letters(), "");
}

}  // namespace
}  // namespace zolvek::testing
