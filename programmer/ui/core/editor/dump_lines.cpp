/*
 * Formats one 16-byte dump line (address, hex bytes with a dash after the eighth, then their
 * printable characters); the caller adds any line end.
 */
#include "programmer/ui/core/editor/dump_lines.h"

#include <cstdio>

namespace zolvek {

std::string DumpLine(uint32_t address, std::span<const uint8_t, kDumpLineBytes> bytes) {
  std::string line;
  line.reserve(kDumpLineLength + 2);
  char text[16];
  // text holds the 9-character address field or a 3-character byte field, plus the terminator.
  std::snprintf(text, sizeof text, "%08lX ", static_cast<unsigned long>(address));
  line += text;
  for (uint32_t k = 0; k < kDumpLineBytes; ++k) {
    std::snprintf(text, sizeof text, k == 7 ? "%02X-" : "%02X ", bytes[k]);
    line += text;
  }
  for (const uint8_t b : bytes) line += b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
  return line;
}

}  // namespace zolvek
