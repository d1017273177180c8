/*
 * Holds the main window's static command, menu, tool-bar and accelerator tables and the lookups
 * over them. Each lookup is a linear scan of a constexpr array. The spans returned point at arrays
 * with static storage, so they stay valid for the whole run. Help texts can be split at their
 * first ':' into a status-bar part and a tool-tip part.
 */
#include "programmer/ui/core/shell/command_table.h"

#include <array>
#include <cctype>

namespace zolvek {

namespace {

// Entries with a null menu text (Eeprom, EncrWindow) are skipped by RefreshEnables. EncrWindow
// also has no help text, so HelpText gives "" for it. CommandList hands out the entries in this
// order.
constexpr CommandInfo kCommands[] = {
    {cmd::Eeprom, nullptr, "EEPROM data"},
    {cmd::About, "&Programmer Info.", "About Brenno"},
    {cmd::IoBase, "&I/O Base Setup", "Select Programmer I/O address"},
    {cmd::LoadJob, "Load Programmer Configuration", "Load Job File"},
    {cmd::SaveJob, "Save Programmer Configuration", "Save Job File"},
    {cmd::LoadFile, "&Load File to Programmer Buffer", "Load File To Programmer Buffer"},
    {cmd::SaveFile, "&Save File from Programmer Buffer", "Save Programmer Buffer to File"},
    {cmd::Exit, "&Exit", "Quit Driver S/W"},
    {cmd::Device, "&Device", "Select Device Mfr. & Type"},
    {cmd::Edit, "&Edit Programmer Buffer", "Edit Programmer Buffer Data"},
    {cmd::Mapping, "&Modify Programmer Buffer Mapping", "Modify Programmer Buffer Mapping"},
    {cmd::Lock, "&Lock", "Boot Lockout"},
    {cmd::Read, "&Read", "Read Device"},
    {cmd::Blank, "&Blank", "Blank Check Device"},
    {cmd::Program, "&Program", "Program Device"},
    {cmd::Verify, "&Verify", "Verify Device"},
    {cmd::Auto, "&Auto", "Auto function"},
    {cmd::Compare, "&Compare", "Compare Device"},
    {cmd::Erase, "&Erase", "Erase Device"},
    {cmd::Encryption, "e&Ncryption", "Encryption Code"},
    {cmd::Config, "Con&Fig", "Configuration"},
    {cmd::JobFunction, "Enable Job Function", "Enable/Disable Job Function"},
    {cmd::Converters, "&CNV/ADP List", "Converter List"},
    {cmd::EncrWindow, nullptr, nullptr},
};

// Each 0 marks a separator between groups of items.
constexpr int kFileItems[] = {cmd::LoadFile, cmd::SaveFile, 0, cmd::LoadJob, cmd::SaveJob, cmd::JobFunction, 0, cmd::Exit};
constexpr int kEditItems[] = {cmd::Edit};
constexpr int kOperationItems[] = {cmd::Read, cmd::Blank,      cmd::Program, cmd::Verify, cmd::Compare, cmd::Erase,
                                   cmd::Lock, cmd::Encryption, cmd::Config,  0,           cmd::Auto};
constexpr int kSetupItems[] = {cmd::IoBase, cmd::Mapping};
constexpr int kAboutItems[] = {cmd::Converters, cmd::About};

// "&Device" has no items and carries its own id, so it acts as a command directly on the menu bar.
constexpr MenuEntry kMenu[] = {
    {"&File", 0, kFileItems},        {"&Edit", 0, kEditItems},   {"&Device", cmd::Device, {}},
    {"&Operation", 0, kOperationItems}, {"&Setup", 0, kSetupItems}, {"&About", 0, kAboutItems},
};

// The third value is the bitmap resource number. The button order here is the tool bar's order.
constexpr ToolButton kButtons[] = {
    {"&Read", cmd::Read, 118},     {"&Auto", cmd::Auto, 133},   {"&Blank", cmd::Blank, 129},
    {"&Program", cmd::Program, 121}, {"&Verify", cmd::Verify, 131}, {"&Compare", cmd::Compare, 143},
    {"&Erase", cmd::Erase, 120},   {"&Lock", cmd::Lock, 132},   {"e&Ncrypt", cmd::Encryption, 138},
    {"Con&Fig", cmd::Config, 139}, {"Eepr&Om", cmd::Eeprom, 229},
};

// Keys are stored in upper case only; AcceleratorCommand upper-cases its input, so 'r' and 'R'
// both give Read.
constexpr Accelerator kAccelerators[] = {
    {'A', cmd::Auto},   {'B', cmd::Blank},  {'C', cmd::Compare},   {'E', cmd::Erase},
    {'F', cmd::Config}, {'L', cmd::Lock},   {'N', cmd::Encryption}, {'O', cmd::Eeprom},
    {'P', cmd::Program}, {'R', cmd::Read},  {'U', cmd::EncrWindow}, {'V', cmd::Verify},
};

}  // namespace

std::span<const CommandInfo> CommandList() { return kCommands; }

// Returns the first entry with the id, or null when none has it.
const CommandInfo* FindCommand(int id) {
  for (const CommandInfo& c : kCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::string HelpText(int id) {
  const CommandInfo* c = FindCommand(id);
  // Gives "" both for an unknown id and for a known id whose help is null.
  return c && c->help ? c->help : "";
}

// "A:B" gives "B", and text with no ':' gives "". None of the help strings in this table has a
// ':', so every tip here is "".
std::string TipText(int id) {
  const std::string help = HelpText(id);
  const auto colon = help.find(':');
  return colon == std::string::npos ? "" : help.substr(colon + 1);
}

std::string TipStatusText(int id) {
  const std::string help = HelpText(id);
  // When there is no ':', find returns npos and substr(0, npos) returns the whole text, so "Read
  // Device" stays "Read Device".
  return help.substr(0, help.find(':'));
}

std::span<const MenuEntry> MainMenu() { return kMenu; }

std::span<const ToolButton> ToolButtons() { return kButtons; }

std::span<const Accelerator> MainMenuAccelerators() { return kAccelerators; }

int AcceleratorCommand(char key) {
  // The cast to unsigned char keeps toupper defined for negative char values.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  for (const Accelerator& a : kAccelerators) {
    if (a.key == upper) return a.id;
  }
  // 0 is not the id of any command, so it can safely mean "no accelerator".
  return 0;
}

}  // namespace zolvek
