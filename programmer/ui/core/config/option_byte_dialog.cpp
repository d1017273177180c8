/*
 * Serves the radio-pair option-byte dialog from a table keyed by family. Each row gives its
 * template, the radio pairs over byte 0 and two seed fields built by Bindings. Every radio click
 * is written into the bytes at once. OK takes the fields too and sends the registers before
 * closing. Read and Program report failures only through error message boxes, and the ID-check and
 * user-end reports use the same box.
 */
#include "programmer/ui/core/config/option_byte_dialog.h"

#include "platform/messages.h"

namespace zolvek {

namespace {

constexpr uint8_t kRadioUses = use::kShow | use::kClick;

// A radio pair for one bit of byte 0: the first control on for 1.
struct Pair {
  int first, second;
  uint8_t bit;
};

// Each pair gives two radios over one bit of byte 0; for kMovc (bit 1) the mask is 0x02, 1412
// stands for 0x02 and 1413 for 0.
std::vector<BitBinding> Bindings(std::initializer_list<Pair> pairs) {
  std::vector<BitBinding> out;
  for (const Pair& p : pairs) {
    const auto mask = static_cast<uint8_t>(1u << p.bit);
    out.push_back({BindKind::Radio, p.first, 0, mask, mask, kRadioUses});
    out.push_back({BindKind::Radio, p.second, 0, mask, 0, kRadioUses});
  }
  // SEED 1 and SEED 0; the templates without the fields give 0.
  out.push_back({BindKind::Field, ctl::kField0, 1, 0xFF, 0, use::kShow | use::kTake});
  out.push_back({BindKind::Field, ctl::kField1, 2, 0xFF, 0, use::kShow | use::kTake});
  return out;
}

constexpr Pair kLock{1410, 1411, 0};
constexpr Pair kMovc{1412, 1413, 1};
constexpr Pair kEncryption{1414, 1415, 2};
constexpr Pair Oscillator(uint8_t bit) { return {1416, 1417, bit}; }

const std::vector<OptionByteFamilyRow>& Rows() {
  // Positional rows: family, template, bindings and, for 0x28 alone, oscillatorDisabled, as that
  // row binds no oscillator pair.
  static const std::vector<OptionByteFamilyRow> rows = {
      {0x2E, "CONFIG_BOX4",
       Bindings({kLock, kMovc, kEncryption, Oscillator(7), {1421, 1418, 4}, {1419, 1420, 5}, {1423, 1422, 6}})},
      {0x28, "CONFIG_BOX6", Bindings({kLock, kMovc, kEncryption}), true},
      {0x2C, "CONFIG_BOX6", Bindings({kLock, kMovc, kEncryption, Oscillator(3)})},
      {0x2A, "CONFIG_BOX7", Bindings({kLock, kMovc, kEncryption})},
      {0x21, "CONFIG_BOX8", Bindings({kLock, kMovc, kEncryption, Oscillator(7)})},
      {0x2B, "CONFIG_BOX8", Bindings({kLock, kMovc, kEncryption, Oscillator(7)})},
      {0x2D, "CONFIG_BOX8", Bindings({kLock, kMovc, kEncryption, Oscillator(3)})},
  };
  return rows;
}

void StopBox(const std::string& text) {
  platform::Messages().Show({text, "", platform::Buttons::Ok, platform::Icon::Error});
}

}  // namespace

std::span<const OptionByteFamilyRow> OptionByteRows() { return Rows(); }

const OptionByteFamilyRow* FindOptionByteRow(uint32_t family) { return FindFamilyRow<OptionByteFamilyRow>(Rows(), family); }

OptionByteDialog::OptionByteDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device)
    : ConfigDialog(engine, host, device, FindOptionByteRow(device.family)->templateName),
      row_(*FindOptionByteRow(device.family)) {}

void OptionByteDialog::OnOpen() {
  FetchRegisters();
  // The cleared 1416 and 1417 stay cleared, since the 0x28 row has no bindings for them that
  // ShowBytes could set.
  if (row_.oscillatorDisabled) {
    for (int id : {116, 1416, 1417}) Ctl().Enable(id, false);
    Ctl().SetChecked(1416, false);
    Ctl().SetChecked(1417, false);
  }
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
}

void OptionByteDialog::ReportIdCheckFailure() { StopBox(IdCheckFailureMessage(Cmd().State(), kIdCodeError)); }

void OptionByteDialog::ReportUserEnd() { StopBox("USER Terminated"); }

After OptionByteDialog::OnClick(int id) {
  switch (id) {
    case ctl::kOk:
      TakeBytes(row_.bindings, Ctl(), Bytes(), use::kOk, ConfigKind());
      ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
      SendRegisters();
      CloseFrame(false);
      return CloseAccepted();
    case ctl::kClose: CloseFrame(false); return After::Close;
    case ctl::kRead: Read(); break;
    case ctl::kProgram: Program(); break;
    // Any other id, such as a radio, takes the click bindings, so its bit lands in byte 0 at once.
    default: TakeBytes(row_.bindings, Ctl(), Bytes(), use::kClick, ConfigKind()); break;
  }
  return After::Stay;
}

void OptionByteDialog::Read() {
  auto busy = Hourglass();
  // No result lines: a failed read shows only the error box, and a good one only redraws the
  // controls.
  if (!BeginChipWork(0)) return;
  if (ReadChipConfig() != 0) {
    StopBox("Read error !");
    return;
  }
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kRead);
}

void OptionByteDialog::Program() {
  auto busy = Hourglass();
  if (!BeginChipWork(0)) return;
  // Takes the seed fields and radios with use::kProgram, then programs the registers; only a
  // failure is reported.
  TakeBytes(row_.bindings, Ctl(), Bytes(), use::kProgram, ConfigKind());
  if (ProgramRegisters() != 0) StopBox("Program error");
}

}  // namespace zolvek
