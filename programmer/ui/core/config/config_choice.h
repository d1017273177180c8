// Which configuration dialog the Con&Fig command opens: the procedure and
// template the current device's family selects. Families without one open
// nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "programmer/catalogue/catalogue.h"

namespace zolvek {

enum class ConfigProcedure { Option, ClockMode, OptionWord, OptionByte, HardwareByte, SerialFuse };

struct ConfigChoice {
  ConfigProcedure procedure;
  const char* templateName;
};

std::optional<ConfigChoice> ChooseConfigDialog(const DeviceTypeRecord& device);

}  // namespace zolvek
