// The Program box offscreen when ESC ends a Run that waits for the
// programmer's earlier work, the programmer answering within ESC's grace:
// the window shows the waiting line while it waits, and then only the
// user's word, in the failure colour; nothing of the Run went out.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>

#include "programmer/ui/qt/operations/program_box.h"
#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/operations/op_dialog_rig.h"
#include "tests/support/test_app.h"

namespace zolvek::testing {
namespace {

TEST(UserEndedWaitBox, TheProgramBoxShowsTheWaitThenOnlyTheUsersWord) {
  vx930::testing::TestApp();
  OpDialogRig rig(kLinkLpt, Device("INTEL", "8751H"), [](sim::programmer::ChipParams& c) { c.byteProgramUs = 5000; });
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  HookedUser user(rig.state_, rig.ops_, &rig.keys_);
  ProgramDialog model(*rig.engine_, rig.host_);
  model.Open();
  ProgramBox box(model);
  box.show();

  // The programmer hangs 2 s into the Program, which ESC ends.
  uint32_t start = rig.clock_.Tick();
  user.At(start + 2000, [&] { rig.prog_->Stall(); });
  user.PressAt(start + 4000);
  box.RunNow();
  ASSERT_TRUE(rig.link_->Owes());
  user.Idle();
  rig.ops_.OperationBusy = 0;

  // The next Run waits for it; ESC; the programmer goes on 0.3 s later.
  QImage waiting;
  start = rig.clock_.Tick();
  user.PressAt(start + 1000);
  user.At(start + 1300, [&] { rig.prog_->Resume(); });
  user.At(start + 500, [&] { waiting = box.grab().toImage(); });
  const std::string letters = rig.Letters();
  box.RunNow();
  const QImage ended = box.grab().toImage();
  if (const char* dir = std::getenv("ZOLVEK_SHOTS")) {
    waiting.save(QString("%1/user_end_waiting.png").arg(dir));
    ended.save(QString("%1/user_end_ended.png").arg(dir));
  }
  ASSERT_FALSE(waiting.isNull());
  EXPECT_EQ(model.Message().Line(0).rfind("USER Terminated", 0), 0u) << model.Message().Visible();
  EXPECT_EQ(model.Message().LineColour(0), TextColour::Failure);
  // (the ended Program's own record may close meanwhile)
  EXPECT_EQ(rig.Letters().find_first_of("TVB", letters.size()), std::string::npos) << rig.Letters();
  // The two pictures differ where the line changed.
  EXPECT_NE(waiting, ended);
}

}  // namespace
}  // namespace zolvek::testing
