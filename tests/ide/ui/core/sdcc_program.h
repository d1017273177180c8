// An SDCC program as the IDE sees it when it comes with debug records: the
// code image from NAME.ihx, and from NAME.rst one procedure per C function
// (its name in capitals, its range, the address of each C line's first
// instruction), written as an OMF file. Code in no function (the start-up,
// library routines such as __gptrget) has no source.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/ide/image/omf_writer.h"

namespace vx930::testing {

struct SdccProcedure {
  std::string name;
  uint16_t first = 0xFFFF;
  uint16_t last = 0;
  std::vector<OmfWriter::Line> lines;
};

struct SdccProgram {
  std::array<uint8_t, 0x10000> code{};
  std::array<bool, 0x10000> present{};
  std::vector<SdccProcedure> procedures;
};

namespace sdcc_detail {

inline std::optional<uint32_t> Hex(const std::string& s, size_t at, size_t n) {
  if (at + n > s.size()) return std::nullopt;
  uint32_t v = 0;
  for (size_t i = at; i < at + n; ++i) {
    const char c = s[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

// Intel HEX data records; false on a malformed line.
inline bool ReadIhx(const std::string& path, SdccProgram& p) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto n = Hex(line, 1, 2), address = Hex(line, 3, 4), type = Hex(line, 7, 2);
    if (line[0] != ':' || !n || !address || !type) return false;
    if (*type == 1) break;
    if (*type != 0) continue;
    for (uint32_t i = 0; i < *n; ++i) {
      const auto b = Hex(line, 9 + 2 * i, 2);
      if (!b) return false;
      const uint16_t a = static_cast<uint16_t>(*address + i);
      p.code[a] = static_cast<uint8_t>(*b);
      p.present[a] = true;
    }
  }
  return true;
}

// The relocated listing: an instruction line holds its address in columns
// 6-11, its bytes from column 13, its cycles up to column 33, then the
// listing's line number and the assembler text.
inline bool ReadRst(const std::string& path, const std::string& module, SdccProgram& p) {
  std::ifstream in(path);
  if (!in) return false;
  const std::string lineTag = ";\t" + module + ":";
  const std::string functionTag = ";\t function ";
  std::string line;
  SdccProcedure* current = nullptr;
  int pending = 0;  // the C line whose first instruction comes next
  while (std::getline(in, line)) {
    size_t at = 34;
    while (at < line.size() && line[at] == ' ') ++at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    if (at >= line.size() || line[at] != ' ') continue;
    const std::string text = line.substr(at + 1);
    if (text.rfind(functionTag, 0) == 0) {
      std::string name = text.substr(functionTag.size());
      std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
      p.procedures.emplace_back();
      current = &p.procedures.back();
      current->name = name;
      continue;
    }
    if (text.rfind(lineTag, 0) == 0) {
      pending = std::atoi(text.c_str() + lineTag.size());
      continue;
    }
    if (text.rfind("\t.area", 0) == 0) {
      current = nullptr;
      pending = 0;
      continue;
    }
    const auto address = Hex(line, 6, 6);
    if (!current || !address || !Hex(line, 13, 2)) continue;
    uint32_t length = 0;
    while (Hex(line, 13 + 3 * length, 2)) ++length;
    if (pending > 0) current->lines.push_back({static_cast<uint16_t>(*address), static_cast<uint16_t>(pending)});
    pending = 0;
    current->first = std::min(current->first, static_cast<uint16_t>(*address));
    current->last = std::max(current->last, static_cast<uint16_t>(*address + length - 1));
  }
  return true;
}

// Content records of at most 64 bytes over the present bytes of [first, last].
inline void Contents(OmfWriter& w, const SdccProgram& p, uint32_t first, uint32_t last) {
  uint32_t a = first;
  while (a <= last) {
    if (!p.present[a]) {
      ++a;
      continue;
    }
    std::vector<uint8_t> bytes;
    const uint32_t start = a;
    while (a <= last && p.present[a] && bytes.size() < 64) bytes.push_back(p.code[a++]);
    w.Content(static_cast<uint16_t>(start), bytes);
  }
}

}  // namespace sdcc_detail

// Reads dir/NAME.ihx and dir/NAME.rst; the module is NAME.c. Empty
// procedures when either cannot be read.
inline SdccProgram ReadSdccProgram(const std::string& dir, const std::string& name) {
  SdccProgram p;
  if (!sdcc_detail::ReadIhx(dir + "/" + name + ".ihx", p) ||
      !sdcc_detail::ReadRst(dir + "/" + name + ".rst", name + ".c", p))
    p.procedures.clear();
  return p;
}

inline std::vector<uint8_t> SdccOmf(const SdccProgram& p, const std::string& module) {
  OmfWriter w;
  w.Header().ModuleName(module);
  // Code in no procedure first, as the IDE's procedures grow only by the
  // content inside them.
  uint32_t from = 0;
  std::vector<SdccProcedure> sorted = p.procedures;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const SdccProcedure& proc : sorted) {
    if (proc.first > from) sdcc_detail::Contents(w, p, from, proc.first - 1u);
    from = proc.last + 1u;
  }
  sdcc_detail::Contents(w, p, from, 0xFFFF);
  for (const SdccProcedure& proc : sorted) {
    w.ProcedureBegin(proc.name);
    sdcc_detail::Contents(w, p, proc.first, proc.last);
    w.LineNumbers(proc.lines).ProcedureEnd();
  }
  w.End();
  return w.Bytes();
}

}  // namespace vx930::testing
