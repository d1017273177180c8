/*
 * Text readers that turn characters into sink calls. CharReader hands out one character at a time
 * from a refilled chunk and counts characters and line feeds. Line collects a record's characters
 * so that header fields and data pairs can be parsed by position. Each reader loops record by
 * record (character by character for ASCII-Hex), reports progress through Consumed and returns a
 * ReadOutcome whose end tells why it stopped; Fail stamps a failure reason and line on the outcome
 * built so far.
 */
#include "programmer/ui/core/files/buffer_file_formats.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zolvek {

namespace {

// Indexed by format number; the array size fixes eight entries.
constexpr std::array<const char*, kFileFormatCount> kFormatNames = {
    "Binary",          "Intel HEX",         "MOTOROLA S Record",
    "ASCII-Hex Space", "ASCII-Hex Percent", "ASCII-Hex Apostrophe",
    "ASCII-Hex SMS",   "ASCII-Hex Comma"};

// The hex value of a character, or -1 so that callers can reject or skip it.
int Digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool LineEnd(int c) { return c == '\r' || c == '\n'; }

// A record line: its start character at 0, then up to the next CR or LF.
class Line {
public:
  // Takes the characters after the start character up to the line end or
  // the end of the file; the line end itself is consumed.
  void Read(CharReader& in, char start) {
    // Position 0 holds the start character, so header fields are read at their record columns,
    // e.g. the Intel byte count at 1.
    text_.clear();
    text_.push_back(start);
    // Characters past kLineLimit are still read and dropped, so reading still reaches the line
    // end.
    for (int c = in.ReadFileByte(); c >= 0 && !LineEnd(c); c = in.ReadFileByte())
      if (text_.size() < kLineLimit) text_.push_back(static_cast<char>(c));
  }
  std::size_t Size() const { return text_.size(); }
  char At(std::size_t i) const { return text_[i]; }
  // The value of n hex digits at position at; false with the reason when the
  // line is too short or a digit is not hexadecimal.
  bool Number(std::size_t at, std::size_t n, uint32_t& value, ReadEnd& why) const {
    // Length is checked first: e.g. Number(9, 4) on an Intel record needs at least 13 characters.
    if (at + n > text_.size()) {
      why = ReadEnd::ShortRecord;
      return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      const int d = Digit(static_cast<unsigned char>(text_[i]));
      if (d < 0) {
        why = ReadEnd::BadDigit;
        return false;
      }
      value = value * 16 + static_cast<uint32_t>(d);
    }
    return true;
  }
  // Up to count data bytes from position at, as far as the line holds whole
  // digit pairs.
  bool Data(std::size_t at, uint32_t count, std::vector<uint8_t>& bytes, ReadEnd& why) const {
    bytes.clear();
    // Whole pairs only: 14 characters read from position 9 leave 5 digits, hence 2 bytes and a
    // dropped lone digit.
    const std::size_t held = at < text_.size() ? (text_.size() - at) / 2 : 0;
    const std::size_t n = std::min<std::size_t>(count, held);
    for (std::size_t i = 0; i < n; ++i) {
      uint32_t v = 0;
      if (!Number(at + 2 * i, 2, v, why)) return false;
      bytes.push_back(static_cast<uint8_t>(v));
    }
    return true;
  }

private:
  std::string text_;
};

// Keeps the dataBytes counted so far.
ReadOutcome Fail(ReadOutcome out, ReadEnd why, uint64_t line) {
  out.end = why;
  out.line = line;
  return out;
}

}  // namespace

const char* FileFormatName(uint32_t format) { return format < kFormatNames.size() ? kFormatNames[format] : ""; }

CharReader CharReader::Over(std::span<const uint8_t> bytes) {
  return CharReader([bytes, at = std::size_t{0}](uint8_t* buffer, std::size_t n) mutable -> long {
    // Returns 0 once the span is used up, which CharReader takes as the end; the span must outlive
    // the reader.
    const std::size_t k = std::min(n, bytes.size() - at);
    if (k) std::memcpy(buffer, bytes.data() + at, k);
    at += k;
    return static_cast<long>(k);
  });
}

int CharReader::ReadFileByte() {
  if (position_ == length_) {
    // A short read was the last one: the file ends with its chunk.
    if (ended_) return -1;
    const long got = read_(chunk_, kChunk);
    // A zero read is a plain end; a negative one also marks the reader failed.
    if (got <= 0) {
      failed_ = got < 0;
      ended_ = true;
      length_ = position_ = 0;
      return -1;
    }
    length_ = static_cast<std::size_t>(got);
    position_ = 0;
    // A 5000-byte file reads 3072 and then 1928 bytes; the short chunk sets ended_, so after it
    // the read function is not called again.
    ended_ = length_ < kChunk;
  }
  const uint8_t c = chunk_[position_++];
  ++consumed_;
  if (c == '\n') ++lineFeeds_;
  return c;
}

ReadOutcome ReadIntelHexFile(CharReader& in, RecordSink& sink) {
  ReadOutcome out;
  Line line;
  std::vector<uint8_t> bytes;
  // The values of types 02 and 04 persist across records until replaced.
  uint64_t segment = 0, upper = 0;
  for (;;) {
    int c = in.ReadFileByte();
    while (c >= 0 && c != ':') c = in.ReadFileByte();
    if (c < 0) return out;
    // Taken after the ':' but before the line end is consumed, so it names the record's own line.
    const uint64_t lineNo = in.Line();
    line.Read(in, ':');
    sink.Consumed(in.Consumed());
    uint32_t count = 0, address = 0, type = 0;
    ReadEnd why{};
    // The type is checked as two hex digits but dispatched on its characters.
    if (!line.Number(1, 2, count, why) || !line.Number(3, 4, address, why) || !line.Number(7, 2, type, why))
      return Fail(out, why, lineNo);
    if (line.At(7) != '0') continue;
    switch (line.At(8)) {
      case '1': out.end = ReadEnd::EndMark; return out;
      case '2':
      case '4': {
        uint32_t value = 0;
        if (!line.Number(9, 4, value, why)) return Fail(out, why, lineNo);
        (line.At(8) == '2' ? segment : upper) = value;
        break;
      }
      case '0': {
        if (!line.Data(9, count, bytes, why)) return Fail(out, why, lineNo);
        // An empty data record counts nothing and is not passed on.
        if (bytes.empty()) break;
        out.dataBytes += bytes.size();
        // A 64-bit sum: upper 1, segment 0 and address 0x2000 give 0x12000.
        if (!sink.Data(address + upper * 0x10000 + segment * 16, bytes)) {
          out.end = ReadEnd::Stopped;
          return out;
        }
        break;
      }
      default: break;
    }
  }
}

ReadOutcome ReadMotorolaFile(CharReader& in, RecordSink& sink) {
  ReadOutcome out;
  Line line;
  std::vector<uint8_t> bytes;
  for (;;) {
    int c = in.ReadFileByte();
    while (c >= 0 && c != 'S' && c != 's') c = in.ReadFileByte();
    if (c < 0) return out;
    const uint64_t lineNo = in.Line();
    line.Read(in, static_cast<char>(c));
    sink.Consumed(in.Consumed());
    // A lone 'S' has no type and is ignored.
    const char type = line.Size() > 1 ? line.At(1) : '\0';
    // End records stop the file before their header is parsed.
    if (type == '7' || type == '8' || type == '9') {
      out.end = ReadEnd::EndMark;
      return out;
    }
    if (type != '1' && type != '2' && type != '3') continue;
    // S1, S2 and S3 give 4, 6 and 8 address digits and an overhead of 3, 4 and 5 bytes (address
    // plus checksum); an S1 count of 0x13 leaves 16 data bytes.
    const std::size_t addressDigits = static_cast<std::size_t>(type - '1') * 2 + 4;
    const uint32_t overhead = static_cast<uint32_t>(type - '1') + 3;
    uint32_t count = 0, address = 0;
    ReadEnd why{};
    if (!line.Number(2, 2, count, why) || !line.Number(4, addressDigits, address, why)) return Fail(out, why, lineNo);
    if (count <= overhead) continue;
    if (!line.Data(4 + addressDigits, count - overhead, bytes, why)) return Fail(out, why, lineNo);
    if (bytes.empty()) continue;
    out.dataBytes += bytes.size();
    if (!sink.Data(address, bytes)) {
      out.end = ReadEnd::Stopped;
      return out;
    }
  }
}

ReadOutcome ReadAsciiHexFile(CharReader& in, RecordSink& sink) {
  ReadOutcome out;
  int c = in.ReadFileByte();
  while (c >= 0 && c != 0x01 && c != 0x12) c = in.ReadFileByte();
  if (c < 0) {
    out.end = ReadEnd::NoStartMark;
    return out;
  }
  uint64_t address = 0;
  int high = -1;  // the first digit of a byte, while its second is awaited
  for (;;) {
    c = in.ReadFileByte();
    sink.Consumed(in.Consumed());
    if (c < 0) return out;
    if (c == 0x03 || c == 0x14) {
      out.end = ReadEnd::EndMark;
      return out;
    }
    if (c == '$') {
      const int kind = in.ReadFileByte();
      sink.Consumed(in.Consumed());
      // A file ending inside a field ends with EndOfFile.
      if (kind < 0) return out;
      // Any other letter after '$' is skipped along with the '$'.
      if (kind != 'A' && kind != 'S') continue;
      const uint64_t lineNo = in.Line();
      uint32_t value = 0;
      int digits = 0;
      for (int k = 0; k < 4; ++k) {
        const int f = in.ReadFileByte();
        sink.Consumed(in.Consumed());
        if (f < 0) return out;
        if (f == ',') break;
        if (kind == 'S') continue;
        // The blank or line break that ends an address is consumed.
        if (f == ' ' || f == '\t' || LineEnd(f)) break;
        const int d = Digit(f);
        if (d < 0) return Fail(out, ReadEnd::BadDigit, lineNo);
        value = value * 16 + static_cast<uint32_t>(d);
        ++digits;
      }
      if (kind == 'A') {
        if (digits == 0) return Fail(out, ReadEnd::EmptyAddress, lineNo);
        address = value;
      }
      continue;
    }
    const int d = Digit(c);
    // Non-hex characters between digits are skipped, so any separator works.
    if (d < 0) continue;
    if (high < 0) {
      high = d;
      continue;
    }
    const uint8_t byte = static_cast<uint8_t>(high * 16 + d);
    high = -1;
    ++out.dataBytes;
    // Each byte goes alone at the current address, which then advances.
    if (!sink.Data(address++, std::span<const uint8_t>(&byte, 1))) {
      out.end = ReadEnd::Stopped;
      return out;
    }
  }
}

ReadOutcome ReadTextRecords(uint32_t format, CharReader& in, RecordSink& sink) {
  switch (format) {
    case kFormatIntelHex: return ReadIntelHexFile(in, sink);
    case kFormatMotorola: return ReadMotorolaFile(in, sink);
    // Format 0 or any other index also lands here.
    default: return ReadAsciiHexFile(in, sink);
  }
}

}  // namespace zolvek
