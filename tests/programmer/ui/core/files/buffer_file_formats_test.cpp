// The text readers on their own: what data they find at which file
// addresses, where they stop, and what they refuse.
#include "programmer/ui/core/files/buffer_file_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zolvek::testing {
namespace {

// One Data call as the reader made it; the defaulted equality lets whole vectors be compared.
struct Found {
  uint64_t address;
  std::vector<uint8_t> bytes;
  bool operator==(const Found&) const = default;
};

// Prints address and bytes when an expectation fails; std::hex stays set on the stream, so the
// bytes print in hex too.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  os << std::hex << f.address << ":";
  for (uint8_t b : f.bytes) os << " " << int(b);
  return os;
}

// Keeps every data call in order and always returns true, so the reader is never asked to stop.
class Recorder final : public RecordSink {
public:
  // The bytes are copied into the record at once, so found can be compared after the read ends.
  bool Data(uint64_t a, std::span<const uint8_t> bytes) override {
    found.push_back({a, {bytes.begin(), bytes.end()}});
    return true;
  }
  std::vector<Found> found;
};

struct Reading {
  ReadOutcome out;
  std::vector<Found> found;
};

// Runs one format's reader over a string held in memory and returns both the outcome and each data
// call.
Reading Read(uint32_t format, const std::string& text) {
  CharReader in = CharReader::Over(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  Recorder r;
  Reading run;
  run.out = ReadTextRecords(format, in, r);
  run.found = r.found;
  return run;
}

// ASCII-Hex bytes run together: the address of each byte.
std::vector<std::pair<uint64_t, uint8_t>> Bytes(const Reading& run) {
  // Flattens records into one entry per byte, so a check holds however the reader splits a run
  // into calls.
  std::vector<std::pair<uint64_t, uint8_t>> out;
  for (const Found& f : run.found)
    for (std::size_t i = 0; i < f.bytes.size(); ++i) out.push_back({f.address + i, f.bytes[i]});
  return out;
}

// An upper record sets the top 16 bits and a segment record adds its value times 16: segment
// 0x1000 with address 0x10 gives 0x10010. In "both stay in force" 0x20000 + 0x100 applies to both
// later records. Past 4 G, 0xFFFF0000 + 0xF0000 + 0xFFFF is 0x1000EFFFF, kept whole in 64 bits. A
// wrong checksum does not stop the reader, lower-case digits are read, and text outside records is
// skipped.
TEST(IntelHexReader, AddressesFollowTheSegmentAndUpperRecords) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Found> found;
  } cases[] = {
      {"upper 1", ":020000040001F9\r\n:02000000AABB99\r\n:00000001FF\r\n", {{0x10000, {0xAA, 0xBB}}}},
      {"segment 0x1000", ":020000021000EC\n:01001000CC23\n", {{0x10010, {0xCC}}}},
      {"both stay in force",
       ":020000040002F8\n:020000020010EC\n:0100FF0011EF\n:0100000022DD\n",
       {{0x20000 + 0x100 + 0xFF, {0x11}}, {0x20000 + 0x100, {0x22}}}},
      // Nothing wraps at 4 G: the top bytes lie beyond every 32-bit range.
      {"past 4 G",
       ":02000004FFFFFC\n:02000002F000EC\n:02FFFF000102FD\n",
       {{0xFFFF0000ull + 0xF0000 + 0xFFFF, {0x01, 0x02}}}},
      {"wrong checksum, lower case", ":03002000aabbcc00\n", {{0x20, {0xAA, 0xBB, 0xCC}}}},
      {"text before and between records", "junk\n:0100000001FE\r\nmore text\r\n", {{0, {0x01}}}},
      {"types 03 and 05 and 1x ignored", ":0400000300001234B1\n:04000005000012348F\n:0100001001EE\n", {}},
      {"end record stops", ":0100000001FE\n:00000001FF\n:0100010002FC\n", {{0, {0x01}}}},
      {"last line without line end", ":0200100012340C", {{0x10, {0x12, 0x34}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading run = Read(kFormatIntelHex, c.text);
    EXPECT_FALSE(run.out.Failed()) << int(run.out.end);
    EXPECT_EQ(run.found, c.found);
  }
}

TEST(IntelHexReader, TakesOnlyTheDigitPairsItsLineHolds) {
  // A long record, then one whose count runs past its short line: the second
  // gets its own two whole pairs and nothing of the line before.
  const Reading run = Read(kFormatIntelHex, ":08000000111213141516171834\n:0800100021223\n:03002000AB\n");
  ASSERT_FALSE(run.out.Failed());
  EXPECT_EQ(run.found,
            (std::vector<Found>{
                {0x00, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}}, {0x10, {0x21, 0x22}}, {0x20, {0xAB}}}));
  // The total is 8 + 2 + 1: dataBytes counts only the bytes passed on, not the 19 the records'
  // counts claim.
  EXPECT_EQ(run.out.dataBytes, 11u);
}

TEST(IntelHexReader, RefusesDigitsThatAreNotHexAndRecordsCutShort) {
  struct Case {
    std::string text;
    ReadEnd end;
    uint64_t line;
  } cases[] = {
      {":0200000012G4EA\n", ReadEnd::BadDigit, 1},  // a data digit
      {":0100000001FE\n\n:02X0000001020B\n", ReadEnd::BadDigit, 3},  // the address
      {":0100000G01FE\n", ReadEnd::BadDigit, 1},  // the type
      {":02000004 001F9\n", ReadEnd::BadDigit, 1},  // the upper value
      {":020000\n", ReadEnd::ShortRecord, 1},
      {":0200000400\n", ReadEnd::ShortRecord, 1},
      {":\n", ReadEnd::ShortRecord, 1},
      {"junk\n:0100000001FE\nmore: text\r\n", ReadEnd::BadDigit, 3},  // a ':' in text starts a record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading run = Read(kFormatIntelHex, c.text);
    EXPECT_EQ(run.out.end, c.end);
    EXPECT_EQ(run.out.line, c.line);
  }
  // The checksum is not read, so its digits are not judged.
  EXPECT_FALSE(Read(kFormatIntelHex, ":0100000001ZZ\n").out.Failed());
}

// The count covers address, data and checksum: 0x13 is 2 + 16 + 1 for S1, 6 is 3 + 2 + 1 for S2,
// and 7 is 4 + 2 + 1 for S3. S0 and S5 give no data, and a lower-case 's' is read. S7, S8 and S9
// end the read with EndMark even when records follow; without one the end is EndOfFile. An S1
// count of 3 leaves no data and no call.
TEST(MotorolaReader, DataRecordsOfThreeAddressSizesAndTheEndRecords) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Found> found;
    ReadEnd end;
  } cases[] = {
      {"S1 of count 0x13 holds 16 bytes",
       "S00600004844521B\nS1130000000102030405060708090A0B0C0D0E0F74\nS9030000FC\n",
       {{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}},
       ReadEnd::EndMark},
      {"S2 and S3",
       "S2060123450A0B8B\ns30701234567C0FFEE\n",
       {{0x12345, {0x0A, 0x0B}}, {0x1234567, {0xC0, 0xFF}}},
       ReadEnd::EndOfFile},
      {"S9 ends though more follows", "S1040010AA41\nS9030000FC\nS1040020BB20\n", {{0x10, {0xAA}}}, ReadEnd::EndMark},
      {"S7 and S8 end too", "S70500000000FA\nS1040010AA41\n", {}, ReadEnd::EndMark},
      {"counts that leave no data, S5 and text ignored",
       "Some text\nS1030010EC\nS5030001FB\nS1040010AA41\n",
       {{0x10, {0xAA}}},
       ReadEnd::EndOfFile},
      {"only the pairs the line holds", "S10800100102\n", {{0x10, {0x01, 0x02}}}, ReadEnd::EndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading run = Read(kFormatMotorola, c.text);
    EXPECT_EQ(run.out.end, c.end);
    EXPECT_EQ(run.found, c.found);
  }
  // A bad data digit, a bad count digit and an S2 cut off inside its address are each refused.
  EXPECT_EQ(Read(kFormatMotorola, "S1040010AX41\n").out.end, ReadEnd::BadDigit);
  EXPECT_EQ(Read(kFormatMotorola, "S1G40010AA41\n").out.end, ReadEnd::BadDigit);
  EXPECT_EQ(Read(kFormatMotorola, "S20400\n").out.end, ReadEnd::ShortRecord);
}

// Every form goes through the ASCII space format's reader. The $A field sets 0x100 and the pairs
// land there whatever separates them, and a $S field is skipped. In the last form a line end
// closes the address field and digits pair across blanks and lines: 1 and 2 make 0x12, 3 and 4
// make 0x34, 5 and 6 make 0x56. Two pairs of start and end marks are accepted.
TEST(AsciiHexReader, TheFiveFormsLoadTheirPairsAtTheFieldsAddress) {
  const std::vector<std::pair<uint64_t, uint8_t>> expected = {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x56}};
  const std::string forms[] = {
      "\x01$A0100,\r\n12 34 56\r\n\x03",  // space
      "\x01$A0100,\n12%34%56%\n\x03",  // percent
      "\x12$A0100,\n12'34'56'\n\x14",  // apostrophe
      "\x01$A0100,\n12 34 56 $S009C,\n\x03",  // with a sum field
      "\x01$A0100,\n12,34,56,\n\x03",  // comma
      "\x01$A100\n1 2 3\n456\x03",  // digits need not be adjacent; a blank ends the field
  };
  for (const std::string& f : forms) {
    SCOPED_TRACE(f);
    const Reading run = Read(kFormatAsciiSpace, f);
    EXPECT_EQ(run.out.end, ReadEnd::EndMark);
    EXPECT_EQ(Bytes(run), expected);
  }
}

// AB CD before the start mark is dropped and 01 goes to address 0. $A10 moves to 0x10 for 02, and
// $X is passed over, so 3 and 4 make 0x34 at 0x11. The lone 5 is dropped at the end mark, and 77
// after it is not loaded.
TEST(AsciiHexReader, MarksFieldsAndTheirRefusals) {
  // Text before the start mark, a second address field, '$' with another
  // letter (both skipped), a lone digit before the end mark.
  Reading run = Read(kFormatAsciiSpace, "AB CD\x12 01 $A10,02 $X3 4 5\x14 77");
  EXPECT_EQ(run.out.end, ReadEnd::EndMark);
  EXPECT_EQ(Bytes(run), (std::vector<std::pair<uint64_t, uint8_t>>{{0, 0x01}, {0x10, 0x02}, {0x11, 0x34}}));
  // A longer address: the rest is data.
  run = Read(kFormatAsciiSpace, "\x01$A123456\x03");
  EXPECT_EQ(Bytes(run), (std::vector<std::pair<uint64_t, uint8_t>>{{0x1234, 0x56}}));

  run = Read(kFormatAsciiSpace, "\x02$A0100,\n12 34\n\x03");
  EXPECT_EQ(run.out.end, ReadEnd::NoStartMark);
  EXPECT_TRUE(run.found.empty());
  run = Read(kFormatAsciiSpace, "\x01\n\n$A01G0,12\x03");
  EXPECT_EQ(run.out.end, ReadEnd::BadDigit);
  EXPECT_EQ(run.out.line, 3u);
  EXPECT_TRUE(run.found.empty());
  EXPECT_EQ(Read(kFormatAsciiSpace, "\x01$A,12\x03").out.end, ReadEnd::EmptyAddress);
  run = Read(kFormatAsciiSpace, "\x01 12 3");
  EXPECT_EQ(run.out.end, ReadEnd::EndOfFile);
  EXPECT_EQ(run.out.dataBytes, 1u);
}

// Exactly two chunks: every byte comes out, then -1, and -1 again on a further call, without
// Failed. The one line end is the last byte, and Line reports 2, the line after it.
TEST(CharReaderTest, EndsCleanlyAtAChunkBoundaryAndReportsReadErrors) {
  // A file of exactly two chunks: every character, then the end, once.
  std::string text(2 * CharReader::kChunk, 'x');
  text.back() = '\n';
  CharReader in = CharReader::Over(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  std::size_t n = 0;
  while (in.ReadFileByte() >= 0) ++n;
  EXPECT_EQ(n, text.size());
  EXPECT_EQ(in.ReadFileByte(), -1);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(in.Line(), 2u);

  int calls = 0;
  // A source callback fills the buffer and returns its count, or a negative number for a read
  // error. This one fills one chunk of '0' and then fails, so exactly one chunk comes out and
  // Failed is set.
  CharReader failing([&](uint8_t* b, std::size_t size) -> long {
    if (calls++ == 0) {
      std::fill_n(b, size, uint8_t{'0'});
      return static_cast<long>(size);
    }
    return -1;
  });
  n = 0;
  while (failing.ReadFileByte() >= 0) ++n;
  EXPECT_EQ(n, CharReader::kChunk);
  EXPECT_TRUE(failing.Failed());
}

// Trailing blanks three times kLineLimit long cost neither the record its bytes nor the next line
// its record.
TEST(IntelHexReader, AVeryLongLineKeepsItsRecord) {
  std::string line = ":0200000012345C";
  line += std::string(3 * kLineLimit, ' ');
  const Reading run = Read(kFormatIntelHex, line + "\n:0100020056A7\n");
  EXPECT_EQ(run.found, (std::vector<Found>{{0, {0x12, 0x34}}, {2, {0x56}}}));
}

}  // namespace
}  // namespace zolvek::testing
