// The editor's range dialogs: their checks in order with their messages and
// what each remembers, their work on PcBuffer and, in blocks of 32 KB, on
// the programmer-held buffer of the simulated programmer (what it sent, in
// which order, and where a failed transfer stops it).
#include "programmer/ui/core/editor/editor_range_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "tests/programmer/ui/core/editor/editor_rig.h"

namespace zolvek::testing {
namespace {

// Builds the expected transfer log for a run of consecutive blocks: each entry starts where the
// previous one ended. For example, Blocks('U', 0x100, {32768, 32768, 4464}) gives writes at 0x100,
// 0x8100 and 0x10100.
std::vector<Transfer> Blocks(char kind, uint32_t start, std::initializer_list<uint32_t> counts) {
  std::vector<Transfer> out;
  for (uint32_t n : counts) {
    out.push_back({kind, start, n});
    start += n;
  }
  return out;
}

class RangeDialogsTest : public ::testing::Test {
protected:
  // EditorRanges is reset so every remembered start and end begins at zero. The Fill cases below
  // rely on that zero end.
  explicit RangeDialogsTest(int32_t kind = kLinkLpt) : rig_(kind) { rig_.ops_.EditorRanges = {}; }
  std::vector<uint8_t>& Pc() { return rig_.ops_.PcBuffer; }
  // Each helper builds a fresh dialog, so state carries from call to call only through rig_
  // (remembered ranges and editor state), never through the dialog object.
  bool Fill(const std::string& s, const std::string& e, const std::string& d) {
    return FillDialog(rig_.Parts()).Ok({s, e, d}, rig_.host_);
  }
  bool Move(const std::string& s, const std::string& e, const std::string& d) {
    return MoveDialog(rig_.Parts()).Ok({s, e, d}, rig_.host_);
  }
  bool Swap(SwapCommand c, const std::string& s, const std::string& e) {
    return SwapDialog(rig_.Parts(), c).Ok({s, e}, rig_.host_);
  }
  const EditorRangeDefaults& Ranges() const { return rig_.ops_.EditorRanges; }
  platform::Message LastBox() const { return rig_.shown_.Shown().back(); }
  EditorRig rig_;
};

TEST_F(RangeDialogsTest, OpenWithTheirRememberedValues) {
  EditorRangeDefaults& r = rig_.ops_.EditorRanges;
  r.FillStart = r.JumpStart = r.MoveStart = r.SwapStart = r.SumStart = r.SearchStart = r.DumpStart = 0x1F000;
  r.FillEnd = r.MoveEnd = r.SwapEnd = r.SumEnd = r.SearchEnd = r.DumpEnd = 0x1F3FF;
  r.MoveDest = 0x2000;
  rig_.editor_.FillValue = 0x1207;
  EXPECT_EQ(FillDialog(rig_.Parts()).Opening().start, "0001F000");
  EXPECT_EQ(FillDialog(rig_.Parts()).Opening().end, "0001F3FF");
  // FillValue 0x1207 opens as "07": only its low byte appears in the data field.
  EXPECT_EQ(FillDialog(rig_.Parts()).Opening().data, "07");
  EXPECT_EQ(JumpDialog(rig_.Parts()).Opening(), "0001F000");
  EXPECT_EQ(MoveDialog(rig_.Parts()).Opening().dest, "00002000");
  EXPECT_STREQ(SwapDialog(rig_.Parts(), SwapCommand::CalcSum).Title(), "Check Sum");
  EXPECT_STREQ(SwapDialog(rig_.Parts(), SwapCommand::ByteSwap).Title(), "Byte Swap");
  EXPECT_STREQ(SwapDialog(rig_.Parts(), SwapCommand::NibbleSwap).Title(), "Nibble Swap");
  // The fill byte starts as 0xFFFF.
  EXPECT_EQ(EditorState{}.FillValue, 0xFFFF);
}

// The cases share the rig and run in order, so what a failed case stores carries into the next.
// "end below start" keeps start 0x200 with end 0. The empty start then takes 0x10, stored by "end
// past the buffer", and F lies below it. "no data" stores its range yet fails on the data.
TEST_F(RangeDialogsTest, FillChecksItsFieldsInOrder) {
  struct Case {
    const char* what;
    const char *start, *end, *data;
    const char* message;  // null: filled
    uint32_t rememberedStart, rememberedEnd;
  } cases[] = {
      {"end below start", "200", "1FF", "A5", kEndInputError, 0x200, 0},
      {"start past the buffer", "100000", "100000", "A5", kStartInputError, 0x200, 0},
      {"end past the buffer", "10", "100000", "A5", kEndInputError, 0x10, 0},
      {"an empty start is the remembered one", "", "F", "A5", kEndInputError, 0x10, 0},
      {"no data", "10", "1F", "", kFillDataError, 0x10, 0x1F},
      {"filled", "100", "1FF", "A5", nullptr, 0x100, 0x1FF},
  };
  for (const Case& c : cases) {
    rig_.shown_.Clear();
    const bool ok = Fill(c.start, c.end, c.data);
    // A dialog closes (returns true) only in the case that has no message.
    EXPECT_EQ(ok, c.message == nullptr) << c.what;
    if (c.message) {
      EXPECT_EQ(LastBox().text, c.message) << c.what;
      EXPECT_EQ(LastBox().caption, "FILL") << c.what;
      EXPECT_EQ(LastBox().icon, platform::Icon::Error) << c.what;
    }
    EXPECT_EQ(Ranges().FillStart, c.rememberedStart) << c.what;
    EXPECT_EQ(Ranges().FillEnd, c.rememberedEnd) << c.what;
  }
  // After the loop, only the "filled" case has written: 0x100..0x1FF hold A5 and the neighbours
  // 0xFF and 0x200 are untouched. A jump to the fill start is requested.
  EXPECT_EQ(Pc()[0xFF], 0x00);
  EXPECT_EQ(Pc()[0x100], 0xA5);
  EXPECT_EQ(Pc()[0x1FF], 0xA5);
  EXPECT_EQ(Pc()[0x200], 0x00);
  EXPECT_TRUE(rig_.editor_.EditorJumpPending);
  EXPECT_EQ(rig_.editor_.EditorJumpAddress, 0x100u);
  // One digit is a byte too.
  ASSERT_TRUE(Fill("0", "0", "7"));
  EXPECT_EQ(Pc()[0], 0x07);
  EXPECT_EQ(rig_.editor_.FillValue, 0x07);
  EXPECT_TRUE(rig_.Transfers().empty());
}

TEST_F(RangeDialogsTest, JumpTakesAnyAddressOfTheBuffer) {
  // 0xFFFFF is the last address of the 1 MB PcBuffer and 0x100000 is one past it. The empty field
  // afterwards reuses the remembered 0xFFFFF.
  EXPECT_TRUE(JumpDialog(rig_.Parts()).Ok("FFFFF"));
  EXPECT_EQ(rig_.editor_.EditorJumpAddress, 0xFFFFFu);
  EXPECT_FALSE(JumpDialog(rig_.Parts()).Ok("100000"));
  EXPECT_EQ(LastBox().text, kStartInputError);
  EXPECT_EQ(LastBox().caption, "JUMP ADDRESS");
  EXPECT_TRUE(JumpDialog(rig_.Parts()).Ok(""));  // the remembered one
  EXPECT_EQ(Ranges().JumpStart, 0xFFFFFu);
}

TEST_F(RangeDialogsTest, MoveCopiesAsThroughASeparateBuffer) {
  std::iota(Pc().begin(), Pc().begin() + 0x20, 0);
  ASSERT_TRUE(Move("0", "F", "8"));
  for (int k = 0; k < 16; ++k) EXPECT_EQ(Pc()[0x08 + k], k) << k;
  std::iota(Pc().begin(), Pc().begin() + 0x20, 0);
  ASSERT_TRUE(Move("8", "17", "0"));
  for (int k = 0; k < 16; ++k) EXPECT_EQ(Pc()[k], 8 + k) << k;
  EXPECT_EQ(rig_.editor_.EditorJumpAddress, 0u);
  // The whole copy must fit.
  EXPECT_FALSE(Move("0", "F", "FFFF1"));
  EXPECT_EQ(LastBox().text, "Destiation address input error!");
  EXPECT_EQ(LastBox().icon, platform::Icon::Question);
  EXPECT_EQ(LastBox().caption, "MOVE");
  EXPECT_TRUE(Move("0", "F", "FFFF0"));
  EXPECT_EQ(Ranges().MoveDest, 0xFFFF0u);
}

TEST_F(RangeDialogsTest, SwapsOnPcMemory) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x0F};
  std::memcpy(Pc().data(), bytes, sizeof bytes);
  ASSERT_TRUE(Swap(SwapCommand::ByteSwap, "0", "3"));
  EXPECT_EQ(Hex({Pc().begin(), Pc().begin() + 6}), "22 11 44 33 55 0F");
  // An odd count leaves its last byte alone, also at the buffer's end.
  ASSERT_TRUE(Swap(SwapCommand::ByteSwap, "0", "4"));
  EXPECT_EQ(Hex({Pc().begin(), Pc().begin() + 6}), "11 22 33 44 55 0F");
  Pc()[0xFFFFD] = 1;
  Pc()[0xFFFFE] = 2;
  Pc()[0xFFFFF] = 3;
  ASSERT_TRUE(Swap(SwapCommand::ByteSwap, "FFFFD", "FFFFF"));
  EXPECT_EQ(Hex({Pc().end() - 3, Pc().end()}), "02 01 03");
  ASSERT_TRUE(Swap(SwapCommand::NibbleSwap, "5", "5"));
  EXPECT_EQ(Pc()[5], 0xF0);
  // Both swaps share one range, with their own messages.
  EXPECT_EQ(Ranges().SwapStart, 5u);
  EXPECT_EQ(SwapDialog(rig_.Parts(), SwapCommand::ByteSwap).Opening().start, "00000005");
  // A failed swap still stores the start it accepted. The failing nibble swap's start 6 is what
  // ByteSwap then opens with.
  EXPECT_FALSE(Swap(SwapCommand::ByteSwap, "100000", ""));
  EXPECT_EQ(LastBox().text, kStartError);
  EXPECT_EQ(LastBox().caption, "SWAP");
  EXPECT_FALSE(Swap(SwapCommand::NibbleSwap, "6", "5"));
  EXPECT_EQ(LastBox().text, kEndInputError);
  EXPECT_EQ(SwapDialog(rig_.Parts(), SwapCommand::ByteSwap).Opening().start, "00000006");
}

TEST_F(RangeDialogsTest, CalcSumShowsTheSumAndRequestsNoJump) {
  std::fill_n(Pc().begin() + 0x40, 16, 0xFF);
  ASSERT_TRUE(Swap(SwapCommand::CalcSum, "40", "4F"));
  // Sixteen 0xFF bytes sum to 0xFF0, shown as four hex digits between four spaces on each side.
  // CalcSum leaves EditorJumpPending false.
  EXPECT_EQ(LastBox().text, "    Checksum = 0FF0    ");
  EXPECT_EQ(LastBox().caption, "CHECKSUM");
  EXPECT_EQ(LastBox().icon, platform::Icon::None);
  EXPECT_FALSE(rig_.editor_.EditorJumpPending);
  EXPECT_FALSE(Swap(SwapCommand::CalcSum, "50", "4F"));
  EXPECT_EQ(LastBox().text, kEndError);
  EXPECT_EQ(LastBox().caption, "CHECKSUM");
}

// A device of family 0x11 with BufferEnd 0xFFFF: the byte at 0x10000 is left
// out of every sum, and only the bytes asked for are summed.
TEST_F(RangeDialogsTest, CalcSumLeavesOutTheByteAfterTheEndForItsFamilies) {
  // Selects the first device type of family 0x11 in the tables; the test stops if none exists.
  bool found = false;
  for (uint32_t m = 0; m < ManufacturerCount && !found; ++m)
    for (uint32_t t = 0; t < TypeCount(m) && !found; ++t)
      if (FindDeviceType(m, t)->family == 0x11) {
        rig_.ops_.SelectedMfr = m;
        rig_.ops_.SelectedType[m] = t;
        found = true;
      }
  ASSERT_TRUE(found);
  rig_.ops_.BufferStart = 0;
  rig_.ops_.BufferEnd = 0xFFFF;
  // Each byte holds the low byte of its address, and 0x10000 is set to 0x80. A sum that wrongly
  // includes that byte therefore differs from the expected one.
  for (uint32_t a = 0xFFE0; a < 0x10020; ++a) Pc()[a] = static_cast<uint8_t>(a);
  Pc()[0x10000] = 0x80;
  // Recomputes the expected message: the 16-bit sum of s..e without the skipped address. For
  // 10000..10000 this gives "Checksum = 0000".
  auto sum = [&](uint32_t s, uint32_t e, uint32_t skip) {
    uint32_t total = 0;
    for (uint32_t a = s; a <= e; ++a)
      if (a != skip) total += Pc()[a];
    char text[32];
    std::snprintf(text, sizeof text, "    Checksum = %04X    ", total & 0xFFFF);
    return std::string(text);
  };
  struct Case {
    const char *start, *end;
    uint32_t s, e;
  } cases[] = {
      {"FFF0", "10010", 0xFFF0, 0x10010},  // across: without 0x10000
      {"10005", "10010", 0x10005, 0x10010},  // beyond: exactly these
      {"FFF0", "10000", 0xFFF0, 0x10000},  // ends on the left-out byte
      {"10000", "10000", 0x10000, 0x10000},  // only the left-out byte: 0
      {"FFE0", "FFEF", 0xFFE0, 0xFFEF},  // inside: all of them
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Swap(SwapCommand::CalcSum, c.start, c.end));
    EXPECT_EQ(LastBox().text, sum(c.s, c.e, 0x10000)) << c.start << "-" << c.end;
  }
}

// --- the programmer-held buffer ---

class HeldRangeDialogsTest : public ::testing::TestWithParam<int32_t> {
protected:
  // The held buffer is filled with byte a = a*7+1, as the checks at 782 and 785 show. The log is
  // then cleared so only the dialog's transfers are compared.
  HeldRangeDialogsTest() : rig_(GetParam()) {
    rig_.UseInternalBuffer();
    rig_.FillInternal();
    rig_.Forget();
  }
  std::vector<uint8_t>& Held() { return rig_.InternalBuffer(); }
  bool Ok(SwapCommand c, const std::string& s, const std::string& e) {
    return SwapDialog(rig_.Parts(), c).Ok({s, e}, rig_.host_);
  }
  EditorRig rig_;
};

TEST_P(HeldRangeDialogsTest, FillWritesWholeBlocksThenTheRest) {
  // 0x100..0x1126F is 0x11170 = 70000 bytes: two 32 KB blocks and 4464 more, all writes with no
  // reads. The percents truncate: 32768*100/70000 gives 46 and 65536*100/70000 gives 93.
  ASSERT_TRUE(FillDialog(rig_.Parts()).Ok({"100", "1126F", "5A"}, rig_.host_));  // 70000 bytes
  EXPECT_EQ(rig_.Transfers(), Blocks('U', 0x100, {32768, 32768, 4464}));
  EXPECT_EQ(Held()[0xFF], static_cast<uint8_t>(0xFF * 7 + 1));
  EXPECT_EQ(Held()[0x100], 0x5A);
  EXPECT_EQ(Held()[0x1126F], 0x5A);
  EXPECT_EQ(Held()[0x11270], static_cast<uint8_t>(0x11270 * 7 + 1));
  EXPECT_EQ(rig_.status_.texts.back(), kFillActivity);
  EXPECT_EQ(rig_.host_.percents, (std::vector<int>{46, 93, 100}));
  EXPECT_EQ(rig_.host_.depth, 0);
}

TEST_P(HeldRangeDialogsTest, MoveCopiesOverlappingBlocksRight) {
  std::vector<uint8_t> expected(Held());
  std::memmove(&expected[0x1100], &expected[0x1000], 0x12345);
  ASSERT_TRUE(MoveDialog(rig_.Parts()).Ok({"1000", "13344", "1100"}, rig_.host_));
  // The rest first, then the whole blocks from the last.
  const uint32_t rest = 0x12345 - 2 * 32768;
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0x11000, rest},
                                                     {'U', 0x11100, rest},
                                                     {'D', 0x9000, 32768},
                                                     {'U', 0x9100, 32768},
                                                     {'D', 0x1000, 32768},
                                                     {'U', 0x1100, 32768}}));
  EXPECT_TRUE(Held() == expected);
  EXPECT_EQ(rig_.status_.texts.back(), kMoveActivity);
  // Downwards from the first block.
  std::memmove(&expected[0x100], &expected[0x180], 0x9000);
  ASSERT_TRUE(MoveDialog(rig_.Parts()).Ok({"180", "917F", "100"}, rig_.host_));
  EXPECT_TRUE(Held() == expected);
  EXPECT_EQ(rig_.editor_.EditorJumpAddress, 0x100u);
}

TEST_P(HeldRangeDialogsTest, MoveStopsAtTheFirstFailedTransfer) {
  rig_.Fault("D@2#3:drop");
  std::vector<uint8_t> before(Held());
  // Three 32 KB blocks move to 0x4000. The top block (0x10000 to 0x14000) completes, the next read
  // fails and no transfer follows. Ok is still true and one ERROR box is shown.
  ASSERT_TRUE(MoveDialog(rig_.Parts()).Ok({"0", "17FFF", "4000"}, rig_.host_));
  // The last block went over; the next one's read failed and nothing followed.
  EXPECT_EQ(rig_.Transfers(),
            (std::vector<Transfer>{{'D', 0x10000, 32768}, {'U', 0x14000, 32768}, {'D', 0x8000, 32768}}));
  EXPECT_EQ(rig_.Boxes(), (std::vector<std::string>{"ERROR"}));
  // 0x4000..0x13FFF lies below the one written block, so it must still hold its old bytes.
  EXPECT_TRUE(std::equal(before.begin() + 0x4000, before.begin() + 0x14000, Held().begin() + 0x4000));
  EXPECT_NE(rig_.host_.percents.back(), 100);
}

TEST_P(HeldRangeDialogsTest, SwapsReadOnlyTheBytesTheyChange) {
  // 0x2000..0xA004 is 32773 bytes: one block and 5 more, each read just before its write. Nothing
  // outside the range is read.
  const uint32_t count = 32768 + 5;
  std::vector<uint8_t> expected(Held());
  SwapBytePairs(&expected[0x2000], 32768);
  SwapBytePairs(&expected[0x2000 + 32768], 5);  // the odd last byte stays
  ASSERT_TRUE(Ok(SwapCommand::ByteSwap, "2000", "A004"));
  EXPECT_EQ(rig_.Transfers(),
            (std::vector<Transfer>{{'D', 0x2000, 32768}, {'U', 0x2000, 32768}, {'D', 0xA000, 5}, {'U', 0xA000, 5}}));
  EXPECT_TRUE(Held() == expected);
  EXPECT_EQ(rig_.status_.texts.back(), kSwapActivity);
  SwapNibbles(&expected[0x2000], count);
  ASSERT_TRUE(Ok(SwapCommand::NibbleSwap, "2000", "A004"));
  EXPECT_TRUE(Held() == expected);
  // A range that ends on the buffer's last byte reads nothing past it.
  rig_.Forget();
  // The held buffer is 0x20000 bytes, so 0x1FFFE..0x1FFFF reads and writes exactly its last two
  // bytes.
  ASSERT_TRUE(Ok(SwapCommand::NibbleSwap, "1FFFE", "1FFFF"));
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0x1FFFE, 2}, {'U', 0x1FFFE, 2}}));
  EXPECT_TRUE(rig_.Boxes().empty());
}

TEST_P(HeldRangeDialogsTest, SwapsStopAtTheFirstFailedTransfer) {
  rig_.Fault("D@1#7:drop");
  std::vector<uint8_t> before(Held());
  // A failure on the first read leaves one transfer logged and the buffer unchanged.
  ASSERT_TRUE(Ok(SwapCommand::NibbleSwap, "0", "FFFF"));
  EXPECT_EQ(rig_.Transfers().size(), 1u);
  EXPECT_TRUE(Held() == before);
  EXPECT_EQ(rig_.Boxes(), (std::vector<std::string>{"ERROR"}));
}

TEST_P(HeldRangeDialogsTest, CalcSumAsksTheProgrammer) {
  std::fill_n(Held().begin() + 0x40, 16, 0xFF);
  // On the held buffer the sum is still shown, though no 'D' or 'U' transfer is logged.
  ASSERT_TRUE(Ok(SwapCommand::CalcSum, "40", "4F"));
  EXPECT_EQ(rig_.shown_.Texts().back(), "    Checksum = 0FF0    ");
  EXPECT_TRUE(rig_.Transfers().empty());
}

// Each held-buffer test runs once per simulated link: COM, LPT and USB.
INSTANTIATE_TEST_SUITE_P(Links, HeldRangeDialogsTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
