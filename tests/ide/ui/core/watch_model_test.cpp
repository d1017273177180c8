// The watch window's logic headless: value and address texts by type, which
// bytes a refresh reads and how, and what a variable shows when its bytes
// could not be read.
#include <gtest/gtest.h>

#include <deque>

#include "ide/ui/core/watch_model.h"
#include "platform/messages.h"
#include "tests/ide/ui/core/watch_fakes.h"

namespace vx930::testing {
namespace {

using T = OmfTypeIndex;
using M = MemorySpace;

// bytes are in memory order; hex and decimal are the texts expected for each base.
struct NumberCase {
  T type;
  std::vector<uint8_t> bytes;
  const char* hex;
  const char* decimal;
};

// The hex text shows the bytes as one word; the decimal text follows the type's sign, so 0xFF 0xFE
// is -2 as tiInt and 65534 as tiUInt. Chars from 0x21 to 0x7E add the quoted character, so 0x20,
// 0x7F and 0x80 show none.
TEST(WatchFormatTest, NumbersByTypeInBothBases) {
  const NumberCase cases[] = {
      {T::tiInt, {0x12, 0x34}, "0x1234", "4660"},
      {T::tiInt, {0xFF, 0xFE}, "0xFFFE", "-2"},
      {T::tiUInt, {0xFF, 0xFE}, "0xFFFE", "65534"},
      {T::tiChar, {0x41}, "0x41 'A'", "65 'A'"},
      {T::tiChar, {0x20}, "0x20", "32"},
      {T::tiChar, {0x21}, "0x21 '!'", "33 '!'"},
      {T::tiChar, {0x7E}, "0x7E '~'", "126 '~'"},
      {T::tiChar, {0x7F}, "0x7F", "127"},
      {T::tiChar, {0x80}, "0x80", "-128"},
      {T::tiUChar, {0x41}, "0x41", "65"},
      {T::tiUChar, {0xFF}, "0xFF", "255"},
      {T::tiLong, {0x80, 0x00, 0x00, 0x01}, "0x80000001", "-2147483647"},
      {T::tiULong, {0xFF, 0xFF, 0xFF, 0xFF}, "0xFFFFFFFF", "4294967295"},
      {T::tiULong, {0x00, 0x01, 0x02, 0x03}, "0x00010203", "66051"},
      // Little-endian floats: b3 is the most significant byte.
      {T::tiFlatLitEdn, {0x00, 0x00, 0xC0, 0x3F}, "0x3FC00000", "1.5"},
      {T::tiDouble, {0xCD, 0xCC, 0xCC, 0x3D}, "0x3DCCCCCD", "0.100000001490116"},
      {T::tiFlatLitEdn, {0x00, 0x00, 0xC0, 0x7F}, "0x7FC00000", "NAN"},
      {T::tiFlatLitEdn, {0x00, 0x00, 0x80, 0xFF}, "0xFF800000", "-INF"},
      // The big-endian float: decimal from b0 first, hex as the word above.
      {T::tiFloatBigEdn, {0x3F, 0xC0, 0x00, 0x00}, "0x0000C03F", "1.5"},
  };
  // The same bytes go through both bases; SCOPED_TRACE names the failing case by its hex text.
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(FormatWatchNumber(c.type, c.bytes.data(), false), c.hex);
    EXPECT_EQ(FormatWatchNumber(c.type, c.bytes.data(), true), c.decimal);
  }
}

// Address text is the space's letter, a colon, at least two hex digits and H; an unknown space (9)
// falls back to N, and 0xABC keeps its three digits.
TEST(WatchFormatTest, AddressTextAndSizes) {
  EXPECT_EQ(WatchAddressText(M::DATA, 0x30), "D:30H");
  EXPECT_EQ(WatchAddressText(M::XDATA, 0x1234), "X:1234H");
  EXPECT_EQ(WatchAddressText(M::BIT, 0x07), "B:07H");
  EXPECT_EQ(WatchAddressText(M::CODE, 0), "C:00H");
  EXPECT_EQ(WatchAddressText(M::IDATA, 0x80), "I:80H");
  EXPECT_EQ(WatchAddressText(M::NUMBER, 5), "N:05H");
  EXPECT_EQ(WatchAddressText(static_cast<M>(9), 0xABC), "N:ABCH");

  // Sizes are the bytes a refresh reads per type: 1 for char and bit, 2 for uint, 4 for float, and
  // 1 for void.
  EXPECT_EQ(WatchValueSize(T::tiChar), 1);
  EXPECT_EQ(WatchValueSize(T::tiBit), 1);
  EXPECT_EQ(WatchValueSize(T::tiUInt), 2);
  EXPECT_EQ(WatchValueSize(T::tiFloatBigEdn), 4);
  EXPECT_EQ(WatchValueSize(T::tiVoid), 1);
}

// Procedures come from every module in the chain and sort without regard to case: Blink, delay,
// MAIN. A null module list gives no names.
TEST(WatchFormatTest, ProcedureNamesAreSortedWithoutRegardToCase) {
  OmfModule m1, m2;
  OmfProcedure a, b, c;
  a.Name = "delay";
  b.Name = "MAIN";
  c.Name = "Blink";
  m1.Procs = &a;
  a.Next = &b;
  m2.Procs = &c;
  m1.Next = &m2;
  EXPECT_EQ(WatchProcedureNames(&m1), (std::vector<std::string>{"Blink", "delay", "MAIN"}));
  EXPECT_TRUE(WatchProcedureNames(nullptr).empty());
}

// The fixture routes messages into messages_ for each test's life and points the target at the
// fake board.
class WatchModelTest : public ::testing::Test {
protected:
  WatchModelTest() : messageScope_(messages_) { target_.ice = &ice_; }

  // A missing row fails the test and returns an empty text, so the caller's comparison fails as
  // well.
  std::string Value(const std::vector<WatchRow>& rows, const std::string& name) {
    for (const WatchRow& r : rows)
      if (r.name == name) return r.value;
    ADD_FAILURE() << "no row " << name;
    return {};
  }

  platform::RecordingMessages messages_;
  platform::ScopedMessages messageScope_;
  ListReadIce ice_;
  FakeWatchTarget target_;
  // model_ takes target_ by reference, so it is declared after it.
  WatchModel model_{target_};
};

// Eight ints at 0x30, 0x32 … 0x3E cover 0x30..0x3F; shared (0x31) and again (0x3F) repeat bytes,
// and last adds 0x40, the 17th. Globals and locals pool into one set, so the first list holds 16
// and the second only 0x40.
TEST_F(WatchModelTest, EachByteIsReadOnceInAscendingListsOfSixteen) {
  SymbolList globals;
  // 17 distinct internal bytes: 0x30..0x3F and 0x40, with overlaps.
  for (int a = 0x30; a < 0x40; a += 2)
    globals.Add(M::DATA, static_cast<uint16_t>(a), T::tiInt, "i" + std::to_string(a));
  globals.Add(M::IDATA, 0x31, T::tiUChar, "shared").Add(M::DATA, 0x40, T::tiUChar, "last");
  SymbolList locals;
  locals.Add(M::DATA, 0x3F, T::tiUChar, "again");
  model_.Refresh(globals.Head(), locals.Head());

  ASSERT_EQ(ice_.reads.size(), 2u);
  EXPECT_EQ(ice_.reads[0].kind, 'I');
  ASSERT_EQ(ice_.reads[0].addresses.size(), 16u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(ice_.reads[0].addresses[k], 0x30 + k);
  EXPECT_EQ(ice_.reads[1].addresses, (std::vector<uint16_t>{0x40}));
}

// 0xFF at 0x30 and 0xFE at 0x31 read as 0xFFFE, high byte first; decimal turns the cached bytes
// into -2 without a new read.
TEST_F(WatchModelTest, IntegersAreBigEndianAndTheBaseOnlyChangesTheText) {
  ice_.iram[0x30] = 0xFF;
  ice_.iram[0x31] = 0xFE;
  SymbolList locals;
  locals.Add(M::DATA, 0x30, T::tiInt, "n");
  model_.Refresh(nullptr, locals.Head());
  EXPECT_EQ(Value(model_.LocalRows(), "n"), "0xFFFE");
  const std::size_t reads = ice_.reads.size();
  model_.SetDecimal(true);
  EXPECT_EQ(Value(model_.LocalRows(), "n"), "-2");
  EXPECT_EQ(ice_.reads.size(), reads) << "switching the base sends no command";
  EXPECT_TRUE(model_.GlobalRows().empty());
}

// An XDATA variable is read from both the 1 KB and the 64 KB lists, then the internal list: K, X,
// I. The 1K setting shows 0x1122 and the 64K setting 0xABCD, both from the same refresh.
TEST_F(WatchModelTest, XdataReadsBothExternalRamsAndShowsTheChosenOne) {
  ice_.ram1k[0x100] = 0x11;
  ice_.ram1k[0x101] = 0x22;
  ice_.xram[0x100] = 0xAB;
  ice_.xram[0x101] = 0xCD;
  SymbolList globals;
  globals.Add(M::XDATA, 0x0100, T::tiInt, "x").Add(M::DATA, 0x08, T::tiUChar, "d");
  model_.Refresh(globals.Head(), nullptr);

  ASSERT_EQ(ice_.reads.size(), 3u);
  EXPECT_EQ(ice_.reads[0].kind, 'K');
  EXPECT_EQ(ice_.reads[1].kind, 'X');
  EXPECT_EQ(ice_.reads[2].kind, 'I');
  EXPECT_EQ(ice_.reads[1].addresses, (std::vector<uint16_t>{0x100, 0x101}));
  EXPECT_EQ(Value(model_.GlobalRows(), "x"), "0x1122");
  model_.SetExRAM64k(true);
  EXPECT_EQ(Value(model_.GlobalRows(), "x"), "0xABCD");
  EXPECT_EQ(ice_.reads.size(), 3u);
}

// The 1 KB RAM has no byte from 0x400 up: such an address never goes into
// its list (a board refuses the whole list, or answers its 1 KB RAM at the
// address modulo 1024). The 1K setting shows there what the external RAM
// list read, as the target's MOVX finds it past the on-chip RAM, and
// "Read Error" only where that read failed.
TEST_F(WatchModelTest, The1kRamIsAskedOnlyForAddressesItHas) {
  // straddle is an int at 0x3FF, so it covers 0x3FF on chip and 0x400 outside; the 1 KB list gets
  // only 0x010 and 0x3FF.
  ice_.ram1k[0x010] = 0x5A;
  ice_.ram1k[0x3FF] = 0x12;
  ice_.ram1k[0x000] = 0x99;  // where 0x400 would land modulo 1024
  ice_.ram1k[0x234] = 0x77;  // and 0x1234
  ice_.xram[0x0010] = 0xC3;
  ice_.xram[0x03FF] = 0x34;
  ice_.xram[0x0400] = 0x56;
  ice_.xram[0x1234] = 0xAB;
  SymbolList globals;
  globals.Add(M::XDATA, 0x1234, T::tiUChar, "high")
      .Add(M::XDATA, 0x0010, T::tiUChar, "low")
      .Add(M::XDATA, 0x03FF, T::tiInt, "straddle");
  model_.Refresh(globals.Head(), nullptr);

  ASSERT_EQ(ice_.reads.size(), 2u);
  EXPECT_EQ(ice_.reads[0].kind, 'K');
  EXPECT_EQ(ice_.reads[0].addresses, (std::vector<uint16_t>{0x010, 0x3FF}));
  // The external list holds all four bytes in ascending order, whatever the setting.
  EXPECT_EQ(ice_.reads[1].addresses, (std::vector<uint16_t>{0x0010, 0x03FF, 0x0400, 0x1234}));
  auto rows = model_.GlobalRows();
  EXPECT_EQ(Value(rows, "low"), "0x5A");
  EXPECT_EQ(Value(rows, "high"), "0xAB");
  // High byte 0x12 from the 1 KB RAM at 0x3FF, low byte 0x56 from the external RAM at 0x400.
  EXPECT_EQ(Value(rows, "straddle"), "0x1256") << "0x3FF on chip, 0x400 outside";
  model_.SetExRAM64k(true);
  rows = model_.GlobalRows();
  EXPECT_EQ(Value(rows, "low"), "0xC3");
  EXPECT_EQ(Value(rows, "high"), "0xAB");
  EXPECT_EQ(Value(rows, "straddle"), "0x3456");
  EXPECT_TRUE(messages_.Texts().empty());

  // Which list failed decides which variables show the error, in 1K.
  model_.SetExRAM64k(false);
  // With X failing, low still reads from the 1 KB RAM and high shows the error; with K failing,
  // the reverse. straddle needs both lists, so it shows the error either way.
  const struct {
    char failing;
    const char* low;
    const char* high;
  } cases[] = {{'X', "0x5A", kWatchReadErrorText}, {'K', kWatchReadErrorText, "0xAB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    ice_.failKind = c.failing;
    model_.Refresh(globals.Head(), nullptr);
    rows = model_.GlobalRows();
    EXPECT_EQ(Value(rows, "low"), c.low);
    EXPECT_EQ(Value(rows, "high"), c.high);
    EXPECT_EQ(Value(rows, "straddle"), kWatchReadErrorText);
  }
  EXPECT_TRUE(messages_.Texts().empty());
}

// A board that never gets ready costs one list read's wait, not one per list.
TEST_F(WatchModelTest, ABoardNeverReadyIsAskedOnceAndEveryValueShowsAnError) {
  // The 17 internal bytes and x would need several lists; the first failed read ends the refresh,
  // so only one is sent.
  ice_.busyForever = true;
  SymbolList globals;
  for (int a = 0x30; a <= 0x40; ++a)
    globals.Add(M::DATA, static_cast<uint16_t>(a), T::tiUChar, "d" + std::to_string(a));
  globals.Add(M::XDATA, 0x10, T::tiUChar, "x");
  model_.Refresh(globals.Head(), nullptr);
  EXPECT_EQ(ice_.reads.size(), 1u);
  // Every row shows the error, and x does so under the 64K setting too.
  for (const WatchRow& row : model_.GlobalRows()) EXPECT_EQ(row.value, kWatchReadErrorText) << row.name;
  model_.SetExRAM64k(true);
  EXPECT_EQ(Value(model_.GlobalRows(), "x"), kWatchReadErrorText);

  ice_.busyForever = false;
  ice_.iram[0x40] = 0x21;
  model_.Refresh(globals.Head(), nullptr);
  // Row names use decimal, so address 0x40 is d64.
  EXPECT_EQ(Value(model_.GlobalRows(), "d64"), "0x21") << "the next refresh asks again";
  EXPECT_TRUE(messages_.Texts().empty());
}

// A uint at 0xFFFF wraps its second byte to 0x0000; the external list sorts 0x0000 first, and the
// value still reads high byte first: 0x12 then 0x34.
TEST_F(WatchModelTest, ExternalAddressesWrapAtSixteenBits) {
  ice_.xram[0xFFFF] = 0x12;
  ice_.xram[0x0000] = 0x34;
  SymbolList globals;
  globals.Add(M::XDATA, 0xFFFF, T::tiUInt, "edge");
  model_.Refresh(globals.Head(), nullptr);
  model_.SetExRAM64k(true);
  ASSERT_EQ(ice_.reads.size(), 2u);
  EXPECT_EQ(ice_.reads[1].addresses, (std::vector<uint16_t>{0x0000, 0xFFFF}));
  EXPECT_EQ(Value(model_.GlobalRows(), "edge"), "0x1234");
  EXPECT_TRUE(messages_.Texts().empty());
}

// Code constants come from the host's image through GetCodeBytes, not from the board. top needs
// four bytes from 0xFFFD; with three in the image it shows 0x11223300, and no request goes past
// kCodeSize.
TEST_F(WatchModelTest, CodeConstantsComeFromTheImageAndStopAtItsEnd) {
  target_.code[0x1000] = 0x41;
  target_.code[0xFFFD] = 0x11;
  target_.code[0xFFFE] = 0x22;
  target_.code[0xFFFF] = 0x33;
  SymbolList globals;
  globals.Add(M::CODE, 0x1000, T::tiChar, "letter").Add(M::CODE, 0xFFFD, T::tiULong, "top");
  model_.Refresh(globals.Head(), nullptr);
  EXPECT_TRUE(ice_.reads.empty()) << "code is not read from the emulator";
  const auto rows = model_.GlobalRows();
  EXPECT_EQ(Value(rows, "letter"), "0x41 'A'");
  EXPECT_EQ(Value(rows, "top"), "0x11223300");
  for (const auto& [address, count] : target_.codeReads) EXPECT_LE(address + count, kCodeSize);

  // Without code the read fails, and the constant shows zero bytes.
  target_.hasCode = false;
  EXPECT_EQ(Value(model_.GlobalRows(), "letter"), "0x00");
}

// Bit addresses below 0x80 sit in the bytes from 0x20 on, eight to a byte: 0x0B is bit 3 of 0x21,
// and 0x08 sets it. 0xD3 is bit 3 of the SFR at 0xD0, so PSW 0x08 gives 1; 0x9B's SFR 0x98 has no
// value in the fake, so it shows the error.
TEST_F(WatchModelTest, BitsComeFromTheBitAreaOrTheSfrImage) {
  ice_.iram[0x21] = 0x08;
  target_.psw = 0x08;
  SymbolList globals;
  globals.Add(M::BIT, 0x0B, T::tiBit, "on")
      .Add(M::BIT, 0x0A, T::tiBit, "off")
      .Add(M::BIT, 0xD3, T::tiBit, "rs0")
      .Add(M::BIT, 0x9B, T::tiBit, "unknownsfr")
      .Add(M::DATA, 0x0B, T::tiBit, "notabit");
  model_.Refresh(globals.Head(), nullptr);
  ASSERT_FALSE(ice_.reads.empty());
  // The last list holds notabit's byte 0x0B, the bit-area byte 0x21 and the SFR bytes 0x98 and
  // 0xD0, in ascending order.
  EXPECT_EQ(ice_.reads.back().addresses, (std::vector<uint16_t>{0x0B, 0x21, 0x98, 0xD0}));
  const auto rows = model_.GlobalRows();
  EXPECT_EQ(Value(rows, "on"), "1");
  EXPECT_EQ(Value(rows, "off"), "0");
  EXPECT_EQ(Value(rows, "rs0"), "1");
  EXPECT_EQ(Value(rows, "unknownsfr"), kWatchReadErrorText);
  // A tiBit outside the bit space shows an empty value.
  EXPECT_EQ(Value(rows, "notabit"), "");
}

// Direct addresses from 0x80 on are SFRs (an __sfr declaration lands there):
// their value is the SFR block's, never the indirect RAM at that address.
TEST_F(WatchModelTest, DataFromEightyHexOnIsReadFromTheSfrBlock) {
  ice_.iram[0xD0] = 0x55;
  ice_.iram[0x7F] = 0x12;
  target_.psw = 0x18;
  SymbolList globals;
  globals.Add(M::DATA, 0xD0, T::tiUChar, "pswAlias")
      .Add(M::DATA, 0x9B, T::tiUChar, "noSfr")
      .Add(M::IDATA, 0xD0, T::tiUChar, "indirect")
      .Add(M::DATA, 0x7F, T::tiUChar, "below");
  model_.Refresh(globals.Head(), nullptr);
  ASSERT_EQ(ice_.reads.size(), 1u);
  EXPECT_EQ(ice_.reads[0].addresses, (std::vector<uint16_t>{0x7F, 0xD0})) << "0xD0 for the IDATA one only";
  const auto rows = model_.GlobalRows();
  EXPECT_EQ(Value(rows, "pswAlias"), "0x18");
  EXPECT_EQ(Value(rows, "noSfr"), kWatchReadErrorText);
  EXPECT_EQ(Value(rows, "indirect"), "0x55");
  EXPECT_EQ(Value(rows, "below"), "0x12");
  EXPECT_TRUE(messages_.Texts().empty());
}

// Code labels, void and overflow types show their type name; an untyped symbol shows its address
// text.
TEST_F(WatchModelTest, TypesWithoutAValueShowTheirNameOrTheAddress) {
  SymbolList globals;
  globals.Add(M::CODE, 0x0100, T::tiCodeLabel, "label")
      .Add(M::DATA, 0x30, T::tiVoid, "v")
      .Add(M::DATA, 0x31, T::tiOverFlow, "o")
      .Add(M::XDATA, 0x1234, T::UnTyped, "u");
  model_.Refresh(globals.Head(), nullptr);
  const auto rows = model_.GlobalRows();
  EXPECT_EQ(Value(rows, "label"), "tiCodeLabel");
  EXPECT_EQ(Value(rows, "v"), "tiVoid");
  EXPECT_EQ(Value(rows, "o"), "tiOverFlow");
  EXPECT_EQ(Value(rows, "u"), "X:1234H");
}

// The NUMBER constant gets no row, so five symbols give four rows, in the order Alpha, ALPHA2,
// beta, gamma.
TEST_F(WatchModelTest, RowsHoldVariablesInMemorySortedByNameWithoutRegardToCase) {
  SymbolList globals;
  globals.Add(M::DATA, 0x30, T::tiUChar, "beta")
      .Add(M::NUMBER, 0x05, T::tiUChar, "aconst")
      .Add(M::XDATA, 0x10, T::tiUChar, "Alpha")
      .Add(M::BIT, 0x01, T::tiBit, "gamma")
      .Add(M::IDATA, 0x90, T::tiUChar, "ALPHA2");
  model_.Refresh(globals.Head(), nullptr);
  const auto rows = model_.GlobalRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (WatchRow{"Alpha", "0x00", "X:10H"}));
  EXPECT_EQ(rows[1].name, "ALPHA2");
  EXPECT_EQ(rows[1].address, "I:90H");
  EXPECT_EQ(rows[2].name, "beta");
  EXPECT_EQ(rows[3], (WatchRow{"gamma", "0", "B:01H"}));
}

// With no link Ice() is null: nothing is read, and the bytes set in iram never show.
TEST_F(WatchModelTest, NoLinkReadsNothingAndShowsNoValue) {
  target_.linked = false;
  ice_.iram[0x30] = 0x55;
  ice_.iram[0x24] = 0xFF;
  SymbolList globals;
  globals.Add(M::DATA, 0x30, T::tiUChar, "d");
  globals.Add(M::BIT, 0x21, T::tiBit, "b");
  model_.Refresh(globals.Head(), nullptr);
  EXPECT_TRUE(ice_.reads.empty());
  EXPECT_EQ(Value(model_.GlobalRows(), "d"), kWatchNotReadText) << "a zero would pass for the value";
  EXPECT_EQ(Value(model_.GlobalRows(), "b"), kWatchNotReadText);
  EXPECT_TRUE(messages_.Texts().empty());
}

// At a MOVX the 64 KB list is skipped and only the 1 KB list goes; the 64K setting then shows the
// not-read text until a refresh off the MOVX.
TEST_F(WatchModelTest, AtAMovxTheExternalRamIsNotRead) {
  target_.atMovx = true;
  ice_.xram[0x10] = 0x77;
  ice_.ram1k[0x10] = 0x66;
  SymbolList globals;
  globals.Add(M::XDATA, 0x10, T::tiUChar, "x");
  model_.Refresh(globals.Head(), nullptr);
  ASSERT_EQ(ice_.reads.size(), 1u);
  EXPECT_EQ(ice_.reads[0].kind, 'K');
  EXPECT_EQ(Value(model_.GlobalRows(), "x"), "0x66");
  model_.SetExRAM64k(true);
  EXPECT_EQ(Value(model_.GlobalRows(), "x"), kWatchNotReadText);
  target_.atMovx = false;
  model_.Refresh(globals.Head(), nullptr);
  EXPECT_EQ(Value(model_.GlobalRows(), "x"), "0x77") << "read at the next halt off the MOVX";
}

// A running target gets no list reads and no MOVX question; code constants still show, since they
// come from the image.
TEST_F(WatchModelTest, ARunningTargetIsNotReadAndTheRowsSaySo) {
  target_.running = true;
  target_.code[0x0200] = 0x07;
  SymbolList globals;
  globals.Add(M::DATA, 0x30, T::tiUChar, "d")
      .Add(M::XDATA, 0x10, T::tiInt, "x")
      .Add(M::BIT, 0x01, T::tiBit, "b")
      .Add(M::CODE, 0x0200, T::tiUChar, "k");
  model_.Refresh(globals.Head(), nullptr);
  EXPECT_TRUE(ice_.reads.empty());
  EXPECT_EQ(target_.movxQuestions, 0);
  const auto rows = model_.GlobalRows();
  EXPECT_EQ(Value(rows, "d"), kWatchRunningText);
  EXPECT_EQ(Value(rows, "x"), kWatchRunningText);
  EXPECT_EQ(Value(rows, "b"), kWatchRunningText);
  EXPECT_EQ(Value(rows, "k"), "0x07") << "the code image is the host's own";

  // Once the target stops, the next refresh reads again.
  target_.running = false;
  model_.Refresh(globals.Head(), nullptr);
  EXPECT_EQ(Value(model_.GlobalRows(), "d"), "0x00");
}

// Only the internal list fails; the external list still goes, so x shows its value.
TEST_F(WatchModelTest, AFailedListReadShowsAnErrorNotAValue) {
  ice_.failKind = 'I';
  ice_.xram[0x10] = 0x42;
  SymbolList globals;
  globals.Add(M::DATA, 0x30, T::tiUChar, "d").Add(M::XDATA, 0x10, T::tiUChar, "x");
  model_.Refresh(globals.Head(), nullptr);
  model_.SetExRAM64k(true);
  const auto rows = model_.GlobalRows();
  EXPECT_EQ(Value(rows, "d"), kWatchReadErrorText);
  EXPECT_EQ(Value(rows, "x"), "0x42") << "the other reads still went";
  EXPECT_TRUE(messages_.Texts().empty());
}

// A byte-sized variable in the bit space has only its bit's byte, 0x21, read; its own byte 0x0B is
// not in the cache, so the model reports it and shows 0x00.
TEST_F(WatchModelTest, AByteMissingFromItsCacheIsReportedAndReadsZero) {
  // A byte-sized variable in the bit space: only its bit's byte was read.
  ice_.iram[0x0B] = 0x99;
  SymbolList globals;
  globals.Add(M::BIT, 0x0B, T::tiUChar, "odd");
  model_.Refresh(globals.Head(), nullptr);
  EXPECT_EQ(Value(model_.GlobalRows(), "odd"), "0x00");
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{"Error Debug!! The InRAM element Not found"}));
}

// Detach forgets both symbol lists and all three caches, so there are no rows left.
TEST_F(WatchModelTest, DetachDropsTheListsAndTheCaches) {
  SymbolList globals;
  globals.Add(M::DATA, 0x30, T::tiUChar, "d").Add(M::XDATA, 0x10, T::tiUChar, "x");
  model_.Refresh(globals.Head(), globals.Head());
  ASSERT_FALSE(model_.InRAMCache().empty());
  model_.Detach();
  EXPECT_EQ(model_.Globals(), nullptr);
  EXPECT_EQ(model_.Locals(), nullptr);
  EXPECT_TRUE(model_.InRAMCache().empty());
  EXPECT_TRUE(model_.Ex1kCache().empty());
  EXPECT_TRUE(model_.Ex64kCache().empty());
  EXPECT_TRUE(model_.GlobalRows().empty());
}

}  // namespace
}  // namespace vx930::testing
