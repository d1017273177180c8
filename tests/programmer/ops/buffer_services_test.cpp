// Buffer kinds, the SRAM card probe, fills and checksums, against the
// simulated programmer where the programmer holds the buffer.
#include "programmer/ops/buffer_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {
namespace {

// Keeps the last text set for each panel field, so a test reads what the services last showed
// there; a later call for the same field replaces the earlier text.
struct RecordingPanel final : StatusPanelSink {
  void SetPanelText(PanelField field, const std::string& text) override { fields[field] = text; }
  std::map<PanelField, std::string> fields;
};

// Manufacturer and type of a device with the given buffer kind.
std::pair<uint32_t, uint32_t> FindDevice(uint32_t bufferKind, uint32_t minSize = 0) {
  // Walks manufacturers, then their types, in table order and returns the first device whose
  // buffer kind matches and whose size is at least minSize; a minSize of 0 lets any size pass.
  // With no match it records a non-fatal failure and returns {0, 0}, so the test goes on with that
  // device.
  for (uint32_t m = 0; m < ManufacturerCount; ++m)
    for (uint32_t t = 0; t < TypeCount(m); ++t) {
      const auto* d = FindDeviceType(m, t);
      if (d->bufferKind == bufferKind && d->size >= minSize) return {m, t};
    }
  ADD_FAILURE() << "no such device";
  return {0, 0};
}

// The first device that matches.
std::pair<uint32_t, uint32_t> FindDeviceWhere(const std::function<bool(const DeviceTypeRecord&)>& want) {
  // Same table order as FindDevice, but any predicate picks the device; the first match wins.
  for (uint32_t m = 0; m < ManufacturerCount; ++m)
    for (uint32_t t = 0; t < TypeCount(m); ++t)
      if (want(*FindDeviceType(m, t))) return {m, t};
  ADD_FAILURE() << "no such device";
  return {0, 0};
}

// Each test runs once per link kind, and each builds its own rig through Make, so the programmer
// log, the panel's link state and the shown messages start fresh.
class Services : public ::testing::TestWithParam<int32_t> {
protected:
  void Make(const sim::programmer::EngineConfig& config = {}) {
    // The services go first because they were made from the old rig's commands and ops.
    services_.reset();
    rig_.reset();  // its clock and message scopes end before the next one's begin
    rig_ = std::make_unique<SimRig>(GetParam(), config);
    services_ = std::make_unique<BufferServices>(*rig_->commands_, rig_->ops_, &panel_);
    // Clears NoMonitor so the services act; the fill test shows that with it set to 1 a fill
    // returns 1 and leaves the buffer alone.
    rig_->state_.NoMonitor = 0;
  }
  // Only the chosen manufacturer's type entry changes; the other manufacturers keep theirs.
  void Select(std::pair<uint32_t, uint32_t> device) {
    rig_->ops_.SelectedMfr = device.first;
    rig_->ops_.SelectedType[device.first] = device.second;
  }
  std::unique_ptr<SimRig> rig_;
  RecordingPanel panel_;
  std::unique_ptr<BufferServices> services_;
};

// A buffer-kind 0 device makes the buffer PC memory on every link. Only COM talks to the
// programmer while choosing; LPT and USB send nothing.
TEST_P(Services, ALargeDeviceOffComUsesPcMemoryWithoutAsking) {
  Make();
  Select(FindDevice(0));
  services_->SelectBufferKind();
  if (GetParam() == kLinkCom) {
    // A simulated programmer of firmware "1.01 " without a card: size code 15.
    EXPECT_EQ(rig_->Letters(), "iGHh");
    auto h = rig_->Records('h');
    // 0xF8 in the second 'h' byte goes with no card; the card probe test sees 0xE6 when a card is
    // taken.
    EXPECT_EQ(h[0].in, (Bytes{0x58, 0xF8, 0x15}));
    EXPECT_EQ(rig_->Records('G')[0].in, (Bytes{0x2E, 0x01, 0x05, 0x01, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rig_->Records('H')[0].in, (Bytes{'z', 0x00, 0xF0}));
  } else {
    EXPECT_EQ(rig_->Letters(), "");
  }
  EXPECT_TRUE(rig_->ops_.BufferKind.IsPcMemory());
  EXPECT_EQ(rig_->ops_.BufferSizeBytes, 1024u * 1024);
  EXPECT_EQ(panel_.fields[PanelField::BufferStatus], "PC Memory");
  EXPECT_EQ(panel_.fields[PanelField::BufferSize], "1024K");
  // Choosing PC memory this way raises no message to the user.
  EXPECT_TRUE(rig_->shown_.Shown().empty());

  // A buffer-kind 1 device switches the same services to the internal buffer of 128 KB.
  Select(FindDevice(1));
  services_->SelectBufferKind();
  EXPECT_TRUE(rig_->ops_.BufferKind.IsInternal());
  EXPECT_EQ(panel_.fields[PanelField::BufferStatus], "Internal Buffer");
  EXPECT_EQ(panel_.fields[PanelField::BufferSize], "128K");
}

TEST_P(Services, FillsAreBoundedAndAnEmptyRangeDoesNothing) {
  Make();
  OpsState& ops = rig_->ops_;
  ASSERT_EQ(ops.PcBuffer.size(), 1024u * 1024);
  // The range 0xFFFF0..0xFFFFF is the last 16 bytes; the byte before it keeps its 0.
  EXPECT_EQ(services_->FillBufferRange(0xFFFF0, 0x7FFFFFFF, 0xA5), 0);  // up to the buffer's last byte
  EXPECT_EQ(ops.PcBuffer[0xFFFEF], 0x00);
  EXPECT_EQ(ops.PcBuffer[0xFFFF0], 0xA5);
  EXPECT_EQ(ops.PcBuffer.back(), 0xA5);
  // BufferSizeKB says more than was allocated: still bounded by the allocation.
  ops.BufferSizeKB = 4096;
  ops.BufferSizeBytes = 4096 * 1024;
  EXPECT_EQ(services_->FillBufferRange(0x3FFFF0, 0x3FFFFF, 0x11), 0);
  // The fill does not grow the allocation to match BufferSizeBytes.
  EXPECT_EQ(ops.PcBuffer.size(), 1024u * 1024);
  EXPECT_EQ(ops.PcBuffer.back(), 0x11);
  // From 0xFFFFF on, only the last allocated byte, 0x11, is in the buffer, so the sum is 0x11.
  EXPECT_EQ(services_->BufferChecksum(0xFFFFF, 0x3FFFFF), 0x11u);
  EXPECT_EQ(services_->FillBufferRange(0x20, 0x10, 0x77), 0);  // start above end
  EXPECT_EQ(ops.PcBuffer[0x10], 0);
  EXPECT_EQ(ops.PcBuffer[0x20], 0);
  rig_->state_.NoMonitor = 1;
  // With NoMonitor set, the fill fails with 1 and writes nothing.
  EXPECT_EQ(services_->FillBufferRange(0, 0x10, 0x77), 1);
  EXPECT_EQ(ops.PcBuffer[0], 0);
  // PC memory fills never reach the programmer, on any link.
  EXPECT_EQ(rig_->Letters(), "");
}

TEST_P(Services, PcMemoryChecksumIsA32BitSum) {
  Make();
  OpsState& ops = rig_->ops_;
  // 0x1000 bytes of 0xFF sum to 4096 * 255 = 0xFF000.
  services_->FillBufferRange(0, 0xFFF, 0xFF);
  EXPECT_EQ(services_->BufferChecksum(0, 0xFFF), 0xFF000u);
  // A start above the end sums nothing.
  EXPECT_EQ(services_->BufferChecksum(0x10, 0x0F), 0u);
  // A family 0x11 device with BufferEnd 0xFFFF adds 0x10001-0x10FFF.
  for (uint32_t m = 0; m < ManufacturerCount; ++m)
    for (uint32_t t = 0; t < TypeCount(m); ++t)
      if (FindDeviceType(m, t)->family == 0x11 && ops.SelectedMfr == 0) {
        // The guard on SelectedMfr stops the search at the first match only once a manufacturer
        // other than 0 is chosen; the assertion below checks that a family 0x11 device is
        // selected.
        ops.SelectedMfr = m;
        ops.SelectedType[m] = t;
      }
  ASSERT_EQ(ops.CurrentDevice()->family, 0x11u);
  ops.BufferStart = 0;
  ops.BufferEnd = 0xFFFF;
  // The byte at 0x10000 is left out of the extra range: the want of 0xFF000 + 3 counts only the
  // 0x01 and 0x02 at its two ends.
  ops.PcBuffer[0x10000] = 0x80;
  ops.PcBuffer[0x10001] = 0x01;
  ops.PcBuffer[0x10FFF] = 0x02;
  services_->ShowBufferChecksum();
  EXPECT_EQ(ops.BufferChecksumValue, 0xFF000u + 3);
  // The panel shows the low 16 bits of 0xFF003 in upper-case hex.
  EXPECT_EQ(panel_.fields[PanelField::BufferChecksum], "F003");
}

// The families whose checksum adds ranges beyond the Target Zone: a byte
// each at both ends of a range counts, a byte next to either end does not.
TEST_P(Services, EachFamilyAddsItsOwnRangesToTheChecksum) {
  using Want = std::function<bool(const DeviceTypeRecord&)>;
  struct Case {
    const char* what;
    Want device;
    uint32_t bufferStart, bufferEnd;
    std::vector<uint32_t> in, out;  // addresses outside the Target Zone
  };
  // One rig serves every case; the buffer is cleared per case below.
  const Case cases[] = {
      {"family 0x09", [](auto& d) { return d.family == 0x09; }, 0x20000, 0x20FFF, {0xF000, 0xFFFE}, {0xEFFF, 0xFFFF}},
      {"family 0x1B", [](auto& d) { return d.family == 0x1B; }, 0x20000, 0x20FFF, {0xF000, 0xFFFE}, {0xEFFF, 0xFFFF}},
      {"erase kind 7",
       [](auto& d) { return d.family == 0x0A && d.eraseKind == 7; },
       0x20000,
       0x20FFF,
       {0xE000, 0xFFFF},
       {0xDFFF, 0x10000}},
      {"erase kind 6",
       [](auto& d) { return d.family == 0x17 && d.eraseKind == 6; },
       0x20000,
       0x20FFF,
       {0x10000, 0x11FFF},
       {0xFFFF, 0x12000}},
      {"a data EEPROM",
       [](auto& d) { return d.family == 0x10 && d.securityTableSize != 0; },
       0x20000,
       0x20FFF,
       {0x10000, 0x107FF},
       {0xFFFF, 0x10800}},
      {"family 0x10 without one",
       [](auto& d) { return d.family == 0x10 && d.securityTableSize == 0; },
       0x20000,
       0x20FFF,
       {},
       {0x10000, 0x107FF}},
      {"family 0x12", [](auto& d) { return d.family == 0x12; }, 0, 0x7FFF, {0x8001, 0x8FFF}, {0x8000, 0x9000}},
      {"family 0x13", [](auto& d) { return d.family == 0x13; }, 0, 0xFFFF, {0x10001, 0x11FFF}, {0x10000, 0x12000}},
      {"family 0x16",
       [](auto& d) { return d.family == 0x16; },
       0x20000,
       0x20FFF,
       {0x10000, 0x10FFE},
       {0xFFFF, 0x10FFF}},
      {"family 0x21",
       [](auto& d) { return d.family == 0x21; },
       0x20000,
       0x20FFF,
       {0x10000, 0x10FFF},
       {0xFFFF, 0x11000}},
      {"family 0x2D",
       [](auto& d) { return d.family == 0x2D; },
       0x20000,
       0x20FFF,
       {0x10000, 0x10FFF},
       {0xFFFF, 0x11000}},
      {"another family: the zone only",
       [](auto& d) { return d.family == 0x00; },
       0x20000,
       0x20FFF,
       {},
       {0xF000, 0x10000}},
  };
  Make();
  OpsState& ops = rig_->ops_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(FindDeviceWhere(c.device));
    std::fill(ops.PcBuffer.begin(), ops.PcBuffer.end(), 0);
    ops.BufferStart = c.bufferStart;
    ops.BufferEnd = c.bufferEnd;
    // Both ends of the Target Zone count in every case.
    ops.PcBuffer[c.bufferStart] = 0x40;
    ops.PcBuffer[c.bufferEnd] = 0x80;
    uint32_t want = 0x40 + 0x80;
    // Each counted address gets its own power of two, so a byte left out or counted twice shows in
    // the sum.
    uint8_t value = 1;
    for (uint32_t a : c.in) {
      ops.PcBuffer[a] = value;
      want += value;
      value = static_cast<uint8_t>(value << 1);
    }
    // 0x10 at a neighbour address would change the sum if it were counted.
    for (uint32_t a : c.out) ops.PcBuffer[a] = 0x10;
    services_->ShowBufferChecksum();
    EXPECT_EQ(ops.BufferChecksumValue, want);
  }
}

TEST_P(Services, InternalBufferFillAndChecksumRunOnTheProgrammer) {
  Make();
  rig_->LoadDriver();
  rig_->SetZone(0x100, 0x1FF, 0x100);
  rig_->HoldBufferInProgrammer();
  OpsState& ops = rig_->ops_;
  ops.BufferSizeKB = 128;
  ops.BufferSizeBytes = 128 * 1024;
  rig_->prog_->Log().Clear();
  // 0x1F0..0x2F0 is 0x101 = 257 bytes, as the 'v' summary reports.
  EXPECT_EQ(services_->FillBufferRange(0x1F0, 0x2F0, 0x3C), 0);
  EXPECT_EQ(rig_->Letters(), "WWWWWWWWWvTWWWWWWWWW");
  EXPECT_EQ(rig_->Records('v')[0].summary, "fill 0001F0 x257 with 3C");
  // The internal buffer starts at 0xFF, and bytes next to the range keep that value.
  EXPECT_EQ(rig_->InternalBuffer()[0x1EF], 0xFF);
  EXPECT_EQ(rig_->InternalBuffer()[0x1F0], 0x3C);
  EXPECT_EQ(rig_->InternalBuffer()[0x2F0], 0x3C);
  EXPECT_EQ(rig_->InternalBuffer()[0x2F1], 0xFF);
  rig_->prog_->Log().Clear();
  // 257 * 0x3C + 0xFF = 0x3D3B, the sum of 258 bytes; it is taken in 16 bits.
  EXPECT_EQ(services_->BufferChecksum(0x1F0, 0x2F1), (257u * 0x3C + 0xFF) & 0xFFFF);
  auto s = rig_->Records('S');
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].in, (Bytes{0, 0xF0, 0x01, 0x02, 0x02, 0x01, 0}));
  // Above 0x10000: the first byte says so; the end is clamped to the buffer.
  rig_->prog_->Log().Clear();
  // With 128 KB the buffer's last address is 0x1FFFF, so the end 0x2FFFF lies beyond it.
  services_->BufferChecksum(0x1FFF0, 0x2FFFF);
  EXPECT_EQ(rig_->Records('S')[0].in, (Bytes{1, 0xF0, 0xFF, 0x10, 0x01, 0x01, 0}));
  // An empty range and an inverted Target Zone send nothing.
  rig_->prog_->Log().Clear();
  // An empty range succeeds with 0; an inverted zone, with DeviceEnd below the range, fails with
  // 1.
  EXPECT_EQ(services_->FillBufferRange(0x300, 0x200, 0), 0);
  ops.DeviceEnd = 0x10;
  EXPECT_EQ(services_->FillBufferRange(0x0, 0x200, 0), 1);
  EXPECT_EQ(rig_->Letters(), "");
}

TEST_P(Services, SramCardFillAndChecksum) {
  sim::programmer::EngineConfig config;
  config.sramCardKB = 512;
  Make(config);
  rig_->LoadDriver();
  rig_->SetZone(0, 0xFFF);
  OpsState& ops = rig_->ops_;
  ops.BufferKind = {1, 0};
  ops.BufferSizeKB = 512;
  ops.BufferSizeBytes = 512 * 1024;
  rig_->prog_->Log().Clear();
  // 0x10010..0x10020 is 17 (0x11) bytes, sent as one 'g' command.
  EXPECT_EQ(services_->FillBufferRange(0x10010, 0x10020, 0x01), 0);
  auto g = rig_->Records('g');
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].in, (Bytes{0, 0xF4, 0x01, 0x10, 0x00, 0x11, 0x01, 0x01, 0x01}));
  // The card reads 0xFF outside the fill: 0x10000 bytes of 0xFF give 0xFFFF * 0xFF + 0xFF, and
  // each of the 17 filled bytes counts 0x01, which is 0xFE less.
  EXPECT_EQ(services_->BufferChecksum(0x10000, 0x1FFFF), (0xFFFFu * 0xFF - 0x11 * 0xFE + 0xFF) & 0xFFFF);
  g = rig_->Records('g');
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[1].in, (Bytes{0, 0xF3, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0}));
}

TEST_P(Services, TheCardProbeOnCom) {
  if (GetParam() != kLinkCom) GTEST_SKIP() << "the card is probed on COM only";
  struct Case {
    const char* what;
    uint32_t cardKB;
    bool protect;
    std::string firmware;
    bool card;
    uint32_t kb;
    std::vector<std::string> messages;
  };
  // With firmware "1.10 ", a write-protected card is still taken as the card, but the size stays
  // 1024 KB and the user is told to clear the protection.
  const Case cases[] = {
      {"a card that fits", 2048, false, "1.01 ", true, 2048, {}},
      {"a card too small", 128, false, "1.01 ", false, 1024, {"SRAM card memory size not enough !"}},
      {"no card", 0, false, "1.01 ", false, 1024, {}},
      {"other firmware, card", 512, false, "1.10 ", true, 512, {}},
      {"other firmware, write protected",
       512,
       true,
       "1.10 ",
       true,
       1024,
       {"SRAM card is in write protect mode \n Please change to Write Protect Disable mode"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::programmer::EngineConfig config;
    config.sramCardKB = c.cardKB;
    config.sramWriteProtect = c.protect;
    config.firmwareVersion = c.firmware;
    // A fresh rig per case keeps each case's 'h' records and messages apart.
    Make(config);
    // A 0x21000-byte device with bufferKind 0.
    Select(FindDevice(0, 0x21000));
    services_->SelectBufferKind();
    EXPECT_EQ(rig_->ops_.BufferKind.IsSramCard(), c.card);
    EXPECT_EQ(rig_->ops_.BufferSizeKB, c.kb);
    EXPECT_EQ(rig_->shown_.Texts(), c.messages);
    const auto h = rig_->Records('h');
    ASSERT_EQ(h.size(), 1u);
    // Each probe sends exactly one 'h', whose second byte tells whether the card was taken.
    EXPECT_EQ(h[0].in[1], c.card ? 0xE6 : 0xF8);
  }
}

TEST_P(Services, AnInternalBufferDeviceAfterACardDeviceMapsTheInternalBufferAgain) {
  if (GetParam() != kLinkCom) GTEST_SKIP() << "the card is used on COM only";
  const std::pair<uint32_t, uint32_t> internal{1, 2};  // 8752: 8 KB, plain page programming
  const DeviceTypeRecord* small = FindDeviceType(internal.first, internal.second);
  sim::programmer::EngineConfig config;
  config.sramCardKB = 2048;
  // The simulated chip matches the small device, so programming it below checks which buffer fed
  // it.
  config.chip.size = small->size;
  config.chip.family = static_cast<uint8_t>(small->family);
  config.chip.driverId = static_cast<uint8_t>(small->driverId);
  Make(config);
  Select(FindDevice(0, 0x21000));
  services_->SelectBufferKind();
  ASSERT_TRUE(rig_->ops_.BufferKind.IsSramCard());
  ASSERT_EQ(small->bufferKind, 1u);
  // The programmer was told to map the card.
  EXPECT_EQ(rig_->ops_.BufferMapTold, ProgrammerBufferMap::Card);

  Select(internal);
  services_->SelectBufferKind();
  ASSERT_TRUE(rig_->ops_.BufferKind.IsInternal());
  const auto h = rig_->Records('h');
  ASSERT_EQ(h.size(), 2u);
  // Moving back to an internal-buffer device sends a second 'h', with the no-card byte 0xF8.
  EXPECT_EQ(h[0].in, (Bytes{0x58, 0xE6, 0x15}));
  EXPECT_EQ(h[1].in, (Bytes{0x58, 0xF8, 0x15}));
  EXPECT_EQ(rig_->ops_.BufferMapTold, ProgrammerBufferMap::Internal);

  // The operations now take the internal buffer, not the card.
  rig_->LoadDriver();
  rig_->ops_.CurFamily = static_cast<uint32_t>(small->family);
  rig_->ops_.CurDriverId = small->driverId;
  for (uint32_t i = 0; i < 0x100; ++i) rig_->InternalBuffer()[i] = static_cast<uint8_t>(i ^ 0x5A);
  rig_->SetZone(0, 0xFF);
  ASSERT_EQ(rig_->engine_->ProgramDevice(nullptr, nullptr), 0);
  // The chip holds the i ^ 0x5A pattern written into the internal buffer, so programming read that
  // buffer.
  for (uint32_t i = 0; i < 0x100; ++i) ASSERT_EQ(rig_->ChipMemory()[i], static_cast<uint8_t>(i ^ 0x5A)) << i;

  // Told the internal buffer already: a further internal device sends no 'h'.
  services_->SelectBufferKind();
  EXPECT_EQ(rig_->Records('h').size(), 0u);
}

// The instances are named COM, LPT and USB after their link kind.
INSTANTIATE_TEST_SUITE_P(Links, Services, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
