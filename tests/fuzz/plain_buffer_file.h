// A plain second reading of a buffer file's bytes in each of the four
// readers' formats, written apart from the readers for the fuzz targets that
// load files (buffer_file, job_file): the data with its file addresses, or
// why the file fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "programmer/ui/core/files/data_file_settings.h"

namespace fuzz::buffer {

// The outcome of one reading: failure and failLine are set together and end the reading, keeping
// the bytes read before it; noStartMark is set only by the ASCII-Hex reading; dataBytes counts the
// entries pushed to bytes.
struct Reading {
  std::string failure;  // the format error's reason, or empty
  uint64_t failLine = 0;
  bool noStartMark = false;
  uint64_t dataBytes = 0;
  std::vector<std::pair<uint64_t, uint8_t>> bytes;  // file address, byte
};

inline int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline uint64_t LineOf(std::string_view t, std::size_t at) {
  return 1 + static_cast<uint64_t>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The record starting at `at`: its text up to CR, LF or the end.
inline std::string_view RecordAt(std::string_view t, std::size_t at) {
  // Starting the scan at at + 1 keeps the mark at `at` in the record, so a record is never empty
  // and callers' r.size() - 1 cannot wrap.
  std::size_t end = at + 1;
  while (end < t.size() && t[end] != '\r' && t[end] != '\n') ++end;
  return t.substr(at, end - at);
}

// n digits of a record at `at`; the failure's reason, or null.
inline const char* Field(std::string_view r, std::size_t at, std::size_t n, uint64_t& v) {
  // The bounds are checked before any digit is read; on a bad digit v keeps the digits summed so
  // far.
  if (at + n > r.size()) return "the record is cut short.";
  v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (Digit(r[i]) < 0) return "a digit that is not hexadecimal.";
    v = v * 16 + static_cast<uint64_t>(Digit(r[i]));
  }
  return nullptr;
}

// Whole pairs from `at`, at most count; false on a bad digit.
inline bool Pairs(std::string_view r, std::size_t at, uint64_t count, uint64_t address, Reading& e, const char*& why) {
  // Stops at count or at the record's end, whichever comes first, so a short record yields fewer
  // bytes and no failure; a last lone digit is ignored.
  for (uint64_t i = 0; i < count && at + 2 * i + 2 <= r.size(); ++i) {
    uint64_t v = 0;
    if ((why = Field(r, at + 2 * i, 2, v))) return false;
    e.bytes.push_back({address + i, static_cast<uint8_t>(v)});
    ++e.dataBytes;
  }
  return true;
}

inline void ReadIntel(std::string_view t, Reading& e) {
  // Type 02 sets segment and type 04 sets upper; each data address adds upper * 65536 + segment *
  // 16, so upper 1, segment 0 and address 0x0010 give 0x10010.
  uint64_t segment = 0, upper = 0;
  for (std::size_t at = t.find(':'); at != std::string_view::npos; at = t.find(':', at + 1)) {
    const std::string_view r = RecordAt(t, at);
    uint64_t count = 0, address = 0, type = 0, value = 0;
    const char* why = Field(r, 1, 2, count);
    if (!why) why = Field(r, 3, 4, address);
    if (!why) why = Field(r, 7, 2, type);
    // Once the type field is parsed, r holds at least nine characters, so r[7] and r[8] are in
    // range; types are told apart by their two characters, not the parsed value.
    if (!why && r[7] == '0' && (r[8] == '2' || r[8] == '4')) why = Field(r, 9, 4, value);
    if (!why && r[7] == '0' && r[8] == '0') Pairs(r, 9, count, address + upper * 65536 + segment * 16, e, why);
    if (why) {
      e.failure = why;
      e.failLine = LineOf(t, at);
      return;
    }
    // An end-of-file record stops the reading, and any later record is ignored.
    if (r[7] == '0' && r[8] == '1') return;
    if (r[7] == '0' && r[8] == '2') segment = value;
    if (r[7] == '0' && r[8] == '4') upper = value;
    // With the loop's + 1, the next search starts after this record, so a colon inside it never
    // starts a record.
    at += r.size() - 1;
  }
}

inline void ReadMotorola(std::string_view t, Reading& e) {
  for (std::size_t at = t.find_first_of("Ss"); at != std::string_view::npos; at = t.find_first_of("Ss", at + 1)) {
    const std::string_view r = RecordAt(t, at);
    // The position moves past the record first, so the record's start is found again as at -
    // r.size() + 1 for the failure's line.
    at += r.size() - 1;
    const char type = r.size() > 1 ? r[1] : 0;
    if (type == '7' || type == '8' || type == '9') return;
    // S0, S4 to S6 and any other character after S are skipped.
    if (type < '1' || type > '3') continue;
    const std::size_t digits = type == '1' ? 4 : type == '2' ? 6 : 8;
    // The count covers the address bytes and the checksum byte, so an S1 record with count 0x13
    // carries 19 - 3 = 16 data bytes.
    const uint64_t overhead = type == '1' ? 3 : type == '2' ? 4 : 5;
    uint64_t count = 0, address = 0;
    const char* why = Field(r, 2, 2, count);
    if (!why) why = Field(r, 4, digits, address);
    if (!why && count > overhead) Pairs(r, 4 + digits, count - overhead, address, e, why);
    if (why) {
      e.failure = why;
      e.failLine = LineOf(t, at - r.size() + 1);
      return;
    }
  }
}

inline void ReadAscii(std::string_view t, Reading& e) {
  // Either 0x01 or 0x12 starts the data and 0x03 or 0x14 ends it; a text with neither start mark
  // reads no bytes.
  std::size_t at = t.find_first_of(std::string_view("\x01\x12", 2));
  if (at == std::string_view::npos) {
    e.noStartMark = true;
    return;
  }
  uint64_t address = 0;
  int high = -1;
  for (++at; at < t.size(); ++at) {
    const char c = t[at];
    if (c == 0x03 || c == 0x14) return;
    if (c == '$') {
      // A $ at the text's end ends the reading without a failure.
      if (++at >= t.size()) return;
      const char kind = t[at];
      // Other $ kinds are dropped along with their letter, and the characters after them are read
      // as usual.
      if (kind != 'A' && kind != 'S') continue;
      const uint64_t line = LineOf(t, at);
      uint64_t value = 0;
      int digits = 0;
      // Up to four characters follow the letter, and a comma ends the field; an $S field's
      // characters are skipped unread.
      for (int k = 0; k < 4; ++k) {
        if (++at >= t.size()) return;
        const char f = t[at];
        if (f == ',') break;
        if (kind == 'S') continue;
        if (f == ' ' || f == '\t' || f == '\r' || f == '\n') break;
        if (Digit(f) < 0) {
          e.failure = "a digit that is not hexadecimal.";
          e.failLine = line;
          return;
        }
        value = value * 16 + static_cast<uint64_t>(Digit(f));
        ++digits;
      }
      if (kind == 'A' && digits == 0) {
        e.failure = "an address field without digits.";
        e.failLine = line;
        return;
      }
      if (kind == 'A') address = value;
      continue;
    }
    // Non-hex characters are skipped, and a held high digit pairs with the next hex digit past
    // them, even past an $A field, so "1 2" reads as 0x12.
    if (Digit(c) < 0) continue;
    if (high < 0) {
      high = Digit(c);
      continue;
    }
    e.bytes.push_back({address++, static_cast<uint8_t>(high * 16 + Digit(c))});
    ++e.dataBytes;
    high = -1;
  }
}

// The file's bytes read in a format (0 to 7; every ASCII-Hex form reads alike).
inline Reading Read(uint32_t format, std::string_view t) {
  // Any format other than binary, Intel or Motorola reads as ASCII-Hex.
  Reading e;
  if (format == zolvek::kFormatBinary) {
    // In binary, each byte sits at its own offset.
    for (std::size_t i = 0; i < t.size(); ++i) e.bytes.push_back({i, static_cast<uint8_t>(t[i])});
    e.dataBytes = t.size();
  } else if (format == zolvek::kFormatIntelHex) {
    ReadIntel(t, e);
  } else if (format == zolvek::kFormatMotorola) {
    ReadMotorola(t, e);
  } else {
    ReadAscii(t, e);
  }
  return e;
}

}  // namespace fuzz::buffer
