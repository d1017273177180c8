// The settings file "Zolvek.DAT" beside the program: the COM port, the
// device, the COM rate, the link kind, the parallel port and the job
// function, seven text lines written "%X\n%d\n%d\n%d\n%d\n%d\n%d\n".
//
// Reading takes each line on its own: a line that is missing, does not
// start with a number, or fails its check leaves its setting as it was and
// the other lines are still taken, so a short, long or damaged file loses
// nothing it still holds. Only the first 128 bytes are read, as the program
// never writes more; nothing is read past what the file gave.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "programmer/link/link_state.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/shell/shell_state.h"

namespace zolvek {

inline constexpr std::size_t kSettingsReadBytes = 128;

// The values of the file as far as they convert; each line's check is the
// reader's.
struct SettingsLines {
  std::optional<long long> comIndex, mfr, type, baudIndex, linkKind, lptNumber, jobEnabled;
};
SettingsLines ParseSettings(std::string_view text);
// The text written for the current settings.
std::string FormatSettings(const LinkState& link, const OpsState& ops, const ShellState& shell);

// Reads the file at shell.SettingsFile into the settings (a missing file
// changes nothing); then a USB link without the USB library becomes LPT.
void ReadSettingsFile(LinkState& link, OpsState& ops, ShellState& shell);
// Applies parsed lines with their checks (and the USB fallback).
void ApplySettings(const SettingsLines& lines, LinkState& link, OpsState& ops, ShellState& shell);
// Writes the file; a failure is silent. False when it could not be written.
bool WriteSettingsFile(const LinkState& link, const OpsState& ops, const ShellState& shell);

}  // namespace zolvek
