// Upper-case hex numbers for the simulator's notes and fault texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim::programmer {

inline std::string Hex2(uint8_t v) {
  char b[4];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

// Microseconds as seconds, "12.345678 s".
inline std::string Seconds(uint64_t us) {
  char b[32];
  std::snprintf(b, sizeof b, "%llu.%06llu s", static_cast<unsigned long long>(us / 1000000),
                static_cast<unsigned long long>(us % 1000000));
  return b;
}

inline std::string Hex6(uint32_t v) {
  char b[12];
  std::snprintf(b, sizeof b, "%06X", v);
  return b;
}

}  // namespace sim::programmer
