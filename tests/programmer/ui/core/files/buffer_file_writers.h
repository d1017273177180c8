// Writers of the buffer file formats the program reads, for the tests and
// for the sample files (tools/make_buffer_files.cpp). The program itself
// saves raw bytes only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zolvek::testing {

// Bytes by address; addresses may have gaps.
using BufferImage = std::map<uint32_t, uint8_t>;

// Records of up to 16 bytes, extended linear address records above 64 KB,
// the end record; CR LF line ends.
std::string WriteIntelHex(const BufferImage& image);
// An S0 header with the text, S1, S2 or S3 records by the address's size (up
// to 16 bytes each), S9 at the end.
std::string WriteSRecords(const BufferImage& image, const std::string& header);
// One of the five ASCII-Hex forms (format 3 to 7): start mark, an address
// field at every gap, 16 bytes a line with the form's separator, the SMS
// form's sum field, end mark. Addresses must lie below 64 KB.
std::string WriteAsciiHex(const BufferImage& image, uint32_t format);
// Raw bytes from address 0 to the last, gaps filled with `gap`.
std::vector<uint8_t> WriteBinary(const BufferImage& image, uint8_t gap = 0xFF);
// A text file read back with the program's readers (no range, no buffer).
BufferImage ReadBufferImage(uint32_t format, const std::string& text);

}  // namespace zolvek::testing
