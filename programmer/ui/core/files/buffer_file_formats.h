// The readers of the text formats a buffer file may have: Intel HEX,
// Motorola S-records and the ASCII-Hex forms. Each reads characters from a
// CharReader and hands the data it finds, with its file addresses, to a
// RecordSink; where the bytes go is the loader's business.
//
// Accepted grammar (tolerant, as files from many tools must load):
// - Intel HEX: text up to a ':' is skipped; the record runs to the next CR or
//   LF. Byte count (positions 1-2), address (3-6), type (7-8), data from 9.
//   Types whose first digit is not '0' and types 03, 05 ... are ignored; 01
//   ends the file; 02 and 04 set the segment and the upper address from the
//   four digits at 9-12 and stay in force; 00 is data at
//   address + upper x 65536 + segment x 16. Checksums are not read.
// - S-records: text up to an 'S' or 's' is skipped; the record runs to CR or
//   LF. S1, S2, S3 carry data after a 4, 6 or 8 digit address (data count =
//   count - 3, 4, 5; a count below 1 ignores the record); S7, S8, S9 end the
//   file; every other type is ignored. Checksums are not read.
// - ASCII-Hex: nothing loads before a start mark (0x01 or 0x12); 0x03 or 0x14
//   ends the file. "$A" opens an address field of up to four hex digits that
//   ends early at ',' or a blank or line break; "$S" opens a field of up to
//   four characters (ending early at ',') that is skipped; '$' and any other
//   character are both skipped. Every two hex digits make a byte, whatever
//   separates them; each byte has the current address, which then advances.
//   Everything else is skipped.
//
// Where the grammar would read what is not there, the readers refuse:
// - a digit that a record uses and that is not hexadecimal (the header of
//   every Intel HEX and S1-S3 record, the value of 02 and 04, each data byte
//   taken, the ASCII-Hex address) fails the file (BadDigit);
// - a record too short for its header, or for the value of 02 and 04, fails
//   the file (ShortRecord); an "$A" field without a digit fails (EmptyAddress);
// - data is taken only as far as the record's line holds whole digit pairs,
//   whatever its count says; a lone digit at the end is no byte;
// - addresses are 64-bit, so nothing wraps: a byte above 4 G simply lies
//   outside every file range.
// A record line may be of any length; only its first kLineLimit characters
// are kept, far more than the longest record (255 data bytes) needs. The
// last line is read even without a line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "programmer/ui/core/files/data_file_settings.h"

namespace zolvek {

// "Binary", "Intel HEX", ... in format-index order; "" outside 0 to 7.
const char* FileFormatName(uint32_t format);

// Characters of a file through a 3072-byte chunk, as the text readers take
// them. The read function fills the buffer and returns the bytes read: 0 at
// the end, -1 on an error.
class CharReader {
public:
  static constexpr std::size_t kChunk = 3072;
  using ReadFn = std::function<long(uint8_t* buffer, std::size_t n)>;

  explicit CharReader(ReadFn read) : read_(std::move(read)) {}
  // A reader over bytes in memory (tests, the fuzz oracle's twin).
  static CharReader Over(std::span<const uint8_t> bytes);

  // The next character as 0 to 255, or -1 at the end of the file.
  int ReadFileByte();
  // Characters taken so far.
  uint64_t Consumed() const { return consumed_; }
  // 1 + the line feeds taken so far.
  uint64_t Line() const { return lineFeeds_ + 1; }
  // A read error ended the file early.
  bool Failed() const { return failed_; }

private:
  ReadFn read_;
  uint8_t chunk_[kChunk] = {};
  std::size_t length_ = 0, position_ = 0;
  bool ended_ = false, failed_ = false;
  uint64_t consumed_ = 0, lineFeeds_ = 0;
};

// Where the data of a text file goes.
class RecordSink {
public:
  virtual ~RecordSink() = default;
  // Bytes of consecutive file addresses from fileAddress: an Intel HEX or
  // S-record's taken data, or one ASCII-Hex byte. false stops the reading.
  virtual bool Data(uint64_t fileAddress, std::span<const uint8_t> bytes) = 0;
  // After each record line (each ASCII-Hex character): characters taken.
  virtual void Consumed(uint64_t /*count*/) {}
};

enum class ReadEnd {
  EndMark,  // an end record or end mark
  EndOfFile,  // the file ended (for ASCII-Hex, after a start mark)
  NoStartMark,  // ASCII-Hex without 0x01 or 0x12
  BadDigit,
  ShortRecord,
  EmptyAddress,
  Stopped,  // the sink stopped it
};

struct ReadOutcome {
  ReadEnd end = ReadEnd::EndOfFile;
  uint64_t line = 0;  // the line of the record or field that failed
  uint64_t dataBytes = 0;  // data bytes found, whatever their addresses
  bool Failed() const {
    return end == ReadEnd::BadDigit || end == ReadEnd::ShortRecord || end == ReadEnd::EmptyAddress;
  }
};

// Characters of a record line beyond these are not kept.
inline constexpr std::size_t kLineLimit = 32768;

ReadOutcome ReadIntelHexFile(CharReader& in, RecordSink& sink);
ReadOutcome ReadMotorolaFile(CharReader& in, RecordSink& sink);
ReadOutcome ReadAsciiHexFile(CharReader& in, RecordSink& sink);
// The reader of a text format (1 to 7).
ReadOutcome ReadTextRecords(uint32_t format, CharReader& in, RecordSink& sink);

}  // namespace zolvek
