// Addresses and ranges as the windows and messages show them.
#pragma once

#include <cstdint>
#include <string>

namespace zolvek {

// At least eight upper-case hex digits ("%08lX").
std::string Hex8(uint64_t value);

}  // namespace zolvek
