// The read, blank-check and verify dialogs over the simulated programmer on
// every link: the message line of a pass and of each kind of failure, the
// beeps and the pass command, what a read brings along beside the memory,
// and a link that fails and comes back.
#include "programmer/ui/core/operations/simple_dialogs.h"

#include <gtest/gtest.h>

#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

// Each test builds a rig on the link given by the parameter and drives one of the read,
// blank-check or verify dialogs through it.
class SimpleDialogsTest : public ::testing::TestWithParam<int32_t> {
protected:
  // Make builds any of the three dialogs for the device, opens it and clears the programmer's log,
  // so the letters a test checks start after the open.
  template <class D>
  D& Make(std::pair<uint32_t, uint32_t> device = Device("INTEL", "87C51FC"), const OpDialogRig::Adjust& adjust = {}) {
    // One rig at a time: each installs its own clock and messages.
    dialog_.reset();
    rig_.reset();
    rig_ = std::make_unique<OpDialogRig>(GetParam(), device, adjust);
    // The reference is taken before the pointer moves into dialog_, whose base type would lose the
    // dialog's own type.
    auto dialog = std::make_unique<D>(*rig_->engine_, rig_->host_);
    D& d = *dialog;
    dialog_ = std::move(dialog);
    d.Open();
    rig_->prog_->Log().Clear();
    return d;
  }
  std::string Line() const { return dialog_->Message().Line(0); }
  TextColour Colour() const { return dialog_->Message().LineColour(0); }
  bool Usb() const { return GetParam() == kLinkUsb; }

  std::unique_ptr<OpDialogRig> rig_;
  // Held as the base type so one member serves all three dialogs.
  std::unique_ptr<OperationDialog> dialog_;
};

TEST_P(SimpleDialogsTest, ReadFillsTheBufferSaysOkAndShowsTheChecksum) {
  ReadDialog& read = Make<ReadDialog>();
  EXPECT_EQ(read.Title(), "Read Device");
  // Every address holds its value shifted right by three; for 0x4321 that is 0x864, whose low byte
  // 0x64 the check at 0x4321 expects.
  rig_->Engine([](sim::programmer::Engine& e) {
    for (uint32_t a = 0; a < 0x8000; ++a) e.GetChip().Program(a, static_cast<uint8_t>(a >> 3));
  });
  read.Run();
  EXPECT_EQ(Line(), "OK !                           ");
  EXPECT_EQ(Colour(), TextColour::Normal);
  // The counter ends on the last address of 0x8000 bytes, 007FFF.
  EXPECT_EQ(read.Counter().Line(0), "007FFF");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  EXPECT_EQ(rig_->InternalBuffer()[0x4321], static_cast<uint8_t>(0x4321 >> 3));
  // Idle, the ID check, the read, the pass, then the checksum of the new contents.
  EXPECT_EQ(rig_->Letters(), "VBPIIIIBPFS");
  // The checksum of the new contents reaches the panel exactly once.
  EXPECT_EQ(rig_->host_.fields.count(PanelField::BufferChecksum), 1u);
}

TEST_P(SimpleDialogsTest, AReadIntoThePcBufferAndEscDuringIt) {
  ReadDialog& read = Make<ReadDialog>();
  rig_->UsePcBuffer();
  rig_->ops_.IdCheckEnabled = 0;
  rig_->Engine([](sim::programmer::Engine& e) { e.GetChip().Program(0x7000, 0x5A); });
  read.Run();
  EXPECT_EQ(Line(), "OK !                           ");
  EXPECT_EQ(rig_->ops_.PcBuffer[0x7000], 0x5A);
  if (Usb()) return;  // ESC is seen only at 64 KB boundaries there
  rig_->host_.Clear();
  // The press comes at the third poll, so the read is cut partway; only the first 21 characters of
  // the line are compared.
  rig_->keys_.PressAtPoll(platform::Key::Escape, 3);
  read.Run();
  EXPECT_EQ(Line().substr(0, 21), "USER Terminated      ");
  EXPECT_EQ(Colour(), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
}

TEST_P(SimpleDialogsTest, ReadCarriesTheLockByteOfTheDataEepromFamilies) {
  ReadDialog& read = Make<ReadDialog>(Device("ATMEL", "T89C51RD2"));
  // Stops early if the device table gives this device another family than the one the lock byte
  // read belongs to.
  ASSERT_EQ(rig_->ops_.CurFamily, 0x06u);
  rig_->ops_.IdCheckEnabled = 0;
  rig_->Engine([](sim::programmer::Engine& e) { e.GetChip().SetLockByte(0x01); });
  read.Run();
  EXPECT_EQ(Line(), "OK !                           ");
  // The lock byte set in the chip lands in ConfigBytes[3], and the first write record carries it
  // as its second byte.
  EXPECT_EQ(rig_->ops_.ConfigBytes[3], 0x01);
  const auto writes = rig_->Records('W');
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front().in, (Bytes{0x62, 0x01}));
  EXPECT_EQ(rig_->Records('T').front().in, Bytes{'U'});
}

TEST_P(SimpleDialogsTest, ALockByteReadWithoutReplyIsAReadErrorAndTellsTheProgrammerNothing) {
  ReadDialog& read = Make<ReadDialog>(Device("ATMEL", "T89C51RD2"));
  rig_->ops_.IdCheckEnabled = 0;
  // A value the chip does not hold, so the check after the failure shows the read left it alone.
  rig_->ops_.ConfigBytes[3] = 0x77;
  rig_->prog_->AddFault(Fault("P@1:silent"));
  const uint32_t start = rig_->clock_.Tick();
  read.Run();
  EXPECT_LT(rig_->Since(start), 5000u);
  EXPECT_EQ(Line(), "Read Error !         ");
  EXPECT_EQ(Colour(), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->ops_.ConfigBytes[3], 0x77);
  EXPECT_TRUE(rig_->Records('W').empty());
  // The silent reply ends the read before any write or memory read and before the pass command.
  EXPECT_EQ(rig_->Records('P').size(), 1u);  // no read of the memory
  EXPECT_EQ(rig_->Records('F').size(), 0u);

  // Both the programmer's faults and the engine's silence are cleared before the retry, which then
  // passes.
  rig_->prog_->ClearFaults();
  rig_->Engine([](sim::programmer::Engine& e) { e.ClearSilence(); });
  rig_->host_.Clear();
  read.Run();
  EXPECT_EQ(Line(), "OK !                           ");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
}

TEST_P(SimpleDialogsTest, ReadTakesTheClockModeOfADeviceThatHasOne) {
  ReadDialog& read = Make<ReadDialog>(Device("PHILIPS", "89C58Bx"), [](sim::programmer::ChipParams& c) {
    c.hasClockMode = true;
  });
  rig_->Engine([](sim::programmer::Engine& e) { e.GetChip().SetClockMode(true); });
  rig_->ops_.ClockModeFlag = 0;
  read.Run();
  // The flag follows the chip on each read: 0 becomes 1 here, and the next read with the mode off
  // puts it back to 0.
  EXPECT_EQ(rig_->ops_.ClockModeFlag, 1u);
  EXPECT_EQ(Line(), "OK !                           ");
  rig_->Engine([](sim::programmer::Engine& e) { e.GetChip().SetClockMode(false); });
  read.Run();
  EXPECT_EQ(rig_->ops_.ClockModeFlag, 0u);
}

TEST_P(SimpleDialogsTest, AClockModeCheckWithoutAnswerIsAReadErrorNotTheOtherMode) {
  // The check's pack check gets no reply, or (COM only: silence costs two
  // whole clock-mode waits of polling) the check itself none.
  struct Case {
    const char* fault;
    std::size_t operations;  // the configuration read, and the check when its pack check passed
  };
  // Each case gets a fresh rig from Make, so one case's fault cannot reach the next.
  for (const Case& c : {Case{"B@2:nopack", 1}, Case{"P@2:silent", 2}}) {
    SCOPED_TRACE(c.fault);
    if (std::string(c.fault).find("silent") != std::string::npos && GetParam() != kLinkCom) continue;
    ReadDialog& read = Make<ReadDialog>(Device("PHILIPS", "89C58Bx"),
                                        [](sim::programmer::ChipParams& chip) { chip.hasClockMode = true; });
    rig_->ops_.IdCheckEnabled = 0;
    // Set to 1 first, so a failed check is seen to keep it rather than switch to the other mode.
    rig_->ops_.ClockModeFlag = 1;
    rig_->prog_->AddFault(Fault(c.fault));
    read.Run();
    EXPECT_EQ(Line(), "Read Error !         ");
    EXPECT_EQ(Colour(), TextColour::Failure);
    EXPECT_EQ(rig_->host_.Beeps(), "error");
    EXPECT_EQ(rig_->ops_.ClockModeFlag, 1u);
    EXPECT_EQ(rig_->Records('P').size(), c.operations);  // no read of the memory
    EXPECT_EQ(rig_->Records('F').size(), 0u);
  }
}

TEST_P(SimpleDialogsTest, BlankCheckPassesOnAnErasedChipAndNamesTheFirstByteThatIsNot) {
  BlankDialog& blank = Make<BlankDialog>();
  EXPECT_EQ(blank.Title(), "Blank check Device");
  blank.Run();
  // The trailing spaces are part of the expected line, so the width of the text is checked too.
  EXPECT_EQ(Line(), "OK !                                      ");
  EXPECT_EQ(blank.Counter().Line(0), "007FFF");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  EXPECT_EQ(rig_->Records('F').size(), 1u);

  rig_->Engine([](sim::programmer::Engine& e) { e.GetChip().Program(0x345, 0x00); });
  rig_->host_.Clear();
  blank.Run();
  // Programming 0x345 with 0x00 leaves the rest erased, so the first byte that is not blank is
  // 0x345.
  EXPECT_EQ(Line(), "Error at 000345 !                         ");  // over the "OK !" line
  EXPECT_EQ(Colour(), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
}

TEST_P(SimpleDialogsTest, ABlankCheckPageWithoutReplyIsTheGeneralError) {
  if (Usb()) GTEST_SKIP() << "a device of 32 KB has no page handshake on USB";
  BlankDialog& blank = Make<BlankDialog>();
  rig_->ops_.IdCheckEnabled = 0;
  rig_->prog_->AddFault(Fault("P@1#2:pagetimeout"));
  blank.Run();
  // A page that gets no reply leaves the status at kStatusNotSent and the general error line with
  // no address; the next Run passes.
  EXPECT_EQ(rig_->state_.LinkStatus, kStatusNotSent);
  EXPECT_EQ(Line(), "Error !                           ");
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  rig_->host_.Clear();
  blank.Run();
  EXPECT_EQ(Line(), "OK !                                      ");
}

TEST_P(SimpleDialogsTest, VerifyOnceOrAtBothLevelsWithTheByteSelectPutBack) {
  VerifyDialog& verify = Make<VerifyDialog>();
  EXPECT_EQ(verify.Title(), "Verify Device");
  rig_->ops_.ByteSelect = 4;
  // The internal buffer as the chip holds it: all erased.
  std::fill(rig_->InternalBuffer().begin(), rig_->InternalBuffer().begin() + 0x8000, 0xFF);
  verify.Run();
  EXPECT_EQ(Line(), "OK !                           ");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  // The dialog verifies with its own byte select and puts the value 4 back after the run.
  EXPECT_EQ(rig_->ops_.ByteSelect, 4u);

  // One buffer byte set to 0 against the erased chip makes 0x1FF the first mismatch.
  rig_->InternalBuffer()[0x1FF] = 0;
  rig_->host_.Clear();
  verify.Run();
  EXPECT_EQ(Line(), "Error at 0001FF !                   ");
  EXPECT_EQ(Colour(), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
}

TEST_P(SimpleDialogsTest, AMarginVerifyShowsEachLevelAndFailsAtTheLowOne) {
  VerifyDialog& verify = Make<VerifyDialog>(Device("LG Semicon", "HMS97L52"), [](sim::programmer::ChipParams& c) {
    c.weakAtLowSupply = 0x40;
    c.lowSupplyBelow = 0x50;
  });
  std::fill(rig_->InternalBuffer().begin(), rig_->InternalBuffer().begin() + 0x2000, 0xFF);
  rig_->Engine([](sim::programmer::Engine& e) { e.GetChip().Program(0x40, 0x12); });
  // Chip and buffer agree at 0x40, so only the chip's weakness at the low level fails there.
  rig_->InternalBuffer()[0x40] = 0x12;
  std::vector<std::string> shown;
  // The hook records each text the line takes, so the two levels and the error are checked in
  // order.
  verify.Message().changed = [&] { shown.push_back(Line()); };
  verify.Run();
  EXPECT_EQ(shown, (std::vector<std::string>{"Verifying now(VDDmax) ...  ", "Verifying now(VDDmin) ...  ",
                                             "Error at 000040 !                   "}));
  EXPECT_EQ(rig_->host_.Beeps(), "error");
}

TEST_P(SimpleDialogsTest, EveryDialogFailsAtOnceOnAPulledCableAndWorksAgainWhenItIsBack) {
  // The loop builds each dialog in turn: 0 read, 1 blank check, 2 verify.
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    OperationDialog& d = which == 0   ? static_cast<OperationDialog&>(Make<ReadDialog>())
                         : which == 1 ? static_cast<OperationDialog&>(Make<BlankDialog>())
                                      : static_cast<OperationDialog&>(Make<VerifyDialog>());
    // The erased buffer matches the erased chip, so the verify passes once the cable is back.
    std::fill(rig_->InternalBuffer().begin(), rig_->InternalBuffer().begin() + 0x8000, 0xFF);
    rig_->prog_->PullCable();
    const uint32_t start = rig_->clock_.Tick();
    d.Run();
    // A pulled cable must fail within 5 s, with the failure colour, and leave the dialog not
    // running.
    EXPECT_LT(rig_->Since(start), 5000u);
    EXPECT_EQ(Colour(), TextColour::Failure);
    EXPECT_EQ(rig_->host_.Beeps(), "error");
    EXPECT_FALSE(d.Running());
    rig_->prog_->PlugCable();
    rig_->host_.Clear();
    d.Run();
    EXPECT_EQ(Line().substr(0, 4), "OK !") << Line();
    EXPECT_EQ(rig_->host_.Beeps(), "ok");
  }
}

INSTANTIATE_TEST_SUITE_P(Links, SimpleDialogsTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
