// The erase dialogs over the simulated programmer on every link: the chip
// erase over the whole device's range, the ID check and its exceptions, the
// block erase of the whole chip or of selected blocks with the family's
// block bytes, a block that fails, and the block selection.
#include "programmer/ui/core/operations/erase_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

// Each test builds a fresh rig and dialog for the link given as the parameter, through Make, so no
// chip, register or log state carries over between devices.
class EraseDialogsTest : public ::testing::TestWithParam<int32_t> {
protected:
  template <class D>
  D& Make(std::pair<uint32_t, uint32_t> device, const OpDialogRig::Adjust& adjust = {}) {
    // The dialog is released before the rig because it was built on references to the rig's engine
    // and host; resetting the rig first would leave it pointing at freed objects.
    dialog_.reset();
    rig_.reset();
    rig_ = std::make_unique<OpDialogRig>(GetParam(), device, adjust);
    auto dialog = std::make_unique<D>(*rig_->engine_, rig_->host_);
    // A reference to the concrete type is taken before ownership moves into the base-class
    // pointer, so tests can reach dialog-specific members.
    D& d = *dialog;
    dialog_ = std::move(dialog);
    d.Open();
    // Clearing the log after Open means Records and Letters see only the traffic of the following
    // Run, not what opening the dialog sent.
    rig_->prog_->Log().Clear();
    return d;
  }
  std::string Message() const { return dialog_->Message().Line(0); }
  std::string Counter() const { return dialog_->Counter().Line(0); }
  // The operation letters on this link are shifted by this offset; the block erase, for one, is
  // sent as 'e' plus Off().
  uint8_t Off() const { return OpCodeOffsetFor(GetParam()); }
  // The operate commands' bytes after the letter, in order.
  std::vector<Bytes> Operations() {
    std::vector<Bytes> out;
    for (const auto& r : rig_->Records('P')) out.push_back(r.in);
    return out;
  }
  // Writes 0x00 at every 256th address so the chip is not blank; for a device of 0x2000 bytes that
  // is 0x0000, 0x0100 … 0x1F00, which is why the erase test then reads 0x1F00.
  void ProgramSomething() {
    rig_->Engine([](sim::programmer::Engine& e) {
      for (uint32_t a = 0; a < e.GetChip().Size(); a += 0x100) e.GetChip().Program(a, 0x00);
    });
  }
  // The chip lives inside the simulated engine, so it is read through the Engine callback and the
  // byte is copied out through the capture.
  uint8_t ChipByte(uint32_t a) {
    uint8_t v = 0;
    rig_->Engine([&](sim::programmer::Engine& e) { v = e.GetChip().Read(a); });
    return v;
  }

  std::unique_ptr<OpDialogRig> rig_;
  std::unique_ptr<OperationDialog> dialog_;
};

TEST_P(EraseDialogsTest, TheChipEraseRunsOverTheWholeDeviceAndPutsTheZoneBack) {
  EraseDialog& erase = Make<EraseDialog>(Device("ISSI", "IS89C52A"));
  EXPECT_EQ(erase.Title(), "Erase Device");
  rig_->SetZone(0x100, 0x1FF);
  ProgramSomething();
  erase.Run();
  EXPECT_EQ(Counter(), "Erasing now...          ");
  EXPECT_EQ(Message(), "Erased !               ");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  EXPECT_EQ(ChipByte(0x1F00), 0xFF);
  // Idle, ID check, the whole device's range, the erase, the zone back, the pass.
  EXPECT_EQ(rig_->Letters(), "VBPIIIITWWWWWWWWWBPTWWWWWWWWWF");
  EXPECT_EQ(Operations().back(), Bytes{'E'});
  // The registers are copied inside the callback because they belong to the engine; the checks
  // then run outside it.
  uint32_t registers[256] = {};
  rig_->Engine([&](sim::programmer::Engine& e) {
    for (int i = 0; i < 256; ++i) registers[i] = e.Registers()[static_cast<std::size_t>(i)];
  });
  // A zone start of 0x100 splits into low byte 0x00 in register 8 and high byte 0x01 in register
  // 9, so these two values show that the zone, not the device's full range, was put back.
  EXPECT_EQ(registers[8], 0x00u);  // the device start register holds the zone's start again
  EXPECT_EQ(registers[9], 0x01u);
}

TEST_P(EraseDialogsTest, NoChipEraseWhenTheWholeRangeCannotBeSet) {
  EraseDialog& erase = Make<EraseDialog>(Device("ISSI", "IS89C52A"));
  rig_->ops_.IdCheckEnabled = 0;
  ProgramSomething();
  // The first register write of the whole-device range gets no prompt answer.
  rig_->prog_->AddFault(Fault("*@3#0:drop"));
  // With the range write dropped, the Run must end before any erase command, leaving the
  // programmed byte at 0x00.
  erase.Run();
  EXPECT_EQ(Message(), "Error !                ");
  EXPECT_EQ(erase.Message().LineColour(0), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  for (const Bytes& op : Operations()) EXPECT_NE(op, Bytes{'E'});
  EXPECT_EQ(ChipByte(0x100), 0x00);
  // Beeps accumulate on the host, so they are cleared to let the second Run's result be checked
  // alone.
  rig_->host_.Clear();
  // The same dialog and rig, with the ID check still off, must now erase.
  erase.Run();
  EXPECT_EQ(Message(), "Erased !               ");
  EXPECT_EQ(ChipByte(0x100), 0xFF);
}

TEST_P(EraseDialogsTest, AChipThatCannotEraseAndTheIdCheckExceptions) {
  // An erase kind of 0 makes the chip unable to erase, and the Run has to end in the error line.
  EraseDialog& erase = Make<EraseDialog>(Device("ISSI", "IS89C52A"), [](sim::programmer::ChipParams& c) {
    c.eraseKind = 0;
  });
  erase.Run();
  EXPECT_EQ(Message(), "Error !                ");
  EXPECT_EQ(rig_->host_.Beeps(), "error");

  // These two manufacturers' devices erase even with ID bytes that do not match: either no 'I'
  // record was sent at all, or the first operation was not the 'S' that reads the ID.
  for (const auto& device : {Device("WINBOND", "W78E354"), Device("SYNCMOS", "SM59264")}) {
    EraseDialog& other = Make<EraseDialog>(device, [](sim::programmer::ChipParams& c) { c.idBytes = {1, 2, 3, 4}; });
    other.Run();
    EXPECT_EQ(Message(), "Erased !               ") << ManufacturerName(device.first);
    EXPECT_TRUE(rig_->Records('I').empty() || Operations().front() != Bytes{'S'});
  }
  // On the ISSI part, wrong ID bytes stop the Run right after the 'S' reading, before any erase
  // operation.
  EraseDialog& wrong = Make<EraseDialog>(Device("ISSI", "IS89C52A"), [](sim::programmer::ChipParams& c) {
    c.idBytes = {1, 2, 3, 4};
  });
  wrong.Run();
  EXPECT_EQ(Message(), "ID code error !");
  EXPECT_EQ(Operations(), std::vector<Bytes>{Bytes{'S'}});
}

TEST_P(EraseDialogsTest, BlockEraseOfTheWholeChipAndTheInitialEraseOfFamily02) {
  BlockEraseDialog& whole = Make<BlockEraseDialog>(Device("PHILIPS", "89C51RD2xx"));
  // All 16 block bits are valid for this device, so a Run without a partial selection erases the
  // whole chip with 'A' as the block byte.
  EXPECT_EQ(rig_->ops_.ValidBlocks, 0xFFFF);
  ProgramSomething();
  whole.Run();
  EXPECT_EQ(Counter(), "Chip erasing now...    ");
  EXPECT_EQ(Message(), "Erased !             ");
  EXPECT_EQ(Operations().back(), (Bytes{static_cast<uint8_t>('e' + Off()), 'A'}));
  // The block erase reports success with the "default" beep, not the chip erase's "ok".
  EXPECT_EQ(rig_->host_.Beeps(), "default");
  EXPECT_EQ(rig_->Records('F').size(), 1u);
  EXPECT_EQ(ChipByte(0x8000), 0xFF);

  BlockEraseDialog& f02 = Make<BlockEraseDialog>(Device("PHILIPS", "89C132"));
  // The answer is queued before Run so that the "Initialize" question finds it; No keeps the plain
  // whole-chip block erase.
  rig_->host_.recorded.QueueAnswer(platform::Answer::No);
  f02.Run();
  ASSERT_FALSE(rig_->host_.recorded.Shown().empty());
  EXPECT_EQ(rig_->host_.recorded.Shown().front().caption, "Initialize");
  EXPECT_EQ(Operations().back(), (Bytes{static_cast<uint8_t>('e' + Off()), 'A'}));
  rig_->prog_->Log().Clear();
  // Yes switches this family to the initial erase: an 'E' operation preceded by register writes.
  rig_->host_.recorded.QueueAnswer(platform::Answer::Yes);
  f02.Run();
  EXPECT_EQ(Counter(), "Initial erasing now... ");  // over the last Run's line
  EXPECT_EQ(Operations().back(), Bytes{'E'});
  EXPECT_FALSE(rig_->Records('W').empty());
  EXPECT_EQ(Message(), "Erased !             ");
}

TEST_P(EraseDialogsTest, SelectedBlocksGoOneByOneWithTheFamilysBlockBytes) {
  struct Case {
    const char* what;
    std::pair<uint32_t, uint32_t> device;
    std::vector<int> blocks;
    std::vector<uint8_t> bytes;  // the block bytes sent
  };
  const Case cases[] = {
      {"family 0x03 sends blocks 1 and 4 as 6 and 7", Device("PHILIPS", "89C538"), {1, 4}, {6, 7}},
      {"erase kind 9 reaches its last block", Device("PHILIPS", "89C51RD2xx"), {0, 15}, {0, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockEraseDialog& erase = Make<BlockEraseDialog>(c.device);
    // The block box writes the selection into the shared ops state on Ok; picking only some blocks
    // must turn partial mode on.
    SectorBox box(rig_->ops_);
    for (int i = 0; i < SectorBox::kBoxes; ++i)
      box.SetTicked(i, std::find(c.blocks.begin(), c.blocks.end(), i) != c.blocks.end());
    ASSERT_TRUE(box.Ok());
    EXPECT_EQ(rig_->ops_.PartialBlockMode, 1);
    rig_->ops_.IdCheckEnabled = 0;
    std::vector<std::string> counters;
    // Each change of the counter field is recorded, so the test sees the sequence of lines and not
    // only the last one.
    erase.Counter().changed = [&] { counters.push_back(Counter()); };
    erase.Run();
    const uint8_t e = static_cast<uint8_t>('e' + Off());
    std::vector<Bytes> operations;
    // The counter is first blanked to 21 spaces, then shows one line per selected block in the
    // order they are sent.
    std::vector<std::string> wantCounters = {std::string(21, ' ')};
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      operations.push_back({e, c.bytes[i]});
      wantCounters.push_back("Erasing Block" + std::to_string(c.blocks[i]) + " now... ");
    }
    EXPECT_EQ(Operations(), operations);
    EXPECT_EQ(counters, wantCounters);
    // The last message names the last block and is padded to the field's 21 characters.
    std::string last = "Block" + std::to_string(c.blocks.back()) + " erased";
    last.resize(21, ' ');
    EXPECT_EQ(Message(), last);
    EXPECT_EQ(rig_->host_.Beeps(), "default");
    EXPECT_EQ(rig_->Records('F').size(), 1u);
  }
}

TEST_P(EraseDialogsTest, ABlockThatFailsIsNamedAtTheEndAndTheRunDoesNotPass) {
  BlockEraseDialog& erase = Make<BlockEraseDialog>(Device("PHILIPS", "89C538"));
  // 0x12 selects blocks 1 and 4.
  rig_->ops_.SelectedBlocks = 0x12;
  rig_->ops_.PartialBlockMode = 1;
  rig_->ops_.IdCheckEnabled = 0;
  // The first block's status comes back as 1: that block failed, the last passed.
  rig_->prog_->AddFault(Fault("P@1#1:badecho"));
  erase.Run();
  // Two operate records mean the loop went on to block 4 after block 1 failed.
  EXPECT_EQ(rig_->Records('P').size(), 2u);  // the loop went on
  EXPECT_EQ(Message(), "Error at Block1 !    ");
  EXPECT_EQ(erase.Message().LineColour(0), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('F').size(), 0u);
}

TEST_P(EraseDialogsTest, EscBetweenBlocksEndsTheLoop) {
  BlockEraseDialog& erase = Make<BlockEraseDialog>(Device("PHILIPS", "89C538"));
  // 0x13 selects blocks 0, 1 and 4; the Escape pressed while block 1's line is shown must keep
  // block 4 from being sent.
  rig_->ops_.SelectedBlocks = 0x13;
  rig_->ops_.PartialBlockMode = 1;
  rig_->ops_.IdCheckEnabled = 0;
  erase.Counter().changed = [&] {
    if (Counter() == "Erasing Block1 now... ") rig_->keys_.Press(platform::Key::Escape);
  };
  erase.Run();
  EXPECT_EQ(rig_->Records('P').size(), 2u);  // blocks 0 and 1; not 4
  EXPECT_EQ(Message().substr(0, 15), "USER Terminated");
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('F').size(), 0u);
}

TEST_P(EraseDialogsTest, APartialModeWithoutBlocksAsksForASetupAndSendsNothing) {
  BlockEraseDialog& erase = Make<BlockEraseDialog>(Device("PHILIPS", "89C538"));
  rig_->ops_.SelectedBlocks = 0;
  rig_->ops_.PartialBlockMode = 1;
  erase.Run();
  EXPECT_EQ(rig_->host_.recorded.LastText(), "Please setup block setting.");
  // Only the idle 'V' goes out: the missing selection is caught before any command to the chip.
  EXPECT_EQ(rig_->Letters(), "V");
}

TEST_P(EraseDialogsTest, FamilySeventeenWarnsOfTheBootloaderOnOpening) {
  // The warning appears on Open alone, with no Run.
  Make<BlockEraseDialog>(Device("SYNCMOS", "SM89516A"));
  ASSERT_FALSE(rig_->host_.recorded.Shown().empty());
  EXPECT_EQ(rig_->host_.recorded.Shown().front().caption, "Erase Warning");
  EXPECT_EQ(rig_->host_.recorded.Shown().front().icon, platform::Icon::Warning);
}

INSTANTIATE_TEST_SUITE_P(Links, EraseDialogsTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

// The block selection, without a programmer.
TEST(SectorBoxTest, LabelsAndEnabledBoxesFollowTheEraseKindAndSize) {
  struct Case {
    uint32_t eraseKind, size;
    std::vector<std::string> first;
    int enabled;
  };
  // The enabled count is 16 when the labels mark every box enabled, else the number of labels; for
  // kind 3 at 0x6000 and kind 9 at 0x3000 there are no labels and all 16 boxes stay enabled.
  const Case cases[] = {
      {2, 0x8000, {"Block0 (0000-3FFF)", "Block4 (E000-FBFF)"}, 5},
      {3, 0x1000, {"Block0 (0000-0FFF)"}, 1},
      {3, 0x8000, {"Block0 (0000-1FFF)", "Block2 (4000-7FFF)"}, 3},
      {3, 0x6000, {}, 16},
      {6, 0x12000, {"Block0 (0000-FFFF)", "Block1 (10000-11FFF)"}, 2},
      {8, 0x18000, {"Block0 (0000-1FFF)", "Block11 (16000-17FFF)"}, 12},
      {9, 0x4000, {"Block0 (0000-0FFF)", "Block3 (3000-3FFF)"}, 4},
      {9, 0x10000, {"Block0 (0000-0FFF)", "Block15 (F000-FFFF)"}, 16},
      {9, 0x3000, {}, 16},
      {11, 0x8000, {"Block0 (UserROM+XAF)", "Block1 (EEPROM)"}, 2},
      {12, 0x8000, {"Block0 (Code memory)", "Block2 (User Row)"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.eraseKind) + " " + std::to_string(c.size));
    const BlockLabels labels = BlockLabelsFor(c.eraseKind, c.size);
    if (!c.first.empty()) {
      ASSERT_FALSE(labels.labels.empty());
      EXPECT_EQ(labels.labels.front(), c.first.front());
      EXPECT_EQ(labels.labels.back(), c.first.back());
    } else {
      EXPECT_TRUE(labels.labels.empty());
    }
    EXPECT_EQ(labels.allEnabled ? 16 : static_cast<int>(labels.labels.size()), c.enabled);
  }
  // The table checks only the first and last labels, so one label in the middle of the 16 blocks
  // is checked here.
  EXPECT_EQ(BlockLabelsFor(9, 0x10000).labels[8], "Block8 (8000-BFFF)");
}

TEST(SectorBoxTest, OkStoresTheSelectionAndWhetherItIsPartial) {
  OpsState ops;
  const auto device = Device("PHILIPS", "89C538");  // 64 KB, erase kind 3: five blocks
  ops.SelectedMfr = device.first;
  ops.SelectedType[device.first] = device.second;
  // Five valid blocks (bits 0 to 4); a selection of 0x05 ticks boxes 0 and 2 and leaves box 1
  // clear.
  ops.ValidBlocks = 0x1F;
  ops.SelectedBlocks = 0x05;
  platform::RecordingMessages shown;
  // Message boxes shown while this is in scope are recorded in shown instead of being displayed.
  platform::ScopedMessages scoped(shown);

  SectorBox box(ops);
  EXPECT_EQ(SectorBox::kTitle, std::string("Block Setup"));
  EXPECT_TRUE(box.Boxes()[0].ticked);
  EXPECT_FALSE(box.Boxes()[1].ticked);
  EXPECT_TRUE(box.Boxes()[4].enabled);
  EXPECT_FALSE(box.Boxes()[5].enabled);
  // Ticking all five valid boxes stores 0x1F and clears partial mode, because the selection covers
  // the whole chip.
  for (int i = 0; i < 5; ++i) box.SetTicked(i, true);
  EXPECT_TRUE(box.Ok());
  EXPECT_EQ(ops.SelectedBlocks, 0x1F);
  EXPECT_EQ(ops.PartialBlockMode, 0);  // every block: the whole chip

  SectorBox none(ops);
  // An empty selection makes Ok fail with a prompt and leaves the stored selection untouched.
  for (int i = 0; i < 5; ++i) none.SetTicked(i, false);
  EXPECT_FALSE(none.Ok());
  EXPECT_EQ(shown.LastText(), "Please setting block selection.");
  EXPECT_EQ(shown.Shown().back().caption, "Important");
  EXPECT_EQ(ops.SelectedBlocks, 0x1F);  // nothing changed; the box stays open

  // Ticking only box 2 stores bit 2, 0x04, and partial mode becomes 1.
  none.SetTicked(2, true);
  EXPECT_TRUE(none.Ok());
  EXPECT_EQ(ops.SelectedBlocks, 0x04);
  EXPECT_EQ(ops.PartialBlockMode, 1);
}

}  // namespace
}  // namespace zolvek::testing
