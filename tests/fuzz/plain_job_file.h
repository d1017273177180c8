// A job file's 28 lines, each a value with its format string, written apart
// from the job file reader for its fuzz target: the values, a plain reading
// of a file's text into them, and the text a save writes with the lines'
// format strings.
//
// Where a format string leaves the reading open it follows the reader's stated
// choices: one value a line, a line's carriage returns at its end dropped;
// file names as they stand; numbers with the white space around them
// dropped, "%d" an optional sign and decimal digits within 32 bits signed,
// "%X" (and "%lX", "%1X", "%08lX") hexadecimal digits alone within 32 bits
// unsigned; the serial text without the white space around it. A file whose
// line cannot be read, or that has fewer than 28 lines, names that line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzz::job {

inline constexpr int kLines = 28;
// The kind of each line: 'd' "%d", 'x' a hexadecimal format, 's' "%s".
inline constexpr const char kKinds[] = "ddsddxxxxxxxxxxxxddddsdxddxs";
static_assert(sizeof kKinds == kLines + 1);

struct PlainJob {
  int32_t mfr = 0, type = 0;
  std::string dataFile;
  int32_t format = 0, fill = 0;
  uint32_t fileStart = 0, fileEnd = 0, loadStart = 0, deviceStart = 0, deviceEnd = 0, bufferStart = 0;
  uint32_t autoSteps = 0, byteSelect = 0, programOptions = 0, lockSelection = 0, spare1 = 0, spare2 = 0;
  int32_t config[4] = {};
  std::string encrFile;
  int32_t serialEnable = 0;
  uint32_t serialLength = 0;
  int32_t serialDecimal = 0, serialByteOrder = 0;
  uint32_t serialAddress = 0;
  std::string serialText;
};

struct PlainRead {
  bool ok = false;
  int badLine = 0;  // 1-based, when not ok
  PlainJob job;
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

inline std::string Unpadded(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

inline bool Decimal(const std::string& line, int32_t& out) {
  const std::string s = Unpadded(line);
  std::size_t i = 0;
  bool minus = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
  if (i == s.size()) return false;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(s[i] - '0');
    if (magnitude > 2147483648u) return false;
  }
  if (!minus && magnitude > 2147483647u) return false;
  out = static_cast<int32_t>(minus ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
  return true;
}

inline bool Hexadecimal(const std::string& line, uint32_t& out) {
  const std::string s = Unpadded(line);
  if (s.empty()) return false;
  uint64_t value = 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return false;
  }
  out = static_cast<uint32_t>(value);
  return true;
}

// The file's lines: the text between line feeds; after the last line feed
// only when something follows it.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  for (std::string& l : lines)
    while (!l.empty() && l.back() == '\r') l.pop_back();
  return lines;
}

inline PlainRead Read(const std::string& text) {
  PlainRead r;
  const std::vector<std::string> lines = Lines(text);
  int32_t d[kLines] = {};
  uint32_t x[kLines] = {};
  for (int n = 0; n < kLines; ++n) {
    const bool there = static_cast<std::size_t>(n) < lines.size();
    const bool read = there && (kKinds[n] == 's'   ? true
                                : kKinds[n] == 'd' ? Decimal(lines[static_cast<std::size_t>(n)], d[n])
                                                   : Hexadecimal(lines[static_cast<std::size_t>(n)], x[n]));
    if (!read) {
      r.badLine = n + 1;
      return r;
    }
  }
  PlainJob& j = r.job;
  j.mfr = d[0];
  j.type = d[1];
  j.dataFile = lines[2];
  j.format = d[3];
  j.fill = d[4];
  j.fileStart = x[5];
  j.fileEnd = x[6];
  j.loadStart = x[7];
  j.deviceStart = x[8];
  j.deviceEnd = x[9];
  j.bufferStart = x[10];
  j.autoSteps = x[11];
  j.byteSelect = x[12];
  j.programOptions = x[13];
  j.lockSelection = x[14];
  j.spare1 = x[15];
  j.spare2 = x[16];
  for (int i = 0; i < 4; ++i) j.config[i] = d[17 + i];
  j.encrFile = lines[21];
  j.serialEnable = d[22];
  j.serialLength = x[23];
  j.serialDecimal = d[24];
  j.serialByteOrder = d[25];
  j.serialAddress = x[26];
  j.serialText = Unpadded(lines[27]);
  r.ok = true;
  return r;
}

// What a save of these values writes: each number with its line's format
// string, the names and the serial text as they stand, the
// configuration values as the bytes they are held in.
inline std::string Format(const PlainJob& j) {
  auto print = [](const char* format, auto... values) {
    char s[64];
    std::snprintf(s, sizeof s, format, values...);
    return std::string(s);
  };
  auto hex = [&](uint32_t v) { return print("%lX\n", static_cast<unsigned long>(v)); };
  auto dec = [&](int32_t v) { return print("%d\n", v); };
  std::string t = dec(j.mfr) + dec(j.type) + j.dataFile + "\n" + dec(j.format) + dec(j.fill);
  for (uint32_t v : {j.fileStart, j.fileEnd, j.loadStart, j.deviceStart, j.deviceEnd, j.bufferStart}) t += hex(v);
  for (uint32_t v : {j.autoSteps, j.byteSelect, j.programOptions, j.lockSelection, j.spare1, j.spare2})
    t += print("%X\n", v);
  for (int32_t v : j.config) t += dec(static_cast<uint8_t>(v));
  t += j.encrFile + "\n";
  t += dec(j.serialEnable) + print("%1X\n", j.serialLength) + dec(j.serialDecimal) + dec(j.serialByteOrder) +
       print("%08lX\n", static_cast<unsigned long>(j.serialAddress)) + j.serialText + "\n";
  return t;
}

}  // namespace fuzz::job
