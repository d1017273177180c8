// The sample buffer files in samples/buffer: each loads the program of
// samples/BLINK.HEX byte for byte, and each is what the writers make of it
// today (tools/make-buffer-samples). The writers and the readers agree on
// images with gaps and, where the format reaches, above 64 KB.
#include <gtest/gtest.h>

#include <random>

#include "tests/programmer/ui/core/files/buffer_file_rig.h"
#include "tests/programmer/ui/core/files/buffer_file_writers.h"

namespace zolvek::testing {
namespace {

// The samples folder is found relative to the fixtures folder that the build defines.
const std::string kSamples = std::string(VX_FIXTURES_DIR) + "/../../samples/";

struct Sample {
  const char* name;
  uint32_t format;
};
const Sample kBufferSamples[] = {
    {"blink.hex", kFormatIntelHex},
    {"blink.s19", kFormatMotorola},
    {"blink_space.asc", kFormatAsciiSpace},
    {"blink_percent.asc", kFormatAsciiPercent},
    {"blink_apostrophe.asc", kFormatAsciiApostrophe},
    {"blink_sms.asc", kFormatAsciiSms},
    {"blink_comma.asc", kFormatAsciiComma},
    {"blink.bin", kFormatBinary},
};

TEST(BufferSamples, EachLoadsTheBlinkProgramAndIsUpToDate) {
  // The reference program is read as address-byte pairs and must be of real size.
  const BufferImage program = ReadBufferImage(kFormatIntelHex, ScratchFolder::Read(kSamples + "BLINK.HEX"));
  ASSERT_GT(program.size(), 100u);
  // Expected 64 KB image: 0xFF where BLINK.HEX has no data, as kFillFF leaves it.
  std::vector<uint8_t> expected(0x10000, 0xFF);
  for (const auto& [a, b] : program) expected[a] = b;
  const std::vector<uint8_t> bin = WriteBinary(program);
  for (const Sample& s : kBufferSamples) {
    SCOPED_TRACE(s.name);
    // A fresh rig per sample, so no sample sees another's buffer.
    FileRig rig(kLinkCom);
    const std::string path = kSamples + "buffer/" + s.name;
    ASSERT_EQ(rig.Load(path, s.format, 0, 0xFFFF, 0, kFillFF), 1);
    EXPECT_TRUE(rig.shown_.Shown().empty()) << rig.shown_.LastText();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rig.ops_.PcBuffer.begin()));
    const std::string file = ScratchFolder::Read(path);
    std::string made;
    switch (s.format) {
      case kFormatIntelHex: made = WriteIntelHex(program); break;
      case kFormatMotorola: made = WriteSRecords(program, "blink"); break;
      case kFormatBinary: made.assign(bin.begin(), bin.end()); break;
      default: made = WriteAsciiHex(program, s.format); break;
    }
    // Each sample must match the writers' output byte for byte.
    EXPECT_EQ(file, made) << "run tools/make-buffer-samples";
  }
}

TEST(BufferWriters, WhatTheyWriteTheReadersReadBack) {
  // Fixed seed, so every run tests the same images.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    BufferImage low, high;
    for (int i = 0; i < 300; ++i) {
      // Four clusters of up to 0x400 bytes, 0x3F00 apart, leave gaps between them.
      const uint32_t a = random() % 0x400 + (random() % 4) * 0x3F00;
      low[a] = static_cast<uint8_t>(random());
      // The high image adds copies 0x80 on and up to two 64 KB pages above, plus bytes in the last
      // 256 of the 32-bit space.
      high[a + (random() % 3) * 0x10000 + 0x80] = static_cast<uint8_t>(random());
      high[0xFFFFFF00u + a % 0x100] = static_cast<uint8_t>(random());
    }
    // Intel HEX and S-records must hold the high image; the ASCII-Hex forms are checked with the
    // low one only.
    EXPECT_EQ(ReadBufferImage(kFormatIntelHex, WriteIntelHex(high)), high);
    EXPECT_EQ(ReadBufferImage(kFormatMotorola, WriteSRecords(high, "x")), high);
    for (uint32_t f = kFormatAsciiSpace; f <= kFormatAsciiComma; ++f)
      EXPECT_EQ(ReadBufferImage(f, WriteAsciiHex(low, f)), low) << f;
  }
}

}  // namespace
}  // namespace zolvek::testing
