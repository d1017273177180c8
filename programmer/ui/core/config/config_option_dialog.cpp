/*
 * Drives the configuration dialog for the byte-field, check-box and list families from one static
 * table. The constructor binds the row for the device's family and erase kind, and every handler
 * takes its behaviour from that row. OnOpen fetches the programmer's registers into the
 * configuration bytes, applies the row's captions, disabled ids, list items and digit limit, then
 * shows the bytes. OK and Program first pull the controls back into the bytes through
 * TakeControls. Program then sends the registers and, only if that succeeds, runs ProgramStep,
 * which programs either the whole device configuration or the fuses and the clock-double bit.
 */
#include "programmer/ui/core/config/config_option_dialog.h"

#include "programmer/link/config_transfers.h"

namespace zolvek {

namespace {

// The byte fields every family but the check-box ones takes: 1363 into byte
// 0, and 1364 into byte 1 when configKind is above 1. A template without
// the field gives 0.
constexpr BitBinding kField0{BindKind::Field, ctl::kField0, 0, 0xFF};
constexpr BitBinding kField1{BindKind::Field, ctl::kField1, 1, 0xFF, 0, use::kAll, 1};

// A box that stands for one bit, set when checked (active high) or clear
// when checked (active low).
constexpr BitBinding High(int id, uint8_t byte, uint8_t bit) {
  // Mask and value are the same single bit, so for bit 2 a checked box writes 0x04 into the byte
  // and an unchecked one clears that bit; Low differs only in storing 0 when checked.
  return {BindKind::Check, id, byte, static_cast<uint8_t>(1u << bit), static_cast<uint8_t>(1u << bit)};
}
constexpr BitBinding Low(int id, uint8_t byte, uint8_t bit) {
  return {BindKind::Check, id, byte, static_cast<uint8_t>(1u << bit), 0};
}
// A constant binds no control (id 0) and overwrites the whole byte with value. By default it
// applies only when the controls are taken, so the 0x15 row's Fill(1, 0xFF) sets byte 1 to 0xFF
// then, and the 0x75 row's Fill applies on a click as well.
constexpr BitBinding Fill(uint8_t byte, uint8_t value, uint8_t uses = use::kTake) {
  return {BindKind::Constant, 0, byte, 0xFF, value, uses};
}

// Built once on first use and never changed, so the spans and row references handed out stay
// valid. Family 0x0A has three rows: erase kind 6 has two boxes with fuse bit 0x01 and clock bit
// 0x02, erase kind 7 has three boxes with 0x03 and 0x04, and the -1 row matches any erase kind.
const std::vector<OptionFamilyRow>& Rows() {
  using P = OptionFamilyRow::Program;
  static const std::vector<OptionFamilyRow> rows = {
      {.family = 0x00, .eraseKind = -1, .templateName = "CONFIG_BOX2", .bindings = {kField0, kField1}},
      {.family = 0x04,
       .eraseKind = -1,
       .templateName = "CONFIG_BOX1",
       .captions = {{ctl::kLabel0, "MCON Byte : "}},
       .bindings = {kField0, kField1},
       .keepsChipBit0 = true},
      {.family = 0x0D,
       .eraseKind = -1,
       .templateName = "CONFIG_BOX1",
       .captions = {{ctl::kLabel0, "ISP service space : "}},
       .bindings = {kField0, kField1},
       .oneDigit = true},
      {.family = 0x29, .eraseKind = -1, .templateName = "CONFIG_BOX1", .bindings = {kField0, kField1}},
      {.family = 0x09,
       .eraseKind = -1,
       .templateName = "CONFIG_BOX0",
       .captions = {{1436, ""}},
       .disabled = {1436},
       .bindings = {Fill(0, 0x00), High(1434, 0, 0), High(1435, 0, 1)},
       .program = P::Fuses},
      {.family = 0x0A,
       .eraseKind = 6,
       .templateName = "CONFIG_BOX0",
       .captions = {{1434, "Start-up Config Bit0"}, {1435, "Clock-Double"}, {1436, ""}},
       .disabled = {1436},
       .bindings = {Fill(0, 0x00), High(1434, 0, 0), High(1435, 0, 1)},
       .program = P::Fuses,
       .fuseBits = 0x01,
       .clockBit = 0x02},
      {.family = 0x0A,
       .eraseKind = 7,
       .templateName = "CONFIG_BOX0",
       .captions = {{1434, "Start-up Config Bit0"}, {1435, "Start-up Config Bit1"}, {1436, "Clock-Double"}},
       .bindings = {Fill(0, 0x00), High(1434, 0, 0), High(1435, 0, 1), High(1436, 0, 2)},
       .program = P::Fuses,
       .fuseBits = 0x03,
       .clockBit = 0x04},
      {.family = 0x0A,
       .eraseKind = -1,
       .templateName = "CONFIG_BOX0",
       .captions = {{1436, ""}},
       .disabled = {1436},
       .bindings = {Fill(0, 0x00), High(1434, 0, 0), High(1435, 0, 1)},
       .program = P::Fuses,
       .fuseBits = 0x01,
       .clockBit = 0x02},
      {.family = 0x15,
       .eraseKind = -1,
       .templateName = "CONFIG_BOXM",
       .listItems = {"E000-FFFF (0000)", "E200-FFFF (0001)", "E400-FFFF (0010)", "E600-FFFF (0011)",
                     "E800-FFFF (0100)", "EA00-FFFF (0101)", "EC00-FFFF (0110)", "EE00-FFFF (0111)",
                     "F000-FFFF (1000)", "F200-FFFF (1001)", "F400-FFFF (1010)", "F600-FFFF (1011)",
                     "F800-FFFF (1100)", "FA00-FFFF (1101)", "FC00-FFFF (1110)", "NONE"},
       .bindings = {kField0, kField1, Fill(1, 0xFF), {BindKind::List, ctl::kList, 0, 0xF0}, Low(1118, 0, 0),
                    Low(1119, 0, 1), Low(1120, 0, 2), Low(1121, 0, 3), Low(1122, 1, 2)}},
      {.family = 0x19,
       .eraseKind = -1,
       .templateName = "CONFIG_BOX3",
       .bindings = {kField0, kField1},
       .reportsProgrammed = true},
      {.family = 0x1A,
       .eraseKind = -1,
       .templateName = "CONFIG_BOXA",
       .listItems = {"F000-FFFF", "F200-FFFF", "F400-FFFF", "F600-FFFF", "F800-FFFF", "FA00-FFFF", "FC00-FFFF",
                     "FE00-FFFF"},
       .bindings = {kField0, kField1, {BindKind::List, ctl::kList, 0, 0xFF}}},
      {.family = 0x75,
       .eraseKind = -1,
       .templateName = "CONFIG_BOXD",
       .bindings = {kField0, kField1, Fill(0, 0xFF, use::kTake | use::kClick), Low(ctl::kClockBox, 0, 3)}},
  };
  return rows;
}

}  // namespace

std::span<const OptionFamilyRow> OptionRows() { return Rows(); }

// Passes the eraseKind member so the shared FindFamilyRow helper compares that column as well as
// the family.
const OptionFamilyRow* FindOptionRow(uint32_t family, uint32_t eraseKind) {
  return FindFamilyRow<OptionFamilyRow>(Rows(), family, &OptionFamilyRow::eraseKind, eraseKind);
}

// Both initialisers dereference the lookup: the base gets the row's template name, and row_ refers
// into the static table, which outlives the dialog.
ConfigOptionDialog::ConfigOptionDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device)
    : ConfigDialog(engine, host, device, FindOptionRow(device.family, device.eraseKind)->templateName),
      row_(*FindOptionRow(device.family, device.eraseKind)) {}

void ConfigOptionDialog::OnOpen() {
  FetchRegisters();
  for (const auto& [id, caption] : row_.captions) Ctl().SetCaption(id, caption);
  for (int id : row_.disabled) Ctl().Enable(id, false);
  // The items are in place before ShowBytes runs for the list binding; without a list control in
  // the template, Find gives null and this is skipped.
  if (Control* list = Ctl().Find(ctl::kList)) list->items = row_.listItems;
  // Only the 0x0D row sets this; field 1363 then accepts a single character through the Digit8
  // filter.
  if (row_.oneDigit) {
    if (Control* field = Ctl().Find(ctl::kField0)) {
      field->maxLength = 1;
      field->filter = NumberFilter::Digit8;
    }
  }
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
}

bool ConfigOptionDialog::TakeControls(uint8_t when) {
  if (row_.keepsChipBit0) {
    // Bit 0 of the MCON byte is the chip's own: read it, and stop when the
    // chip cannot say.
    if (ReadChipConfig() != 0 || FetchRegisters() != 0) return false;
  }
  // Captured before TakeBytes overwrites byte 0 from field 1363, then spliced back in: chip byte
  // 0x05 and field value 0xA2 give (0xA2 & 0xFE) | 0x01 = 0xA3.
  const uint8_t chipBit0 = Bytes()[0] & 0x01;
  TakeBytes(row_.bindings, Ctl(), Bytes(), when, ConfigKind());
  if (row_.keepsChipBit0) Bytes()[0] = static_cast<uint8_t>((Bytes()[0] & 0xFE) | chipBit0);
  return true;
}

After ConfigOptionDialog::OnClick(int id) {
  switch (id) {
    // OK takes the controls, redraws them from the resulting bytes, sends the registers and
    // closes. If the chip's bit 0 cannot be read, the dialog stays open with the error drawn.
    case ctl::kOk:
      if (!TakeControls(use::kOk)) {
        Fail(1, "Read error !");
        return After::Stay;
      }
      ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
      SendRegisters();
      CloseFrame(false);
      return CloseAccepted();
    case ctl::kClose: CloseFrame(false); return After::Close;
    case ctl::kRead: Read(); break;
    case ctl::kProgram: Program(); break;
    case ctl::kErase: Erase(); break;
    // Only the 0x75 row binds the clock box. A click takes the bindings flagged for use::kClick
    // into the bytes and mirrors the box into the engine's ClockModeFlag as 1 or 0.
    case ctl::kClockBox:
      TakeBytes(row_.bindings, Ctl(), Bytes(), use::kClick, ConfigKind());
      Ops().ClockModeFlag = Ctl().Checked(ctl::kClockBox) ? 1 : 0;
      break;
    default: break;
  }
  return After::Stay;
}

void ConfigOptionDialog::Read() {
  auto busy = Hourglass();
  if (!BeginChipWork(kResultLines)) return;
  Draw(0, "Reading ...");
  if (!Outcome(ReadChipConfig(), "Read ok", "Read error !")) return;
  // Only the 0x19 row reports this: byte 0 read as 0xFF shows Unprogrammed, and any other value,
  // such as 0xFE, shows Programmed.
  if (row_.reportsProgrammed) Draw(3, Bytes()[0] == 0xFF ? "Unprogrammed" : "Programmed");
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kRead);
}

// DeviceConfig rows leave everything to ProgramDeviceConfig. Fuse rows program the fuses when
// fuseBits is -1 or byte 0 holds one of its bits. They then run the clock-double step when
// clockBit is set and nothing has failed. With the erase-kind-7 row, byte 0 = 0x05 programs the
// fuses (0x05 & 0x03) and runs the clock step (0x05 & 0x04); 0x04 skips the fuses, leaves r at 0
// and still runs the clock step.
int ConfigOptionDialog::ProgramStep() {
  ConfigTransfers config(Cmd());
  if (row_.program == OptionFamilyRow::Program::DeviceConfig) return config.ProgramDeviceConfig();
  const uint8_t byte0 = Bytes()[0];
  int r = 0;
  if (row_.fuseBits < 0 || (byte0 & row_.fuseBits) != 0) r = config.ProgramConfigFuses(Bytes());
  // The clock-double step's reply value is not looked at; only its absence fails.
  if (r == 0 && row_.clockBit != 0 && (byte0 & row_.clockBit) != 0) r = ProgramClockModeUnchecked(engine_);
  return r;
}

void ConfigOptionDialog::Program() {
  auto busy = Hourglass();
  if (!BeginChipWork(kResultLines)) return;
  Draw(0, "Programming...");
  if (!TakeControls(use::kProgram)) {
    Fail(1, "Read error !");
    return;
  }
  // A failed send is folded to 1 before Outcome, and ProgramStep is evaluated only in the other
  // arm of the conditional.
  Outcome(SendRegisters() != 0 ? 1 : ProgramStep(), "Program ok ", "Program error");
}

void ConfigOptionDialog::Erase() { EraseChip("Erasing ...  "); }

}  // namespace zolvek
