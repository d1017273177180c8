// Loading buffer files into every buffer kind against the simulated
// programmer on COM, LPT and USB: what lands where, what the programmer
// took, and the exact messages.
#include "programmer/ui/core/files/buffer_file_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>

#include "programmer/ui/core/files/buffer_file_formats.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ui/core/files/buffer_file_rig.h"

namespace zolvek::testing {
namespace {

using platform::Icon;

// Consecutive bytes from `from` up, wrapping in uint8_t; for example, Counting(3, 0xFE) gives FE
// FF 00.
std::vector<uint8_t> Counting(std::size_t n, uint8_t from = 0) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), from);
  return v;
}

// Intel HEX data records of the bytes from address on, 16 a record.
std::string IntelHex(uint32_t address, const std::vector<uint8_t>& bytes, bool end = true) {
  std::string out;
  char text[16];
  // One record per 16 bytes; the last record holds the remainder, so 40 bytes give records of 16,
  // 16 and 8.
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
    const uint32_t a = address + static_cast<uint32_t>(at);
    // The checksum starts from the length and the two address bytes; the uint8_t cast keeps only
    // the low byte of the sum, and record type 00 adds nothing.
    uint8_t sum = static_cast<uint8_t>(n + (a >> 8) + a);
    // Only the low 16 bits of the address are written, so data above 64 KB needs an extended
    // address record from the caller, as the tests prepend by hand.
    std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(n), a & 0xFFFF);
    out += text;
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(text, sizeof text, "%02X", bytes[at + i]);
      out += text;
      sum = static_cast<uint8_t>(sum + bytes[at + i]);
    }
    // The checksum is the two's complement of the running sum, so all bytes of the record add to 0
    // mod 256; for the single byte 0x42 at 0 the sum is 0x43 and the checksum 0xBD.
    std::snprintf(text, sizeof text, "%02X\r\n", static_cast<uint8_t>(-sum));
    out += text;
  }
  // Leaving out the end record lets a test append its own records after the data.
  if (end) out += ":00000001FF\r\n";
  return out;
}

// A 0x02 and the 0x01 start mark, then $A, the address and a comma; the test with a lone 0x02
// shows 0x02 alone is not taken as the start mark.
std::string AsciiHex(uint32_t address, const std::vector<uint8_t>& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "\x02\x01$A%04X,\r\n", address);
  std::string out = text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Bytes are separated by blanks, with a line break after every 16th byte instead.
    std::snprintf(text, sizeof text, "%02X%s", bytes[i], i % 16 == 15 ? "\r\n" : " ");
    out += text;
  }
  // 0x03 closes the text; the zone test removes it to add a second address field.
  return out + "\x03";
}

// Checks the half-open range [from, to); both ends must lie within v.
bool AllAre(const std::vector<uint8_t>& v, std::size_t from, std::size_t to, uint8_t value) {
  return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to),
                     [&](uint8_t b) { return b == value; });
}

// Copies n bytes from `at`; at + n must not pass the end of v.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, std::size_t at, std::size_t n) {
  return {v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// The parameter is the link kind, run for COM, LPT and USB by the instantiation at the end.
class LoadEveryLink : public ::testing::TestWithParam<int32_t> {};

// ---------------------------------------------------------------- PC memory

TEST_P(LoadEveryLink, PcMemoryTakesTheFileRangeAtTheLoadStartAndPreFills) {
  FileRig rig(GetParam());
  // The selected device sets how far the pre-fill reaches; for this 4 KB device it ends at
  // 0x11000.
  rig.SelectDeviceOfSize(0x1000);
  // 0x5A marks bytes that neither the pre-fill nor the load wrote.
  std::fill(rig.ops_.PcBuffer.begin(), rig.ops_.PcBuffer.end(), 0x5A);
  // A record straddling FileEnd keeps only its bytes up to it.
  const std::string path = rig.folder_.Write("prog one.hex", IntelHex(0x0F8, Counting(0x20, 0x80)));
  // The loader returns 1 on success and 0 when the load fails, as the other tests show.
  EXPECT_EQ(rig.Load(path, kFormatIntelHex, 0x100, 0x10F, 0x40, kFill00), 1);
  // kFill00 also zeroes the part of the buffer below the load start.
  EXPECT_TRUE(AllAre(rig.ops_.PcBuffer, 0, 0x40, 0x00));
  EXPECT_EQ(Slice(rig.ops_.PcBuffer, 0x40, 0x10), Counting(0x10, 0x88));
  EXPECT_TRUE(AllAre(rig.ops_.PcBuffer, 0x50, 0x11000, 0x00));  // the pre-fill of a 4 KB device
  EXPECT_EQ(rig.ops_.PcBuffer[0x11000], 0x5A);
  EXPECT_TRUE(rig.shown_.Shown().empty());
  EXPECT_EQ(rig.Letters(), "");  // PC memory asks the programmer nothing
  EXPECT_EQ(rig.status_.texts, std::vector<std::string>{"Loading Intel HEX file"});
  EXPECT_EQ(rig.status_.percents.back(), 0);  // reset at the end
  // Busy-cursor calls come in pairs, so the depth is back at 0 while calls were made.
  EXPECT_EQ(rig.cursor_.depth, 0);
  EXPECT_GT(rig.cursor_.calls, 0);
}

TEST(LoadPcMemory, TheFiveAsciiHexFormsAndSRecordsLoadAlike) {
  FileRig rig(kLinkLpt);
  // A start mark, address 0x100 and three bytes, then the end mark; with FileStart 0x100 they land
  // at buffer 0 to 2.
  const std::string ascii = "\x01$A0100,\r\n12 34 56\r\n\x03";
  for (uint32_t format = kFormatAsciiSpace; format <= kFormatAsciiComma; ++format) {
    SCOPED_TRACE(FileFormatName(format));
    // Refreshing the marker before each form shows that each form wrote its own bytes, and that
    // byte 3 is left alone when no fill is given.
    std::fill_n(rig.ops_.PcBuffer.begin(), 8, 0xEE);
    ASSERT_EQ(rig.Load(rig.folder_.Write("a.asc", ascii), format, 0x100, 0xFFFF, 0), 1);
    EXPECT_EQ(Slice(rig.ops_.PcBuffer, 0, 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0xEE}));
  }
  // S0 header, sixteen bytes at 0, the S9 end record, then one more record at 0x20 that must be
  // ignored.
  const std::string s19 = "S00600004844521B\nS1130000000102030405060708090A0B0C0D0E0F74\nS9030000FC\nS1040020BB20\n";
  ASSERT_EQ(rig.Load(rig.folder_.Write("a.s19", s19), kFormatMotorola, 0, 0xFFFF, 0x1000, kFillFF), 1);
  EXPECT_EQ(Slice(rig.ops_.PcBuffer, 0x1000, 16), Counting(16));
  EXPECT_EQ(rig.ops_.PcBuffer[0x1020], 0xFF);  // after S9: pre-filled only
  // The status text differs in wording and case from format to format, so both ends are checked.
  EXPECT_EQ(rig.status_.texts.back(), "Loading MOTOROLA HEX File");
  EXPECT_EQ(rig.status_.texts.front(), "Loading ASCII-Hex HEX File");
}

TEST(LoadPcMemory, BinaryTakesItsOffsetRangeAndStopsAtTheBufferEnd) {
  FileRig rig(kLinkCom);
  const std::string path = rig.folder_.Write("data.bin", Counting(100));
  // For binary, file addresses are file offsets; offsets 0x10-0x1F hold 0x10..0x1F and land at
  // 0x200.
  ASSERT_EQ(rig.Load(path, kFormatBinary, 0x10, 0x1F, 0x200), 1);
  // The bytes on either side, 0x1FF and 0x210, must stay 0.
  EXPECT_EQ(Slice(rig.ops_.PcBuffer, 0x1FF, 18), [] {
    std::vector<uint8_t> v = Counting(16, 0x10);
    v.insert(v.begin(), 0);
    v.push_back(0);
    return v;
  }());
  EXPECT_EQ(rig.status_.texts, std::vector<std::string>{"Loading BINARY File"});

  // 96 KB from 0xF0000: the last 64 KB of the buffer take the first 64 KB of
  // the file, then the load stops with the message.
  std::vector<uint8_t> big(0x18000);
  // The term i >> 12 shifts the pattern every 4 KB, so a block loaded at the wrong place would not
  // compare equal.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  ASSERT_EQ(rig.Load(rig.folder_.Write("big.bin", big), kFormatBinary, 0, 0xFFFFFFFF, 0xF0000), 1);
  EXPECT_EQ(Slice(rig.ops_.PcBuffer, 0xF0000, 0x10000), Slice(big, 0, 0x10000));
  EXPECT_EQ(rig.shown_.Texts(), std::vector<std::string>{"Some BIN code out of range !"});
  EXPECT_EQ(rig.shown_.Shown()[0].icon, Icon::Error);
  EXPECT_EQ(rig.shown_.Shown()[0].caption, "");
}

TEST(LoadPcMemory, TextBeyondTheBufferIsNotStoredAndSaysSo) {
  FileRig rig(kLinkCom);
  const uint32_t last = static_cast<uint32_t>(rig.ops_.PcBuffer.size()) - 8;
  // Ten bytes from 8 below the end of the buffer: 8 stored, 2 beyond.
  for (uint32_t format : {kFormatIntelHex, kFormatAsciiSpace}) {
    SCOPED_TRACE(format);
    rig.shown_.Clear();
    std::fill(rig.ops_.PcBuffer.begin(), rig.ops_.PcBuffer.end(), 0);
    // Ten bytes 1..10 at file address 0, taken from FileStart 0 to buffer size minus 8.
    const std::string text = format == kFormatIntelHex ? IntelHex(0, Counting(10, 1)) : AsciiHex(0, Counting(10, 1));
    ASSERT_EQ(rig.Load(rig.folder_.Write("t.txt", text), format, 0, 0xFFFF, last), 1);
    EXPECT_EQ(Slice(rig.ops_.PcBuffer, last, 8), Counting(8, 1));
    // The two bytes that do not fit are dropped, not wrapped to the start of the buffer.
    EXPECT_EQ(rig.ops_.PcBuffer[0], 0);
    EXPECT_EQ(rig.ops_.PcBuffer[1], 0);
    EXPECT_EQ(rig.shown_.Texts(), std::vector<std::string>{"Some BIN code out of range !"});
  }
}

TEST(LoadPcMemory, FileToBufferArithmeticNeverWrapsIntoTheBuffer) {
  FileRig rig(kLinkLpt);
  // Bytes at file addresses 0xFFFFFFF8 on, taken from FileStart 0 to buffer
  // 0x10: their buffer addresses lie above 4 G, not at 8.
  const std::string high = ":02000004FFFFFC\n" + IntelHex(0xFFF8, Counting(8, 0xA0));
  // Every byte falls outside the buffer; with nothing stored the result is 0, unlike the partial
  // loads above, which return 1.
  ASSERT_EQ(rig.Load(rig.folder_.Write("high.hex", high), kFormatIntelHex, 0, 0xFFFFFFFF, 0x10), 0);
  EXPECT_TRUE(AllAre(rig.ops_.PcBuffer, 0, 0x20, 0));
  EXPECT_EQ(rig.shown_.Texts(), std::vector<std::string>{"Some BIN code out of range !"});
  // A record running from 0xFFFFFFFF past 4 G: its later bytes lie outside
  // the range 0-0xFFFF, not at 0.
  rig.shown_.Clear();
  // After the four bytes from 0xFFFFFFFF, an extended address of 0 brings back the low 64 KB for
  // one byte 0x77 at 0x10.
  const std::string top = ":02000004FFFFFC\n:04FFFF00A1A2A3A4B8\n:020000040000FA\n:0100100077";
  ASSERT_EQ(rig.Load(rig.folder_.Write("top.hex", top), kFormatIntelHex, 0, 0xFFFF, 0), 1);
  EXPECT_TRUE(AllAre(rig.ops_.PcBuffer, 0, 0x10, 0));
  // The byte after the address reset lands normally, and the bytes beyond 4 G raise no message.
  EXPECT_EQ(rig.ops_.PcBuffer[0x10], 0x77);
  EXPECT_TRUE(rig.shown_.Shown().empty());
}

TEST(LoadPcMemory, ThePreFillIsSizedByTheDeviceAndStaysInsidePcBuffer) {
  FileRig rig(kLinkCom);
  // A device of 0x21000 bytes pre-fills the buffer up to 0x22000, and byte 0 takes the loaded
  // 0x42.
  rig.SelectDeviceOfSize(0x21000);
  const std::string path = rig.folder_.Write("one.hex", IntelHex(0, {0x42}));
  ASSERT_EQ(rig.Load(path, kFormatIntelHex, 0, 0xFFFF, 0, kFillFF), 1);
  EXPECT_TRUE(AllAre(rig.ops_.PcBuffer, 1, 0x22000, 0xFF));
  EXPECT_EQ(rig.ops_.PcBuffer[0x22000], 0);

  // A PcBuffer smaller than the pre-fill: filled to its end, not past it.
  // A block of its own, so that the sanitizers see a byte past its end.
  rig.ops_.PcBuffer = std::vector<uint8_t>(0x10000);
  // The size the loader is told matches the smaller vector.
  rig.ops_.BufferSizeBytes = 64 * 1024;
  ASSERT_EQ(rig.Load(path, kFormatIntelHex, 0, 0xFFFF, 0, kFillFF), 1);
  // The loader fills within the vector it is given and does not grow it.
  EXPECT_EQ(rig.ops_.PcBuffer.size(), 0x10000u);
  EXPECT_TRUE(AllAre(rig.ops_.PcBuffer, 1, 0x10000, 0xFF));
}

TEST(LoadPcMemory, FilesThatFailOrLoadNothingLeaveTheBufferAlone) {
  FileRig rig(kLinkCom);
  rig.SelectDeviceOfSize(0x1000);
  const std::string& dir = rig.folder_.Path();
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    uint32_t format;
    std::string message;
  } cases[] = {
      {"missing.hex", std::nullopt, kFormatIntelHex, dir + "missing.hex open error!"},
      {"empty.hex", "", kFormatIntelHex, dir + "empty.hex open error"},
      {"bad digit.hex", IntelHex(0, Counting(40), false) + ":02002800G1029B\n", kFormatIntelHex,
       dir + "bad digit.hex format error!\nLine 4: a digit that is not hexadecimal."},
      {"short.s19", "S1130000000102030405060708090A0B0C0D0E0F74\nS214\n", kFormatMotorola,
       dir + "short.s19 format error!\nLine 2: the record is cut short."},
      {"no address.asc", "\x01$A,\n12\x03", kFormatAsciiApostrophe,
       dir + "no address.asc format error!\nLine 1: an address field without digits."},
      {"end only.hex", ":00000001FF\n:0100000001FE\n", kFormatIntelHex, dir + "end only.hex holds no Intel HEX data!"},
      {"text.s19", "nothing here\n", kFormatMotorola, dir + "text.s19 holds no MOTOROLA S Record data!"},
      {"stx.asc", "\x02$A0100,\n12 34\n\x03", kFormatAsciiSpace, dir + "stx.asc has no ASCII-Hex start mark!"},
      {"marks only.asc", "\x12 \x14", kFormatAsciiComma, dir + "marks only.asc holds no ASCII-Hex Comma data!"},
      {"high.hex", ":020000040001F9\n:02000000AABB99\n", kFormatIntelHex,
       dir + "high.hex has no data at file addresses 00000000 to 0000FFFF!"},
      {"short.bin", "0123456789", kFormatBinary, dir + "short.bin has no data at file addresses 00000010 to 0000FFFF!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.shown_.Clear();
    // 0x12000 bytes of 0x5A reach past this device's pre-fill end of 0x11000, so any fill would
    // show.
    std::fill_n(rig.ops_.PcBuffer.begin(), 0x12000, 0x5A);
    std::string path = dir + c.name;
    if (c.bytes) rig.folder_.Write(c.name, *c.bytes);
    // Binary starts at offset 0x10, so the ten-byte short.bin has nothing in range.
    const uint32_t start = c.format == kFormatBinary ? 0x10 : 0;
    // kFill00 is asked for, so a fill on failure would be visible.
    EXPECT_EQ(rig.Load(path, c.format, start, 0xFFFF, 0, kFill00), 0);
    EXPECT_FALSE(rig.loader_->BufferTouched());
    EXPECT_TRUE(AllAre(rig.ops_.PcBuffer, 0, 0x12000, 0x5A));
    ASSERT_EQ(rig.shown_.Shown().size(), 1u);
    EXPECT_EQ(rig.shown_.Shown()[0].text, c.message);
    EXPECT_EQ(rig.shown_.Shown()[0].caption, "");
    EXPECT_EQ(rig.shown_.Shown()[0].icon, Icon::Error);
    EXPECT_EQ(rig.cursor_.depth, 0);
  }
  // A folder is not a file.
  rig.shown_.Clear();
  // The folder path ends in a slash, so the message is that path followed by " open error!".
  EXPECT_EQ(rig.Load(dir, kFormatBinary, 0, 0xFFFF, 0), 0);
  EXPECT_EQ(rig.shown_.LastText(), dir + " open error!");
}

TEST(LoadPcMemory, RefusesAFormatOrFillOutsideTheLists) {
  FileRig rig(kLinkCom);
  const std::string path = rig.folder_.Write("a.hex", IntelHex(0, {1}));
  // Format 8 lies just past the list, and fill 3 just past the fill choices; each refused call
  // shows one box.
  EXPECT_EQ(rig.Load(path, 8, 0, 0xFFFF, 0), 0);
  EXPECT_EQ(rig.Load(path, kFormatIntelHex, 0, 0xFFFF, 0, 3), 0);
  EXPECT_EQ(rig.shown_.Texts(), (std::vector<std::string>{"File Format Select Error !", "Unused Byte Select Error !"}));
  // Only the refusals carry the "LOAD FILE" caption; the file errors above have none.
  EXPECT_EQ(rig.shown_.Shown()[0].caption, "LOAD FILE");
}

// ------------------------------------------------ the programmer's buffer

// Bytes the programmer took in its uploads ('U' records), each without the
// closing 0.
std::vector<std::size_t> UploadSizes(SimRig& rig, uint8_t letter = 'U') {
  std::vector<std::size_t> sizes;
  // Each upload's input ends with one closing 0, which is not counted; an empty input counts 0.
  for (const auto& r : rig.Records(letter)) sizes.push_back(r.in.empty() ? 0 : r.in.size() - 1);
  return sizes;
}

TEST_P(LoadEveryLink, IntelHexGoesToTheInternalBufferRecordByRecord) {
  FileRig rig(GetParam());
  rig.UseInternalBuffer();
  rig.SetZone(0, 0x7FFF);
  // Driver 0x01 is one of those that pre-fill the whole internal buffer up to 0x1FCFF.
  rig.ops_.CurDriverId = 0x01;
  auto& internal = rig.InternalBuffer();
  std::fill(internal.begin(), internal.end(), 0x5A);
  // 0x40.. at 0x1F8..0x227; from FileStart 0x200 that gives 0x28 bytes, 0x48 on, at buffer 0x1000.
  const std::string path = rig.folder_.Write("prog.hex", IntelHex(0x1F8, Counting(0x30, 0x40)));
  rig.Forget();
  ASSERT_EQ(rig.Load(path, kFormatIntelHex, 0x200, 0xFFFF, 0x1000, kFillFF), 1);
  EXPECT_TRUE(rig.shown_.Shown().empty()) << rig.shown_.LastText();
  // The pre-fill: 0 to 0x1FCFF for this driver.
  EXPECT_TRUE(AllAre(internal, 0, 0x1000, 0xFF));
  EXPECT_EQ(Slice(internal, 0x1000, 0x28), Counting(0x28, 0x48));
  EXPECT_TRUE(AllAre(internal, 0x1028, 0x1FD00, 0xFF));
  EXPECT_EQ(internal[0x1FD00], 0x5A);
  ASSERT_EQ(rig.Records('v').size(), 1u);
  if (GetParam() == kLinkUsb) {
    // The whole 128 KB comes over and goes back in four blocks each way.
    EXPECT_EQ(rig.Records('D').size(), 4u);
    EXPECT_EQ(UploadSizes(rig), (std::vector<std::size_t>(4, 0x8000)));
    EXPECT_EQ(rig.status_.texts,
              (std::vector<std::string>{"Download buffer ...", "Loading Intel HEX file", "Upload buffer ..."}));
    EXPECT_EQ(Slice(rig.ops_.PcBuffer, 0x1000, 0x28), Counting(0x28, 0x48));
  } else {
    // Records of 16: the one straddling FileStart gives 8 bytes.
    EXPECT_EQ(rig.Records('D').size(), 0u);
    // The records cover 0x1F8-0x207, 0x208-0x217 and 0x218-0x227; only 8 bytes of the first lie at
    // or past 0x200.
    EXPECT_EQ(UploadSizes(rig), (std::vector<std::size_t>{8, 16, 16}));
    EXPECT_EQ(rig.status_.texts, std::vector<std::string>{"Loading Intel HEX file"});
  }
}

TEST_P(LoadEveryLink, AsciiHexAndBinaryReachTheInternalBufferWithTheZonePreFill) {
  FileRig rig(GetParam());
  rig.UseInternalBuffer();
  // The third argument places the zone: the checks show the fill covering 0x300 to 0x6FF, the
  // zone's 0x400 bytes.
  rig.SetZone(0x100, 0x4FF, 0x300);
  rig.ops_.CurDriverId = 0x07;  // fills only its Target Zone
  auto& internal = rig.InternalBuffer();
  std::fill(internal.begin(), internal.end(), 0x5A);
  std::vector<uint8_t> data = Counting(80, 0x10);
  // The first 40 bytes sit at file address 0x40, the next 40 at 0x80 under a second address field,
  // and 0x14 ends the SMS form.
  std::string text = AsciiHex(0x40, Slice(data, 0, 40));
  text.pop_back();  // no end mark yet: a second address field follows
  text += "$A0080,\r\n";
  for (std::size_t i = 40; i < 80; ++i) text += (i == 40 ? "" : " ") + Hex({data[i]});
  text += "\x14";
  rig.Forget();
  // FileStart 0x40 maps 0x40 to buffer 0x400 and 0x80 to 0x440, so the data ends at 0x468.
  ASSERT_EQ(rig.Load(rig.folder_.Write("a b.asc", text), kFormatAsciiSms, 0x40, 0xFFFF, 0x400, kFill00), 1);
  EXPECT_TRUE(rig.shown_.Shown().empty()) << rig.shown_.LastText();
  EXPECT_TRUE(AllAre(internal, 0x300, 0x400, 0x00));
  EXPECT_EQ(Slice(internal, 0x400, 40), Slice(data, 0, 40));
  EXPECT_EQ(Slice(internal, 0x440, 40), Slice(data, 40, 40));
  EXPECT_TRUE(AllAre(internal, 0x468, 0x700, 0x00));
  EXPECT_EQ(internal[0x2FF], 0x5A);
  EXPECT_EQ(internal[0x700], 0x5A);
  if (GetParam() != kLinkUsb) {
    // Each 40-byte block goes up as 32 then 8 on COM and LPT.
    EXPECT_EQ(UploadSizes(rig), (std::vector<std::size_t>{32, 8, 32, 8}));
  }

  // Binary: a chunk at a time on every link, USB too.
  std::vector<uint8_t> bin(0x9000);
  for (std::size_t i = 0; i < bin.size(); ++i) bin[i] = static_cast<uint8_t>(i ^ (i >> 8));
  rig.Forget();
  // Offsets 0x10-0x8FFF give 0x8FF0 bytes at buffer 0x10000.
  ASSERT_EQ(rig.Load(rig.folder_.Write("b.bin", bin), kFormatBinary, 0x10, 0x8FFF, 0x10000), 1);
  EXPECT_EQ(Slice(internal, 0x10000, 0x8FF0), Slice(bin, 0x10, 0x8FF0));
  EXPECT_EQ(rig.Records('D').size(), GetParam() == kLinkUsb ? 4u : 0u);  // only the earlier mirror
  std::vector<std::size_t> sizes;
  for (const auto& r : rig.Taken())
    if (r.letter == 'U') sizes.push_back(r.in.size() - 1);
  // The 0x8FF0 bytes go up as one upload of 0x7FF0 and one of 0x1000.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{0x7FF0, 0x1000}));
}

// A programmer-held buffer is pre-filled over the Target Zone for some
// drivers, over the programmer's buffer up to 0x1FCFF for the others.
TEST(LoadProgrammer, ThePreFillCoversTheZoneOrTheWholeBufferByDriver) {
  struct Case {
    uint32_t driverId;
    bool zone;
  };
  // true means the driver fills only its Target Zone; false means it fills the buffer up to
  // 0x1FCFF.
  const Case cases[] = {{0x07, true},  {0x13, true},  {0x19, true}, {0x1A, true}, {0x1B, true},
                        {0x22, true},  {0x27, true},  {0x58, true}, {0x59, true}, {0x5D, true},
                        {0x01, false}, {0x14, false}, {0x5C, false}};
  FileRig rig(kLinkCom);
  rig.UseInternalBuffer();
  rig.SetZone(0x100, 0x4FF, 0x300);
  auto& internal = rig.InternalBuffer();
  const std::string path = rig.folder_.Write("small.bin", Counting(16, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE("driver " + Hex({static_cast<uint8_t>(c.driverId)}));
    rig.ops_.CurDriverId = c.driverId;
    std::fill(internal.begin(), internal.end(), 0x5A);
    ASSERT_EQ(rig.Load(path, kFormatBinary, 0, 0xF, 0x10000, kFill00), 1);
    EXPECT_EQ(Slice(internal, 0x10000, 16), Counting(16, 1));
    // Every driver fills the zone at 0x300-0x6FF.
    EXPECT_TRUE(AllAre(internal, 0x300, 0x700, 0x00));
    if (c.zone) {
      EXPECT_EQ(internal[0x2FF], 0x5A);
      EXPECT_EQ(internal[0x700], 0x5A);
    } else {
      // Around the 16 loaded bytes, the whole buffer up to 0x1FCFF is filled.
      EXPECT_TRUE(AllAre(internal, 0, 0x10000, 0x00));
      EXPECT_TRUE(AllAre(internal, 0x10010, 0x1FD00, 0x00));
    }
    // No driver fills at or above 0x1FD00.
    EXPECT_EQ(internal[0x1FD00], 0x5A);
  }
}

TEST_P(LoadEveryLink, DataBeyondTheInternalBufferIsNotSent) {
  FileRig rig(GetParam());
  rig.UseInternalBuffer();
  rig.SetZone(0, 0xFFF);
  auto& internal = rig.InternalBuffer();
  std::fill(internal.begin(), internal.end(), 0x5A);
  const std::string path = rig.folder_.Write("end.hex", IntelHex(0, Counting(0x20, 1)));
  // The buffer is 128 KB, so only the first 16 of the 0x20 bytes at 0x1FFF0 fit.
  ASSERT_EQ(rig.Load(path, kFormatIntelHex, 0, 0xFFFF, 0x1FFF0), 1);
  EXPECT_EQ(Slice(internal, 0x1FFF0, 16), Counting(16, 1));
  // The remaining bytes are neither sent nor wrapped to the start.
  EXPECT_EQ(internal[0], 0x5A);
  EXPECT_EQ(rig.shown_.Texts(), std::vector<std::string>{"Some BIN code out of range !"});
}

TEST(LoadProgrammer, TheSramCardTakesItsBatchesByCommandG) {
  sim::programmer::EngineConfig config;
  config.sramCardKB = 256;
  FileRig rig(kLinkCom, config);
  rig.UseSramCard(256);
  rig.SetZone(0, 0xFFF);
  auto& card = rig.SramCard();
  ASSERT_EQ(card.size(), 256u * 1024);
  // An S2 record with a 24-bit address of 0x030000 and four bytes, then the S8 end record.
  const std::string path = rig.folder_.Write("card.s19", "S2080300000A0B0C0DB6\nS804000000FB\n");
  // File address 0x30000 maps to card offset 0x30004.
  ASSERT_EQ(rig.Load(path, kFormatMotorola, 0x30000, 0x3FFFF, 0x30004), 1);
  EXPECT_EQ(Slice(card, 0x30004, 4), (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_EQ(rig.Records('g').size(), 1u);
  EXPECT_TRUE(rig.shown_.Shown().empty()) << rig.shown_.LastText();
}

TEST(LoadProgrammer, AUsbMirroredLoadStopsWhenItsDownloadFails) {
  FileRig rig(kLinkUsb);
  rig.UseInternalBuffer();
  rig.SetZone(0, 0xFFF);
  auto& internal = rig.InternalBuffer();
  std::fill(internal.begin(), internal.end(), 0x5A);
  std::fill(rig.ops_.PcBuffer.begin(), rig.ops_.PcBuffer.end(), 0x11);
  rig.prog_->AddFault(*sim::programmer::ParseFaultSpec("D@2#100:drop", nullptr));
  const std::string path = rig.folder_.Write("m.hex", IntelHex(0, Counting(16)));
  // The download fails before anything is loaded, so the load returns 0.
  EXPECT_EQ(rig.Load(path, kFormatIntelHex, 0, 0xFFFF, 0), 0);
  EXPECT_EQ(rig.shown_.Texts(), std::vector<std::string>{"ERROR"});
  EXPECT_EQ(rig.shown_.Shown()[0].caption, "DOWNLOAD");
  EXPECT_EQ(rig.Records('U').size(), 0u);  // the stale mirror never goes back
  EXPECT_TRUE(AllAre(internal, 0, internal.size(), 0x5A));
  // The progress bar is reset and the cursor restored on failure too.
  EXPECT_EQ(rig.status_.percents.back(), 0);
  EXPECT_EQ(rig.cursor_.depth, 0);
}

TEST_P(LoadEveryLink, AFailedUploadEndsTheLoadWithOneBox) {
  FileRig rig(GetParam());
  rig.UseInternalBuffer();
  rig.SetZone(0, 0xFFF);
  const std::string path = rig.folder_.Write("p.hex", IntelHex(0, Counting(0x100)));
  // With the cable pulled, USB fails at its first download and COM and LPT at the first upload,
  // hence the different captions.
  rig.prog_->PullCable();
  EXPECT_EQ(rig.Load(path, kFormatIntelHex, 0, 0xFFFF, 0), 0);
  ASSERT_EQ(rig.shown_.Texts(), std::vector<std::string>{"ERROR"});
  EXPECT_EQ(rig.shown_.Shown()[0].caption, GetParam() == kLinkUsb ? "DOWNLOAD" : "UPLOAD");
}

// LinkName gives each instance the name of its link.
INSTANTIATE_TEST_SUITE_P(Links, LoadEveryLink, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), LinkName);

}  // namespace
}  // namespace zolvek::testing
