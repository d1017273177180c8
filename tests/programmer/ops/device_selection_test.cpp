// Applying a selected device: ranges, option words, command enables, family
// defaults, the programmer writes (transcripts against the simulated
// programmer) and the memory-mapping notices.
#include "programmer/ops/device_selection.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {
namespace {

// RecordingPanel keeps the latest text of each field in fields and appends every write, repeats
// included, to order, so a field written twice holds only its second text.
struct RecordingPanel final : StatusPanelSink {
  void SetPanelText(PanelField field, const std::string& text) override {
    fields[field] = text;
    order.push_back(field);
  }
  std::map<PanelField, std::string> fields;
  std::vector<PanelField> order;
};

// The first device matching the test.
std::pair<uint32_t, uint32_t> Find(const std::function<bool(const DeviceTypeRecord&)>& want) {
  // Manufacturers and then their types are scanned in catalogue order, and the first match is
  // returned; with no match the test gets a non-fatal failure and goes on with type 0 of
  // manufacturer 0.
  for (uint32_t m = 0; m < ManufacturerCount; ++m)
    for (uint32_t t = 0; t < TypeCount(m); ++t)
      if (want(*FindDeviceType(m, t))) return {m, t};
  ADD_FAILURE() << "no such device in the catalogue";
  return {0, 0};
}

// The parameter is the link kind, so every TEST_P below runs once for each link named in the
// INSTANTIATE line.
class Selection : public ::testing::TestWithParam<int32_t> {
protected:
  // Members are built in declaration order: rig_ must exist before services_ and selection_ take
  // its commands and ops, and selection_ needs services_, so reordering the fields would hand
  // unbuilt objects to the constructors.
  Selection()
      : rig_(GetParam()),
        services_(*rig_.commands_, rig_.ops_, &panel_),
        selection_(*rig_.commands_, rig_.ops_, services_, &panel_) {
    rig_.state_.NoMonitor = 0;
    rig_.LoadDriver();
  }
  // Apply sets the manufacturer and that manufacturer's own type slot the way a user's choice
  // would, then lets ApplySelectedDevice read them; successive calls on one fixture keep whatever
  // the previous device left in OpsState.
  void Apply(std::pair<uint32_t, uint32_t> device) {
    rig_.ops_.SelectedMfr = device.first;
    rig_.ops_.SelectedType[device.first] = device.second;
    selection_.ApplySelectedDevice();
  }
  SimRig rig_;
  RecordingPanel panel_;
  BufferServices services_;
  DeviceSelection selection_;
};

// The values preset here are ones the selection should overwrite, so each expectation below shows
// what is reset and what is kept.
TEST_P(Selection, A4KDeviceWithATableResetsTheRangesAndWritesTheProgrammer) {
  OpsState& ops = rig_.ops_;
  ops.ByteSelect = 4;
  ops.LockSelection = 1;
  ops.ConfigBytes[3] = 0x42;
  ops.EncrBuffer[5] = 0;
  const auto dev = Find([](const DeviceTypeRecord& d) {
    return d.size == 0x1000 && d.family == 0 && d.securityTableSize == 0x40 && d.configKind == 0;
  });
  Apply(dev);
  EXPECT_EQ(ops.DeviceStart, 0u);
  EXPECT_EQ(ops.DeviceEnd, 0xFFFu);
  EXPECT_EQ(ops.BufferStart, 0u);
  EXPECT_EQ(ops.BufferEnd, 0xFFFu);
  EXPECT_EQ(ops.FileStart, 0u);
  EXPECT_EQ(ops.FileEnd, 0xFFFFu);
  EXPECT_EQ(ops.ByteSelect, 1u);
  EXPECT_EQ(ops.LockSelection, 7u);
  EXPECT_EQ(ops.AutoSteps, 0xFFFFu);
  // Only the first three option words are reset to 0xFF; the preset 0x42 in the fourth survives.
  EXPECT_EQ(ops.ConfigBytes, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x42}));
  EXPECT_EQ(ops.EncrBuffer[5], 0xFF);
  EXPECT_TRUE(ops.Enables.encryption);
  EXPECT_FALSE(ops.Enables.config);
  EXPECT_FALSE(ops.Enables.eepromButton);
  EXPECT_EQ(ops.EncrTitle, "Encryption");
  EXPECT_EQ(ops.EditorRanges.FillStart, 0u);
  EXPECT_EQ(ops.EditorRanges.DumpEnd, 0xFFFu);
  EXPECT_EQ(rig_.state_.OpCodeOffset, OpCodeOffsetFor(GetParam()));
  // The table at once, then: range, table, voltages, range.
  EXPECT_EQ(rig_.Letters(), "YTWWWWWWWWWYWWWWTWWWWWWWWW");
  const auto y = rig_.Records('Y');
  ASSERT_EQ(y.size(), 2u);
  // The last two header bytes give the table's length low byte first: (0, 1) is 0x100, so the
  // record is 5 + 256 bytes.
  EXPECT_EQ(Bytes(y[0].in.begin(), y[0].in.begin() + 5), (Bytes{1, 0x00, 0xFF, 0, 1}));
  EXPECT_EQ(y[0].in.size(), 5u + 256u);
  EXPECT_EQ(rig_.Records('T')[0].in, Bytes{0x55});
  const auto w = rig_.Records('W');
  // Each W record is a register and a value: the count 0x1000 (DeviceEnd 0xFFF minus DeviceStart
  // 0, plus one) goes low byte 0x00 to register 16 and high byte 0x10 to register 17.
  EXPECT_EQ(w[6].in, (Bytes{16, 0x00}));  // count of 0x1000 from its last offset
  EXPECT_EQ(w[7].in, (Bytes{17, 0x10}));
  EXPECT_EQ(w[8].in, (Bytes{27, 0x01}));
  EXPECT_EQ(w[9].in[0], 0x58);  // the voltages
}

TEST_P(Selection, FileEndsByDeviceSize) {
  struct Case {
    uint32_t size, family, fileEnd;
  };
  // Each case pairs a size with a family because both pick the file end: 0x1000 gives 0xFFFF,
  // 0x21000 gives 0x2FFFF, 0x20000 gives 0x1FFFF.
  const Case cases[] = {{0x1000, 0x00, 0xFFFF}, {0x21000, 0x2E, 0x2FFFF}, {0x20000, 0x3C, 0x1FFFF}};
  for (const Case& c : cases) {
    // All cases share one rig, so the trace is what tells a failing case apart.
    SCOPED_TRACE(c.size);
    Apply(Find([&](const DeviceTypeRecord& d) { return d.size == c.size && d.family == c.family; }));
    EXPECT_EQ(rig_.ops_.FileEnd, c.fileEnd);
    EXPECT_EQ(rig_.ops_.DeviceEnd, c.size - 1);
  }
}

TEST_P(Selection, FamilyDefaultsAndCommandEnables) {
  OpsState& ops = rig_.ops_;
  // A 2 KB device of family 0x24 sits at the top of the 64 KB space.
  Apply(Find([](const DeviceTypeRecord& d) { return d.family == 0x24 && d.size == 0x800; }));
  // 0xF800 is 0x10000 minus the device size 0x800, so the range ends exactly at 0xFFFF.
  EXPECT_EQ(ops.DeviceStart, 0xF800u);
  EXPECT_EQ(ops.BufferStart, 0xF800u);
  EXPECT_EQ(ops.DeviceEnd, 0xFFFFu);
  EXPECT_EQ(ops.BufferEnd, 0xFFFFu);
  EXPECT_EQ(ops.ConfigBytes[0], 0x00);
  EXPECT_EQ(ops.EditorRanges.MoveStart, 0xF800u);
  EXPECT_EQ(ops.EditorRanges.MoveDest, 0xF800u);
  // Its Target Zone went to the programmer.
  const auto w = rig_.Records('W');
  ASSERT_GE(w.size(), 9u);
  EXPECT_EQ(w.back().in, (Bytes{27, 0x01}));
  // Register 9 holds 0xF8, the high byte of the start 0xF800, and register 17 holds 0x08, the high
  // byte of the size 0x800.
  rig_.prog_->Access([](sim::programmer::Engine& e) {
    EXPECT_EQ(e.Registers()[9], 0xF8);
    EXPECT_EQ(e.Registers()[17], 0x08);
  });

  // Families 0x0B and 0x3C cannot be read or compared; family 0 can again.
  Apply(Find([](const DeviceTypeRecord& d) { return d.family == 0x0B; }));
  EXPECT_FALSE(ops.Enables.read);
  EXPECT_FALSE(ops.Enables.compare);
  Apply(Find([](const DeviceTypeRecord& d) { return d.family == 0x3C; }));
  EXPECT_FALSE(ops.Enables.read);
  EXPECT_FALSE(ops.Enables.mapping);
  Apply(Find([](const DeviceTypeRecord& d) { return d.family == 0x00; }));
  EXPECT_TRUE(ops.Enables.read);
  EXPECT_TRUE(ops.Enables.compare);
  EXPECT_TRUE(ops.Enables.mapping);

  // Family 0x10 with a data EEPROM: the EEPROM button in place of the encryption one.
  Apply(Find([](const DeviceTypeRecord& d) { return d.family == 0x10 && d.securityTableSize != 0; }));
  EXPECT_TRUE(ops.Enables.eepromButton);
  EXPECT_FALSE(ops.Enables.encryption);
  EXPECT_FALSE(ops.Enables.mapping);
  EXPECT_EQ(ops.EncrTitle, "EEPROM");
  EXPECT_EQ(ops.ConfigBytes[1], 0xFC);
  // Its 2 KB table went whole, counted (0x00, 0x08).
  const auto y = rig_.Records('Y');
  ASSERT_FALSE(y.empty());
  // The count bytes (0x00, 0x08) are 0x0800 = 2048, the length of the data after the 5-byte
  // header.
  EXPECT_EQ(Bytes(y.back().in.begin(), y.back().in.begin() + 5), (Bytes{1, 0, 0, 0x00, 0x08}));
  EXPECT_EQ(y.back().in.size(), 5u + 0x800u);
}

TEST_P(Selection, BufferFillsOfAFamilyWaitForTheProgrammer) {
  OpsState& ops = rig_.ops_;
  const auto dev = Find([](const DeviceTypeRecord& d) { return d.family == 0x16; });
  // 0x10000 lies inside the 0x10000 to 0x11FFF stretch below this family's FileEnd; the preset
  // byte shows whether that stretch is filled.
  ops.PcBuffer[0x10000] = 0x12;
  Apply(dev);
  EXPECT_EQ(ops.PcBuffer[0x10000], 0x12);  // ProgrammerReady 0: untouched
  EXPECT_EQ(ops.FileEnd, 0x11FFFu);
  ops.ProgrammerReady = 1;
  Apply(dev);
  // The fill covers exactly 0x10000 to 0x11FFF: its neighbours 0xFFFF and 0x12000 stay 0.
  EXPECT_EQ(ops.PcBuffer[0xFFFF], 0x00);
  EXPECT_EQ(ops.PcBuffer[0x10000], 0xFF);
  EXPECT_EQ(ops.PcBuffer[0x11FFF], 0xFF);
  EXPECT_EQ(ops.PcBuffer[0x12000], 0x00);
}

TEST_P(Selection, AcceptingASelectionFillsThePanelAndSwitchesSerialNumberingOff) {
  OpsState& ops = rig_.ops_;
  ops.SerialNumberSettings.enable = 1;
  const auto dev = Find([](const DeviceTypeRecord& d) { return d.family == 0x21 && d.size == 0x4000; });
  int loads = 0;
  // The callback counts how many times AcceptDeviceSelection calls it.
  selection_.AcceptDeviceSelection(dev.first, dev.second, [&] { ++loads; });
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(ops.SerialNumberSettings.enable, 0u);
  EXPECT_EQ(ops.SelectedMfr, dev.first);
  EXPECT_EQ(panel_.fields[PanelField::Mfr], ManufacturerName(dev.first));
  EXPECT_EQ(panel_.fields[PanelField::Type], FindDeviceType(dev.first, dev.second)->name);
  EXPECT_EQ(panel_.fields[PanelField::DeviceEnd], "00003FFF");
  EXPECT_EQ(panel_.fields[PanelField::BufferStart], "00000000");
  EXPECT_EQ(panel_.fields[PanelField::RangeCaption], "Target Zone (Byte Wide)");
  EXPECT_EQ(panel_.fields[PanelField::BlockLabel], "LDROM : ");
  // The block range is the same LDROM stretch that the notice's second line gives as 0x10000 ~
  // 0x10FFF.
  EXPECT_EQ(panel_.fields[PanelField::BlockRange], "010000-010FFF");
  ASSERT_EQ(rig_.shown_.Shown().size(), 1u);
  EXPECT_EQ(rig_.shown_.Shown()[0].text,
            "APROM memory buffer at 0x00000 ~ 0x03FFF\n\nLDROM memory buffer at 0x10000 ~ 0x10FFF");
  EXPECT_EQ(rig_.shown_.Shown()[0].caption, "Memory mapping message");
  EXPECT_EQ(rig_.shown_.Shown()[0].icon, platform::Icon::Information);
  EXPECT_FALSE(panel_.fields[PanelField::BufferChecksum].empty());
  // Again with the same device: serial numbering goes off again.
  ops.SerialNumberSettings.enable = 1;
  // The second call passes an empty callback and must still switch serial numbering off.
  selection_.AcceptDeviceSelection(dev.first, dev.second, {});
  EXPECT_EQ(ops.SerialNumberSettings.enable, 0u);
}

// This test builds its own OpsState with no rig; select sets DeviceEnd as well, because
// MemoryMappingFor works from it together with the selection.
TEST(MemoryMappingTest, NoticesAndBlockLinesByFamily) {
  OpsState ops;
  auto select = [&](const std::function<bool(const DeviceTypeRecord&)>& want) {
    const auto dev = Find(want);
    ops.SelectedMfr = dev.first;
    ops.SelectedType[dev.first] = dev.second;
    ops.DeviceEnd = FindDeviceType(dev.first, dev.second)->size - 1;
  };
  // A family 0x2E device over 0x20000 gives three notice lines, APROM0, APROM1 and LDROM, with the
  // block line placed first.
  select([](const DeviceTypeRecord& d) { return d.family == 0x2E && d.size > 0x20000; });
  MemoryMapping m = MemoryMappingFor(ops);
  EXPECT_TRUE(m.blockLineFirst);
  EXPECT_EQ(m.blockRange, "020000-020FFF");
  ASSERT_EQ(m.boxes.size(), 1u);
  EXPECT_EQ(m.boxes[0].text,
            "APROM0 memory buffer at 0x00000 ~ 0x0FFFF\n\nAPROM1 memory buffer at 0x10000 ~ 0x1FFFF\n\nLDROM memory "
            "buffer at 0x20000 ~ 0x20FFF");

  select([](const DeviceTypeRecord& d) { return d.family == 0x3C; });
  m = MemoryMappingFor(ops);
  EXPECT_TRUE(m.blockLabel.empty());
  ASSERT_EQ(m.boxes.size(), 1u);
  EXPECT_EQ(m.boxes[0].caption, FindDeviceType(ops.SelectedMfr, ops.SelectedType[ops.SelectedMfr])->name);

  // Family 0 has no notice and no block line at all.
  select([](const DeviceTypeRecord& d) { return d.family == 0x00; });
  m = MemoryMappingFor(ops);
  EXPECT_TRUE(m.boxes.empty());
  EXPECT_TRUE(m.blockLabel.empty());
  EXPECT_TRUE(m.blockRange.empty());

  // The panel's block line: after the boxes, and cleared when there is none.
  RecordingPanel panel;
  // A stale label shows that ShowMemoryMapping clears the field instead of leaving it when the
  // mapping has no block line.
  panel.fields[PanelField::BlockLabel] = "old";
  ShowMemoryMapping(ops, &panel);
  EXPECT_EQ(panel.fields[PanelField::BlockLabel], "");
}

INSTANTIATE_TEST_SUITE_P(Links, Selection, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
