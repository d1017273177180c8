// The buffer editor's two searches: their patterns, the scan of PC memory
// and of a programmer-held buffer block by block (matched across block
// ends), the dialogs' checks, remembered text, range and hits, and the jump
// to a chosen hit.
#include "programmer/ui/core/editor/buffer_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "tests/programmer/ui/core/editor/editor_tool_rig.h"

namespace zolvek::testing {
namespace {

class HitView final : public SearchView {
public:
  void ShowHits(const std::vector<uint32_t>& h) override {
    hits = h;
    ++shows;
  }
  void ShowPercent(int percent, const std::string&) override { record.Percent(percent); }
  void SetBusyCursor(bool busy) override { record.Busy(busy); }
  std::vector<uint32_t> hits;
  int shows = 0;
  RecordingToolView record;
};

// The held buffer's rule on one whole buffer: from each address, a hit when
// the pattern lies wholly inside, and the scan goes on after it.
std::vector<uint32_t> NonOverlapping(const Bytes& bytes, uint32_t start, const Bytes& pattern) {
  std::vector<uint32_t> hits;
  for (std::size_t p = 0; p + pattern.size() <= bytes.size();) {
    if (std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p))) {
      hits.push_back(start + static_cast<uint32_t>(p));
      p += pattern.size();
    } else {
      ++p;
    }
  }
  return hits;
}

TEST(SearchPattern, AsciiTakesCodesAndHexTakesDigitPairs) {
  EXPECT_EQ(AsciiPattern("ab"), (Bytes{0x61, 0x62}));
  EXPECT_EQ(AsciiPattern("0123456789ABCDEFGH").size(), 16u);
  EXPECT_EQ(BinaryPattern("12345"), (Bytes{0x12, 0x34}));
  EXPECT_EQ(BinaryPattern("a0FF"), (Bytes{0xA0, 0xFF}));
  EXPECT_TRUE(BinaryPattern("1").empty());
  EXPECT_TRUE(BinaryPattern("").empty());
  EXPECT_EQ(BinaryPattern("000102030405060708090A0B").size(), 8u);
}

TEST(SearchPattern, MemoryHitsOverlapAndNeverReadPastTheBuffer) {
  const Bytes b{0x41, 0x41, 0x41, 0x41, 0x00, 0x61, 0x62};
  EXPECT_EQ(FindInMemory(b, 0, 6, Bytes{0x41, 0x41}), (std::vector<uint32_t>{0, 1, 2}));
  // The bytes compared may run past the range's end ...
  EXPECT_EQ(FindInMemory(b, 0, 2, Bytes{0x41, 0x41, 0x41}), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(FindInMemory(b, 5, 5, Bytes{0x61, 0x62}), (std::vector<uint32_t>{5}));
  // ... but not past the buffer's last byte.
  EXPECT_TRUE(FindInMemory(b, 6, 6, Bytes{0x62, 0x62}).empty());
  // Codes compare exactly.
  EXPECT_TRUE(FindInMemory(b, 0, 6, AsciiPattern("AB")).empty());
}

TEST(SearchPattern, BlocksFindWhatOneWholeScanFinds) {
  struct Case {
    const char* what;
    Bytes bytes;
    Bytes pattern;
    std::vector<std::size_t> cuts;  // block ends
  };
  const std::vector<Case> cases = {
      {"a hit across the end", {0, 0, 1, 2, 3, 4, 0}, {1, 2, 3, 4}, {4}},
      {"an open candidate drops, a later one holds", {1, 2, 1, 2, 1, 2, 3, 9}, {1, 2, 1, 2, 3}, {4}},
      {"hits do not overlap, even across ends", {0x41, 0x41, 0x41, 0x41}, {0x41, 0x41}, {1, 3}},
      {"a candidate spans three blocks", {7, 1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 5}, {2, 4}},
      {"a candidate still open at the range end is none", {5, 1, 2, 3}, {1, 2, 3, 4}, {2}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> hits;
    BlockMatcher m(c.pattern, 0x100);
    std::size_t from = 0;
    for (std::size_t cut : c.cuts) {
      m.Feed(std::span<const uint8_t>(c.bytes.data() + from, cut - from), hits);
      from = cut;
    }
    m.Feed(std::span<const uint8_t>(c.bytes.data() + from, c.bytes.size() - from), hits);
    EXPECT_EQ(hits, NonOverlapping(c.bytes, 0x100, c.pattern)) << c.what;
  }

  // Random bytes of a small alphabet, cut anywhere.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    Bytes bytes(1 + rng() % 60);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() % 3);
    Bytes pattern(1 + rng() % 5);
    for (uint8_t& b : pattern) b = static_cast<uint8_t>(rng() % 3);
    std::vector<uint32_t> hits;
    BlockMatcher m(pattern, 0);
    for (std::size_t from = 0; from < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(1 + rng() % 7, bytes.size() - from);
      m.Feed(std::span<const uint8_t>(bytes.data() + from, n), hits);
      from += n;
    }
    ASSERT_EQ(hits, NonOverlapping(bytes, 0, pattern)) << "round " << round;
  }
}

// The dialogs on a buffer held by the programmer, on each link.
class HeldSearch : public ::testing::TestWithParam<int32_t> {
protected:
  HeldSearch() : rig_(GetParam()) { rig_.UseInternalBuffer(); }
  bool Ok(SearchKind kind, const std::string& start, const std::string& end, const std::string& data) {
    SearchDialog dialog(rig_.Parts(), kind);
    return dialog.Ok({start, end, data}, view_);
  }
  EditorToolRig rig_;
  HitView view_;
};

TEST_P(HeldSearch, APatternAcrossABlockEndIsFoundWhereItStarts) {
  // 01 02 03 04 whose first two bytes are the last two of the first block,
  // behind an 01 02 01 02 that opens candidates which then fail.
  rig_.Put(0x7FFA, {0x01, 0x02, 0x01, 0x02, 0x01, 0x02, 0x03, 0x04});
  rig_.Put(0x8100, {0x01, 0x02, 0x03, 0x04});
  rig_.prog_->Log().Clear();
  EXPECT_FALSE(Ok(SearchKind::Binary, "0", "8FFF", "01020304"));
  EXPECT_EQ(view_.hits, (std::vector<uint32_t>{0x7FFE, 0x8100}));
  EXPECT_EQ(rig_.editor_.Search.SearchHits, view_.hits);
  // Two reads: the whole block, then the rest; no byte read twice.
  const auto reads = rig_.Records('D');
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(rig_.status_.texts, (std::vector<std::string>{kSearchBinaryActivity}));
  EXPECT_EQ(rig_.state_.ProgressCount, 0x9000);
  EXPECT_EQ(rig_.state_.ProgressTotal, 0x9000);
  EXPECT_EQ(view_.record.percents.back(), 100);
  EXPECT_EQ(view_.record.cursor, (std::vector<int>{1, -1}));
  EXPECT_TRUE(rig_.Messages().empty());
}

TEST_P(HeldSearch, HitsDoNotOverlapAndStayInsideTheRange) {
  rig_.Put(0x10, {0x41, 0x41, 0x41, 0x41, 0x41});
  EXPECT_FALSE(Ok(SearchKind::Ascii, "10", "13", "AA"));
  EXPECT_EQ(view_.hits, (std::vector<uint32_t>{0x10, 0x12}));
  // A hit that would end past the range is none.
  EXPECT_FALSE(Ok(SearchKind::Ascii, "10", "14", "AAA"));
  EXPECT_EQ(view_.hits, (std::vector<uint32_t>{0x10}));
  EXPECT_EQ(rig_.status_.texts.front(), kSearchAsciiActivity);
}

TEST_P(HeldSearch, EveryHitIsListedAndTheFirstHundredRemembered) {
  Bytes bytes(150 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i] = 0x5A;
  rig_.Put(0x100, bytes);
  EXPECT_FALSE(Ok(SearchKind::Binary, "100", "1FFF", "5A"));
  EXPECT_EQ(view_.hits.size(), 150u);
  ASSERT_EQ(rig_.editor_.Search.SearchHits.size(), kRememberedHits);
  EXPECT_EQ(rig_.editor_.Search.SearchHits.back(), 0x100u + 99 * 4);
  // Reopening (after Cancel) lists the remembered hundred, in either search.
  const SearchDialog ascii(rig_.Parts(), SearchKind::Ascii);
  EXPECT_EQ(ascii.OpeningHits(), rig_.editor_.Search.SearchHits);
  // The next OK empties them before anything else.
  EXPECT_FALSE(Ok(SearchKind::Binary, "100", "1FFF", "77"));
  EXPECT_TRUE(rig_.editor_.Search.SearchHits.empty());
  EXPECT_TRUE(view_.hits.empty());
}

TEST_P(HeldSearch, AFailedBlockEndsTheSearchWithTheHitsBeforeIt) {
  rig_.Put(0x0010, {0xC3});
  rig_.Put(0x8010, {0xC3});
  rig_.prog_->AddFault(*sim::programmer::ParseFaultSpec("D@2:silent", nullptr));
  EXPECT_FALSE(Ok(SearchKind::Binary, "0", "FFFF", "C3"));
  EXPECT_EQ(view_.hits, (std::vector<uint32_t>{0x10}));
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{"ERROR"}));
  // Not drawn as done.
  EXPECT_LT(rig_.state_.ProgressCount, rig_.state_.ProgressTotal);
}

INSTANTIATE_TEST_SUITE_P(Links, HeldSearch, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

class SearchDialogTest : public ::testing::Test {
protected:
  SearchDialogTest() : rig_(kLinkCom) { rig_.UsePcBuffer(); }
  bool Ok(SearchKind kind, const std::string& start, const std::string& end, const std::string& data) {
    SearchDialog dialog(rig_.Parts(), kind);
    return dialog.Ok({start, end, data}, view_);
  }
  uint32_t Start() const { return rig_.ops_.EditorRanges.SearchStart; }
  uint32_t End() const { return rig_.ops_.EditorRanges.SearchEnd; }
  EditorToolRig rig_;
  HitView view_;
};

TEST_F(SearchDialogTest, OpensWithTheRememberedRangeTextAndHits) {
  rig_.SearchRange(0x1234, 0xABCDE);
  SearchDialog ascii(rig_.Parts(), SearchKind::Ascii);
  EXPECT_STREQ(ascii.Template(), "ASEARCH_BOX");
  EXPECT_STREQ(ascii.Title(), "Search ASCII Data");
  EXPECT_STREQ(ascii.Label(), "ASCII Data:");
  const SearchDialog::Fields f = ascii.Opening();
  EXPECT_EQ(f.start, "00001234");
  EXPECT_EQ(f.end, "000ABCDE");
  EXPECT_EQ(f.data, "000000");
  SearchDialog binary(rig_.Parts(), SearchKind::Binary);
  EXPECT_STREQ(binary.Template(), "SEARCH_BOX");
  EXPECT_STREQ(binary.Title(), "Search Binary Data");
  EXPECT_STREQ(binary.Label(), "BIN Data:");
}

TEST_F(SearchDialogTest, PcMemoryHitsOverlapAndAreListedOnly) {
  rig_.Put(0x20, {0x41, 0x41, 0x41, 0x41});
  EXPECT_FALSE(Ok(SearchKind::Ascii, "0", "FFFFF", "AA"));
  EXPECT_EQ(view_.hits, (std::vector<uint32_t>{0x20, 0x21, 0x22}));
  EXPECT_TRUE(rig_.editor_.Search.SearchHits.empty());
  EXPECT_TRUE(rig_.status_.texts.empty());  // no activity text, no progress
  EXPECT_TRUE(view_.record.percents.empty());
  EXPECT_TRUE(rig_.Letters().empty());
  // Exactly the codes typed.
  rig_.Put(0x40, {0x61, 0x62});
  EXPECT_FALSE(Ok(SearchKind::Ascii, "0", "FFFFF", "ab"));
  EXPECT_EQ(view_.hits, (std::vector<uint32_t>{0x40}));
  EXPECT_FALSE(Ok(SearchKind::Binary, "0", "FFFFF", "41414"));
  EXPECT_EQ(view_.hits, (std::vector<uint32_t>{0x20, 0x21, 0x22}));
}

TEST_F(SearchDialogTest, ChecksInOrderWithTheirMessages) {
  struct Case {
    const char* what;
    SearchKind kind;
    const char* start;
    const char* end;
    const char* data;
    const char* message;
    uint32_t startAfter, endAfter;
    const char* textAfter;
  };
  const Case cases[] = {
      {"ascii: start past the buffer", SearchKind::Ascii, "100000", "10", "x", kStartInputError, 0x10, 0x20, "000000"},
      {"ascii: end below start", SearchKind::Ascii, "30", "2F", "x", kEndInputError, 0x30, 0x20, "000000"},
      {"ascii: no data, range kept", SearchKind::Ascii, "40", "50", "", kSearchDataError, 0x40, 0x50, ""},
      {"binary: one digit is no data", SearchKind::Binary, "100000", "0", "1", kNoSearchData, 0x10, 0x20, "1"},
      {"binary: data before range", SearchKind::Binary, "100000", "0", "1234", kStartInputError, 0x10, 0x20, "1234"},
      {"binary: end past the buffer", SearchKind::Binary, "0", "100000", "12", kEndInputError, 0x0, 0x20, "12"},
  };
  for (const Case& c : cases) {
    rig_.SearchRange(0x10, 0x20);
    rig_.editor_.Search.SearchText = "000000";
    rig_.host_.recorded.Clear();
    EXPECT_FALSE(Ok(c.kind, c.start, c.end, c.data)) << c.what;
    const auto shown = rig_.Shown();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].text, c.message) << c.what;
    EXPECT_EQ(shown[0].caption, "SEARCH") << c.what;
    EXPECT_EQ(shown[0].icon, platform::Icon::Error) << c.what;
    EXPECT_EQ(Start(), c.startAfter) << c.what;
    EXPECT_EQ(End(), c.endAfter) << c.what;
    // Both searches share the range: the other search opens on it.
    const SearchKind other = c.kind == SearchKind::Ascii ? SearchKind::Binary : SearchKind::Ascii;
    char shared[9];
    std::snprintf(shared, sizeof shared, "%08X", static_cast<unsigned>(c.startAfter));
    EXPECT_EQ(SearchDialog(rig_.Parts(), other).Opening().start, shared) << c.what;
    EXPECT_EQ(rig_.editor_.Search.SearchText, c.textAfter) << c.what;
  }
  // An empty address field stands for the remembered address.
  rig_.SearchRange(0x10, 0x20);
  EXPECT_FALSE(Ok(SearchKind::Ascii, "", "", "zz"));
  EXPECT_EQ(Start(), 0x10u);
  EXPECT_EQ(End(), 0x20u);
  // The text and range of one search open the other.
  const SearchDialog::Fields f = SearchDialog(rig_.Parts(), SearchKind::Binary).Opening();
  EXPECT_EQ(f.data, "zz");
  EXPECT_EQ(f.start, "00000010");
}

TEST_F(SearchDialogTest, AChosenHitClosesTheDialogAndTheEditorShowsIt) {
  rig_.Put(0x345, {0x99});
  SearchDialog dialog(rig_.Parts(), SearchKind::Binary);
  EXPECT_FALSE(dialog.Ok({"0", "FFFF", "99"}, view_));
  ASSERT_EQ(view_.hits, (std::vector<uint32_t>{0x345}));
  rig_.editor_.Search.SearchHits = {1, 2, 3};  // as a held search would have left them
  dialog.Select("00000345");
  EXPECT_TRUE(rig_.editor_.EditorJumpPending);
  EXPECT_EQ(rig_.editor_.EditorJumpAddress, 0x345u);
  const int shows = view_.shows;
  EXPECT_TRUE(dialog.Ok({"0", "FFFF", "99"}, view_));
  EXPECT_EQ(view_.shows, shows);  // no search ran
  // The next opening lists no hits.
  EXPECT_TRUE(SearchDialog(rig_.Parts(), SearchKind::Ascii).OpeningHits().empty());
}

}  // namespace
}  // namespace zolvek::testing
