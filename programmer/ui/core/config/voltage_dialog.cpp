/*
 * Reads the four voltage settings when the dialog opens, shows them as editable fields and as
 * "NOW" text, and on OK parses and range-checks each field before sending all four.
 */
#include "programmer/ui/core/config/voltage_dialog.h"

#include <cstdio>

#include "platform/messages.h"
#include "programmer/link/config_transfers.h"

namespace zolvek {

VoltageDialog::VoltageDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device)
    : ConfigDialog(engine, host, device, "VOLTAGE_BOX") {}

// Rows 0 and 1 count in steps of 0.04 V, row 2 in steps of 0.1 V, and row 3 is shown as a plain
// number: 75 gives "3.00V" in row 0, 120 gives "12.0V" in row 2, and 7 gives " 7" in row 3.
std::string VoltageDialog::NowText(int i, uint32_t value) {
  char b[32];
  if (i < 2)
    std::snprintf(b, sizeof b, "%3.2fV", value * 0.04);
  else if (i == 2)
    std::snprintf(b, sizeof b, "%3.1fV", value * 0.1);
  else
    std::snprintf(b, sizeof b, "%2u", value);
  return b;
}

void VoltageDialog::OnOpen() {
  std::array<uint32_t, 4> read = Ops().VoltageSettings;
  // The read fills a copy, which is stored only when the read succeeds.
  if (ConfigTransfers(Cmd()).ReadVoltages(read) == 0) Ops().VoltageSettings = read;
  for (int i = 0; i < 4; ++i) {
    char b[16];
    // Zero-padded to three digits, so 75 shows as "075".
    std::snprintf(b, sizeof b, "%03u", Ops().VoltageSettings[static_cast<std::size_t>(i)]);
    Ctl().SetText(kVoltageField + i, b);
  }
  ShowNow();
}

void VoltageDialog::ShowNow() {
  for (int i = 0; i < 4; ++i)
    Ctl().SetCaption(kVoltageNow + i, NowText(i, Ops().VoltageSettings[static_cast<std::size_t>(i)]));
}

After VoltageDialog::OnClick(int id) {
  if (id == ctl::kOk) Ok();
  if (id == ctl::kClose) return After::Close;
  return After::Stay;
}

void VoltageDialog::Ok() {
  std::string refused;
  for (int i = 0; i < 4; ++i) {
    auto& setting = Ops().VoltageSettings[static_cast<std::size_t>(i)];
    const VoltageRow& row = kVoltageRows[i];
    const std::string text = Ctl().Text(kVoltageField + i);
    uint32_t value = 0;
    bool digits = false;
    // Parsing stops at the first non-digit, so "12a" reads as 12, and a field with no leading
    // digit counts as no value.
    for (char c : text) {
      if (c < '0' || c > '9') break;
      value = value * 10 + static_cast<uint32_t>(c - '0');
      digits = true;
      // Stopping once past 0xFFFF keeps the value from wrapping; any such value exceeds every
      // row's max, so it is still refused.
      if (value > 0xFFFF) break;
    }
    if (digits && value >= row.min && value <= row.max) {
      setting = value;
      continue;
    }
    char b[160];
    if (digits)
      std::snprintf(b, sizeof b, "%s%u is outside %u -- %u; it stays %u.\n", row.label, value, row.min, row.max, setting);
    else
      std::snprintf(b, sizeof b, "%sno value; it stays %u.\n", row.label, setting);
    refused += b;
  }
  ShowNow();
  Changed();
  // All four settings are sent even when some were refused; refused ones go with their kept
  // values.
  const int sent = ConfigTransfers(Cmd()).WriteVoltages(Ops().VoltageSettings);
  if (!refused.empty()) {
    // Drops the newline after the last refused row.
    refused.pop_back();
    platform::Messages().Show({refused, "Voltage Setup", platform::Buttons::Ok, platform::Icon::Warning});
  }
  if (sent != 0) platform::Messages().Show({kVoltageWriteError, "", platform::Buttons::Ok, platform::Icon::Error});
}

}  // namespace zolvek
