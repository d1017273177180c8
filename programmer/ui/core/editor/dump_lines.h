// The text line of 16 buffer bytes that a dump writes to a file or prints:
// "%08lX " of the line address, each byte "%02X " (the eighth "%02X-"), then
// the 16 bytes as characters (0x20-0x7E as themselves, others as '.'):
// 73 characters. A file line ends in "\r\n" (75 bytes); a printed one has no
// line end.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zolvek {

inline constexpr uint32_t kDumpLineBytes = 16;
inline constexpr std::size_t kDumpLineLength = 73;
inline constexpr const char* kDumpLineEnd = "\r\n";

std::string DumpLine(uint32_t address, std::span<const uint8_t, kDumpLineBytes> bytes);

}  // namespace zolvek
