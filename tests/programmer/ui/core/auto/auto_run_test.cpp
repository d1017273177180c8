// The general Auto sequence end to end on the simulated programmer, on COM,
// LPT and USB: every step's command and result line in order, the serial
// number written at its device address and advanced per chip, and a fault at
// each step ending the Run with its failure line, the error beep and the end
// of the Auto run.
#include <gtest/gtest.h>

#include "sim/programmer/faults.h"
#include "tests/programmer/ui/core/auto/auto_rig.h"

namespace zolvek::testing {
namespace {

constexpr std::pair<uint32_t, uint32_t> kIs89C52{13, 0};  // 8 KB, ID check, table, three lock bits

// Results as a Run draws them, trailing blanks cut.
const char* const kAllOk =
    "ID code OK!\n"
    "Erase OK!\n"
    "Blank check OK!\n"
    "Program encryption OK!\n"
    "Program OK!\n"
    "Verify OK !\n"
    "Program lockbit1 OK!\n"
    "Program lockbit2 OK!\n"
    "Program lockbit3 OK!";

class AutoRunTest : public ::testing::TestWithParam<int32_t> {
public:
  // Each test gets its own rig on the link kind of the parameter. The device is selected and
  // applied, and the buffer is moved to PC memory whatever the device would hold. The buffer lines
  // below therefore act on ops_.PcBuffer.
  AutoRunTest() : rig_(GetParam()) {
    rig_.Start(kIs89C52);
    rig_.UsePcMemory();
    OpsState& ops = rig_.ops_;
    // The Target Zone starts at buffer address 0x4000, so a serial number at
    // device address 0x100 lies at buffer address 0x4100.
    ops.BufferStart = 0x4000;
    // 0x4000 + 0x2000 - 1: the zone is exactly the device's 8 KB, so device address a maps to
    // buffer address 0x4000 + a.
    ops.BufferEnd = 0x5FFF;
    // The commands get the zone just set, so the Run reads from 0x4000 onward and not from the
    // default start.
    rig_.commands_->RestoreDeviceRange(TargetZoneOf(ops));
    // Every byte of the zone gets the low byte of i * 3 + 1, so any byte can be checked by
    // address. For example, device 0x0FF holds 0xFE and device 0x102 holds 0x07.
    for (uint32_t i = 0; i < 0x2000; ++i) ops.PcBuffer[0x4000 + i] = static_cast<uint8_t>(i * 3 + 1);
  }
  // A hexadecimal number (decimal 0) of `length` bytes at device address `address`. With byteOrder
  // 0, "1234" lands as 0x12 then 0x34. An ASSERT failure here only returns from this helper, so
  // the caller goes on.
  void SerialOn(const std::string& start, uint32_t address = 0x100, uint32_t length = 2) {
    SerialNumberRecord& s = rig_.ops_.SerialNumberSettings;
    s.enable = 1;
    s.decimal = 0;
    s.byteOrder = 0;
    ASSERT_TRUE(CompleteSerialSettings(rig_.ops_, {length, address, start}));
  }
  // The spec is parsed by the simulator's fault parser; a spec it rejects fails here with its
  // error text, and nothing is added.
  void Fault(const char* spec) {
    std::string error;
    const auto rule = sim::programmer::ParseFaultSpec(spec, &error);
    ASSERT_TRUE(rule) << error;
    rig_.prog_->AddFault(*rule);
  }
  // Reads the simulated chip itself, so these checks see what was programmed and not what the
  // buffer holds.
  uint8_t Chip(uint32_t a) { return rig_.ChipMemory()[a]; }

  AutoRig rig_;
};

TEST_P(AutoRunTest, EveryStepRunsInOrderAndTheSerialNumberLandsAtItsDeviceAddressPerChip) {
  SerialOn("1234");
  AutoBox& box = rig_.Open(AutoProcedure::General);
  EXPECT_EQ(box.SerialText(), "1234");
  EXPECT_EQ(box.SerialAddress(), "00000100");

  box.Run();
  // The steps go out in the order of the result lines: ID, erase, blank check, encryption table
  // (PN), program, verify, then the three lock bits with parameters 30 to 32. The Run is framed by
  // N1 V and F N0.
  EXPECT_EQ(rig_.Transcript(), "N1 V PS PE PB PN Pp Pv PL:30 PL:31 PL:32 F N0");
  EXPECT_EQ(rig_.Results(), kAllOk);
  for (int line = 0; line < 9; ++line) EXPECT_EQ(box.Results().LineColour(line), AutoColour::Normal) << line;
  // The address field ends on the device's last address: 0x2000 - 1.
  EXPECT_EQ(box.Address().Text(), "001FFF");
  EXPECT_EQ(rig_.sound_.ok, 1);
  EXPECT_EQ(rig_.sound_.Errors(), 0);
  // A depth of 0 means every busy-cursor call was matched by its restore.
  EXPECT_EQ(rig_.autoHost_.depth, 0);
  EXPECT_EQ(Chip(0x100), 0x12);
  EXPECT_EQ(Chip(0x101), 0x34);
  // The neighbours of the two-byte number keep the buffer's pattern. 0x0FF holds 0xFE (0x2FE cut
  // to a byte), and 0x102 holds 0x07 (from 0x307).
  EXPECT_EQ(Chip(0x0FF), static_cast<uint8_t>(0xFF * 3 + 1));
  EXPECT_EQ(Chip(0x102), static_cast<uint8_t>(0x102 * 3 + 1));
  // The number is written into the buffer at 0x4000 + 0x100 as well as onto the chip.
  EXPECT_EQ(rig_.ops_.PcBuffer[0x4100], 0x12);
  EXPECT_EQ(box.SerialText(), "1235");

  // The next chip gets the next number.
  box.Run();
  EXPECT_EQ(rig_.Transcript(), "N1 V PS PE PB PN Pp Pv PL:30 PL:31 PL:32 F N0");
  EXPECT_EQ(Chip(0x100), 0x12);
  // 0x1235 gives 0x12 then 0x35: only the low byte changed from the first chip.
  EXPECT_EQ(Chip(0x101), 0x35);
  EXPECT_EQ(box.SerialText(), "1236");
  EXPECT_EQ(rig_.sound_.ok, 2);
}

// In the general procedure the number advances only after a verified Run, so "00FF" stays.
// Clearing Verify also leaves bit 0x20 of AutoSteps clear.
TEST_P(AutoRunTest, WithoutVerifyEveryChipGetsTheSameNumber) {
  SerialOn("00FF");
  AutoBox& box = rig_.Open(AutoProcedure::General);
  box.SetChecked(autobox::kVerify, false);
  box.Run();
  box.Run();
  EXPECT_EQ(box.SerialText(), "00FF");
  EXPECT_EQ(Chip(0x101), 0xFF);
  EXPECT_EQ(rig_.sound_.ok, 2);
  EXPECT_EQ(rig_.ops_.AutoSteps & 0x20, 0u);
}

// With the buffer held in the programmer, the number at device 0x1FFE (buffer 0x5FFE) goes up with
// a U upload after the encryption step. Program and verify then go out as PP and PV. "BEEF" plus
// one is "BEF0".
TEST_P(AutoRunTest, TheSerialNumberGoesThroughAProgrammerHeldBuffer) {
  OpsState& ops = rig_.ops_;
  rig_.HoldBufferInProgrammer();
  ops.BufferSizeKB = kInternalBufferSizeKB;
  ops.BufferSizeBytes = kInternalBufferSizeKB * 1024;
  for (uint32_t i = 0; i < 0x2000; ++i) rig_.InternalBuffer()[0x4000 + i] = static_cast<uint8_t>(i ^ 0x5A);
  SerialOn("BEEF", 0x1FFE);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  box.Run();
  const std::string transcript = rig_.Transcript();
  EXPECT_NE(transcript.find("PN U"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("PP PV"), std::string::npos) << transcript;
  EXPECT_EQ(rig_.Results(), kAllOk);
  EXPECT_EQ(rig_.InternalBuffer()[0x5FFE], 0xBE);
  EXPECT_EQ(rig_.InternalBuffer()[0x5FFF], 0xEF);
  EXPECT_EQ(Chip(0x1FFE), 0xBE);
  EXPECT_EQ(Chip(0x1FFF), 0xEF);
  EXPECT_EQ(Chip(0x1FFD), static_cast<uint8_t>(0x1FFD ^ 0x5A));
  EXPECT_EQ(box.SerialText(), "BEF0");
}

// Only Program is ticked. The silent fault stops every answer after N1 V, so the number's upload
// fails. No P command goes out, the error names the number's address 0x100, and the number stays
// "1234".
TEST_P(AutoRunTest, ASerialNumberThatCannotBeWrittenFailsTheProgramStep) {
  rig_.HoldBufferInProgrammer();
  rig_.ops_.BufferSizeKB = kInternalBufferSizeKB;
  rig_.ops_.BufferSizeBytes = kInternalBufferSizeKB * 1024;
  SerialOn("1234");
  AutoBox& box = rig_.Open(AutoProcedure::General);
  for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes()))
    if (b.id != autobox::kProgram) box.SetChecked(b.id, false);
  // The programmer answers no prompt after the start of the run.
  Fault("*@3:silent");
  box.Run();
  EXPECT_EQ(rig_.Results(), "Programming now...\nError at 000100!");
  EXPECT_EQ(box.Address().Text(), "000100");
  EXPECT_EQ(rig_.Transcript(), "N1 V") << "the chip is not programmed without its number";
  EXPECT_EQ(rig_.sound_.Errors(), 1);
  EXPECT_EQ(box.SerialText(), "1234");
  EXPECT_EQ(rig_.autoHost_.depth, 0);
}

// In each case `arrange` sets up one failure. `failureLine` is the one result line that must be
// coloured Failure, while the line above it must stay Normal.
TEST_P(AutoRunTest, AFaultAtEachStepEndsTheRunWithItsFailureLine) {
  struct Case {
    const char* what;
    std::function<void(AutoRunTest&, AutoBox&)> arrange;
    const char* results;  // trailing blanks cut
    int failureLine;
    const char* transcript;
    const char* address;  // the address field after the Run; null: not looked at
  };
  // Each fault's P@n counts the P commands of the Run in transcript order. The 2nd is PE, the 4th
  // is PN, and the 8th is PL:31, the second lock bit.
  const Case cases[] = {
      {"an ID mismatch ends at once on its own line", [](AutoRunTest& t, AutoBox&) { t.Fault("*:chipid:D55300"); },
       "ID code error !", 0, "N1 V PS N0", nullptr},
      {"an erase without reply", [](AutoRunTest& t, AutoBox&) { t.Fault("P@2:drop"); },
       "ID code OK!\nErasing now...\nErase error", 2, "N1 V PS PE N0", nullptr},
      {"a chip that is not blank",
       [](AutoRunTest& t, AutoBox& box) {
         // With the erase off, the 0x00 poked at 0x0123 survives to the blank check, which reports
         // that address.
         box.SetChecked(autobox::kErase, false);
         t.rig_.ChipMemory()[0x0123] = 0x00;
       },
       "ID code OK!\nBlank checking...\nError at 000123!", 2, "N1 V PS PB N0", nullptr},
      {"the table without reply", [](AutoRunTest& t, AutoBox&) { t.Fault("P@4:drop"); },
       "ID code OK!\nErase OK!\nBlank check OK!\nProgramming encryption...\nProgram error !", 4, "N1 V PS PE PB PN N0",
       nullptr},
      {"a cell that does not take", [](AutoRunTest& t, AutoBox&) { t.Fault("*:failat:0x456"); },
       "ID code OK!\nErase OK!\nBlank check OK!\nProgram encryption OK!\nProgramming now...\nError at 000456!", 5,
       "N1 V PS PE PB PN Pp N0", "000456"},
      {"a blank chip verified against the buffer",
       [](AutoRunTest&, AutoBox& box) { box.SetChecked(autobox::kProgram, false); },
       "ID code OK!\nErase OK!\nBlank check OK!\nProgram encryption OK!\nVerifying now...\nError at 000000!", 5,
       "N1 V PS PE PB PN Pv N0", "000000"},
      {"lock bit 2 without reply", [](AutoRunTest& t, AutoBox&) { t.Fault("P@8:drop"); },
       "ID code OK!\nErase OK!\nBlank check OK!\nProgram encryption OK!\nProgram OK!\nVerify OK !\n"
       "Program lockbit1 OK!\nProgramming lockbit2...\nProgram Error",
       8, "N1 V PS PE PB PN Pp Pv PL:30 PL:31 N0", nullptr},
  };
  // Each case starts a fresh programmer and device, and clears the beep counts. Each case's sounds
  // are counted alone, and its fault is cleared at the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.Start(kIs89C52);
    rig_.UsePcMemory();
    for (uint32_t i = 0; i < 0x2000; ++i) rig_.ops_.PcBuffer[i] = static_cast<uint8_t>(i * 3 + 1);
    SerialOn("0042");
    rig_.sound_ = {};
    AutoBox& box = rig_.Open(AutoProcedure::General);
    c.arrange(*this, box);
    box.Run();
    EXPECT_EQ(rig_.Results(), c.results);
    EXPECT_EQ(box.Results().LineColour(c.failureLine), AutoColour::Failure);
    if (c.failureLine > 0) {
      EXPECT_EQ(box.Results().LineColour(c.failureLine - 1), AutoColour::Normal);
    }
    // No failing case sends F: the Run goes straight from the failed step to N0.
    EXPECT_EQ(rig_.Transcript(), c.transcript);
    if (c.address) {
      EXPECT_EQ(box.Address().Text(), c.address);
    }
    EXPECT_EQ(rig_.sound_.Errors(), 1);
    EXPECT_EQ(rig_.sound_.ok, 0);
    EXPECT_EQ(rig_.autoHost_.depth, 0) << "the cursor is restored";
    // A failed Run never advances the number, whichever step failed.
    EXPECT_EQ(box.SerialText(), "0042") << "the number does not advance";
    EXPECT_FALSE(box.Running());
    rig_.prog_->ClearFaults();
  }
}

// Only Program is ticked, so the press meets the program worker.
TEST_P(AutoRunTest, EscDuringProgrammingShowsTheAbortLine) {
  // A USB stream polls ESC once per 64 KB, which an 8 KB device never reaches.
  if (GetParam() == kLinkUsb) GTEST_SKIP();
  AutoBox& box = rig_.Open(AutoProcedure::General);
  for (int id :
       {autobox::kIdCheck, autobox::kErase, autobox::kBlank, autobox::kEncryption, autobox::kVerify, autobox::kLock1})
    box.SetChecked(id, false);
  // The Run forgets earlier presses (one poll); the program worker's first
  // handshake sees this one.
  rig_.keys_.PressAtPoll(platform::Key::Escape, 2);
  box.Run();
  EXPECT_EQ(rig_.Results(), "Programming now...\nUSER Terminated");
  // The abort line is padded with blanks to 24 characters, which Results() cuts.
  EXPECT_EQ(box.Results().Line(1).substr(0, 24), "USER Terminated         ");
  EXPECT_EQ(rig_.sound_.Errors(), 1);
  // After ESC the Run still sends N0 but not F.
  EXPECT_EQ(rig_.Transcript(), "N1 V Pp N0");
}

// Even a Run with nothing ticked sends its start and end, and plays the OK beep.
TEST_P(AutoRunTest, WithEveryBoxClearTheRunOnlyOpensAndClosesTheSequence) {
  AutoBox& box = rig_.Open(AutoProcedure::General);
  for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes())) box.SetChecked(b.id, false);
  box.Run();
  EXPECT_EQ(rig_.Transcript(), "N1 V F N0");
  EXPECT_EQ(rig_.sound_.ok, 1);
  EXPECT_EQ(rig_.ops_.AutoSteps, 0u);
  EXPECT_EQ(rig_.Results(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, AutoRunTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), AutoLinkName);

}  // namespace
}  // namespace zolvek::testing
