// The lock-bit dialogs over the simulated programmer on every link: the
// boxes' labels and chains, what each family sends for its selection and the
// lines it shows, a failure, the multi-lock-bit loop, the selection dialog
// and both status layouts, with a read that gets no reply.
#include "programmer/ui/core/operations/lock_dialogs.h"

#include <gtest/gtest.h>

#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

// Each test builds a fresh rig and dialog for the link given as the parameter, with the ID check
// turned off so that Runs send no ID traffic unless a test asks for it.
class LockDialogsTest : public ::testing::TestWithParam<int32_t> {
protected:
  template <class D>
  D& Make(std::pair<uint32_t, uint32_t> device, const OpDialogRig::Adjust& adjust = {}) {
    // The dialog goes before the rig because it holds references to the rig's engine and host.
    dialog_.reset();
    rig_.reset();
    rig_ = std::make_unique<OpDialogRig>(GetParam(), device, adjust);
    // Set before the dialog is built and opened, so the dialog starts with the ID check already
    // off.
    rig_->ops_.IdCheckEnabled = 0;
    auto dialog = std::make_unique<D>(*rig_->engine_, rig_->host_);
    D& d = *dialog;
    dialog_ = std::move(dialog);
    d.Open();
    rig_->prog_->Log().Clear();
    return d;
  }
  // The parameter bytes of the lock operations sent, in order.
  Bytes LockParameters() {
    Bytes out;
    for (const auto& r : rig_->Records('P'))
      if (r.in.size() == 2 && r.in[0] == static_cast<uint8_t>('L' + OpCodeOffsetFor(GetParam()))) out.push_back(r.in[1]);
    return out;
  }
  // The message lines that are not blank, trailing blanks cut.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int n = 0; n < TextField::kMaxLines; ++n) {
      std::string l = dialog_->Message().Line(n);
      l.erase(l.find_last_not_of(' ') + 1);
      if (!l.empty()) out.push_back(l);
    }
    return out;
  }
  // Every box is cleared first because a click also changes the other boxes; only then are the
  // listed boxes ticked, in order.
  void Tick(LockBitDialog& d, std::initializer_list<int> boxes) {
    for (int i = 0; i < LockBitDialog::kBoxes; ++i) d.Click(i, false);
    for (int i : boxes) d.Click(i, true);
  }

  std::unique_ptr<OpDialogRig> rig_;
  std::unique_ptr<OperationDialog> dialog_;
};

TEST_P(LockDialogsTest, ThreeBitsOneAfterTheOtherWithTheirLines) {
  LockBitDialog& lock = Make<LockBitDialog>(Device("INTEL", "87C51FC"));
  EXPECT_EQ(lock.Title(), "Lockbit(s) Programming");
  EXPECT_EQ(lock.Boxes()[0].label, "Lockbit1");
  // The rig's lock selection is 7, so all three boxes open ticked.
  EXPECT_TRUE(lock.Boxes()[2].ticked);  // LockSelection 7
  lock.Run();
  // The lock bits are sent as the ASCII digits '0' to '2', one operation each.
  EXPECT_EQ(LockParameters(), (Bytes{'0', '1', '2'}));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Programming lockbit1...", "Programmed lockbit1", "Programming lockbit2...",
                                               "Programmed lockbit2", "Programming lockbit3...", "Programmed lockbit3"}));
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  EXPECT_EQ(rig_->Records('F').size(), 1u);
  uint8_t bits = 0;
  rig_->Engine([&](sim::programmer::Engine& e) { bits = e.GetChip().LockBits(); });
  // All three lock bits end up set on the simulated chip.
  EXPECT_EQ(bits, 0x07);
}

TEST_P(LockDialogsTest, AFailedBitEndsTheRunWithTheErrorLine) {
  LockBitDialog& lock = Make<LockBitDialog>(Device("INTEL", "87C51FC"));
  rig_->prog_->AddFault(Fault("P@2#1:badecho"));  // lock bit 2's status
  lock.Run();
  // The Run stops at the failed bit 2, so bit 3 is never sent.
  EXPECT_EQ(LockParameters(), (Bytes{'0', '1'}));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Programming lockbit1...", "Programmed lockbit1", "Programming lockbit2...",
                                               "Program lockbit error"}));
  EXPECT_EQ(lock.Message().LineColour(3), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('F').size(), 0u);
}

TEST_P(LockDialogsTest, NoBoxTickedSaysSoAndSendsOnlyTheIdle) {
  LockBitDialog& lock = Make<LockBitDialog>(Device("INTEL", "87C51FC"));
  Tick(lock, {});
  lock.Run();
  EXPECT_EQ(rig_->host_.recorded.LastText(), "LOCK BIT NO SELECT !!");
  EXPECT_EQ(rig_->host_.recorded.Shown().back().icon, platform::Icon::Question);
  EXPECT_EQ(rig_->Letters(), "V");
  // The emptied boxes are written back as a selection of 0 even though nothing was sent.
  EXPECT_EQ(rig_->ops_.LockSelection, 0u);
}

TEST_P(LockDialogsTest, FamilyNineteenProgramsTheHighestLevelSelected) {
  struct Case {
    uint32_t selection;
    uint8_t sent;
    std::vector<std::string> programmed;
  };
  const Case cases[] = {
      {1, '0', {"Programmed lockbit1"}},
      {3, '1', {"Programmed lockbit1", "Programmed lockbit2"}},
      {7, '2', {"Programmed lockbit1", "Programmed lockbit2", "Programmed lockbit3"}},
      // Selections a job file may hold: the highest level still goes out.
      {5, '2', {"Programmed lockbit1", "Programmed lockbit3"}},
      {2, '1', {"Programmed lockbit2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    LockBitDialog& lock = Make<LockBitDialog>(Device("ISSI", "IS89C52A"));
    ASSERT_EQ(rig_->ops_.CurFamily, 0x19u);
    rig_->ops_.LockSelection = c.selection;
    // Open again so that the boxes follow the selection just set, not the one the dialog was first
    // opened with.
    lock.Open();  // the boxes as the selection has them
    rig_->prog_->Log().Clear();
    lock.Run();
    // This family sends one operation with the highest selected level, while the lines list each
    // selected bit; selection 5 (bits 1 and 3) sends '2' and shows lockbit1 and lockbit3.
    EXPECT_EQ(LockParameters(), Bytes{c.sent});
    std::vector<std::string> programmed;
    for (const std::string& l : Lines())
      if (l.rfind("Programmed", 0) == 0) programmed.push_back(l);
    EXPECT_EQ(programmed, c.programmed);
    EXPECT_EQ(rig_->host_.Beeps(), "ok");
  }
}

// Family 0x1B programs one level, the highest ticked: Both Lock ('1') over
// Soft Lock ('2') over Block1 Lock ('0').
TEST_P(LockDialogsTest, FamilyOneBProgramsSoftAndBothLockByTheirParameters) {
  LockBitDialog& lock = Make<LockBitDialog>(Device("SST", "SST89F54"));
  EXPECT_EQ(lock.Boxes()[0].label, "Block1 Lock");
  EXPECT_EQ(lock.Boxes()[1].label, "Soft Lock");
  EXPECT_EQ(lock.Boxes()[2].label, "Both Lock");
  struct Case {
    std::initializer_list<int> ticked;
    uint8_t parameter;
    int level;  // the lines' number
  };
  // Ticking any box above Block1 Lock replaces it, and Both Lock wins over Soft Lock, so each
  // combination sends a single parameter.
  const Case cases[] = {
      {{0}, '0', 1},    {{1}, '2', 2},    {{2}, '1', 3},       {{0, 1}, '2', 2},
      {{0, 2}, '1', 3}, {{1, 2}, '1', 3}, {{0, 1, 2}, '1', 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.ticked)));
    rig_->prog_->Log().Clear();
    Tick(lock, c.ticked);
    lock.Run();
    EXPECT_EQ(LockParameters(), Bytes{c.parameter});
    const std::string n = std::to_string(c.level);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Programming lockbit" + n + "...", "Programmed lockbit" + n}));
    EXPECT_EQ(rig_->Records('F').size(), 1u);
  }
}

TEST_P(LockDialogsTest, FamilySevenSendsTheLockByte) {
  LockBitDialog& lock = Make<LockBitDialog>(Device("ATMEL", "AT87F55WD"));
  Tick(lock, {0, 1});
  lock.Run();
  // Boxes 0 and 1 become the lock byte 3, bit 0 plus bit 1, sent as a raw value rather than a
  // digit.
  EXPECT_EQ(LockParameters(), Bytes{3});
  EXPECT_EQ(Lines(), std::vector<std::string>{"Programmed lockbit OK!!"});
  EXPECT_EQ(rig_->Letters(), "VPF");  // no pack check before the lock byte
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
}

TEST_P(LockDialogsTest, TheMultiLockBitLoopGoesOnPastAFailureButDoesNotPass) {
  MultiLockBitDialog& multi = Make<MultiLockBitDialog>(Device("HYNIX", "HMS99C52"));
  rig_->ops_.LockSelection = 0x05;  // bits 1 and 3
  multi.Run();
  // Bits 1 and 3 go out as the raw numbers 0 and 2, one operation each.
  EXPECT_EQ(LockParameters(), (Bytes{0, 2}));
  EXPECT_EQ(multi.Counter().Line(0), "Locking lockbit3 now... ");
  EXPECT_EQ(multi.Message().Line(0), "Lockbit3 locked      ");
  EXPECT_EQ(rig_->host_.Beeps(), "default");
  EXPECT_EQ(rig_->Records('F').size(), 1u);

  rig_->prog_->Log().Clear();
  rig_->host_.Clear();
  rig_->prog_->AddFault(Fault("P@1#1:badecho"));  // the first bit fails, the last passes
  multi.Run();
  // Both bits are still sent after the first one fails, but the message names the failed bit and
  // no pass record follows.
  EXPECT_EQ(LockParameters(), (Bytes{0, 2}));
  EXPECT_EQ(multi.Message().Line(0), "Error at Lockbit1 !   ");
  EXPECT_EQ(multi.Message().LineColour(0), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('F').size(), 0u);
}

TEST_P(LockDialogsTest, TheMultiLockBitLoopReachesTheSixthBit) {
  MultiLockBitDialog& multi = Make<MultiLockBitDialog>(Device("HYNIX", "HMS99C52"));
  rig_->ops_.LockSelection = 0x30;  // bits 5 and 6
  multi.Run();
  // Bits 5 and 6, the top of the six, go out as 4 and 5.
  EXPECT_EQ(LockParameters(), (Bytes{4, 5}));
  EXPECT_EQ(multi.Counter().Line(0), "Locking lockbit6 now... ");
  EXPECT_EQ(multi.Message().Line(0), "Lockbit6 locked      ");
  EXPECT_EQ(rig_->Records('F').size(), 1u);
}

TEST_P(LockDialogsTest, TheF7StatusOfFamilySixAndAReadWithoutReply) {
  LockBitStatusDialog& status = Make<LockBitStatusDialog>(Device("ATMEL", "T89C51RD2"));
  EXPECT_EQ(status.StatusLines()[0], "Lock bit 1 : ");
  // A lock byte of 0xFE has only bit 0 clear, which this layout shows as lock bit 1 Programmed and
  // the other two as Unprogrammed.
  rig_->Engine([](sim::programmer::Engine& e) { e.GetChip().SetLockByte(0xFE); });
  status.Run();
  EXPECT_EQ(status.StatusLines(), (std::array<std::string, 3>{"Lock bit 1 : Programmed", "Lock bit 2 : Unprogrammed",
                                                              "Lock bit 3 : Unprogrammed"}));
  EXPECT_EQ(status.Message().Line(0), "Read ok      ");
  EXPECT_EQ(rig_->host_.Beeps(), "default");
  EXPECT_EQ(rig_->Records('F').size(), 1u);

  rig_->host_.Clear();
  rig_->prog_->AddFault(Fault("P@1:silent"));
  const uint32_t start = rig_->clock_.Tick();
  status.Run();
  // The read with no reply ends within 5 s of virtual time, and the status lines fall back to
  // their bare labels.
  EXPECT_LT(rig_->Since(start), 5000u);
  EXPECT_EQ(status.Message().Line(0), "Read Error ! ");
  EXPECT_EQ(status.Message().LineColour(0), TextColour::Failure);
  EXPECT_EQ(status.StatusLines(), (std::array<std::string, 3>{"Lock bit 1 : ", "Lock bit 2 : ", "Lock bit 3 : "}));
  EXPECT_EQ(rig_->host_.Beeps(), "error");

  // The Y key reads again once the programmer answers.
  rig_->prog_->ClearFaults();
  rig_->Engine([](sim::programmer::Engine& e) { e.ClearSilence(); });
  // The Y key is only acted on when the dialog's Tick runs, which reads the status again.
  rig_->keys_.Press(platform::Key::Y);
  status.Tick();
  EXPECT_EQ(status.StatusLines()[0], "Lock bit 1 : Programmed");
}

// ESC that ends the wait for the reading's last byte is the user's: the
// dialog says so, not a read error.
TEST_P(LockDialogsTest, AStatusReadEndedByEscSaysUserTerminated) {
  LockBitStatusDialog& status = Make<LockBitStatusDialog>(Device("ATMEL", "T89C51RD2"));
  rig_->prog_->AddFault(Fault("P#2:late:300"));
  int passes = 0;
  // The hook returns true twice and false on its third call; that false ends the wait the way ESC
  // does.
  rig_->state_.BetweenPasses = [&] { return ++passes < 3; };
  status.Run();
  // The hook refers to the local counter, so it is removed before the test returns.
  rig_->state_.BetweenPasses = nullptr;
  EXPECT_EQ(status.Message().Line(0).rfind("USER Terminated", 0), 0u) << status.Message().Line(0);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
}

TEST_P(LockDialogsTest, TheOtherStatusLayoutShowsTheBitsTheDeviceHas) {
  LockBitSbStatusDialog& status = Make<LockBitSbStatusDialog>(Device("LG Semicon", "HMS87C1202"));
  // This device has one lock bit, so only the first status line has a label.
  EXPECT_EQ(status.StatusLines(), (std::array<std::string, 3>{"Lock bit 1 : ", "", ""}));
  rig_->Engine([](sim::programmer::Engine& e) { e.GetChip().SetLockByte(0x01); });
  status.Run();
  EXPECT_EQ(status.Message().Line(0), "Reading .... ");
  EXPECT_EQ(status.Message().Line(1), "Read ok      ");
  // Here a lock byte of 0x01 shows bit 1 Programmed, where the other layout showed it for 0xFE.
  EXPECT_EQ(status.StatusLines(), (std::array<std::string, 3>{"Lock bit 1 : Programmed", "", ""}));
  EXPECT_EQ(rig_->host_.Beeps(), "default");
}

INSTANTIATE_TEST_SUITE_P(Links, LockDialogsTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

// Without a programmer: the boxes, their chains and the selection dialog.
class LockBoxesTest : public ::testing::Test {
protected:
  // Sets the maker, type and family in the shared ops state before the dialog is built, so that
  // Open picks the labels and ticks from them.
  LockBitDialog& Open(std::pair<uint32_t, uint32_t> device, uint32_t selection = 7) {
    ops_.SelectedMfr = device.first;
    ops_.SelectedType[device.first] = device.second;
    ops_.CurFamily = ops_.CurrentDevice()->family;
    ops_.LockSelection = selection;
    dialog_ = std::make_unique<LockBitDialog>(*rig_.engine_, host_);
    dialog_->Open();
    return *dialog_;
  }
  std::string Ticks() const {
    std::string s;
    for (const auto& b : dialog_->Boxes()) s += b.ticked ? '1' : '0';
    return s;
  }

  // The rig only supplies an engine and ops state; these tests send no programmer commands.
  SimRig rig_{kLinkLpt};
  // This reference is bound after rig_ is built because it is declared after it; reordering the
  // two members would bind it to an unconstructed rig.
  OpsState& ops_ = rig_.ops_;
  OpDialogHost host_;
  std::unique_ptr<LockBitDialog> dialog_;
};

TEST_F(LockBoxesTest, LabelsAndDisabledBoxesByLockKindAndFamily) {
  LockBitDialog& one = Open(Device("LG Semicon", "HMS87C1202"));  // lock kind 1
  // With lock kind 1 only the first box is used, so a selection of 7 shows as "100".
  EXPECT_EQ(Ticks(), "100");
  EXPECT_FALSE(one.Boxes()[1].enabled);
  EXPECT_EQ(one.Boxes()[1].label, "");
  LockBitDialog& movc = Open(Device("MOSEL Vitelic", "MSU2958"));  // family 0x0E, lock kind 2
  EXPECT_EQ(movc.Boxes()[0].label, "MOVC disable");
  EXPECT_EQ(movc.Boxes()[1].label, "LOCK bit ");
  EXPECT_FALSE(movc.Boxes()[2].enabled);
  EXPECT_EQ(Open(Device("SYNCMOS", "SM89516A")).Boxes()[0].label, "SB");
}

TEST_F(LockBoxesTest, TheBoxesChainExceptForSstAndFamilyOne) {
  // Ticking a box ticks the ones below it and clears the ones above; clearing a box clears it and
  // the ones above, so clearing box 0 empties all three.
  LockBitDialog& lock = Open(Device("INTEL", "87C51FC"), 0);
  lock.Click(2, true);
  EXPECT_EQ(Ticks(), "111");
  lock.Click(1, true);
  EXPECT_EQ(Ticks(), "110");
  lock.Click(1, false);
  EXPECT_EQ(Ticks(), "100");
  lock.Click(2, true);
  lock.Click(0, false);
  EXPECT_EQ(Ticks(), "000");

  LockBitDialog& sst = Open(Device("SST", "SST89F54"), 0);
  sst.Click(2, true);
  // The SST part does not chain, so ticking the third box leaves the others clear.
  EXPECT_EQ(Ticks(), "001");
  // Family 0x0E keeps only the rule of the third box.
  LockBitDialog& movc = Open(Device("MOSEL Vitelic", "MSU2958"), 3);
  movc.Click(0, false);
  // From a selection of 3 ("110"), clearing box 0 leaves box 1 ticked, since only the third box's
  // rule applies here.
  EXPECT_EQ(Ticks(), "010");
}

TEST_F(LockBoxesTest, TheSelectionDialogKeepsWholeChipAndSectorBitsApart) {
  ops_.CurFamily = 0x26;
  ops_.LockSelection = 0x03;
  LockBitSelect select(ops_, rig_.progress_);
  // Family 0x26 gets six descriptive labels; a selection of 0x03 ticks the first two.
  EXPECT_EQ(select.Labels()[0], "Lockbit1 ( All sector verify && MOVC : Impossible )");
  EXPECT_EQ(select.Labels()[5], "Lockbit6 ( SEC3 Verify && MOVC && PGM : Impossible )");
  EXPECT_TRUE(select.Ticked()[0] && select.Ticked()[1]);
  // Ticking box 3 clears boxes 0 and 1, and ticking box 0 later clears boxes 3 and 5, while boxes
  // 3 and 4 stay ticked together.
  select.Click(3, true);
  EXPECT_EQ(select.Ticked(), (std::array<bool, 6>{false, false, false, true, false, false}));
  select.Click(5, true);
  select.Click(0, true);
  EXPECT_EQ(select.Ticked(), (std::array<bool, 6>{true, false, false, false, false, false}));
  select.Click(3, true);
  select.Click(4, true);
  select.Ok();
  // Boxes 3 and 4 give bits 3 and 4, 0x18.
  EXPECT_EQ(ops_.LockSelection, 0x18u);

  ops_.CurFamily = 0x00;
  LockBitSelect plain(ops_, rig_.progress_);
  EXPECT_EQ(plain.Labels()[2], "Lockbit3");
  plain.Click(0, true);
  // Close, unlike Ok, writes nothing, so the click on box 0 is dropped.
  plain.Close();
  EXPECT_EQ(ops_.LockSelection, 0x18u);  // Close keeps the selection
}

}  // namespace
}  // namespace zolvek::testing
