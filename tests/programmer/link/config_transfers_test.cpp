// Configuration, fuse, voltage, verify-level and table transfers against the
// simulated programmer: what its firmware took, and what it holds after.
#include "programmer/link/config_transfers.h"

#include <gtest/gtest.h>

#include <functional>

#include "programmer/link/count_encoding.h"
#include "sim/programmer/counts.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/link/sim_link_fixture.h"

namespace zolvek::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the catalogue's first device record and overrides only the driver id, family and security
// table size, so every other field is whatever that entry holds. The table size defaults to 0 for
// tests that move no table.
DeviceTypeRecord Device(uint32_t driverId, uint32_t family, uint32_t table = 0) {
  DeviceTypeRecord d = *FindDeviceType(0, 0);
  d.driverId = driverId;
  d.family = family;
  d.securityTableSize = table;
  return d;
}

// Each test runs once for every link kind given by the parameter, and each run gets its own
// ConfigTransfers built over the fixture's commands.
class Config : public SimLinkFixture, public ::testing::WithParamInterface<int32_t> {
protected:
  // Use comes first, so the driver header and the echoed 64-byte download travel over the link
  // kind under test. The firmware needs a driver before it runs operations, and Forget keeps these
  // set-up exchanges out of what the tests inspect.
  void SetUp() override {
    Use(GetParam());
    config_ = std::make_unique<ConfigTransfers>(*commands_);
    // A driver, so that the firmware runs operations.
    const Bytes image(64, 0x5A);
    ASSERT_EQ(commands_->LoadDriverHeader(64), kStatusOk);
    ASSERT_EQ(commands_->EchoedDownload(image), EchoResult::Ok);
    Forget();
  }
  // ParseFaultSpec's result is dereferenced without a check, so every spec passed here must parse.
  // The parse error text is returned, but no caller reads it.
  std::string Silence(const char* spec) {
    std::string error;
    prog_->AddFault(*sim::programmer::ParseFaultSpec(spec, &error));
    return error;
  }
  std::unique_ptr<ConfigTransfers> config_;
};

TEST_P(Config, BlockDevicesMoveTheirConfigurationAsAThreeByteBlock) {
  Engine([](sim::programmer::Engine& e) {
    e.Registers()[95] = 0x11;
    e.Registers()[96] = 0x22;
    e.Registers()[97] = 0x33;
  });
  // The fourth byte is preset to 0x44 to show that a block transfer moves only three bytes and
  // leaves the rest as the caller had it.
  std::array<uint8_t, 4> bytes{0, 0, 0, 0x44};
  // driverId 19 of family 5: the block at 0xFD00.
  ASSERT_EQ(config_->GetConfigRegisters(Device(19, 5), 0, bytes), 0);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  auto r = Taken();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].letter, 'X');
  // The request holds a leading 0, the address 0xFD00 with its low byte first, the count 3 and a
  // 1, then one placeholder byte for each register.
  EXPECT_EQ(r[0].in, (Bytes{0, 0x00, 0xFD, 3, 1, 0, 0, 0}));  // each byte answered with 0

  // Another block device: the block at 0xFFF8.
  bytes = {0xA1, 0xA2, 0xA3, 0xA4};
  // Only the first three caller bytes go out, at 0xFFF8 with its low byte first. 0xA4 is never
  // sent, and register 97 receives the third byte.
  ASSERT_EQ(config_->SetConfigRegisters(Device(219, 0x13), 0x13, bytes), 0);
  r = Taken();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].letter, 'Y');
  EXPECT_EQ(r[0].in, (Bytes{0, 0xF8, 0xFF, 3, 1, 0xA1, 0xA2, 0xA3}));
  Engine([](sim::programmer::Engine& e) { EXPECT_EQ(e.Registers()[97], 0xA3); });

  // Reading the device's own: pack check, 'P' 'O' and its reply, then the block.
  Engine([](sim::programmer::Engine& e) { e.GetChip().Config() = {0x5C, 0x5D, 0x5E, 0x5F}; });
  // With driverId 4 of family 2, the device read copies chip bytes 0..2 and keeps 0xA4, left in
  // bytes[3] by the previous call.
  ASSERT_EQ(config_->ReadDeviceConfig(Device(4, 2), 2, bytes), 0);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0x5C, 0x5D, 0x5E, 0xA4}));
  EXPECT_EQ(TakenLetters(), "BPX");
}

TEST_P(Config, RegisterDevicesWriteFourForSomeFamiliesAndReadTheirOwnThree) {
  std::array<uint8_t, 4> bytes{0x01, 0x02, 0x03, 0x04};
  // Family 0x10 writes four registers: a 'T' carrying 0x55, then one exchange per register giving
  // its index and value.
  ASSERT_EQ(config_->SetConfigRegisters(Device(1, 0x10), 0x10, bytes), 0);
  auto r = Taken();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].letter, 'T');
  EXPECT_EQ(r[0].in, Bytes{0x55});
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(r[1 + i].in, (Bytes{static_cast<uint8_t>(95 + i), static_cast<uint8_t>(1 + i)}));

  // Family 0x00 writes only three registers, so a single 'T' is followed by three 'W's.
  ASSERT_EQ(config_->SetConfigRegisters(Device(1, 0x00), 0x00, bytes), 0);
  EXPECT_EQ(TakenLetters(), "TWWW");

  Engine([](sim::programmer::Engine& e) { e.GetChip().Config() = {0xC1, 0xC2, 0xC3, 0xC4}; });
  // The buffer is zeroed so that the byte this family does not read shows as 0.
  bytes = {};
  ASSERT_EQ(config_->ReadDeviceConfig(Device(1, 0x10), 0x10, bytes), 0);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0xC1, 0xC2, 0xC3, 0x00}));
  r = Taken();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].letter, 'P');
  EXPECT_EQ(r[0].in, Bytes{'O'});  // the code goes without the link's offset
  // Each of the three register reads sends only its index, 95 to 97.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[1 + i].in, Bytes{static_cast<uint8_t>(95 + i)});

  // Family 0x13 reads four registers after the 'P', so byte 3 becomes the chip's fourth byte,
  // 0xC4.
  ASSERT_EQ(config_->ReadDeviceConfig(Device(1, 0x13), 0x13, bytes), 0);
  EXPECT_EQ(bytes[3], 0xC4);
  EXPECT_EQ(TakenLetters(), "PIIII");
  // GetConfigRegisters on family 0x06 reads the same four registers without the pack check and 'P'
  // step.
  ASSERT_EQ(config_->GetConfigRegisters(Device(1, 0x06), 0x06, bytes), 0);
  EXPECT_EQ(TakenLetters(), "IIII");
}

TEST_P(Config, AConfigurationWriteThatIsNotAnsweredIsAFailure) {
  const std::array<uint8_t, 4> bytes{1, 2, 3, 4};
  // The programmer goes quiet after the 'T' and the first register.
  Silence("*@3:silent");
  // A missed prompt yields 1 and records kStatusNoPrompt in the link state.
  EXPECT_EQ(config_->SetConfigRegisters(Device(1, 0x10), 0x10, bytes), 1);
  EXPECT_EQ(state_.LinkStatus, kStatusNoPrompt);
  EXPECT_EQ(TakenLetters(), "TW");  // nothing after the failed prompt
  // And a programmer that never answers: the 'T' fails.
  prog_->ClearFaults();
  Silence("*:silent");
  EXPECT_EQ(config_->SetConfigRegisters(Device(1, 0x10), 0x10, bytes), 1);
  // With every reply silenced, an unrelated command on the same commands object fails too.
  EXPECT_EQ(commands_->SetWholeDeviceRange(0x1000), 1);
  EXPECT_EQ(state_.LinkStatus, kStatusNoPrompt);
}

TEST_P(Config, ARegisterThatDoesNotAnswerFailsTheReadAndLeavesTheCallersBytes) {
  Engine([](sim::programmer::Engine& e) {
    e.GetChip().Config() = {0xC1, 0xC2, 0xC3, 0xC4};
    e.GetChip().SetSerialFuse(0x00);
  });
  // The voltages are written first, so the fault-free reads at the end have known values to
  // compare against.
  ASSERT_EQ(config_->WriteVoltages({100, 101, 102, 3}), 0);
  Forget();
  const std::array<uint8_t, 4> held{0x11, 0x22, 0x33, 0x44};
  const std::array<uint32_t, 4> heldVolts{75, 76, 77, 7};
  const uint8_t heldFuse = 0xAA;
  std::array<uint8_t, 4> bytes = held;
  std::array<uint32_t, 4> volts = heldVolts;
  uint8_t fuse = heldFuse;
  // Each case drops the reply to one register read and checks that the read fails without writing
  // anything into its output.
  struct Case {
    const char* what;
    const char* fault;  // the last register read gets no reply
    std::function<int()> read;
    const char* letters;  // what went out: the same as a read that works
  };
  const Case cases[] = {
      {"device configuration", "I@4#1:drop", [&] { return config_->ReadDeviceConfig(Device(1, 0x13), 0x13, bytes); },
       "PIIII"},
      {"configuration registers", "I@3#1:drop",
       [&] { return config_->GetConfigRegisters(Device(1, 0x00), 0x00, bytes); }, "III"},
      {"serial fuse", "I#1:drop", [&] { return config_->ReadSerialFuse(fuse); }, "BPI"},
      {"voltages", "I@4#1:drop", [&] { return config_->ReadVoltages(volts); }, "IIII"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Outputs and faults are reset on every pass, so one case's leftovers cannot make the next one
    // pass or fail.
    bytes = held;
    volts = heldVolts;
    fuse = heldFuse;
    prog_->ClearFaults();
    Silence(c.fault);
    EXPECT_EQ(c.read(), 1);
    EXPECT_EQ(TakenLetters(), c.letters);
    // Here the failure shows only in the return value; LinkStatus stays Ok, unlike the
    // unanswered-prompt case above.
    EXPECT_EQ(state_.LinkStatus, kStatusOk);  // the prompts were answered
    // All three outputs are checked on every pass, so a partial read must not copy even the
    // registers that did answer.
    EXPECT_EQ(bytes, held);
    EXPECT_EQ(volts, heldVolts);
    EXPECT_EQ(fuse, heldFuse);
  }
  // The same reads with every reply: the programmer's values.
  prog_->ClearFaults();
  ASSERT_EQ(config_->ReadDeviceConfig(Device(1, 0x13), 0x13, bytes), 0);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0xC1, 0xC2, 0xC3, 0xC4}));
  ASSERT_EQ(config_->ReadSerialFuse(fuse), 0);
  EXPECT_EQ(fuse, 0x00);
  ASSERT_EQ(config_->ReadVoltages(volts), 0);
  EXPECT_EQ(volts, (std::array<uint32_t, 4>{100, 101, 102, 3}));
}

TEST_P(Config, WholeDeviceRangeWritesItsRegistersInItsOwnOrder) {
  // 0x21000 needs three count registers (16, 17 and 27); the test decodes them back with
  // DecodeCount3 rather than reading their bytes.
  ASSERT_EQ(commands_->SetWholeDeviceRange(0x21000), 0);
  auto r = Taken();
  ASSERT_EQ(r.size(), 10u);
  Bytes regs;
  // r[0] is skipped; the remaining nine exchanges are each a register and value pair, joined here
  // in the order they were sent.
  for (int i = 1; i < 10; ++i) regs.insert(regs.end(), r[i].in.begin(), r[i].in.end());
  EXPECT_EQ(regs, (Bytes{8, 0, 9, 0, 12, 0, 13, 0, 16, 0x00, 17, 0x10, 23, 0, 25, 0, 27, 0x03}));
  Engine([](sim::programmer::Engine& e) {
    const auto& g = e.Registers();
    EXPECT_EQ(sim::programmer::DecodeCount3(g[16], g[17], g[27]), 0x21000u);
  });
}

TEST_P(Config, FusesSerialProgrammingVoltagesAndVerifyLevels) {
  // Fuse operations send 'W' shifted by this offset, so the expected bytes are computed from the
  // link state.
  const uint8_t offset = state_.OpCodeOffset;
  // 0x03 gives two fuse operations after the pack check, 0x02 gives one and 0x00 gives none.
  ASSERT_EQ(config_->ProgramConfigFuses({0x03, 0, 0, 0}), 0);
  auto r = Taken();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].letter, 'B');
  EXPECT_EQ(r[1].in, (Bytes{static_cast<uint8_t>('W' + offset), '1'}));
  EXPECT_EQ(r[2].in, (Bytes{static_cast<uint8_t>('W' + offset), '2'}));
  ASSERT_EQ(config_->ProgramConfigFuses({0x02, 0, 0, 0}), 0);
  EXPECT_EQ(TakenLetters(), "BP");
  ASSERT_EQ(config_->ProgramConfigFuses({0x00, 0, 0, 0}), 0);
  EXPECT_EQ(TakenLetters(), "B");

  Engine([](sim::programmer::Engine& e) {
    for (int i = 0; i < 4; ++i) e.Registers()[95 + i] = static_cast<uint8_t>(0x70 + i);
  });
  // Registers 95..98 are seeded with 0x70..0x73, and programming copies them into the chip;
  // config[3] is then 0x73, taken from register 98.
  EXPECT_EQ(config_->ProgramDeviceConfig(), 0);
  r = Taken();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].in, Bytes{'W'});
  Engine([](sim::programmer::Engine& e) { EXPECT_EQ(e.GetChip().Config()[3], 0x73); });

  // The fuse reads back with bit 0 set for Disable, clear for Enable.
  uint8_t fuse = 0xAA;
  EXPECT_EQ(config_->EnableSerialProgramming(), 0);
  ASSERT_EQ(config_->ReadSerialFuse(fuse), 0);
  EXPECT_EQ(fuse & 0x01, 0);
  EXPECT_EQ(config_->DisableSerialProgramming(), 0);
  ASSERT_EQ(config_->ReadSerialFuse(fuse), 0);
  EXPECT_EQ(fuse & 0x01, 1);
  r = Taken();
  // Enable, read, disable and read make ten exchanges in all; only the bytes at fixed positions
  // are checked.
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[1].in, Bytes{'s'});
  EXPECT_EQ(r[3].in, Bytes{'G'});
  EXPECT_EQ(r[4].in, Bytes{2});
  EXPECT_EQ(r[6].in, Bytes{'D'});

  // The third voltage, 0x17F, is written through register 0x5A as its low byte 0x7F. Four writes
  // and four reads make eight exchanges.
  ASSERT_EQ(config_->WriteVoltages({125, 125, 0x17F, 12}), 0);
  std::array<uint32_t, 4> volts{};
  ASSERT_EQ(config_->ReadVoltages(volts), 0);
  EXPECT_EQ(volts, (std::array<uint32_t, 4>{125, 125, 0x7F, 12}));  // only low bytes travel
  r = Taken();
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[2].in, (Bytes{0x5A, 0x7F}));
  EXPECT_EQ(r[7].in, Bytes{0x5B});

  // The three levels go to registers 0x63, 0x64 and 0x65 in argument order, and the call's own
  // result is not checked.
  config_->SetVerifyLevels(0x0A, 0x0B, 0x0C);
  r = Taken();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].in, (Bytes{0x63, 0x0A}));
  EXPECT_EQ(r[1].in, (Bytes{0x64, 0x0B}));
  EXPECT_EQ(r[2].in, (Bytes{0x65, 0x0C}));
  EXPECT_EQ(state_.LinkStatus, kStatusOk);
}

TEST_P(Config, AnUnansweredOperationFails) {
  Silence("P:silent");
  // The first fuse operation's 'P' gets no answer, which ends the call with 1 after the letters B
  // and P.
  EXPECT_EQ(config_->ProgramConfigFuses({0x03, 0, 0, 0}), 1);  // the second fuse is not tried
  EXPECT_EQ(TakenLetters(), "BP");
}

// Sizes up to 256 give the same fixed header and send 256 bytes (0, 0x20 and 256 all do). Larger
// sizes put their own count in header bytes 3 and 4 and send exactly that many bytes, e.g. 0x101
// gives {0x01, 0x02}.
TEST(EncrTableHeaderTest, SizesAboveAPageCountEveryByte) {
  struct Case {
    uint32_t size;
    std::array<uint8_t, 5> header;
    uint32_t bytes;
  };
  const Case cases[] = {
      {0, {1, 0x00, 0xFF, 0, 1}, 256},       {0x20, {1, 0x00, 0xFF, 0, 1}, 256},
      {256, {1, 0x00, 0xFF, 0, 1}, 256},     {1024, {1, 0, 0, 0x00, 0x04}, 1024},
      {0x800, {1, 0, 0, 0x00, 0x08}, 0x800}, {0x101, {1, 0, 0, 0x01, 0x02}, 0x101},
      {0x1FF, {1, 0, 0, 0xFF, 0x02}, 0x1FF}, {0x200, {1, 0, 0, 0x00, 0x02}, 0x200},
  };
  for (const Case& c : cases) {
    uint32_t bytes = 0;
    EXPECT_EQ(EncrTableHeader(c.size, bytes), c.header) << c.size;
    EXPECT_EQ(bytes, c.bytes) << c.size;
    // Only sizes above 256 carry their own count, so only those are checked against DecodeCount2.
    if (c.size > 256) {
      EXPECT_EQ(sim::programmer::DecodeCount2(c.header[3], c.header[4]), c.size);
    }
  }
}

TEST_P(Config, TablesMoveWholeAndAShortTableIsRepeatedOnByteLinks) {
  std::array<uint8_t, 2048> encr{};
  // i*3+1 takes 256 distinct values over the first 256 positions, so the four-byte repeat on byte
  // links can be told apart from the plain buffer.
  for (std::size_t i = 0; i < encr.size(); ++i) encr[i] = static_cast<uint8_t>(i * 3 + 1);
  // A four-byte table is under a page, so the fixed header and 256 bytes go out in a single 'Y'.
  ASSERT_EQ(config_->WriteEncrTable(Device(1, 0, 4), encr), 0);
  auto r = Taken();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].letter, 'Y');
  ASSERT_EQ(r[0].in.size(), 5u + 256u);
  EXPECT_EQ(Bytes(r[0].in.begin(), r[0].in.begin() + 5), (Bytes{1, 0x00, 0xFF, 0, 1}));
  for (uint32_t i = 0; i < 256; ++i) {
    // COM and LPT repeat the four table bytes 64 times; USB sends the buffer as it stands.
    const uint8_t want = GetParam() == kLinkUsb ? encr[i] : encr[i % 4];
    ASSERT_EQ(r[0].in[5 + i], want) << i;
  }

  // 0x1FF bytes: every one of them goes and comes back.
  ASSERT_EQ(config_->WriteEncrTable(Device(1, 0x10, 0x1FF), encr), 0);
  r = Taken();
  // The summary is the simulator's description of the transfer it received.
  EXPECT_EQ(r[0].summary, "space 1 000000 x511");
  EXPECT_EQ(r[0].in.size(), 5u + 0x1FFu);
  std::array<uint8_t, 2048> back{};
  ASSERT_EQ(config_->ReadEncrTable(Device(1, 0x10, 0x1FF), back), 0);
  r = Taken();
  EXPECT_EQ(r[0].summary, "space 1 000000 x511");
  EXPECT_TRUE(std::equal(encr.begin(), encr.begin() + 0x1FF, back.begin()));
  // back[0x1FF] stays 0, showing that the read fills no more than the table's size.
  EXPECT_EQ(back[0x1FF], 0);

  // A table larger than the buffer given is refused before anything is sent.
  EXPECT_EQ(config_->ReadEncrTable(Device(1, 0, 0x900), back), 1);
  EXPECT_EQ(TakenLetters(), "");
}

TEST_P(Config, ATableReadThatStopsFails) {
  std::array<uint8_t, 2048> back{};
  // The read of a 0x40-byte table loses a reply partway through. The USB link shows an error, and
  // the other links show nothing.
  Silence("X#20:drop");
  EXPECT_EQ(config_->ReadEncrTable(Device(1, 0, 0x40), back), 1);
  if (GetParam() == kLinkUsb) {
    ASSERT_EQ(shown_.Shown().size(), 1u);
    EXPECT_EQ(shown_.Shown()[0].text, "ERROR");
    EXPECT_EQ(shown_.Shown()[0].caption, "DOWNLOAD");
  } else {
    EXPECT_TRUE(shown_.Shown().empty());
  }
}

// COM, LPT and USB each run every parameterised test, with the test names taken from SimLinkName.
INSTANTIATE_TEST_SUITE_P(Links, Config, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
