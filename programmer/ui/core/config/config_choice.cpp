/*
 * Picks which configuration dialog the Con&Fig command opens by asking the per-family row tables
 * in a fixed order.
 */
#include "programmer/ui/core/config/config_choice.h"

#include "programmer/ui/core/config/clock_mode_dialog.h"
#include "programmer/ui/core/config/config_option_dialog.h"
#include "programmer/ui/core/config/hardware_byte_dialog.h"
#include "programmer/ui/core/config/option_byte_dialog.h"
#include "programmer/ui/core/config/option_word_dialog.h"
#include "programmer/ui/core/config/serial_fuse_dialog.h"

namespace zolvek {

// The first table that matches wins, so a family listed in more than one table opens the earlier
// procedure. The option table also matches on eraseKind and the option-word table on configKind,
// so the same family can fall through to a later table.
std::optional<ConfigChoice> ChooseConfigDialog(const DeviceTypeRecord& device) {
  const uint32_t family = device.family;
  if (const OptionFamilyRow* row = FindOptionRow(family, device.eraseKind))
    return ConfigChoice{ConfigProcedure::Option, row->templateName};
  if (const ClockModeFamilyRow* row = FindClockModeRow(family))
    return ConfigChoice{ConfigProcedure::ClockMode, row->templateName};
  if (const OptionWordFamilyRow* row = FindOptionWordRow(family, device.configKind))
    return ConfigChoice{ConfigProcedure::OptionWord, row->templateName};
  if (const OptionByteFamilyRow* row = FindOptionByteRow(family))
    return ConfigChoice{ConfigProcedure::OptionByte, row->templateName};
  if (const HardwareByteFamilyRow* row = FindHardwareByteRow(family))
    return ConfigChoice{ConfigProcedure::HardwareByte, row->templateName};
  // Family 0x1E has no row table. Its procedure and template are named here directly.
  if (family == 0x1E) return ConfigChoice{ConfigProcedure::SerialFuse, "SERIAL1_BOX"};
  // Every other family opens no dialog.
  return std::nullopt;
}

}  // namespace zolvek
