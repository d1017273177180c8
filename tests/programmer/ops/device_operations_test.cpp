// Erase, lock bits, ID codes, clock mode and the encryption table against the
// simulated programmer on every link, by transcript; the block masks and the
// ID match rule as tables.
#include "programmer/ops/device_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "programmer/link/config_transfers.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing::checks {
namespace {

sim::programmer::FaultRule Fault(const char* spec) {
  std::string error;
  auto rule = sim::programmer::ParseFaultSpec(spec, &error);
  EXPECT_TRUE(rule.has_value()) << error;
  return rule.value_or(sim::programmer::FaultRule{});
}

class DeviceOps : public SimOpsEveryLink {
protected:
  void SetUp() override {
    UseChip([](sim::programmer::ChipParams&) {});
  }
  template <class F>
  void UseChip(F&& adjust) {
    sim::programmer::ChipParams chip;
    chip.size = 0x2000;
    chip.eraseKind = 2;
    chip.lockBitCount = 6;
    chip.hasClockMode = true;
    const DeviceTypeRecord* device = ops_.CurrentDevice();
    if (device) chip.idBytes = device->idBytes;
    adjust(chip);
    UseWithDriver(GetParam(), chip);
    SetZone(0, 0x1FFF);
  }
  uint8_t Off() const { return OpCodeOffsetFor(GetParam()); }
  uint8_t Code(char c) const { return static_cast<uint8_t>(c + Off()); }
};

TEST_P(DeviceOps, EraseSendsItsCodeAndBlockBytesAfterThePause) {
  Engine([](sim::programmer::Engine& e) { e.GetChip().Program(0x10, 0); });
  EXPECT_EQ(EraseDevice(*engine_, &counter_), 0);
  EXPECT_EQ(Letters(), "BP");
  EXPECT_EQ(LastOperate().in, Bytes{'E'});  // no offset on any link
  EXPECT_EQ(LastOperate().out, Bytes{0});
  Engine([](sim::programmer::Engine& e) { EXPECT_EQ(e.GetChip().Read(0x10), 0xFF); });

  prog_->Log().Clear();
  const uint32_t slept = clock_.Slept();
  EXPECT_EQ(EraseBlock(*engine_, &counter_, BlockByte(0x01, 3)), 0);
  EXPECT_GE(clock_.Slept() - slept, 60u);
  EXPECT_EQ(LastOperate().in, (Bytes{Code('e'), 3}));
  EXPECT_EQ(EraseBlock(*engine_, &counter_, kEraseWholeChip), 0);
  EXPECT_EQ(LastOperate().in, (Bytes{Code('e'), 'A'}));
  // The full erase of the configuration dialogs: pack check, no status text.
  prog_->Log().Clear();
  EXPECT_EQ(EraseDeviceFull(*engine_), 0);
  EXPECT_EQ(Letters(), "BP");
  EXPECT_EQ(LastOperate().in, (Bytes{Code('e'), 'F'}));
}

// The erases, the numbered lock bit and the clock mode, each with the time
// its work can take on a real chip: an erase sized from the device, one
// cell short.
class DeviceOpWaits : public DeviceOps {
protected:
  struct Case {
    const char* name;
    std::function<int()> run;
    uint32_t boundMs;
    bool chipWorks = true;  // the simulated chip spends its work's time on it
  };
  // A 64 KB device (89C664): its erase is awaited longer than a small one's.
  void SetUp() override {
    ops_.SelectedMfr = 2;
    ops_.SelectedType[2] = 42;
    ASSERT_NE(ops_.CurrentDevice(), nullptr);
    ASSERT_EQ(ops_.CurrentDevice()->size, 0x10000u);
    UseChip([](sim::programmer::ChipParams& c) { c.size = 0x10000; });
  }
  std::vector<Case> Cases() {
    const LinkTimings& t = state_.Timings;
    const uint32_t eraseMs = t.eraseMs + 0x10000 * t.eraseByteUs / 1000;
    return {
        {"chip erase", [&] { return EraseDevice(*engine_, &counter_); }, eraseMs},
        {"block erase", [&] { return EraseBlock(*engine_, &counter_, 3); }, eraseMs},
        {"whole chip by block", [&] { return EraseBlock(*engine_, &counter_, kEraseWholeChip); }, eraseMs},
        {"full erase", [&] { return EraseDeviceFull(*engine_); }, eraseMs},
        {"numbered lock bit", [&] { return ProgramLockBit(*engine_, &counter_, 4); }, t.lockMs},
        {"clock mode", [&] { return ProgramClockMode(*engine_) == 0x100 ? 0 : 1; }, t.lockMs},
        // Two replies, each awaited as one cell's work; the simulated chip
        // reads the fuse at once.
        {"clock mode read back", [&] { return VerifyClockMode(*engine_) == kClockModeSet ? 0 : 1; }, 2 * t.lockMs,
         false},
    };
  }
  // Back in step after a failed exchange, so the next case is timed alone.
  void Resume() {
    prog_->ClearFaults();
    Engine([](sim::programmer::Engine& e) { e.ClearSilence(); });
    uint16_t reply = 0;
    ASSERT_EQ(commands_->Pack(reply), kStatusOk);
  }
};

// A programmer that goes silent once it took the operation: the status wait
// runs its bound (the pack check and the parameter pause come before it),
// not minutes, and the operation fails.
TEST_P(DeviceOpWaits, ASilentProgrammerFailsEachWithinTheTimeItsWorkCanTake) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    prog_->AddFault(Fault("P@1:silent"));
    const uint32_t start = clock_.Tick();
    EXPECT_EQ(c.run(), 1);
    const uint32_t took = clock_.Tick() - start;
    EXPECT_GE(took, c.boundMs);
    EXPECT_LE(took, c.boundMs + 500);
    EXPECT_TRUE(link_->Spoiled());
    EXPECT_EQ(ops_.OperationBusy, 0);
    Resume();
  }
  // A small device's erase is awaited for less.
  ops_.SelectedType[2] = 55;  // 89C51Bx, 4 KB
  ASSERT_EQ(ops_.CurrentDevice()->size, 0x1000u);
  prog_->AddFault(Fault("P@1:silent"));
  const uint32_t start = clock_.Tick();
  EXPECT_EQ(EraseDevice(*engine_, &counter_), 1);
  EXPECT_LE(clock_.Tick() - start, state_.Timings.eraseMs + 0x1000 * state_.Timings.eraseByteUs / 1000 + 500);
}

// A chip that takes all but the last half second of each bound still passes.
TEST_P(DeviceOpWaits, ASlowButLiveChipPassesEach) {
  const LinkTimings& t = state_.Timings;
  const uint32_t eraseMs = t.eraseMs + 0x10000 * t.eraseByteUs / 1000;
  UseChip([&](sim::programmer::ChipParams& c) {
    c.size = 0x10000;
    c.chipEraseMs = c.blockEraseMs = eraseMs - 500;
    c.fuseProgramMs = t.lockMs - 500;
  });
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const uint32_t start = clock_.Tick();
    EXPECT_EQ(c.run(), 0);
    if (c.chipWorks) {
      EXPECT_GE(clock_.Tick() - start, c.boundMs - 500);
    }
    EXPECT_FALSE(link_->Spoiled());
  }
}

// The slowest chips of the catalogue, each at its slowest: the largest
// erasable device (W77E532, 132 KB) erasing as a quick-erase flash does (up
// to 1000 pulses of 10 ms, every byte programmed to 0 first and sectors
// erased at 0.5 ms a byte, 78 s); an EPROM's lock bit (100 ms); the four
// configuration bytes at 100 ms each; a 2 KB data EEPROM (AT89C51ED2) at
// 60 ms a byte (123 s). Each passes, and took the chip's time.
TEST_P(DeviceOpWaits, TheSlowestChipsOfTheCatalogueEraseLockAndConfigureInTime) {
  struct Case {
    const char* name;
    uint32_t mfr, type;
    std::function<void(sim::programmer::ChipParams&)> chip;
    std::function<int()> run;
    uint32_t chipMs;
  };
  const Case cases[] = {
      {"chip erase", 9, 25, [](sim::programmer::ChipParams& c) { c.chipEraseMs = 10000 + 0x21000 / 2; },
       [&] { return EraseDevice(*engine_, &counter_); }, 10000 + 0x21000 / 2},
      {"lock bit", 1, 12, [](sim::programmer::ChipParams& c) { c.fuseProgramMs = 100; },
       [&] { return ProgramLockBit2(*engine_); }, 100},
      {"numbered lock bit", 1, 12, [](sim::programmer::ChipParams& c) { c.fuseProgramMs = 100; },
       [&] { return ProgramLockBit(*engine_, &counter_, 4); }, 100},
      {"configuration", 1, 12, [](sim::programmer::ChipParams& c) { c.fuseProgramMs = 400; },
       [&] { return ConfigTransfers(*commands_).ProgramDeviceConfig(); }, 400},
      {"data EEPROM", 5, 31,
       [](sim::programmer::ChipParams& c) {
         c.securityTableSize = 0x800;
         c.byteProgramUs = 60000;
       },
       [&] { return ProgramDeviceEncr(*engine_); }, 0x800 * 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ops_.SelectedMfr = c.mfr;
    ops_.SelectedType[c.mfr] = c.type;
    const DeviceTypeRecord* device = ops_.CurrentDevice();
    ASSERT_NE(device, nullptr);
    ops_.CurFamily = static_cast<uint32_t>(device->family);
    ops_.CurDriverId = device->driverId;
    UseChip([&](sim::programmer::ChipParams& chip) {
      chip.size = device->size;
      chip.family = static_cast<uint8_t>(device->family);
      c.chip(chip);
    });
    const uint32_t start = clock_.Tick();
    EXPECT_EQ(c.run(), 0) << FormatOperationError(state_.LinkStatus, state_.ErrorAddress);
    EXPECT_GE(clock_.Tick() - start, c.chipMs);
    EXPECT_FALSE(link_->Spoiled());
  }
}

INSTANTIATE_TEST_SUITE_P(Links, DeviceOpWaits, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

TEST_P(DeviceOps, LockBitsByCharacterByNumberAndAsAByteAndTheirReadBack) {
  EXPECT_EQ(ProgramLockBit1(*engine_), 0);
  EXPECT_EQ(LastOperate().in, (Bytes{Code('L'), '0'}));
  EXPECT_EQ(ProgramLockBit3(*engine_), 0);
  EXPECT_EQ(LastOperate().in, (Bytes{Code('L'), '2'}));
  EXPECT_EQ(ProgramLockBit(*engine_, &counter_, 4), 0);
  EXPECT_EQ(LastOperate().in, (Bytes{Code('L'), 4}));
  EXPECT_EQ(Letters(), "BPBPBP");

  prog_->Log().Clear();
  const LockBitsReading r = ReadLockBits(*engine_);
  EXPECT_TRUE(r.answered);
  EXPECT_EQ(r.bits, 0x15);  // bits 0, 2 and 4
  EXPECT_EQ(Letters(), "P");  // no pack check
  EXPECT_EQ(LastOperate().in, (Bytes{Code('l'), 0}));

  // A bit number beyond the programmer's is refused unsent.
  prog_->Log().Clear();
  EXPECT_EQ(ProgramLockBit(*engine_, &counter_, 6), 1);
  EXPECT_EQ(LockBitOp(*engine_, 0xFF), 1);
  EXPECT_EQ(Letters(), "");

  // A whole lock byte is for family 0x07; this chip refuses it and its
  // status comes back unchanged.
  EXPECT_EQ(ProgramLockByte(*engine_, 0x5A), 3);
  EXPECT_EQ(Letters(), "P");
  EXPECT_EQ(LastOperate().in, (Bytes{Code('L'), 0x5A}));
}

TEST_P(DeviceOps, ReadLockBitsReportsAProgrammerThatDidNotAnswer) {
  prog_->AddFault(Fault("P#1:drop"));
  prog_->AddFault(Fault("P#2:drop"));
  const LockBitsReading r = ReadLockBits(*engine_);
  EXPECT_FALSE(r.answered);
  EXPECT_EQ(r.bits, 0);
}

// ESC that ends the wait for the reading's second byte ends it as the
// user's, whatever came first; the next command settles the byte.
TEST_P(DeviceOps, ReadLockBitsEndedByEscInItsSecondByteIsTheUsers) {
  prog_->AddFault(Fault("P#2:late:300"));
  int passes = 0;
  state_.BetweenPasses = [&] { return ++passes < 3; };
  const LockBitsReading r = ReadLockBits(*engine_);
  EXPECT_FALSE(r.answered);
  EXPECT_EQ(state_.LinkStatus, kStatusAborted);
  EXPECT_TRUE(link_->Owes());
  state_.BetweenPasses = nullptr;
  EXPECT_EQ(commands_->BeginOperation(), 0);
  EXPECT_EQ(prog_->Log().ComplaintText(), "");
}

TEST_P(DeviceOps, IdCodesAreReadFromTheFourRegistersAndChecked) {
  UseChip([](sim::programmer::ChipParams& c) { c.idBytes = {0x1E, 0x52, 0x06, 0x07}; });
  ops_.IdCodes = {};
  EXPECT_EQ(ReadIdCodes(*engine_), 0);
  EXPECT_EQ(ops_.IdCodes, (std::array<uint8_t, 4>{0x1E, 0x52, 0x06, 0x07}));
  EXPECT_EQ(Letters(), "PIIII");
  const auto log = prog_->Log().Records();
  EXPECT_EQ(log[0].in, Bytes{'S'});
  EXPECT_EQ(log[1].in, Bytes{22});
  EXPECT_EQ(log[2].in, Bytes{31});
  EXPECT_EQ(log[3].in, Bytes{86});
  EXPECT_EQ(log[4].in, Bytes{87});
}

TEST_P(DeviceOps, AnIdRegisterWithoutReplyFailsTheCheck) {
  const DeviceTypeRecord* device = ops_.CurrentDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(CheckIdCodes(*engine_, &counter_), 0);
  // The third register does not answer: the codes of the earlier read are
  // still there and would match, but the check fails.
  prog_->AddFault(Fault("I@3:drop"));
  EXPECT_EQ(CheckIdCodes(*engine_, &counter_), 1);
  prog_->ClearFaults();
  prog_->AddFault(Fault("*:chipid:00000000"));
  EXPECT_EQ(CheckIdCodes(*engine_, &counter_), 1);
  EXPECT_EQ(ops_.IdCodes[0], 0);
}

TEST_P(DeviceOps, ClockModeIsProgrammedAndVerified) {
  EXPECT_EQ(VerifyClockMode(*engine_), kClockModeNotSet);
  EXPECT_EQ(LastOperate().in, Bytes{Code('t')});
  EXPECT_EQ(ProgramClockMode(*engine_), 0x100);
  EXPECT_EQ(LastOperate().in, Bytes{'x'});
  EXPECT_EQ(VerifyClockMode(*engine_), kClockModeSet);
  EXPECT_EQ(LastOperate().out, (Bytes{0x80, 0}));
  EXPECT_EQ(ops_.OperationBusy, 0);
}

// ESC that ends the wait for the second byte of the clock mode read back
// ends the reading as the user's, whatever came first (here the fuse set).
TEST_P(DeviceOps, AClockModeReadBackEndedByEscInItsSecondByteIsNeitherMode) {
  ASSERT_EQ(ProgramClockMode(*engine_), 0x100);
  prog_->AddFault(Fault("P#2:late:300"));
  int passes = 0;
  state_.BetweenPasses = [&] { return ++passes < 3; };
  EXPECT_EQ(VerifyClockMode(*engine_), kClockModeNoReply);
  EXPECT_EQ(state_.LinkStatus, kStatusAborted);
  EXPECT_TRUE(link_->Owes());
  state_.BetweenPasses = nullptr;
  ops_.OperationBusy = 0;
  EXPECT_EQ(commands_->BeginOperation(), 0);
  EXPECT_EQ(prog_->Log().ComplaintText(), "");
  EXPECT_EQ(LastOperate().out, (Bytes{0x80, 0}));
}

TEST_P(DeviceOps, AClockModeThatCannotBeAskedIsNeitherMode) {
  ASSERT_EQ(ProgramClockMode(*engine_), 0x100);
  // A programmer that does not answer its pack check, one gone quiet, and a
  // pulled cable: the fuse is set, but nothing says so.
  for (const char* fault : {"B:nopack", "*:silent", "*:cable"}) {
    SCOPED_TRACE(fault);
    prog_->ClearFaults();
    prog_->AddFault(Fault(fault));
    EXPECT_EQ(VerifyClockMode(*engine_), kClockModeNoReply);
    EXPECT_EQ(ops_.OperationBusy, 0);
    prog_->PlugCable();
  }
  prog_->ClearFaults();
  EXPECT_EQ(VerifyClockMode(*engine_), kClockModeSet);
}

TEST_P(DeviceOps, EncryptionTableOfADeviceWithoutATableGoesAsTheEraseCode) {
  EXPECT_EQ(ProgramDeviceEncr(*engine_), 0);
  EXPECT_EQ(Letters(), "BP");
  EXPECT_EQ(LastOperate().in, Bytes{'E'});
}

TEST_P(DeviceOps, AnInvertedTargetZoneIsRefusedByEveryDispatcher) {
  ops_.DeviceStart = 0x200;
  ops_.DeviceEnd = 0x1FF;
  prog_->Log().Clear();
  EXPECT_EQ(EraseDevice(*engine_, &counter_), 1);
  EXPECT_EQ(EraseBlock(*engine_, &counter_, 0), 1);
  EXPECT_EQ(ProgramLockBit1(*engine_), 1);
  EXPECT_EQ(ProgramLockBit(*engine_, &counter_, 1), 1);
  EXPECT_EQ(VerifyClockMode(*engine_), kClockModeNoReply);
  EXPECT_EQ(ProgramClockMode(*engine_), 1);
  EXPECT_EQ(ProgramDeviceEncr(*engine_), 1);
  EXPECT_EQ(Letters(), "BBBBBBB");  // the pack checks only
}

INSTANTIATE_TEST_SUITE_P(Links, DeviceOps, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

TEST(BlockMask, ByEraseKindAndSize) {
  struct Case {
    uint32_t eraseKind, size;
    uint16_t valid, selected;
  };
  const Case cases[] = {
      {2, 0x2000, 0x1F, 0x1F},      {3, 0x1000, 0x01, 0x01},
      {3, 0x4000, 0x03, 0x03},      {3, 0x8000, 0x07, 0x07},
      {3, 0x10000, 0x1F, 0x1F},     {7, 0x2000, 0x03, 0x03},
      {8, 0x2000, 0xFFF, 0xFFF},    {9, 0x8000, 0xFF, 0xFF},
      {9, 0x10000, 0xFFFF, 0xFFFF}, {10, 0x2000, 0x0F, 0x0F},
      {12, 0x2000, 0x07, 0x07},     {3, 0x20000, 0x1234, 0xFFFF},  // no mask for this size: both unchanged
      {1, 0x2000, 0x1234, 0xFFFF},
  };
  for (const Case& c : cases) {
    OpsState ops;
    ops.ValidBlocks = 0x1234;
    DeviceTypeRecord device{};
    device.eraseKind = c.eraseKind;
    device.size = c.size;
    SetBlockMask(ops, device);
    EXPECT_EQ(ops.ValidBlocks, c.valid) << c.eraseKind << " " << c.size;
    EXPECT_EQ(ops.SelectedBlocks, c.selected) << c.eraseKind << " " << c.size;
  }
  EXPECT_EQ(BlockByte(0x02, 0), 1);
  EXPECT_EQ(BlockByte(0x03, 1), 6);
  EXPECT_EQ(BlockByte(0x03, 4), 7);
  EXPECT_EQ(BlockByte(0x03, 2), 2);
  EXPECT_EQ(BlockByte(0x01, 15), 15);
}

TEST(IdMatch, ThirdCodeRulesByFamilyAndCount) {
  DeviceTypeRecord bx{};
  bx.name = "89C58Bx";
  bx.family = 0x05;
  bx.idByteCount = 3;
  bx.idBytes = {0x15, 0xC2, 0xFE, 0xF8};
  EXPECT_TRUE(IdCodesMatch(bx, {0x15, 0xC2, 0xFE, 0}));
  EXPECT_TRUE(IdCodesMatch(bx, {0x15, 0xC2, 0xF8, 0}));
  EXPECT_FALSE(IdCodesMatch(bx, {0x15, 0xC2, 0xFD, 0}));
  EXPECT_FALSE(IdCodesMatch(bx, {0x15, 0xC3, 0xFE, 0}));
  DeviceTypeRecord other = bx;
  other.name = "89C51";
  EXPECT_TRUE(IdCodesMatch(other, {0x15, 0xC2, 0x00, 0}));
  DeviceTypeRecord f12 = bx;
  f12.name = "X";
  f12.family = 0x12;
  EXPECT_TRUE(IdCodesMatch(f12, {0x15, 0xC2, 0xF8, 0}));
  EXPECT_FALSE(IdCodesMatch(f12, {0x15, 0xC2, 0x00, 0}));
  DeviceTypeRecord two = f12;
  two.family = 0x01;
  two.idByteCount = 2;
  EXPECT_TRUE(IdCodesMatch(two, {0x15, 0xC2, 0x11, 0x22}));
  DeviceTypeRecord four = two;
  four.idByteCount = 4;
  EXPECT_TRUE(IdCodesMatch(four, {0x15, 0xC2, 0xFE, 0xF8}));
  EXPECT_FALSE(IdCodesMatch(four, {0x15, 0xC2, 0xFE, 0xF9}));
}

}  // namespace
}  // namespace zolvek::testing::checks
