// The defaults a selected device brings with its family, its driver and its
// maker: one row per rule, each checked against everything the rules touch,
// so a row that sets too little or too much shows.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "programmer/ops/device_selection.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {
namespace {

// A manufacturer index and a type index within that manufacturer, the pair that FindDeviceType
// takes.
struct Device {
  uint32_t mfr, type;
};

// The first device of the family (and, when given, of the maker and with or
// without a table).
Device FirstOf(uint32_t family, const char* maker = nullptr, std::optional<bool> table = std::nullopt) {
  // Makers are scanned in catalogue order and their types in order, so the first match wins. With
  // no maker every maker is searched. A set table asks for securityTableSize nonzero (true) or
  // zero (false).
  for (uint32_t m = 0; m < ManufacturerCount; ++m) {
    if (maker && std::strcmp(ManufacturerName(m), maker) != 0) continue;
    for (uint32_t t = 0; t < TypeCount(m); ++t) {
      const DeviceTypeRecord& d = *FindDeviceType(m, t);
      if (d.family == family && (!table || (d.securityTableSize != 0) == *table)) return {m, t};
    }
  }
  // ADD_FAILURE does not stop the test, so the remaining rows still run; {0, 0} is returned only
  // so the caller has some device to select.
  ADD_FAILURE() << "no device of family " << family;
  return {0, 0};
}

// Both names must match the catalogue exactly, since strcmp compares case and spacing too.
Device Named(const char* maker, const char* name) {
  for (uint32_t m = 0; m < ManufacturerCount; ++m)
    if (std::strcmp(ManufacturerName(m), maker) == 0)
      for (uint32_t t = 0; t < TypeCount(m); ++t)
        if (std::strcmp(FindDeviceType(m, t)->name, name) == 0) return {m, t};
  ADD_FAILURE() << "no " << maker << " " << name;
  return {0, 0};
}

// An inclusive range [start, end] of PcBuffer that a rule is expected to overwrite with value.
struct Fill {
  uint32_t start, end;
  uint8_t value;
};

// What a rule leaves; every field not named keeps the value all devices get.
struct Want {
  // The fourth ConfigBytes entry is not part of any rule; the check below expects its preset 0x44
  // to survive every selection.
  std::array<uint8_t, 3> config{0xFF, 0xFF, 0xFF};
  bool mapping = true;
  std::optional<uint32_t> fileEnd{};  // none: by the device's size
  // When set, the device range is expected to end at 0xFFFF and begin at 0x10000 minus the size,
  // not at 0.
  bool topOf64K = false;
  // lockSelection 7 and autoSteps 0xFFFF are what a selection without those rules is expected to
  // leave. The loop presets 3 and 0x1234 so that a field left untouched shows.
  uint32_t lockSelection = 7;
  uint32_t clockMode = 0;
  uint32_t autoSteps = 0xFFFF;
  bool eeprom = false;
  // Empty means the buffer keeps its preset bytes; an empty voltages means VoltageSettings stays
  // kVoltagesBefore.
  std::optional<Fill> fill{};
  std::optional<std::array<uint32_t, 4>> voltages{};
};

struct Row {
  const char* name;
  Device device;
  Want want;
};

// Presets that no rule produces, so a row that writes too much, or too little, fails.
constexpr std::array<uint32_t, 4> kVoltagesBefore{9, 9, 9, 9};
constexpr uint8_t kBufferBefore = 0x5A;

// rig_ must stay declared before services_ and selection_. Members are built in declaration order,
// and both constructors take rig_'s commands and ops.
class FamilyDefaults : public ::testing::Test {
protected:
  FamilyDefaults() : services_(*rig_.commands_, rig_.ops_, nullptr), selection_(*rig_.commands_, rig_.ops_, services_) {
    // The driver is loaded and the programmer marked ready once, before any row. Each row then
    // expects the simulated programmer's registers to hold the device start.
    rig_.LoadDriver();
    rig_.ops_.ProgrammerReady = 1;
  }
  SimRig rig_{kLinkCom};
  BufferServices services_;
  DeviceSelection selection_;
};

TEST_F(FamilyDefaults, EachRuleOfTheSelection) {
  constexpr std::array<uint8_t, 3> k00FC{0x00, 0xFC, 0xFF}, k00FF{0x00, 0xFF, 0xFF}, kFFFC{0xFF, 0xFC, 0xFF};
  // The same end, 0x11FFF, is the file end that every row using this fill expects.
  constexpr Fill kLdrom{0x10000, 0x11FFF, 0xFF};
  // Found once because its row also needs the device's size to compute the expected file end.
  const Device topro = FirstOf(0x1A);
  const Row rows[] = {
      {"no family rule", FirstOf(0x00), {}},
      {"0x02", FirstOf(0x02), {.config = k00FC}},
      {"0x03", FirstOf(0x03), {.config = k00FC}},
      {"0x0D", FirstOf(0x0D), {.config = k00FC}},
      {"0x18", FirstOf(0x18), {.config = k00FC}},
      {"0x11", FirstOf(0x11), {.config = k00FF}},
      {"0x12", FirstOf(0x12), {.config = k00FF}},
      {"0x04 DS5000 8", Named("DALLAS", "DS5000 8"), {.config = {0xF0, 0xFF, 0xFF}}},
      {"0x04 DS5000 32", Named("DALLAS", "DS5000 32"), {.config = {0xF8, 0xFF, 0xFF}}},
      {"0x06", FirstOf(0x06), {.config = kFFFC, .mapping = false}},
      {"0x10 without EEPROM", FirstOf(0x10, nullptr, false), {.config = kFFFC, .mapping = false}},
      {"0x10 with EEPROM", FirstOf(0x10, nullptr, true), {.config = kFFFC, .mapping = false, .eeprom = true}},
      {"0x1D", FirstOf(0x1D), {.config = kFFFC, .mapping = false}},
      {"0x09", FirstOf(0x09), {.config = k00FF, .mapping = false}},
      {"0x0A", FirstOf(0x0A), {.config = k00FF, .mapping = false, .fileEnd = 0x11FFF}},
      {"0x13", FirstOf(0x13), {.config = {0xFF, 0x00, 0xFC}}},
      {"0x16", FirstOf(0x16), {.fileEnd = 0x11FFF, .fill = kLdrom}},
      {"0x21", FirstOf(0x21), {.fileEnd = 0x11FFF, .fill = kLdrom}},
      {"0x2D, driver 0x51", FirstOf(0x2D), {.fileEnd = 0x11FFF, .autoSteps = 0xFF7F, .fill = kLdrom}},
      {"0x17", FirstOf(0x17), {.mapping = false, .fileEnd = 0x11FFF, .clockMode = 1}},
      {"0x1A", topro, {.config = k00FF, .mapping = false, .fileEnd = FindDeviceType(topro.mfr, topro.type)->size - 1}},
      {"0x23", FirstOf(0x23), {.config = k00FF, .mapping = false, .topOf64K = true, .fill = Fill{0xF50, 0xFEF, 0x00}}},
      {"0x24", FirstOf(0x24), {.config = k00FF, .topOf64K = true}},
      {"0x25", FirstOf(0x25), {.config = k00FF, .topOf64K = true}},
      {"0x26", FirstOf(0x26), {.lockSelection = 0}},
      {"0x3C", FirstOf(0x3C), {.mapping = false}},
      {"driver 0x37", FirstOf(0x2C), {.autoSteps = 0xFF7F}},
      {"driver 0x4C", FirstOf(0x15), {.mapping = false}},
      {"MYSON MTV012", {kMysonManufacturer, 0}, {.voltages = std::array<uint32_t, 4>{125, 125, 127, 1}}},
      {"MYSON MTV112", {kMysonManufacturer, 1}, {.voltages = std::array<uint32_t, 4>{125, 125, 127, 12}}},
      {"MYSON, a later type", {kMysonManufacturer, 2}, {.voltages = std::array<uint32_t, 4>{125, 125, 127, 9}}},
  };
  OpsState& ops = rig_.ops_;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const DeviceTypeRecord& d = *FindDeviceType(r.device.mfr, r.device.type);
    const Want& w = r.want;
    // Everything a rule may touch, set to values no rule gives.
    ops.ConfigBytes = {0x11, 0x22, 0x33, 0x44};
    ops.ClockModeFlag = 0;
    ops.LockSelection = 3;
    ops.AutoSteps = 0x1234;
    ops.VoltageSettings = kVoltagesBefore;
    ops.EncrTitle = "before";
    // Only the first 0x20000 bytes are preset, and the check below covers the same span.
    std::fill(ops.PcBuffer.begin(), ops.PcBuffer.begin() + 0x20000, kBufferBefore);
    ops.SelectedMfr = r.device.mfr;
    ops.SelectedType[r.device.mfr] = r.device.type;
    selection_.ApplySelectedDevice();

    EXPECT_EQ(ops.ConfigBytes, (std::array<uint8_t, 4>{w.config[0], w.config[1], w.config[2], 0x44}));
    EXPECT_EQ(ops.Enables.mapping, w.mapping);
    // This is the file end expected when no rule gives one: 0xFFFF up to 64 KB. Above that it is
    // the first of 0x1FFFF, 0x2FFFF or 0x3FFFF that reaches size - 1, else 0x4FFFF. For size
    // 0x28000, 0x27FFF passes 0x1FFFF, so the result is 0x2FFFF. The fileEnd == 0x4FFFF test keeps
    // only the first match.
    uint32_t fileEnd = 0xFFFF;
    if (d.size > 0x10000) {
      fileEnd = 0x4FFFF;
      for (uint32_t end : {0x1FFFFu, 0x2FFFFu, 0x3FFFFu})
        if (fileEnd == 0x4FFFF && end >= d.size - 1) fileEnd = end;
    }
    EXPECT_EQ(ops.FileEnd, w.fileEnd.value_or(fileEnd));
    // For example, a 0x1000-byte device with topOf64K is expected at 0xF000..0xFFFF, in both the
    // device and buffer ranges.
    const uint32_t start = w.topOf64K ? 0x10000 - d.size : 0;
    EXPECT_EQ(ops.DeviceStart, start);
    EXPECT_EQ(ops.BufferStart, start);
    EXPECT_EQ(ops.DeviceEnd, w.topOf64K ? 0xFFFFu : d.size - 1);
    EXPECT_EQ(ops.BufferEnd, ops.DeviceEnd);
    EXPECT_EQ(ops.LockSelection, w.lockSelection);
    EXPECT_EQ(ops.ClockModeFlag, w.clockMode);
    EXPECT_EQ(ops.AutoSteps, w.autoSteps);
    EXPECT_EQ(ops.Enables.eepromButton, w.eeprom);
    // The encryption button is expected only for devices with a security table and no EEPROM rule.
    // The title is "EEPROM", "Encryption", or its preset "before" when neither applies.
    EXPECT_EQ(ops.Enables.encryption, d.securityTableSize != 0 && !w.eeprom);
    EXPECT_EQ(ops.EncrTitle, w.eeprom ? "EEPROM" : d.securityTableSize != 0 ? "Encryption" : "before");
    EXPECT_EQ(ops.VoltageSettings, w.voltages.value_or(kVoltagesBefore));
    for (uint32_t a = 0; a < 0x20000; ++a) {
      const bool filled = w.fill && a >= w.fill->start && a <= w.fill->end;
      // ASSERT ends the row at the first wrong byte, printing its address in hex, instead of
      // reporting thousands.
      ASSERT_EQ(ops.PcBuffer[a], filled ? w.fill->value : kBufferBefore) << std::hex << a;
    }
    // Whatever the rules moved, the programmer and the editor have the range.
    EXPECT_EQ(ops.EditorRanges.FillStart, ops.BufferStart);
    EXPECT_EQ(ops.EditorRanges.DumpEnd, ops.BufferEnd);
    rig_.prog_->Access([&](sim::programmer::Engine& e) {
      // Registers 8, 9 and 23 are taken as the low, middle and high byte of a 24-bit value, which
      // must equal DeviceStart.
      EXPECT_EQ(e.Registers()[8] | e.Registers()[9] << 8 | e.Registers()[23] << 16, ops.DeviceStart);
    });
  }
}

}  // namespace
}  // namespace zolvek::testing
