// Every configuration dialog's mapping between the configuration bytes and
// its controls, family by family, both ways, on each link: the bytes the
// programmer holds as a dialog opens give the control states; the controls
// as the user leaves them give the bytes that OK stores in ConfigBytes and
// sends to the programmer's registers.
#include <gtest/gtest.h>

#include "tests/programmer/ui/core/config/config_rig.h"

namespace zolvek::testing {
namespace {

// One user action on a control, applied in order before OK.
struct Act {
  // The kind decides which field is used: Edit reads text, Select reads index, and Click reads
  // neither.
  enum Kind { Click, Edit, Select } kind;
  int id;
  std::string text{};
  int index = 0;
};
// Each helper fills only what its kind needs. ClickOn leaves text empty and index 0.
Act ClickOn(int id) { return {Act::Click, id}; }
Act Type(int id, std::string text) { return {Act::Edit, id, std::move(text)}; }
Act Choose(int id, int index) { return {Act::Select, id, {}, index}; }

using Bytes4 = std::array<uint8_t, 4>;

// One row: a device, the registers it holds, the control states and captions expected on opening,
// the actions taken, and the bytes expected after OK.
struct MappingCase {
  const char* what;
  DevicePick device;
  Bytes4 held;  // the programmer's registers as the dialog opens
  // Pairs of control id and the State() string. As the rows show, a disabled control's state ends
  // in "(off)".
  std::vector<std::pair<int, std::string>> states;  // StateOf after opening
  std::vector<std::pair<int, std::string>> captions;
  std::vector<Act> acts;  // then OK
  // Compared with ConfigBytes after OK, and with the sent registers only when OK is enabled.
  Bytes4 stored;  // ConfigBytes after OK, and what the registers got
};

// A function-local static, so the table is built once and shared by all three link instantiations.
const std::vector<MappingCase>& Cases() {
  // Rows trace bits both ways. In the watchdog row, a held 0xF7 shows box 1105 checked and one
  // click stores 0xFF, so that box is checked while bit 3 is clear. In most rows the fourth stored
  // byte is 0xFF whatever was held. Lowercase input such as "a5" is stored as 0xA5.
  static const std::vector<MappingCase> cases = {
      // ---- byte fields, boxes and lists ----
      {"two byte fields",
       {0x00, 2},
       {0x12, 0x34, 0x56, 0x78},
       {{1363, "12"}, {1364, "34"}},
       {{1288, "Configuration Byte0 : "}, {1289, "Configuration Byte1 : "}},
       {Type(1363, "a5"), Type(1364, "0F")},
       {0xA5, 0x0F, 0x56, 0xFF}},
      {"MCON byte keeps the chip's bit 0",
       {0x04},
       {0xF0, 0x22, 0x33, 0x44},
       {{1363, "F0"}},
       {{1288, "MCON Byte : "}},
       {Type(1363, "0E")},
       {0x0F, 0xFF, 0xFF, 0xFF}},
      {"ISP service space, one digit 0 to 8",
       {0x0D},
       {0x05, 0x22, 0x33, 0x44},
       {{1363, "5"}},
       {{1288, "ISP service space : "}},
       {Type(1363, "97")},
       {0x07, 0x22, 0x33, 0xFF}},
      {"one configuration byte",
       {0x29},
       {0xC3, 0x22, 0x33, 0x44},
       {{1363, "C3"}},
       {{1288, "Configuration Byte : "}},
       {Type(1363, "3c")},
       {0x3C, 0x22, 0x33, 0xFF}},
      {"RB0 and RB1",
       {0x09},
       {0x02, 0x11, 0x22, 0x33},
       {{1434, "[ ]"}, {1435, "[x]"}, {1436, "[ ] (off)"}},
       {{1434, "RB0"}, {1435, "RB1"}, {1436, ""}},
       {ClickOn(1434), ClickOn(1435)},
       {0x01, 0x11, 0x22, 0xFF}},
      {"start-up bit and clock-double (erase kind 6)",
       {0x0A, -1, 6},
       {0x02, 0x11, 0x22, 0x33},
       {{1434, "[ ]"}, {1435, "[x]"}, {1436, "[ ] (off)"}},
       {{1434, "Start-up Config Bit0"}, {1435, "Clock-Double"}, {1436, ""}},
       {ClickOn(1434)},
       {0x03, 0x11, 0x22, 0xFF}},
      {"two start-up bits and clock-double (erase kind 7)",
       {0x0A, -1, 7},
       {0x05, 0x11, 0x22, 0x33},
       {{1434, "[x]"}, {1435, "[ ]"}, {1436, "[x]"}},
       {{1434, "Start-up Config Bit0"}, {1435, "Start-up Config Bit1"}, {1436, "Clock-Double"}},
       {ClickOn(1436), ClickOn(1435)},
       {0x03, 0x11, 0x22, 0xFF}},
      {"ISP address code NONE to E000 with every box",
       {0x15},
       {0xFF, 0xFF, 0x22, 0x33},
       {{1012, "#15"}, {1118, "[ ]"}, {1119, "[ ]"}, {1120, "[ ]"}, {1121, "[ ]"}, {1122, "[ ]"}},
       {{1, "OK"}, {2, "Cancel"}},
       {Choose(1012, 0), ClickOn(1118), ClickOn(1119), ClickOn(1120), ClickOn(1121), ClickOn(1122)},
       {0x00, 0xFB, 0x22, 0xFF}},
      {"ISP address code and boxes kept as held",
       {0x15},
       {0x9A, 0xFB, 0x22, 0x33},
       {{1012, "#9"}, {1118, "[x]"}, {1119, "[ ]"}, {1120, "[x]"}, {1121, "[ ]"}, {1122, "[x]"}},
       {},
       {},
       {0x9A, 0xFB, 0x22, 0xFF}},
      {"option control register: OK disabled, nothing stored",
       {0x19},
       {0x12, 0x34, 0x56, 0x78},
       {{1, "OK (off)"}},
       {},
       {},
       {0x12, 0x34, 0x56, 0xFF}},
      {"ISP address index",
       {0x1A},
       {0x03, 0x22, 0x33, 0x44},
       {{1012, "#3"}},
       {},
       {Choose(1012, 6)},
       {0x06, 0x22, 0x33, 0xFF}},
      {"ISP address index none selected stays all ones",
       {0x1A},
       {0xFF, 0x22, 0x33, 0x44},
       {{1012, "#-1"}},
       {},
       {},
       {0xFF, 0x22, 0x33, 0xFF}},
      {"watchdog",
       {0x75},
       {0xF7, 0x22, 0x33, 0x44},
       {{1105, "[x]"}},
       {{1105, "Watchdog"}},
       {ClickOn(1105)},
       {0xFF, 0x22, 0x33, 0xFF}},
      // ---- clock-mode dialog ----
      {"status and boot vector, statics disabled",
       {0x02, 2},
       {0x00, 0xFC, 0x33, 0x44},
       {{1363, "00"}, {1364, "FC"}, {1106, "00  =  Normal Code (off)"}, {1105, "[ ] (off)"}, {1442, " (off)"}},
       {{1105, "6-clock"}, {1289, "Boot Vector Byte : "}},
       {Type(1363, "FF"), Type(1364, "12")},
       {0xFF, 0x12, 0x33, 0xFF}},
      {"twelve-clock driver",
       {0x02, 5, -1, 0x3B},
       {0x01, 0x02, 0x33, 0x44},
       {{1363, "01"}, {1105, "[ ]"}},
       {{1105, "12-clock"}},
       {},
       {0x01, 0x02, 0x33, 0xFF}},
      {"clock mode only: byte fields disabled",
       {0x05},
       {0x01, 0x02, 0x33, 0x44},
       {{1363, "01 (off)"}, {1364, "02 (off)"}, {1288, "Status Byte :  (off)"}, {1362, "Erase (off)"}, {1105, "[ ]"}},
       {},
       {ClickOn(1105)},
       {0x01, 0x02, 0x33, 0xFF}},
      {"boot vectors 0 and 1, I2C address taken as 0",
       {0x13},
       {0x11, 0x22, 0x33, 0x44},
       {{1363, "11"}, {1364, "22"}, {1442, "33"}, {1366, " (off)"}, {1290, "Boot Vector 1 Byte : "}},
       {{1289, "Boot Vector 0 Byte : "}},
       {Type(1442, "3A")},
       {0x11, 0x22, 0x3A, 0x00}},
      {"EDC box, no byte fields",
       {0x17},
       {0x11, 0x22, 0x33, 0x44},
       {{1105, "[x]"}, {1361, "Program"}},
       {{1105, "EDC    "}},
       {},
       {0x00, 0x00, 0x33, 0xFF}},
      {"six-clock box",
       {0x11},
       {0x00, 0xFF, 0x33, 0x44},
       {{1363, "00"}, {1364, "FF"}, {1106, "00  =  Normal Code"}, {1105, "[ ]"}},
       {{1105, "6-clock"}},
       {Type(1364, "80")},
       {0x00, 0x80, 0x33, 0xFF}},
      {"status byte of a configKind-1 device",
       {0x18},
       {0xFF, 0xFC, 0x33, 0x44},
       {{1363, "FF"}, {1108, "FF =  ISP Mode  (off)"}, {1105, "[ ] (off)"}},
       {},
       {Type(1363, "0")},
       {0x00, 0xFC, 0x33, 0xFF}},
      // ---- option bits with a result panel ----
      {"oscillator radio pair on bit 0",
       {0x23, 1},
       {0xFE, 0x22, 0x33, 0x44},
       {{1381, "[x]"}, {1382, "[ ]"}},
       {{1381, "Normal Oscillator"}, {1382, "External RC Oscillator"}, {155, "Configuration Bits "}},
       {ClickOn(1382)},
       {0x01, 0x22, 0x33, 0xFF}},
      {"low-VCC radio pair on bit 1",
       {0x23, 0x0B},
       {0x02, 0x22, 0x33, 0x44},
       {{1381, "[ ]"}, {1382, "[x]"}},
       {{1381, "Normal Operation"}, {1382, "Low VCC detect"}},
       {ClickOn(1381)},
       {0x00, 0x22, 0x33, 0xFF}},
      {"five radio groups",
       {0x24, -1, -1, 0x50},
       {0x15, 0x22, 0x33, 0x44},
       {{1464, "[x]"}, {1465, "[ ]"}, {1468, "[ ]"}, {1469, "[x]"}, {1466, "[x]"}, {1467, "[ ]"}, {1472, "[ ]"},
        {1473, "[ ]"}, {1474, "[x]"}, {1475, "[ ] (off)"}, {1470, "[ ]"}, {1471, "[x]"}},
       {},
       {ClickOn(1473), ClickOn(1470), ClickOn(1475)},
       {0x2D, 0x22, 0x33, 0xFF}},
      {"eight boxes captioned by their bits",
       {0x25},
       {0x41, 0x22, 0x33, 0x44},
       {{1290, "[x]"}, {1291, "[ ]"}, {1295, "[ ]"}, {1296, "[x]"}, {1297, "[ ]"}},
       {{1290, "External RC/R Oscillation"},
        {1291, "EPROM Data Read enable"},
        {1292, "ONP 40ns noise canceller enable"},
        {1293, "ONP Low Pass Filter disable"},
        {1294, "Inter Clock (4MHz) disable"},
        {1295, "OSC Noise Protector enable"},
        {1296, "Address Fail RESET disable"},
        {1297, "Address Fail RESET disable"}},
       {ClickOn(1297), ClickOn(1291)},
       {0xC3, 0x22, 0x33, 0xFF}},
      // ---- option bits without a result panel ----
      {"seven radio pairs, no seed fields",
       {0x2E},
       {0x85, 0x12, 0x34, 0x44},
       {{1410, "[x]"}, {1413, "[x]"}, {1414, "[x]"}, {1416, "[x]"}, {1418, "[x]"}, {1420, "[x]"}, {1422, "[x]"}},
       {{1416, "Full gain"}, {1421, "Disable"}, {1418, "Enable"}},
       {ClickOn(1411), ClickOn(1423)},
       {0xC4, 0x00, 0x00, 0xFF}},
      {"seeds, BGOFF pair disabled",
       {0x28},
       {0x08, 0xAB, 0xCD, 0x44},
       {{1416, "[ ] (off)"}, {1417, "[ ] (off)"}, {116, "Set BGOFF reset (off)"}, {1363, "AB"}, {1364, "CD"}},
       {{1414, "Disable"}},
       {Type(1363, "12"), ClickOn(1417)},
       {0x08, 0x12, 0xCD, 0xFF}},
      {"seeds and BGOFF on bit 3",
       {0x2C},
       {0x08, 0xAB, 0xCD, 0x44},
       {{1416, "[x]"}, {1417, "[ ]"}},
       {{1416, "Logic 1"}},
       {ClickOn(1417)},
       {0x00, 0xAB, 0xCD, 0xFF}},
      {"three radio pairs",
       {0x2A},
       {0x05, 0xAB, 0xCD, 0x44},
       {{1410, "[x]"}, {1411, "[ ]"}, {1412, "[ ]"}, {1413, "[x]"}, {1414, "[x]"}},
       {},
       {ClickOn(1412)},
       {0x07, 0x00, 0x00, 0xFF}},
      {"oscillator on bit 7",
       {0x21},
       {0x80, 0xAB, 0xCD, 0x44},
       {{1416, "[x]"}, {1417, "[ ]"}},
       {{1416, "Full gain"}},
       {ClickOn(1417)},
       {0x00, 0x00, 0x00, 0xFF}},
      {"oscillator on bit 3",
       {0x2D},
       {0x80, 0xAB, 0xCD, 0x44},
       {{1416, "[ ]"}, {1417, "[x]"}},
       {},
       {ClickOn(1416)},
       {0x88, 0x00, 0x00, 0xFF}},
      // ---- hardware byte ----
      {"safe bit always programmed",
       {0x06},
       {0x11, 0x22, 0x33, 0xF8},
       {{1363, "11"}, {1364, "22"}, {1442, "33"}, {1297, "[-]"}, {1296, "[ ]"}, {1294, "[ ] (off)"}, {1293, "[ ] (off)"},
        {1292, "[x]"}, {1291, "[x]"}, {1290, "[x]"}},
       {{1288, "Hardware Security Byte (HSB)"}, {1297, "Safe Bit"}, {1295, "Boot Loader Lock Bit"}},
       {ClickOn(1297), ClickOn(1296)},
       {0x11, 0x22, 0x33, 0x38}},
      {"oscillator bit of the T89C51IC2",
       {0x10, -1, -1, -1, "T89C51IC2"},
       {0x11, 0x22, 0x33, 0x7F},
       {{1297, "[x]"}, {1295, "[ ]"}, {1294, "[ ] (off)"}},
       {{1288, "Hardware Byte"}, {1297, "X2 Mode"}, {1295, "Oscillator Bit"}, {1293, "XRAM config bit"}},
       {ClickOn(1295), Type(1442, "C")},
       {0x11, 0x22, 0x0C, 0x5F}},
      {"no oscillator bit on other devices",
       {0x10, -1, -1, -1, "AT89C51RD2"},
       {0x11, 0x22, 0x33, 0xFF},
       {{1295, "[ ] (off)"}},
       {{1295, ""}},
       {},
       {0x11, 0x22, 0x33, 0xFF}},
      {"lock bit 2 takes lock bits 1 and 0",
       {0x1D},
       {0x11, 0x22, 0x33, 0xFF},
       {{1292, "[ ]"}, {1291, "[ ]"}, {1290, "[ ]"}},
       {{1297, "X2 Mode"}},
       {ClickOn(1292)},
       {0x11, 0x22, 0x33, 0xF8}},
      {"oscillator boxes, fields disabled",
       {0x0F},
       {0x11, 0x22, 0x33, 0xFD},
       {{1363, "11 (off)"}, {1297, "[ ] (off)"}, {1291, "[x]"}, {1292, "[ ] (off)"}, {1290, "[ ] (off)"}},
       {{1297, "Lock Bit1"}, {1294, "Selected oscillator"}, {1293, "Crystal oscillator"}, {1291, "WDRC oscillator"}},
       {ClickOn(1294)},
       {0x11, 0x22, 0x33, 0xED}},
  };
  return cases;
}

// Parameterized by the link id, so every row runs on COM, LPT and USB.
class ConfigMapping : public ::testing::TestWithParam<int32_t> {};

TEST_P(ConfigMapping, BytesGiveControlsAndControlsGiveBytes) {
  for (const MappingCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    ConfigRig rig(GetParam(), Pick(c.device));
    // Once a fatal failure is recorded, later rows would run against a broken rig, so the whole
    // test stops.
    if (::testing::Test::HasFatalFailure()) return;
    // The registers must be set before Open, because opening reads them to set the controls.
    rig.SetRegisters(c.held);
    auto dialog = rig.Open();
    ASSERT_TRUE(dialog);
    for (const auto& [id, state] : c.states) EXPECT_EQ(State(*dialog, id), state) << "control " << id;
    for (const auto& [id, caption] : c.captions) {
      // Asserted first so the caption comparison never dereferences a missing control.
      ASSERT_TRUE(dialog->Find(id)) << "control " << id;
      EXPECT_EQ(dialog->Find(id)->caption, caption) << "control " << id;
    }
    // Actions run in table order. Within a radio group, a later click can undo an earlier one.
    for (const Act& a : c.acts) {
      if (a.kind == Act::Click) dialog->Click(a.id);
      if (a.kind == Act::Edit) dialog->EditText(a.id, a.text);
      if (a.kind == Act::Select) dialog->SelectItem(a.id, a.index);
    }
    // Read before the click: OK closes the dialog only when enabled and otherwise stays, as in the
    // 0x19 row.
    const bool okEnabled = dialog->Find(ctl::kOk)->enabled;
    EXPECT_EQ(dialog->Click(ctl::kOk), okEnabled ? After::Close : After::Stay);
    // Checked even when OK is disabled. The 0x19 row still expects 12 34 56 FF here while its
    // registers keep the held bytes.
    EXPECT_EQ(rig.ops_.ConfigBytes, c.stored);
    // Only the first SentRegisters() entries are compared. With OK disabled, each must still equal
    // the held byte.
    const Bytes4 sent = rig.Registers();
    for (int i = 0; i < rig.SentRegisters(); ++i) {
      const auto at = static_cast<std::size_t>(i);
      EXPECT_EQ(sent[at], okEnabled ? c.stored[at] : c.held[at]) << "register " << 95 + i;
    }
  }
}

// The link list matches the other config suites, and SimLinkName names each instance.
INSTANTIATE_TEST_SUITE_P(EveryLink, ConfigMapping, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

// The choice of dialog: every family of the catalogue that has
// configuration bytes gets one, and its template.
TEST(ConfigChoice, EachFamilyOpensItsTemplate) {
  struct Row {
    uint32_t family;
    ConfigProcedure procedure;
    const char* templateName;
  };
  // Each family with a configuration dialog, with the procedure and template ChooseConfigDialog
  // must pick for it. Several families share a template, such as CONFIG_PHILIPS for most
  // clock-mode families.
  const Row rows[] = {
      {0x00, ConfigProcedure::Option, "CONFIG_BOX2"},      {0x04, ConfigProcedure::Option, "CONFIG_BOX1"},
      {0x0D, ConfigProcedure::Option, "CONFIG_BOX1"},      {0x29, ConfigProcedure::Option, "CONFIG_BOX1"},
      {0x09, ConfigProcedure::Option, "CONFIG_BOX0"},      {0x0A, ConfigProcedure::Option, "CONFIG_BOX0"},
      {0x15, ConfigProcedure::Option, "CONFIG_BOXM"},      {0x19, ConfigProcedure::Option, "CONFIG_BOX3"},
      {0x1A, ConfigProcedure::Option, "CONFIG_BOXA"},      {0x75, ConfigProcedure::Option, "CONFIG_BOXD"},
      {0x02, ConfigProcedure::ClockMode, "CONFIG_PHILIPS"}, {0x03, ConfigProcedure::ClockMode, "CONFIG_PHILIPS"},
      {0x05, ConfigProcedure::ClockMode, "CONFIG_PHILIPS"}, {0x11, ConfigProcedure::ClockMode, "CONFIG_PHILIPS"},
      {0x12, ConfigProcedure::ClockMode, "CONFIG_PHILIPS"}, {0x13, ConfigProcedure::ClockMode, "CONFIG_PHILIPS"},
      {0x18, ConfigProcedure::ClockMode, "CONFIG_PHILIPS"}, {0x17, ConfigProcedure::ClockMode, "CONFIG_BOXD"},
      {0x06, ConfigProcedure::HardwareByte, "CONFIG_TEMIC"}, {0x10, ConfigProcedure::HardwareByte, "CONFIG_TEMIC"},
      {0x1D, ConfigProcedure::HardwareByte, "CONFIG_TEMIC"}, {0x0F, ConfigProcedure::HardwareByte, "CONFIG_BOXS"},
      {0x1E, ConfigProcedure::SerialFuse, "SERIAL1_BOX"},  {0x21, ConfigProcedure::OptionByte, "CONFIG_BOX8"},
      {0x2B, ConfigProcedure::OptionByte, "CONFIG_BOX8"},  {0x2D, ConfigProcedure::OptionByte, "CONFIG_BOX8"},
      {0x28, ConfigProcedure::OptionByte, "CONFIG_BOX6"},  {0x2C, ConfigProcedure::OptionByte, "CONFIG_BOX6"},
      {0x2A, ConfigProcedure::OptionByte, "CONFIG_BOX7"},  {0x2E, ConfigProcedure::OptionByte, "CONFIG_BOX4"},
      {0x23, ConfigProcedure::OptionWord, "CONFIG_BOX5"},  {0x24, ConfigProcedure::OptionWord, "CONFIG_BOX9"},
      {0x25, ConfigProcedure::OptionWord, "CONFIG_BOXB"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.family);
    // The pair is the first catalogue device of that family, manufacturer first and type second.
    const DeviceTypeRecord& d = *FindDeviceType(Pick({r.family}).first, Pick({r.family}).second);
    const auto choice = ChooseConfigDialog(d);
    // Asserted so the procedure and template checks never read an empty choice.
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->procedure, r.procedure);
    EXPECT_STREQ(choice->templateName, r.templateName);
  }
  // Every catalogue device with configuration bytes has a dialog.
  for (uint32_t m = 0; m < ManufacturerCount; ++m) {
    for (uint32_t t = 0; t < TypeCount(m); ++t) {
      const DeviceTypeRecord& d = *FindDeviceType(m, t);
      // Any device with a nonzero configKind must get some dialog, whether or not its family has a
      // row above.
      if (d.configKind != 0) {
        EXPECT_TRUE(ChooseConfigDialog(d)) << d.name;
      }
    }
  }
  // The first catalogue device is copied so the catalogue stays unchanged. Family 0x01 has no
  // dialog, so the choice must be empty.
  DeviceTypeRecord other = *FindDeviceType(0, 0);
  other.family = 0x01;
  EXPECT_FALSE(ChooseConfigDialog(other));
}

}  // namespace
}  // namespace zolvek::testing
