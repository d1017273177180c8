// The compare dialog over the simulated programmer on every link: the copy of
// the programmer's buffer at opening and its return at closing, the list of
// differences, runs against the saved contents, ESC, and a copy that fails.
#include "programmer/ui/core/operations/compare_dialog.h"

#include <gtest/gtest.h>

#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

class CompareDialogTest : public ::testing::TestWithParam<int32_t> {
protected:
  // An 8 KB device in the programmer's internal buffer; the chip and the
  // buffer both hold the same pattern.
  CompareDialogTest() : rig_(GetParam(), Device("INTEL", "87C51FA")), transfers_(*rig_.commands_) {
    for (uint32_t a = 0; a < 0x2000; ++a) rig_.InternalBuffer()[a] = Pattern(a);
    rig_.Engine([](sim::programmer::Engine& e) {
      for (uint32_t a = 0; a < 0x2000; ++a) e.GetChip().Program(a, Pattern(a));
    });
    rig_.ops_.IdCheckEnabled = 0;
  }
  static uint8_t Pattern(uint32_t a) { return static_cast<uint8_t>(a * 7 + 3); }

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
  EXPECT_TRUE(dialog.Close());
  EXPECT_FALSE(rig_.Records('U').empty());
  EXPECT_EQ(rig_.InternalBuffer()[0x100], Pattern(0x100));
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
  EXPECT_TRUE(dialog.Close());
  EXPECT_EQ(rig_.InternalBuffer()[0x1234], Pattern(0x1234));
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

}  // namespace
}  // namespace zolvek::testing
