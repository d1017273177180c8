/*
 * Runs the option-word dialog from a table keyed by family and configKind: radio buttons (On) and
 * check boxes (Box) over byte 0, with captions that ShowAll recomputes from the bits. Each control
 * click takes its bit into byte 0 and redraws through ShowAll. OK masks byte 0 with the row's
 * okMask and sends the registers before closing. Read refreshes the controls from the chip, and
 * Program programs the registers as they stand.
 */
#include "programmer/ui/core/config/option_word_dialog.h"


namespace zolvek {

namespace {

// A radio is on when (byte 0 & mask) == value: On(1473, 0x18, 0x08) is on for byte 0 = 0x09 but
// not for 0x19.
constexpr BitBinding On(int id, uint8_t mask, uint8_t value) { return {BindKind::Radio, id, 0, mask, value}; }
constexpr BitBinding Box(int id, uint8_t bit) {
  return {BindKind::Check, id, 0, static_cast<uint8_t>(1u << bit), static_cast<uint8_t>(1u << bit)};
}

// Boxes 1296 and 1297 share one caption, chosen by whether their bits agree.
constexpr const char* kAddressFailEnable = "Address Fail RESET enable";
constexpr const char* kAddressFailDisable = "Address Fail RESET disable";

// The 0x23 row with configKind -1 binds nothing and keeps okMask 0xFF, so its OK passes byte 0
// unchanged. In the 0x24 row, driver 0x52 loses radios 1474 and 1475, and driver 0x50 loses 1475.
const std::vector<OptionWordFamilyRow>& Rows() {
  static const std::vector<OptionWordFamilyRow> rows = {
      {.family = 0x23,
       .configKind = 1,
       .templateName = "CONFIG_BOX5",
       .bindings = {On(1381, 0x01, 0x00), On(1382, 0x01, 0x01)},
       .okMask = 0x01},
      {.family = 0x23,
       .configKind = 0x0B,
       .templateName = "CONFIG_BOX5",
       .captions = {{1381, "Normal Operation"}, {1382, "Low VCC detect"}},
       .bindings = {On(1381, 0x02, 0x00), On(1382, 0x02, 0x02)},
       .okMask = 0x02},
      {.family = 0x23, .configKind = -1, .templateName = "CONFIG_BOX5"},
      {.family = 0x24,
       .configKind = -1,
       .templateName = "CONFIG_BOX9",
       .bindings = {On(1464, 0x01, 0x01), On(1465, 0x01, 0x00), On(1468, 0x02, 0x02), On(1469, 0x02, 0x00),
                    On(1466, 0x04, 0x04), On(1467, 0x04, 0x00), On(1472, 0x18, 0x00), On(1473, 0x18, 0x08),
                    On(1474, 0x18, 0x10), On(1475, 0x18, 0x18), On(1470, 0x20, 0x20), On(1471, 0x20, 0x00)},
       .driverDisabled = {{0x52, {1474, 1475}}, {0x50, {1475}}}},
      {.family = 0x25,
       .configKind = -1,
       .templateName = "CONFIG_BOXB",
       .bindings = {Box(1290, 0), Box(1291, 1), Box(1292, 2), Box(1293, 3), Box(1294, 4), Box(1295, 5), Box(1296, 6),
                    Box(1297, 7)},
       .bitCaptions = {{1290, "External RC/R Oscillation", "X-tal Oscillation"},
                       {1291, "EPROM Data Read disable", "EPROM Data Read enable"},
                       {1292, "ONP 80ns noise canceller enable", "ONP 40ns noise canceller enable"},
                       {1293, "ONP Low Pass Filter enable", "ONP Low Pass Filter disable"},
                       {1294, "Inter Clock (4MHz) enable", "Inter Clock (4MHz) disable"},
                       {1295, "OSC Noise Protector disable", "OSC Noise Protector enable"}}},
  };
  return rows;
}

}  // namespace

std::span<const OptionWordFamilyRow> OptionWordRows() { return Rows(); }

const OptionWordFamilyRow* FindOptionWordRow(uint32_t family, uint32_t configKind) {
  return FindFamilyRow<OptionWordFamilyRow>(Rows(), family, &OptionWordFamilyRow::configKind, configKind);
}

OptionWordDialog::OptionWordDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device)
    : ConfigDialog(engine, host, device, FindOptionWordRow(device.family, device.configKind)->templateName),
      row_(*FindOptionWordRow(device.family, device.configKind)) {}

void OptionWordDialog::OnOpen() {
  FetchRegisters();
  for (const auto& [id, caption] : row_.captions) Ctl().SetCaption(id, caption);
  // Every entry whose driverId matches the device's is applied; the others are skipped.
  for (const auto& [driver, ids] : row_.driverDisabled) {
    if (driver != Device().driverId) continue;
    for (int id : ids) Ctl().Enable(id, false);
  }
  ShowAll(use::kOpen);
}

void OptionWordDialog::ShowAll(uint8_t when) {
  ShowBytes(row_.bindings, Bytes(), Ctl(), when);
  const uint8_t byte0 = Bytes()[0];
  // Runs after ShowBytes because each caption reads its box's checked state: the set text when
  // checked, the clear text otherwise.
  for (const auto& c : row_.bitCaptions) Ctl().SetCaption(c.id, Ctl().Checked(c.id) ? c.set : c.clear);
  if (row_.family == 0x25) {
    // Compares bits 6 and 7 of byte 0: 0xC0 or 0x00 agree and give both boxes the enable caption,
    // while 0x40 or 0x80 give the disable caption.
    const bool agree = ((byte0 >> 6) & 1) == ((byte0 >> 7) & 1);
    Ctl().SetCaption(1296, agree ? kAddressFailEnable : kAddressFailDisable);
    Ctl().SetCaption(1297, agree ? kAddressFailEnable : kAddressFailDisable);
  }
}

After OptionWordDialog::OnClick(int id) {
  switch (id) {
    case ctl::kOk:
      // OK takes no controls, since every click already wrote byte 0; the 0x0B row's mask 0x02
      // turns 0x03 into 0x02.
      Bytes()[0] &= row_.okMask;
      SendRegisters();
      CloseFrame(false);
      return CloseAccepted();
    case ctl::kClose: CloseFrame(false); return After::Close;
    case ctl::kRead: Read(); break;
    case ctl::kProgram: Program(); break;
    default:
      // Any other id takes the click bindings and redraws, so the captions follow the new bits.
      TakeBytes(row_.bindings, Ctl(), Bytes(), use::kClick, ConfigKind());
      ShowAll(use::kClick);
      break;
  }
  return After::Stay;
}

void OptionWordDialog::Read() {
  auto busy = Hourglass();
  if (!BeginChipWork(2)) return;
  Draw(0, "Reading ....");
  if (!Outcome(ReadChipConfig(), "Read ok", "Read error !")) return;
  ShowAll(use::kRead);
}

void OptionWordDialog::Program() {
  auto busy = Hourglass();
  if (!BeginChipWork(2)) return;
  Draw(0, "Programming..");
  // Programs the registers as the clicks left them; no controls are taken here.
  Outcome(ProgramRegisters(), "Program ok", "Program error");
}

}  // namespace zolvek
