/*
 * Formats values as zero-padded upper-case hex of at least eight digits.
 */
#include "programmer/ops/hex_text.h"

#include <cstdio>

namespace zolvek {

std::string Hex8(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace zolvek
