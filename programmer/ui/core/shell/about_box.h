// The about box "AboutBox": the program's name and version, and the versions
// of the programmer's firmware and of the driver in it, asked for with 'G'.
// A five-byte version is kept as five characters, never read past.
#pragma once

#include <string>

#include "programmer/catalogue/catalogue.h"
#include "programmer/link/commands.h"

namespace zolvek {

namespace about {
inline constexpr int Model = 1026;
inline constexpr int Firmware = 1027;
inline constexpr int Driver = 1028;
inline constexpr int Program = 1029;
}  // namespace about

struct AboutTexts {
  std::string program;  // 1029
  std::string firmware;  // 1027
  std::string driver;  // 1028
  std::string model;  // 1026
};

// The box's items. A version byte that does not come ends the questions and
// leaves the items not yet written empty; a 'G' that is not answered gives
// the driver's name without its version.
AboutTexts ReadAboutTexts(Commands& commands, const DeviceTypeRecord* device, const std::string& programFile);

}  // namespace zolvek
