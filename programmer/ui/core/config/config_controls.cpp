/*
 * Holds the control model that configuration dialogs fill and read. ControlSet finds controls by
 * id with a linear search. Its setters do nothing for an unknown id, and its readers return empty
 * text or false. ShowBytes and TakeBytes move values between a ConfigByteArray and the controls
 * through a BitBinding table, filtered by a use mask, so one table can serve open, read, program
 * and OK differently. Builder lays out each named template in the order controls are added, making
 * the most recently opened group the parent. FindTemplate maps a template name to its title and a
 * freshly built control list.
 */
#include "programmer/ui/core/config/config_controls.h"

#include <bit>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "programmer/link/progress.h"

namespace zolvek {

// The first control with the id wins. Builder::Disable, by contrast, changes every control with
// that id.
Control* ControlSet::Find(int id) {
  for (Control& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

const Control* ControlSet::Find(int id) const {
  for (const Control& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

// Setting a missing id is a silent no-op, so dialogs can address ids that only some templates
// contain.
void ControlSet::SetCaption(int id, const std::string& caption) {
  if (Control* c = Find(id)) c->caption = caption;
}

void ControlSet::Enable(int id, bool enabled) {
  if (Control* c = Find(id)) c->enabled = enabled;
}

void ControlSet::SetChecked(int id, bool checked) {
  if (Control* c = Find(id)) c->check = checked ? CheckState::Checked : CheckState::Clear;
}

void ControlSet::SetText(int id, const std::string& text) {
  if (Control* c = Find(id)) c->text = text;
}

// A missing control reads as empty text.
std::string ControlSet::Text(int id) const {
  const Control* c = Find(id);
  return c ? c->text : std::string();
}

bool ControlSet::Checked(int id) const {
  const Control* c = Find(id);
  // A missing control reads as unchecked.
  return c && c->Checked();
}

std::string FieldText(const Control& field, uint8_t value) {
  char b[8];
  // A one-character field prints 0x0A as "A". Any other field pads to two digits: "0A".
  std::snprintf(b, sizeof b, field.maxLength == 1 ? "%X" : "%02X", value);
  return b;
}

void ShowBytes(std::span<const BitBinding> bindings, const ConfigByteArray& bytes, ControlSet& controls,
               uint8_t when) {
  for (const BitBinding& b : bindings) {
    // A binding is skipped unless its use mask shares a bit with the current use.
    if (!(b.uses & when)) continue;
    Control* c = controls.Find(b.id);
    if (!c || b.kind == BindKind::Constant) continue;
    // Only the masked bits are compared for checks, radios and lists.
    const uint8_t bits = bytes[b.byte] & b.mask;
    switch (b.kind) {
      case BindKind::Check:
      // The control is checked only when the masked bits equal value exactly. With mask 0x0C and
      // value 0x04, a byte of 0x0C shows as clear.
      case BindKind::Radio: c->check = bits == b.value ? CheckState::Checked : CheckState::Clear; break;
      case BindKind::List: {
        // The masked bits are shifted down to a list index: mask 0x30 on byte 0x20 selects item 2.
        // An index past the list's end shows as no selection.
        const int v = bits >> std::countr_zero(b.mask);
        c->selected = v < static_cast<int>(c->items.size()) ? v : -1;
        break;
      }
      // Fields show the whole byte, not the masked bits.
      case BindKind::Field: c->text = FieldText(*c, bytes[b.byte]); break;
      case BindKind::Constant: break;
    }
  }
}

void TakeBytes(std::span<const BitBinding> bindings, const ControlSet& controls, ConfigByteArray& bytes,
               uint8_t when, uint32_t configKind) {
  for (const BitBinding& b : bindings) {
    // A binding is taken only when its use matches and the device's configKind is strictly above
    // the binding's aboveConfigKind.
    if (!(b.uses & when) || configKind <= b.aboveConfigKind) continue;
    const Control* c = controls.Find(b.id);
    uint8_t& byte = bytes[b.byte];
    // Only the masked bits change. Byte 0xF0 with mask 0x0F and bits 0x05 becomes 0xF5.
    const auto put = [&](uint8_t bits) { byte = static_cast<uint8_t>((byte & ~b.mask) | (bits & b.mask)); };
    switch (b.kind) {
      case BindKind::Check:
        // An unchecked box writes the complement of value. For a one-bit mask, value 0x08 writes
        // 0x00 in that bit.
        if (c) put(c->Checked() ? b.value : static_cast<uint8_t>(~b.value));
        break;
      case BindKind::Radio:
        // Only the checked radio of a group writes its value. An unchecked radio leaves the byte
        // alone.
        if (c && c->Checked()) put(b.value);
        break;
      case BindKind::List:
        if (c) {
          // A list without a selection answers -1: all ones.
          const unsigned v = c->selected < 0 ? 0xFFu : static_cast<unsigned>(c->selected);
          put(static_cast<uint8_t>(v << std::countr_zero(b.mask)));
        }
        break;
      // A missing field parses empty text. Only the low byte of the parsed value is kept, and put
      // then masks it.
      case BindKind::Field: put(static_cast<uint8_t>(HexToWord(c ? c->text : std::string()))); break;
      // Constants are written whether or not a control exists.
      case BindKind::Constant: put(b.value); break;
    }
  }
}

// ---------------------------------------------------------------------------
// The templates.

namespace {

// Builds a control list in the order of the calls. Group sets the parent for the controls that
// follow until EndGroup, so groups cannot nest.
class Builder {
public:
  Builder& Text(int id, const char* caption, int row, int column, int span = 1) {
    return Add({.id = id, .kind = ControlKind::Text, .caption = caption, .parent = parent_, .row = row,
                .column = column, .span = span});
  }
  Builder& Field(int id, int row, int column, bool enabled = true) {
    return Add({.id = id, .kind = ControlKind::Field, .parent = parent_, .row = row, .column = column,
                .enabled = enabled});
  }
  Builder& Check(int id, const char* caption, int row, int column = 0, bool enabled = true) {
    return Add({.id = id, .kind = ControlKind::Check, .caption = caption, .parent = parent_, .row = row,
                .column = column, .enabled = enabled});
  }
  Builder& Radio(int id, const char* caption, int row, int column = 0) {
    return Add({.id = id, .kind = ControlKind::Radio, .caption = caption, .parent = parent_, .row = row,
                .column = column});
  }
  Builder& List(int id, int row, int column, int span = 1) {
    return Add({.id = id, .kind = ControlKind::List, .parent = parent_, .row = row, .column = column, .span = span});
  }
  // Opens a group box; the controls after it sit in it until EndGroup.
  Builder& Group(int id, const char* caption, int row, int column, int span = 1) {
    // The group itself always sits at top level, even when it is opened inside another group.
    Add({.id = id, .kind = ControlKind::Group, .caption = caption, .parent = 0, .row = row, .column = column,
         .span = span});
    parent_ = id;
    return *this;
  }
  Builder& EndGroup() {
    parent_ = 0;
    return *this;
  }
  // A radio pair in a group of its own, the first control above the second.
  Builder& Pair(int group, const char* caption, int first, const char* firstCaption, int second,
                const char* secondCaption, int row, int column) {
    // The radios sit at rows 0 and 1 inside the new group, and the parent is reset afterwards.
    return Group(group, caption, row, column).Radio(first, firstCaption, 0).Radio(second, secondCaption, 1).EndGroup();
  }
  Builder& Buttons(std::initializer_list<std::pair<int, const char*>> buttons) {
    // Buttons get no parent or grid place, so the dialog frame positions them.
    for (const auto& [id, caption] : buttons) Add({.id = id, .kind = ControlKind::Button, .caption = caption});
    return *this;
  }
  Builder& Panel() { return Add({.id = ctl::kResultPanel, .kind = ControlKind::ResultPanel}); }
  // This affects only controls already added, so it must follow the control it disables.
  Builder& Disable(int id) {
    for (Control& c : controls_)
      if (c.id == id) c.enabled = false;
    return *this;
  }

  // The list is moved out, leaving the builder empty.
  std::vector<Control> Done() { return std::move(controls_); }

private:
  Builder& Add(Control c) {
    controls_.push_back(std::move(c));
    return *this;
  }
  std::vector<Control> controls_;
  int parent_ = 0;
};

// Shared button entries. A template can still give an id its own caption, as CONFIG_BOXM does with
// "Cancel".
constexpr std::pair<int, const char*> kReadButton{ctl::kRead, "Read"};
constexpr std::pair<int, const char*> kProgramButton{ctl::kProgram, "Program"};
constexpr std::pair<int, const char*> kEraseButton{ctl::kErase, "Erase"};
constexpr std::pair<int, const char*> kOkButton{ctl::kOk, "OK"};
constexpr std::pair<int, const char*> kCloseButton{ctl::kClose, "Close"};

// Controls with negative ids are labels and groups that no code addresses. Their ids repeat across
// templates.
std::vector<Control> ConfigBox0() {
  return Builder()
      .Check(1434, "RB0", 0)
      .Check(1435, "RB1", 1)
      .Check(1436, "Clock-Double", 2)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Panel()
      .Done();
}

std::vector<Control> ConfigBox1() {
  return Builder()
      .Text(ctl::kLabel0, "Configuration Byte : ", 0, 0)
      .Field(ctl::kField0, 0, 1)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Panel()
      .Done();
}

std::vector<Control> ConfigBox2() {
  return Builder()
      .Text(ctl::kLabel0, "Configuration Byte0 : ", 0, 0)
      .Field(ctl::kField0, 0, 1)
      .Text(ctl::kLabel1, "Configuration Byte1 : ", 1, 0)
      .Field(ctl::kField1, 1, 1)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Panel()
      .Done();
}

// In this template OK starts disabled, so only Read and Program act.
std::vector<Control> ConfigBox3() {
  return Builder()
      .Text(-1, "Program the Option Control Register. Bit 3 of the Data represents the Watchdog POR default setting.",
            0, 0)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Disable(ctl::kOk)
      .Panel()
      .Done();
}

// The list starts with no items. A list without items shows any value as no selection.
std::vector<Control> ConfigBoxA() {
  return Builder()
      .Text(-1, "Setting ISP Address", 0, 0)
      .List(ctl::kList, 1, 0)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Panel()
      .Done();
}

std::vector<Control> ConfigBoxM() {
  return Builder()
      .Text(-1, "ISP Address (Option bits )", 0, 0, 2)
      .List(ctl::kList, 1, 0, 2)
      .Check(1118, "LOCK", 2, 0)
      .Check(1119, "ENCRYPT", 2, 1)
      .Check(1120, "MOVCL", 3, 0)
      .Check(1121, "HWEN_ISP", 3, 1)
      .Check(1122, "EN6T", 4, 0)
      .Buttons({kReadButton, kProgramButton, kEraseButton, kOkButton, {ctl::kClose, "Cancel"}})
      .Panel()
      .Done();
}

std::vector<Control> ConfigBoxD() {
  return Builder()
      .Check(ctl::kClockBox, "Watchdog", 0)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Panel()
      .Done();
}

// The second boot-vector and slave-address rows start disabled. The clock-mode dialog enables some
// of them per family.
std::vector<Control> ConfigPhilips() {
  return Builder()
      .Text(ctl::kLabel0, "Status Byte : ", 0, 0)
      .Field(ctl::kField0, 0, 1)
      .Text(1106, "00  =  Normal Code", 0, 2)
      .Text(1107, "Execution Mode ", 1, 2)
      .Text(1108, "FF =  ISP Mode ", 2, 2)
      .Text(ctl::kLabel1, "Boot Vector Byte : ", 3, 0)
      .Field(ctl::kField1, 3, 1)
      .Text(1290, "Boot Vector 1 Byte : ", 4, 0)
      .Field(ctl::kField2, 4, 1)
      .Text(1291, "I2C slave address : ", 5, 0)
      .Field(ctl::kField3, 5, 1)
      .Disable(1290)
      .Disable(ctl::kField2)
      .Disable(1291)
      .Disable(ctl::kField3)
      .Check(ctl::kClockBox, "6-clock", 6, 0)
      .Buttons({kReadButton, kProgramButton, kEraseButton, kOkButton, kCloseButton})
      .Panel()
      .Done();
}

std::vector<Control> ConfigBox5() {
  return Builder()
      .Group(155, "Configuration Bits ", 0, 0)
      .Radio(1381, "Normal Oscillator", 0)
      .Radio(1382, "External RC Oscillator", 1)
      .EndGroup()
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Panel()
      .Done();
}

std::vector<Control> ConfigBox9() {
  return Builder()
      .Pair(-1, "RC Oscillation", 1464, "Enable", 1465, "Disable", 0, 0)
      .Pair(-2, "PFD Level", 1468, "1.6V ~ 1.8V", 1469, "2.4V ~ 2.6V", 0, 1)
      .Pair(-3, "Lock", 1466, "Enable", 1467, "Disable", 1, 0)
      .Group(-4, "Open DR", 1, 1)
      .Radio(1472, "Disable", 0)
      .Radio(1473, "RA0", 1)
      .Radio(1474, "RA0/RB2", 2)
      .Radio(1475, "RA0/RB2/RB3/RC0", 3)
      .EndGroup()
      .Pair(-5, "Power On Reset", 1470, "Enable", 1471, "Disable", 2, 0)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Panel()
      .Done();
}

// Eight unlabelled boxes get ids 1290 to 1297, from row 0 down to row 7.
std::vector<Control> ConfigBoxB() {
  Builder b;
  b.Group(-1, "Configuration BITs", 0, 0);
  for (int bit = 0; bit < 8; ++bit) b.Check(1290 + bit, "", bit);
  return b.EndGroup().Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton}).Panel().Done();
}

std::vector<Control> ConfigBox4() {
  return Builder()
      .Pair(-1, "Lock bit", 1410, "Non Active", 1411, "Active", 0, 0)
      .Pair(-2, "MOVC inhibit", 1412, "Disable", 1413, "Enable", 0, 1)
      .Pair(-3, "Encryption", 1414, "Disable", 1415, "Enable", 1, 0)
      .Pair(116, "Osillator Control", 1416, "Full gain", 1417, "1/2 gain", 1, 1)
      .Pair(-4, "H/W reboot with P2", 1421, "Disable", 1418, "Enable", 2, 0)
      .Pair(-5, "H/W reboot with P4", 1419, "Disable", 1420, "Enable", 2, 1)
      .Pair(-6, "NVM protection", 1423, "Disable", 1422, "Enable", 3, 0)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Done();
}

std::vector<Control> ConfigBox6() {
  return Builder()
      .Pair(-1, "Set Lock bit", 1410, "Non Active", 1411, "Active", 0, 0)
      .Pair(-2, "Set MOVC", 1412, "Enable", 1413, "Disable", 0, 1)
      .Pair(-3, "SEED 0 && 1 inhibit", 1414, "Disable", 1415, "Enable", 1, 0)
      .Pair(116, "Set BGOFF reset", 1416, "Logic 1", 1417, "Logic 0", 1, 1)
      .Group(-4, "", 2, 0, 2)
      .Text(-5, "SEED 1 : ", 0, 0)
      .Field(ctl::kField0, 0, 1)
      .Text(-6, "SEED 0 : ", 1, 0)
      .Field(ctl::kField1, 1, 1)
      .EndGroup()
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Done();
}

std::vector<Control> ConfigBox7() {
  return Builder()
      .Pair(-1, "Set Lock bit", 1410, "Non Active", 1411, "Active", 0, 0)
      .Pair(-2, "Set MOVC", 1412, "Enable", 1413, "Disable", 0, 1)
      .Pair(-3, "Set Encryption", 1414, "Disable", 1415, "Enable", 1, 0)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Done();
}

std::vector<Control> ConfigBox8() {
  return Builder()
      .Pair(-1, "Set Lock bit", 1410, "Non Active", 1411, "Active", 0, 0)
      .Pair(-2, "Set MOVC", 1412, "Enable", 1413, "Disable", 0, 1)
      .Pair(-3, "Set Encryption", 1414, "Disable", 1415, "Enable", 1, 0)
      .Pair(116, "Osillator Control", 1416, "Full gain", 1417, "1/2 gain", 1, 1)
      .Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton})
      .Done();
}

std::vector<Control> ConfigTemic(bool boxS) {
  Builder b;
  b.Text(-1, "Boot Status Byte : ", 0, 0)
      .Field(ctl::kField0, 0, 1)
      .Text(-2, "Sofeware Boot Vector : ", 1, 0)
      .Field(ctl::kField1, 1, 1)
      .Text(-3, "Sofeware Security Byte : ", 2, 0)
      .Field(ctl::kField2, 2, 1)
      .Group(ctl::kLabel0, "Hardware Byte", 3, 0, 2);
  // The bits are laid out in reverse: bit 7 (id 1297) is on row 0 and bit 0 (id 1290) on row 7.
  for (int bit = 7; bit >= 0; --bit) b.Check(1290 + bit, "", 7 - bit);
  b.EndGroup().Buttons({kReadButton, kProgramButton, kOkButton, kCloseButton}).Panel();
  if (boxS) {
    // CONFIG_BOXS disables the three texts and fields and five of the bit boxes. Boxes 1294, 1293
    // and 1291 stay enabled.
    for (int id : {-1, -2, -3, ctl::kField0, ctl::kField1, ctl::kField2, 1297, 1296, 1295, 1292, 1290}) b.Disable(id);
  }
  std::vector<Control> controls = b.Done();
  // Captions are renamed after Done because Builder cannot change a caption once a control is
  // added.
  if (boxS) {
    for (Control& c : controls) {
      if (c.id == 1297) c.caption = "Lock Bit1";
      if (c.id == 1296) c.caption = "Lock Bit2";
      if (c.id == 1295) c.caption = "Lock Bit3";
    }
  }
  return controls;
}

// This template uses its own Read and Program ids, 1387 and 1388, not the shared ones. OK starts
// disabled.
std::vector<Control> Serial1Box() {
  return Builder()
      .Group(-1, "Serial Programming Mode", 0, 0)
      .Radio(1385, "Enable", 0)
      .Radio(1386, "Disable", 1)
      .EndGroup()
      .Buttons({{1387, "Read"}, {1388, "Program"}, kOkButton, kCloseButton})
      .Disable(ctl::kOk)
      .Panel()
      .Done();
}

std::vector<Control> VoltageBox() {
  // Each row holds the label, the scale and the range shown beside one value field.
  static constexpr const char* kRows[4][3] = {
      {"VCC (Program,Lockbit) : ", "(75 -- 150)  0.04V/Div", "(3.0V -- 6.0V)"},
      {"VCC (Verify,Blank,Read) : ", "(75 -- 150)  0.04V/Div", "(3.0V -- 6.0V)"},
      {"VPP (Program,Lockbit) : ", "(100 -- 140)  0.1V/Div", "(10V -- 14V)"},
      {"Pgm Pulse(Program,Lockbit) : ", "100uS     1 - 63 Pulse", "(1 -- 63)"},
  };
  Builder b;
  b.Text(-1, "NOW", 0, 3);
  for (int i = 0; i < 4; ++i) {
    // Row i uses ids -10-3i, -11-3i and -12-3i, so rows 0 to 3 take -10 to -21 without overlap.
    // Field ids are 1400 to 1403 and the "NOW" texts 1404 to 1407.
    b.Text(-10 - 3 * i, kRows[i][0], i + 1, 0)
        .Field(1400 + i, i + 1, 1)
        .Text(-11 - 3 * i, kRows[i][1], i + 1, 2)
        .Text(1404 + i, "", i + 1, 3)
        .Text(-12 - 3 * i, kRows[i][2], i + 1, 4);
  }
  std::vector<Control> controls = b.Buttons({kOkButton, kCloseButton}).Done();
  for (Control& c : controls) {
    // Every field in this template is limited to three decimal characters.
    if (c.kind == ControlKind::Field) {
      c.maxLength = 3;
      c.filter = NumberFilter::Decimal;
    }
  }
  return controls;
}

}  // namespace

// Each call builds a fresh control list, so dialogs never share control state. The names are
// compared in order.
DialogTemplate FindTemplate(const std::string& name) {
  static constexpr const char* kConfiguration = "Configuration";
  static constexpr const char* kConfigurationByte = "Configuration Byte";
  if (name == "CONFIG_BOX0") return {name, kConfiguration, ConfigBox0()};
  if (name == "CONFIG_BOX1") return {name, kConfiguration, ConfigBox1()};
  if (name == "CONFIG_BOX2") return {name, kConfiguration, ConfigBox2()};
  if (name == "CONFIG_BOX3") return {name, "Option Control Register", ConfigBox3()};
  if (name == "CONFIG_BOXA") return {name, kConfiguration, ConfigBoxA()};
  if (name == "CONFIG_BOXM") return {name, kConfiguration, ConfigBoxM()};
  if (name == "CONFIG_BOXD") return {name, kConfiguration, ConfigBoxD()};
  if (name == "CONFIG_PHILIPS") return {name, kConfiguration, ConfigPhilips()};
  if (name == "CONFIG_BOX5") return {name, kConfiguration, ConfigBox5()};
  if (name == "CONFIG_BOX9") return {name, kConfiguration, ConfigBox9()};
  if (name == "CONFIG_BOXB") return {name, kConfiguration, ConfigBoxB()};
  if (name == "CONFIG_BOX4") return {name, kConfiguration, ConfigBox4()};
  if (name == "CONFIG_BOX6") return {name, kConfigurationByte, ConfigBox6()};
  if (name == "CONFIG_BOX7") return {name, kConfigurationByte, ConfigBox7()};
  if (name == "CONFIG_BOX8") return {name, kConfigurationByte, ConfigBox8()};
  if (name == "CONFIG_TEMIC") return {name, kConfiguration, ConfigTemic(false)};
  if (name == "CONFIG_BOXS") return {name, kConfiguration, ConfigTemic(true)};
  if (name == "SERIAL1_BOX") return {name, "Serial Programming Fuse", Serial1Box()};
  if (name == "VOLTAGE_BOX") return {name, "Voltage Setup", VoltageBox()};
  // An unknown name returns a default-built template.
  return {};
}

}  // namespace zolvek
