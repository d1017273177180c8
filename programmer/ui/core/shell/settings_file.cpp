/*
 * Reads and writes the settings file of seven newline-separated numbers. ComIndex comes first in
 * hexadecimal, then manufacturer, type, baud index, link kind, parallel port number and job flag
 * in decimal. ParseSettings splits at most the first seven lines and reads the number leading
 * each. ApplySettings copies only values that fit their range and leaves the rest as they were.
 * FormatSettings writes the same order.
 */
#include "programmer/ui/core/shell/settings_file.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include "programmer/catalogue/catalogue.h"

namespace zolvek {

namespace {

// Returns -1 for a non-digit or a digit not below base, so 'a' is no decimal digit.
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// The number at the start of a line as the formatted scan reads it: blanks
// skipped, an optional sign, for hexadecimal an optional "0x". Empty when
// no digit follows, or the value does not fit 32 bits.
std::optional<long long> LeadingNumber(std::string_view line, int base) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\v' || line[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  // The prefix is skipped only when a hex digit follows it, so "0x" alone reads as 0.
  if (base == 16 && i + 2 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X') &&
      DigitValue(line[i + 2], 16) >= 0)
    i += 2;
  if (i >= line.size() || DigitValue(line[i], base) < 0) return std::nullopt;
  long long value = 0;
  for (; i < line.size() && DigitValue(line[i], base) >= 0; ++i) {
    value = value * base + DigitValue(line[i], base);
    // The limit is checked after each digit, so "4294967296" yields nothing.
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  // The sign is applied after the digits: "-5" gives -5, which ApplySettings rejects wherever the
  // range starts at 0.
  return negative ? -value : value;
}

// An empty optional is always outside.
bool Within(const std::optional<long long>& v, long long low, long long high) {
  return v && *v >= low && *v <= high;
}

}  // namespace

SettingsLines ParseSettings(std::string_view text) {
  std::vector<std::string_view> lines;
  // Stops after seven lines. A last line without a newline is still taken, and a missing line
  // leaves its field empty. A CR before a newline stays on the line and ends its number.
  while (!text.empty() && lines.size() < 7) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  auto line = [&](std::size_t i, int base) -> std::optional<long long> {
    return i < lines.size() ? LeadingNumber(lines[i], base) : std::nullopt;
  };
  SettingsLines s;
  // Only the first line is hexadecimal, as FormatSettings writes it.
  s.comIndex = line(0, 16);
  s.mfr = line(1, 10);
  s.type = line(2, 10);
  s.baudIndex = line(3, 10);
  s.linkKind = line(4, 10);
  s.lptNumber = line(5, 10);
  s.jobEnabled = line(6, 10);
  return s;
}

void ApplySettings(const SettingsLines& s, LinkState& link, OpsState& ops, ShellState& shell) {
  // A hexadecimal line of the form the program writes; a negative value never
  // names a port.
  if (Within(s.comIndex, 0, LinkState::ComPortCount - 1)) link.ComIndex = static_cast<int32_t>(*s.comIndex);
  // The type is checked against the manufacturer in force after this line, which is the earlier
  // one when the file's manufacturer was rejected.
  if (Within(s.mfr, 0, static_cast<long long>(MfrTypeTable.manufacturerCount) - 1))
    ops.SelectedMfr = static_cast<uint32_t>(*s.mfr);
  if (ops.SelectedMfr < ManufacturerCount && Within(s.type, 0, static_cast<long long>(TypeCount(ops.SelectedMfr)) - 1))
    ops.SelectedType[ops.SelectedMfr] = static_cast<uint32_t>(*s.type);
  if (Within(s.baudIndex, 0, 4)) link.BaudIndex = static_cast<uint8_t>(*s.baudIndex);
  // These three only have to fit int32_t. ScanParallelPorts brings LptNumber into range later, and
  // a LinkKind that names no kind shows the serial page in the link dialog.
  if (Within(s.linkKind, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
    link.LinkKind = static_cast<int32_t>(*s.linkKind);
  if (Within(s.lptNumber, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
    link.LptNumber = static_cast<int32_t>(*s.lptNumber);
  if (Within(s.jobEnabled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
    shell.JobEnabled = static_cast<int32_t>(*s.jobEnabled);
  // Applied after the file's kind, so a saved USB choice falls back to parallel when the USB
  // library could not be bound.
  if (link.UsbUnavailable == 1 && link.LinkKind == kLinkUsb) link.LinkKind = kLinkLpt;
}

void ReadSettingsFile(LinkState& link, OpsState& ops, ShellState& shell) {
  std::ifstream in(shell.SettingsFile, std::ios::binary);
  if (in) {
    char buffer[kSettingsReadBytes];
    // Reads at most kSettingsReadBytes; gcount gives what actually arrived, so a short file parses
    // only that.
    in.read(buffer, sizeof buffer);
    ApplySettings(ParseSettings(std::string_view(buffer, static_cast<std::size_t>(in.gcount()))), link, ops, shell);
    return;
  }
  // Without a file, the same USB fallback is applied to the kind already in LinkState.
  if (link.UsbUnavailable == 1 && link.LinkKind == kLinkUsb) link.LinkKind = kLinkLpt;
}

std::string FormatSettings(const LinkState& link, const OpsState& ops, const ShellState& shell) {
  // A manufacturer index outside the table writes type 0.
  const uint32_t type = ops.SelectedMfr < ManufacturerCount ? ops.SelectedType[ops.SelectedMfr] : 0;
  char text[160];
  // ComIndex is written as unsigned hexadecimal, which ParseSettings reads back in base 16.
  std::snprintf(text, sizeof text, "%X\n%d\n%d\n%d\n%d\n%d\n%d\n", static_cast<unsigned>(link.ComIndex),
                static_cast<int>(ops.SelectedMfr), static_cast<int>(type), static_cast<int>(link.BaudIndex),
                static_cast<int>(link.LinkKind), static_cast<int>(link.LptNumber), static_cast<int>(shell.JobEnabled));
  return text;
}

bool WriteSettingsFile(const LinkState& link, const OpsState& ops, const ShellState& shell) {
  std::ofstream out(shell.SettingsFile, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << FormatSettings(link, ops, shell);
  // Success means the flush succeeded; a failed open returns false before anything is written.
  return static_cast<bool>(out.flush());
}

}  // namespace zolvek
