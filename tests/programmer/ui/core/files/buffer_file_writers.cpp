/*
 * Builds buffer files from an address-to-byte map, so tests and sample files can hand the
 * program's readers known input. Runs cuts the map into pieces of consecutive addresses, which the
 * Intel HEX and S-record writers turn into lines through Record. Record appends each field as two
 * hex digits and then a checksum. The ASCII-Hex writer walks the map byte by byte, and WriteBinary
 * lays it out flat. ReadBufferImage goes the other way: it feeds text through the program's
 * ReadTextRecords into a map, so a written image can be compared with what is read back.
 */
#include "tests/programmer/ui/core/files/buffer_file_writers.h"

#include <cstdio>
#include <span>

#include "programmer/ui/core/files/buffer_file_formats.h"

namespace zolvek::testing {

namespace {

// Runs of consecutive addresses, each cut at `most` bytes and at 64 KB
// boundaries.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Runs(const BufferImage& image, std::size_t most) {
  // A new run starts when the address does not follow the last run's end, when the last run
  // already holds `most` bytes, or at any address whose low 16 bits are zero, so no run crosses a
  // 64 KB boundary. For example, with most 16, addresses 0 to 19 give a run of 16 bytes at 0 and
  // one of 4 bytes at 16.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> runs;
  for (const auto& [a, b] : image) {
    if (runs.empty() || runs.back().first + runs.back().second.size() != a || runs.back().second.size() == most ||
        (a & 0xFFFF) == 0)
      runs.push_back({a, {}});
    runs.back().second.push_back(b);
  }
  return runs;
}

std::string Hex2(unsigned v) {
  char t[4];
  // Masking keeps the output to two digits, which with the NUL fits the 4-byte buffer.
  std::snprintf(t, sizeof t, "%02X", v & 0xFF);
  return t;
}

// The checksum is the sum of the fields modulo 256, negated for Intel HEX and complemented for
// S-records. Fields summing to 0x12 end in EE for Intel and in ED for S-records.
std::string Record(const std::string& start, const std::vector<uint8_t>& fields, bool sumOfOnes) {
  std::string line = start;
  uint8_t sum = 0;
  for (uint8_t f : fields) {
    line += Hex2(f);
    sum = static_cast<uint8_t>(sum + f);
  }
  return line + Hex2(sumOfOnes ? static_cast<uint8_t>(~sum) : static_cast<uint8_t>(-sum)) + "\r\n";
}

}  // namespace

std::string WriteIntelHex(const BufferImage& image) {
  std::string out;
  // Starting at 0 means an image that lies wholly below 64 KB gets no extended address record.
  uint32_t upper = 0;
  for (const auto& [a, bytes] : Runs(image, 16)) {
    if ((a >> 16) != upper) {
      upper = a >> 16;
      // The type 4 record carries the high 16 bits of the address, high byte first; each data
      // record after it holds only the low 16 bits.
      out += Record(":", {2, 0, 0, 4, static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}, false);
    }
    // Data record fields: byte count, address high and low, and record type 0.
    std::vector<uint8_t> f = {static_cast<uint8_t>(bytes.size()), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a),
                              0};
    f.insert(f.end(), bytes.begin(), bytes.end());
    out += Record(":", f, false);
  }
  return out + ":00000001FF\r\n";
}

std::string WriteSRecords(const BufferImage& image, const std::string& header) {
  // The count covers the two address bytes, the header text and the checksum byte, so it is 3 plus
  // the header length.
  std::vector<uint8_t> f = {static_cast<uint8_t>(header.size() + 3), 0, 0};
  f.insert(f.end(), header.begin(), header.end());
  std::string out = Record("S0", f, true);
  for (const auto& [a, bytes] : Runs(image, 16)) {
    // The address width follows the value: 2 bytes up to 0xFFFF (S1), 3 up to 0xFFFFFF (S2), and 4
    // above (S3). The count adds the address bytes and one checksum byte to the data.
    const int addressBytes = a > 0xFFFFFF ? 4 : a > 0xFFFF ? 3 : 2;
    f = {static_cast<uint8_t>(bytes.size() + addressBytes + 1)};
    for (int i = addressBytes - 1; i >= 0; --i) f.push_back(static_cast<uint8_t>(a >> (8 * i)));
    f.insert(f.end(), bytes.begin(), bytes.end());
    out += Record(addressBytes == 4 ? "S3" : addressBytes == 3 ? "S2" : "S1", f, true);
  }
  // S9 ends the file with a count of 3 and address 0.
  return out + Record("S9", {3, 0, 0}, true);
}

std::string WriteAsciiHex(const BufferImage& image, uint32_t format) {
  // Any format other than the three named ones gets a space as its separator.
  const char* separator = format == kFormatAsciiPercent      ? "%"
                          : format == kFormatAsciiApostrophe ? "'"
                          : format == kFormatAsciiComma      ? ","
                                                             : " ";
  std::string out = format == kFormatAsciiPercent ? "\x12" : "\x01";
  char field[16];
  // All ones in 64 bits matches no 32-bit address, so the first byte always gets an address field.
  // The 64-bit width also keeps the byte after 0xFFFFFFFF from wrapping to 0.
  uint64_t next = ~uint64_t{0};
  unsigned sum = 0;
  std::size_t onLine = 0;
  for (const auto& [a, b] : image) {
    if (a != next) {
      if (onLine) out += "\r\n";
      // Only the low 16 bits of the address go into the field.
      std::snprintf(field, sizeof field, "$A%04X,\r\n", a & 0xFFFF);
      out += field;
      onLine = 0;
    }
    out += Hex2(b) + separator;
    sum += b;
    next = uint64_t{a} + 1;
    if (++onLine == 16) {
      out += "\r\n";
      onLine = 0;
    }
  }
  if (onLine) out += "\r\n";
  if (format == kFormatAsciiSms) {
    // The sum field holds the low 16 bits of the sum of every byte written.
    std::snprintf(field, sizeof field, "$S%04X,\r\n", sum & 0xFFFF);
    out += field;
  }
  return out + (format == kFormatAsciiPercent ? "\x14" : "\x03");
}

std::vector<uint8_t> WriteBinary(const BufferImage& image, uint8_t gap) {
  if (image.empty()) return {};
  // The map is ordered, so its last key plus one is the length. For example, {0: 01, 3: 02} with
  // gap FF gives 01 FF FF 02.
  std::vector<uint8_t> out(image.rbegin()->first + 1, gap);
  for (const auto& [a, b] : image) out[a] = b;
  return out;
}

BufferImage ReadBufferImage(uint32_t format, const std::string& text) {
  struct Collect final : RecordSink {
    bool Data(uint64_t a, std::span<const uint8_t> bytes) override {
      // Each record's bytes go to consecutive addresses from its start; a later record at the same
      // address overwrites the earlier byte. Returning true lets the reader go on.
      for (std::size_t i = 0; i < bytes.size(); ++i) image[static_cast<uint32_t>(a + i)] = bytes[i];
      return true;
    }
    BufferImage image;
  } collect;
  CharReader in = CharReader::Over(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // The reader's result is not looked at; whatever was collected is returned.
  ReadTextRecords(format, in, collect);
  return collect.image;
}

}  // namespace zolvek::testing
