// The dumps: the line format byte for byte, the range rules, the file with
// its checked writes, a programmer-held buffer read line by line on each
// link, and the printer's pages.
#include "programmer/ui/core/editor/buffer_dump.h"

#include <gtest/gtest.h>

#include "programmer/ui/core/editor/dump_lines.h"
#include "tests/programmer/ui/core/editor/editor_tool_rig.h"

namespace zolvek::testing {
namespace {

// A printer that records pages of lines (each line with its k).
class FakePrinter final : public DumpPrinter {
public:
  // The print dialog's answer: Ready goes on to print, while Cancelled and NoDevice are tested
  // further down.
  Choice Choose() override { return choice; }
  bool StartDocument(const std::string& name) override {
    events.push_back("doc " + name);
    return startOk;
  }
  int PageHeightInLines() override { return height; }
  void StartPage() override { pages.emplace_back(); }
  // k must be the line's index on the current page, counting from 0 again after each StartPage.
  void DrawLine(int k, const std::string& text) override {
    EXPECT_EQ(k, static_cast<int>(pages.back().size()));
    pages.back().push_back(text);
  }
  void EndPage() override { events.push_back("end page"); }
  void EndDocument() override { events.push_back("end doc"); }
  void AbortDocument() override { events.push_back("abort"); }

  Choice choice = Choice::Ready;
  bool startOk = true;
  int height = 50;
  std::vector<std::vector<std::string>> pages;
  std::vector<std::string> events;
};

// The view that DumpDialog talks to. An empty path is the save dialog's Cancel, asked counts how
// many times that dialog was shown, and the percent and cursor go to a shared record.
class DumpTestView final : public DumpView {
public:
  std::optional<std::string> AskDumpPath() override {
    ++asked;
    return path;
  }
  DumpPrinter& Printer() override { return printer; }
  void ShowPercent(int percent, const std::string&) override { record.Percent(percent); }
  void SetBusyCursor(bool busy) override { record.Busy(busy); }
  std::optional<std::string> path;
  int asked = 0;
  FakePrinter printer;
  RecordingToolView record;
};

// The line built here its own way, from a table of digits.
std::string ExpectedLine(uint32_t address, const Bytes& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string line;
  for (int shift = 28; shift >= 0; shift -= 4) line += digits[(address >> shift) & 0xF];
  line += ' ';
  for (int k = 0; k < 16; ++k) {
    line += digits[b[k] >> 4];
    line += digits[b[k] & 0xF];
    line += k == 7 ? '-' : ' ';
  }
  for (int k = 0; k < 16; ++k) line += (b[k] < 0x20 || b[k] > 0x7E) ? '.' : static_cast<char>(b[k]);
  return line;
}

TEST(DumpLineFormat, SixteenBytesWithTheirCharacters) {
  const std::array<uint8_t, 16> zeros{};
  const std::string zero = DumpLine(0, zeros);
  EXPECT_EQ(zero, "00000000 00 00 00 00 00 00 00 00-00 00 00 00 00 00 00 00 ................");
  EXPECT_EQ(zero.size(), kDumpLineLength);

  std::array<uint8_t, 16> letters{};
  for (int k = 0; k < 16; ++k) letters[k] = static_cast<uint8_t>(0x41 + k);
  EXPECT_EQ(DumpLine(0xFFFF0, letters), "000FFFF0 41 42 43 44 45 46 47 48-49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP");

  const std::array<uint8_t, 16> edges{0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF, 0x2E, 0x25, 0, 0, 0, 0, 0, 0, 0, 0x73};
  // The edges: 0x1F and anything from 0x7F up print '.', while 0x20 and 0x7E print as themselves.
  EXPECT_EQ(DumpLine(0x12345670, edges), "12345670 1F 20 7E 7F 80 FF 2E 25-00 00 00 00 00 00 00 73 . ~....%.......s");
}

class DumpToFileTest : public ::testing::Test {
protected:
  DumpToFileTest() : rig_(kLinkCom) {
    rig_.UsePcBuffer();
    // i*13+7, truncated to a byte, gives neighbouring bytes different values, so a line taken from
    // the wrong offset would not match.
    for (uint32_t i = 0; i < 0x400; ++i) rig_.ops_.PcBuffer[i] = static_cast<uint8_t>(i * 13 + 7);
    // The file name contains a space, and the dump must still treat it as one path.
    view_.path = (rig_.folder_ / "dump out.txt").string();
  }
  bool Ok(const std::string& start, const std::string& end) {
    return DumpDialog(rig_.Parts(), DumpTarget::File).Ok({start, end}, view_);
  }
  std::string Expected(uint32_t from, uint32_t lines) {
    std::string text;
    for (uint32_t i = 0; i < lines; ++i) {
      const uint32_t a = from + 16 * i;
      text += ExpectedLine(a, Bytes(rig_.ops_.PcBuffer.begin() + a, rig_.ops_.PcBuffer.begin() + a + 16)) + "\r\n";
    }
    return text;
  }
  EditorToolRig rig_;
  DumpTestView view_;
};

TEST_F(DumpToFileTest, WritesWholeLinesFromTheRoundedStartByteForByte) {
  struct Case {
    const char* start;
    const char* end;
    uint32_t first, lines;
  };
  // The start rounds down to a multiple of 16 and every line touching the end is written. So 0x105
  // to 0x105 gives one line at 0x100, and 0x1F to 0x20 gives two lines, at 0x10 and 0x20.
  const Case cases[] = {{"105", "105", 0x100, 1}, {"100", "110", 0x100, 2}, {"0", "3FF", 0, 64}, {"1F", "20", 0x10, 2}};
  for (const Case& c : cases) {
    rig_.host_.recorded.Clear();
    EXPECT_TRUE(Ok(c.start, c.end)) << c.start;
    const std::string text = rig_.ReadFile(*view_.path);
    // Each line is 73 characters plus "\r\n", so 75 bytes; the 64-line case makes 4800 bytes.
    EXPECT_EQ(text.size(), c.lines * 75u) << c.start;
    EXPECT_EQ(text, Expected(c.first, c.lines)) << c.start;
    // The rounded start, not the typed one, is kept for the next opening.
    EXPECT_EQ(rig_.ops_.EditorRanges.DumpStart, c.first);
    const auto shown = rig_.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Dump to File OK");
    EXPECT_EQ(shown[0].caption, "Dump to File");
    EXPECT_EQ(shown[0].icon, platform::Icon::None);
  }
  // A line of zero bytes at address 0: 75 bytes.
  std::fill_n(rig_.ops_.PcBuffer.begin(), 16, 0);
  EXPECT_TRUE(Ok("0", "0"));
  EXPECT_EQ(rig_.ReadFile(*view_.path),
            "00000000 00 00 00 00 00 00 00 00-00 00 00 00 00 00 00 00 ................\r\n");
  EXPECT_EQ(rig_.status_.texts.back(), kDumpFileActivity);
  EXPECT_EQ(view_.record.percents.back(), 100);
  // The cursor record ends on -1 and holds as many 1 entries as -1 entries.
  ASSERT_GE(view_.record.cursor.size(), 2u);
  EXPECT_EQ(view_.record.cursor.back(), -1);
  EXPECT_EQ(std::count(view_.record.cursor.begin(), view_.record.cursor.end(), 1),
            std::count(view_.record.cursor.begin(), view_.record.cursor.end(), -1));
}

TEST_F(DumpToFileTest, AFileThatCannotBeWrittenIsSaidAndTheDialogStays) {
  struct Case {
    const char* what;
    std::string path;
  };
  // Both cases must end in the same warning with no caption: /dev/full fails its writes, and the
  // missing folder fails when the file is opened.
  const Case cases[] = {
      {"a full disk", "/dev/full"},
      {"no such folder", (rig_.folder_ / "none" / "x.txt").string()},
  };
  for (const Case& c : cases) {
    rig_.host_.recorded.Clear();
    view_.path = c.path;
    EXPECT_FALSE(Ok("0", "3FF")) << c.what;
    const auto shown = rig_.Shown();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].text, "Cannot write to " + c.path + ".") << c.what;
    EXPECT_EQ(shown[0].caption, "") << c.what;
    EXPECT_EQ(shown[0].icon, platform::Icon::Warning) << c.what;
  }
  // A dump larger than one write fails too.
  rig_.host_.recorded.Clear();
  view_.path = "/dev/full";
  EXPECT_FALSE(Ok("0", "FFFFF"));
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{"Cannot write to /dev/full."}));
}

TEST_F(DumpToFileTest, RangeChecksAndCancel) {
  rig_.DumpRange(0x40, 0x80);
  DumpDialog dialog(rig_.Parts(), DumpTarget::File);
  EXPECT_STREQ(dialog.Title(), "Dump To File");
  EXPECT_EQ(dialog.Opening().start, "00000040");
  EXPECT_EQ(dialog.Opening().end, "00000080");

  // Start 0x100000 is refused. So is an end below the rounded start (0x123 rounds to 0x120, which
  // is above 0x11F), and so is end 0x100000.
  EXPECT_FALSE(Ok("100000", "0"));
  EXPECT_FALSE(Ok("123", "11F"));  // below the rounded start 0x120
  // The rounded start is stored before the end is checked, so it stays even though the end is
  // refused, while the end keeps 0x80.
  EXPECT_EQ(rig_.ops_.EditorRanges.DumpStart, 0x120u);
  EXPECT_EQ(rig_.ops_.EditorRanges.DumpEnd, 0x80u);
  EXPECT_FALSE(Ok("0", "100000"));
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{kStartInputError, kEndInputError, kEndInputError}));
  EXPECT_EQ(rig_.Shown()[0].caption, "SEARCH");
  // A refused range never reaches the save dialog.
  EXPECT_EQ(view_.asked, 0);

  // Cancel in the file dialog closes the dump dialog with nothing written.
  rig_.host_.recorded.Clear();
  // No path is the save dialog's Cancel: Ok returns true so the dump dialog closes, with no
  // message.
  view_.path.reset();
  EXPECT_TRUE(Ok("0", "F"));
  EXPECT_EQ(view_.asked, 1);
  EXPECT_TRUE(rig_.Messages().empty());
}

class HeldDump : public ::testing::TestWithParam<int32_t> {
protected:
  HeldDump() : rig_(GetParam()) { rig_.UseInternalBuffer(); }
  EditorToolRig rig_;
  DumpTestView view_;
};

// The buffer is held by the programmer, so each line is read with its own D command just before it
// is written.
TEST_P(HeldDump, EachLineIsReadJustBeforeItIsWritten) {
  Bytes bytes(0x40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x30 + i);
  rig_.Put(0x1FFC0, bytes);
  rig_.prog_->Log().Clear();
  view_.path = (rig_.folder_ / "held.txt").string();
  // 0x1FFC4 rounds down to 0x1FFC0, and 0x1FFC0 to 0x1FFFF is exactly the four lines put there.
  EXPECT_TRUE(DumpDialog(rig_.Parts(), DumpTarget::File).Ok({"1FFC4", "1FFFF"}, view_));
  std::string expected;
  for (uint32_t i = 0; i < 4; ++i)
    expected += ExpectedLine(0x1FFC0 + 16 * i, Bytes(bytes.begin() + 16 * i, bytes.begin() + 16 * i + 16)) + "\r\n";
  EXPECT_EQ(rig_.ReadFile(*view_.path), expected);
  EXPECT_EQ(rig_.Records('D').size(), 4u);
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{"Dump to File OK"}));
}

TEST_P(HeldDump, AFailedReadStopsTheDumpWithoutSayingOk) {
  view_.path = (rig_.folder_ / "held.txt").string();
  // The third line's read gets no answer. The two lines already read stay in the file (2 × 75
  // bytes), "ERROR" is shown, and Ok returns false so the dialog stays.
  rig_.prog_->AddFault(*sim::programmer::ParseFaultSpec("D@3:silent", nullptr));
  EXPECT_FALSE(DumpDialog(rig_.Parts(), DumpTarget::File).Ok({"0", "FF"}, view_));
  EXPECT_EQ(rig_.ReadFile(*view_.path).size(), 2 * 75u);
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{"ERROR"}));
}

TEST_P(HeldDump, APrintedLineIsReadToo) {
  rig_.Put(0x20, {0x48, 0x69});
  EXPECT_TRUE(DumpDialog(rig_.Parts(), DumpTarget::Printer).Ok({"20", "2F"}, view_));
  ASSERT_EQ(view_.printer.pages.size(), 1u);
  EXPECT_EQ(view_.printer.pages[0][0].substr(0, 15), "00000020 48 69 ");
  // The character column starts at 8+1+48 = 57, so the bytes 0x48 and 0x69 show there as "Hi".
  EXPECT_EQ(view_.printer.pages[0][0].substr(57, 2), "Hi");
}

INSTANTIATE_TEST_SUITE_P(Links, HeldDump, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

class DumpToPrinterTest : public ::testing::Test {
protected:
  DumpToPrinterTest() : rig_(kLinkCom) { rig_.UsePcBuffer(); }
  bool Ok(const std::string& start, const std::string& end) {
    return DumpDialog(rig_.Parts(), DumpTarget::Printer).Ok({start, end}, view_);
  }
  EditorToolRig rig_;
  DumpTestView view_;
};

TEST_F(DumpToPrinterTest, APageHoldsItsHeightLessThreePlusOneLines) {
  struct Case {
    int height;
    uint32_t lines;
    std::vector<std::size_t> pages;
  };
  // A page holds its height less three plus one lines, but at least one. Height 50 gives 48 and
  // height 4 gives 2, while height 2 gives 0 and is raised to 1. So 100 lines at height 50 fill
  // pages of 48, 48 and 4.
  const Case cases[] = {
      {50, 100, {48, 48, 4}}, {50, 96, {48, 48}},  // no empty page after a full last one
      {50, 1, {1}},           {4, 5, {2, 2, 1}},  {2, 3, {1, 1, 1}},  // too low a page still prints a line a page
  };
  for (const Case& c : cases) {
    // A fresh printer for each case, so pages and events hold only that case's job.
    view_.printer = FakePrinter{};
    view_.printer.height = c.height;
    rig_.host_.recorded.Clear();
    char end[16];
    // The end is the last byte of the wanted lines: 100 lines end at 0x63F.
    std::snprintf(end, sizeof end, "%X", c.lines * 16 - 1);
    EXPECT_TRUE(Ok("0", end));
    std::vector<std::size_t> pages;
    for (const auto& p : view_.printer.pages) pages.push_back(p.size());
    EXPECT_EQ(pages, c.pages) << c.height << " " << c.lines;
    EXPECT_EQ(view_.printer.events.front(), "doc Dump to File");
    EXPECT_EQ(view_.printer.events.back(), "end doc");
    const auto shown = rig_.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Dump to Printer OK");
    EXPECT_EQ(shown[0].caption, "Dump to Printer");
  }
  // The lines are the file's lines without their ends.
  EXPECT_EQ(view_.printer.pages[2][0],
            DumpLine(0x20, std::span<const uint8_t, 16>(rig_.ops_.PcBuffer.data() + 0x20, 16)));
}

TEST_F(DumpToPrinterTest, NoPrinterOrARefusedJobIsSaid) {
  DumpDialog dialog(rig_.Parts(), DumpTarget::Printer);
  EXPECT_STREQ(dialog.Title(), "Dump To Printer");

  view_.printer.choice = DumpPrinter::Choice::Cancelled;
  // Cancelling the print dialog closes the dump dialog with no job started and nothing said.
  EXPECT_TRUE(Ok("0", "FF"));
  EXPECT_TRUE(rig_.Messages().empty());
  EXPECT_TRUE(view_.printer.events.empty());

  view_.printer.choice = DumpPrinter::Choice::NoDevice;
  EXPECT_FALSE(Ok("0", "FF"));
  ASSERT_EQ(rig_.Shown().size(), 1u);
  EXPECT_EQ(rig_.Shown()[0].text, kUnableToPrint);
  EXPECT_EQ(rig_.Shown()[0].caption, "Print Device Cross Reference");
  EXPECT_EQ(rig_.Shown()[0].icon, platform::Icon::Error);

  rig_.host_.recorded.Clear();
  view_.printer.choice = DumpPrinter::Choice::Ready;
  view_.printer.startOk = false;
  // A job the printer will not start is reported with an empty caption and no page is started, yet
  // Ok still returns true.
  EXPECT_TRUE(Ok("0", "FF"));  // the dialog closes
  ASSERT_EQ(rig_.Shown().size(), 1u);
  EXPECT_EQ(rig_.Shown()[0].text, kUnableToPrint);
  EXPECT_EQ(rig_.Shown()[0].caption, "");
  EXPECT_TRUE(view_.printer.pages.empty());
  // Each of the three Ok calls records a 1 and then a -1, whether or not anything was printed.
  EXPECT_EQ(view_.record.cursor, (std::vector<int>{1, -1, 1, -1, 1, -1}));
}

}  // namespace
}  // namespace zolvek::testing
