// The hex grid over memory: the data line and its column map, the caret's
// walk over digits and characters, typing, Tab, the jump, both scroll bars
// (a 1 MB buffer scrolls with scale 2) and the mouse.
#include "programmer/ui/core/editor/hex_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvek::testing {
namespace {

constexpr int kW = 8;  // pixels of one character cell
constexpr int kH = 16;

// The pixel size of a client area that shows `rows` rows and `columns` columns.
int Width(int columns) { return (columns + kGridLabelColumns) * kW; }
int Height(int rows) { return 16 + rows * kH; }

class GridTest : public ::testing::Test {
protected:
  explicit GridTest(uint32_t size = 0x1000, GridRules rules = {})
      : bytes_(size, 0xFF), source_(bytes_), grid_(source_, view_, rules) {
    grid_.SetRowCount(size / kGridRowBytes);
    Show(20, 80);
  }
  void Show(int rows, int columns) { grid_.Resize(Width(columns), Height(rows), kW, kH); }
  int Absolute() const { return view_.ScrollColumn + view_.CaretColumn; }
  uint32_t Row() const { return view_.TopRow + static_cast<uint32_t>(view_.CaretRow); }
  void At(uint32_t row, int column) {
    grid_.ShowAddress(row * kGridRowBytes);
    grid_.Scroll(HorizontalScroll::Thumb, 0);
    view_.CaretColumn = column;
  }
  void Type(const std::u32string& text) {
    for (char32_t c : text) grid_.Type(c);
  }

  std::vector<uint8_t> bytes_;
  MemoryBytes source_;
  GridView view_;
  HexGrid grid_;
};

TEST_F(GridTest, RowsShowLabelHexAndCharacters) {
  for (int k = 0; k < 16; ++k) bytes_[0x10 + k] = static_cast<uint8_t>(0x41 + k);
  bytes_[0x20] = 0x7F;
  bytes_[0x21] = 0x20;
  bytes_[0x22] = 0x7E;
  EXPECT_EQ(grid_.Header(), " 0  1  2  3  4  5  6  7- 8  9  A  B  C  D  E  F 0123456789ABCDEF");
  EXPECT_EQ(grid_.Label(1), "000010  ");
  EXPECT_EQ(grid_.Shown(1), "41 42 43 44 45 46 47 48-49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP");
  EXPECT_EQ(grid_.Shown(2).substr(48, 4), ". ~.");
  // From a scroll column on, filled up with blanks to the line's width.
  grid_.Scroll(HorizontalScroll::Thumb, 48);
  EXPECT_EQ(grid_.Shown(1), "ABCDEFGHIJKLMNOP" + std::string(48, ' '));
  EXPECT_EQ(grid_.Header(), "0123456789ABCDEF" + std::string(48, ' '));
  // Rows past the buffer are blank.
  grid_.Scroll(VerticalScroll::Bottom);
  EXPECT_EQ(grid_.Label(20), std::string(8, ' '));
  EXPECT_EQ(grid_.Shown(20), std::string(64, ' '));
  EXPECT_EQ(grid_.Label(19), "000FF0  ");
}

TEST(GridColumns, MapDigitsSeparatorsAndCharacters) {
  struct Case {
    GridLayout layout;
    int column;
    ColumnKind kind;
    uint32_t byte;
  } cases[] = {
      {GridLayout::HexAndCharacters, 0, ColumnKind::HighNibble, 0},
      {GridLayout::HexAndCharacters, 16, ColumnKind::LowNibble, 5},
      {GridLayout::HexAndCharacters, 23, ColumnKind::Separator, 7},
      {GridLayout::HexAndCharacters, 47, ColumnKind::Separator, 15},
      {GridLayout::HexAndCharacters, 48, ColumnKind::Character, 0},
      {GridLayout::HexAndCharacters, 63, ColumnKind::Character, 15},
      {GridLayout::HexAndCharacters, 64, ColumnKind::Beyond, 0},
      {GridLayout::HexOnly, 46, ColumnKind::LowNibble, 15},
      {GridLayout::HexOnly, 48, ColumnKind::Beyond, 0},
  };
  for (const Case& c : cases) {
    const GridColumn col = ColumnAt(c.layout, c.column);
    EXPECT_EQ(col.kind, c.kind) << c.column;
    if (c.kind != ColumnKind::Beyond) {
      EXPECT_EQ(col.byte, c.byte) << c.column;
    }
  }
}

TEST(GridLayouts, TheHexOnlyLineHasNoCharacters) {
  std::vector<uint8_t> table(32, 0x12);
  MemoryBytes source(table);
  GridView view;
  HexGrid grid(source, view, {GridLayout::HexOnly, false, true});
  grid.SetRowCount(2);
  grid.Resize(Width(60), Height(5), kW, kH);
  EXPECT_EQ(grid.Header(), " 0  1  2  3  4  5  6  7- 8  9  A  B  C  D  E  F ");
  EXPECT_EQ(grid.Shown(0), "12 12 12 12 12 12 12 12-12 12 12 12 12 12 12 12 ");
  EXPECT_EQ(grid.ScrollColumnMax(), 45);
  // Tab is two Right keys; page steps are two line steps.
  grid.Type(U'\t');
  EXPECT_EQ(view.CaretColumn, 3);
  grid.Scroll(HorizontalScroll::PageRight);
  EXPECT_EQ(view.ScrollColumn, 6);
  // Page Down on two rows in a window of five keeps row 0 at the top.
  grid.Key(GridKey::PageDown);
  EXPECT_EQ(view.TopRow, 0u);
  grid.Key(GridKey::End);
  EXPECT_EQ(view.TopRow, 0u);
}

TEST_F(GridTest, AJumpPutsTheByteOnTheFourthShownRow) {
  grid_.ShowAddress(0x45);
  EXPECT_EQ(view_.TopRow, 1u);
  EXPECT_EQ(view_.CaretRow, 3);
  EXPECT_EQ(Absolute(), 15);
  grid_.ShowAddress(0x35);  // 3 - 3 is below 1
  EXPECT_EQ(view_.TopRow, 3u);
  EXPECT_EQ(view_.CaretRow, 0);
  Show(3, 80);  // fewer than four rows
  grid_.ShowAddress(0x145);
  EXPECT_EQ(view_.TopRow, 0x14u);
  EXPECT_EQ(view_.CaretRow, 0);
}

TEST_F(GridTest, TypingDigitsAndCharacters) {
  At(0, 0);
  Type(U"a");
  EXPECT_EQ(bytes_[0], 0xAF);
  EXPECT_EQ(Absolute(), 1);
  Type(U"5");
  EXPECT_EQ(bytes_[0], 0xA5);
  EXPECT_EQ(Absolute(), 3);
  // Not a digit: nothing changes, the caret stays.
  EXPECT_EQ(grid_.Type(U'z'), Typed::Ignored);
  EXPECT_EQ(bytes_[1], 0xFF);
  EXPECT_EQ(Absolute(), 3);
  // Byte 15 goes on to byte 0 of the next row.
  At(2, 45);
  Type(U"12");
  EXPECT_EQ(bytes_[0x2F], 0x12);
  EXPECT_EQ(Row(), 3u);
  EXPECT_EQ(Absolute(), 0);
  // On the buffer's last row the caret stays on byte 15.
  At(0xFF, 45);
  Type(U"34");
  EXPECT_EQ(bytes_[0xFFF], 0x34);
  EXPECT_EQ(Row(), 0xFFu);
  EXPECT_EQ(Absolute(), 46);
  // In the characters any code is a byte.
  At(4, 48 + 2);
  Type(U"z");
  EXPECT_EQ(bytes_[0x42], 0x7A);
  EXPECT_EQ(Absolute(), 51);
}

TEST_F(GridTest, TabGoesToTheOtherViewOfTheSameByte) {
  At(0, 16);  // the low digit of byte 5
  grid_.Type(U'\t');
  EXPECT_EQ(Absolute(), 53);
  grid_.Type(U'\t');
  EXPECT_EQ(Absolute(), 15);
  // With a narrow window the view scrolls to show the new column.
  Show(20, 20);
  At(0, 0);
  grid_.Type(U'\t');
  EXPECT_EQ(Absolute(), 48);
  EXPECT_GE(view_.CaretColumn, 0);
  EXPECT_LT(view_.CaretColumn, 19);
  grid_.Type(U'\t');
  EXPECT_EQ(Absolute(), 0);
  EXPECT_EQ(view_.ScrollColumn, 0);
}

TEST_F(GridTest, LeftAndRightWalkDigitsAndCharactersAcrossRows) {
  At(1, 0);
  grid_.Key(GridKey::Left);  // to the low digit of byte 15 of the row above
  EXPECT_EQ(Row(), 0u);
  EXPECT_EQ(Absolute(), 46);
  grid_.Key(GridKey::Right);  // and back
  EXPECT_EQ(Row(), 1u);
  EXPECT_EQ(Absolute(), 0);
  At(1, 48);
  grid_.Key(GridKey::Left);
  EXPECT_EQ(Row(), 0u);
  EXPECT_EQ(Absolute(), 63);
  grid_.Key(GridKey::Right);
  EXPECT_EQ(Row(), 1u);
  EXPECT_EQ(Absolute(), 48);
  // A separator is stepped over; the ends of the buffer stop the caret.
  grid_.Key(GridKey::Left);
  grid_.Key(GridKey::Left);
  At(0, 3);
  grid_.Key(GridKey::Left);
  EXPECT_EQ(Absolute(), 1);
  At(0, 0);
  grid_.Key(GridKey::Left);
  EXPECT_EQ(Absolute(), 0);
  EXPECT_EQ(Row(), 0u);
  At(0xFF, 46);
  grid_.Key(GridKey::Right);
  EXPECT_EQ(Absolute(), 46);
  // Backspace is Left.
  At(0, 4);
  grid_.Type(U'\b');
  EXPECT_EQ(Absolute(), 3);
}

TEST_F(GridTest, UpAndDownScrollAtTheEdgesOfTheView) {
  At(0, 0);  // row 0 at the top, caret on shown row 0
  grid_.Key(GridKey::Up);
  EXPECT_EQ(view_.TopRow, 0u);
  for (int i = 0; i < 19; ++i) grid_.Key(GridKey::Down);
  EXPECT_EQ(view_.CaretRow, 19);
  grid_.Key(GridKey::Down);  // on the last shown row: the view moves on
  EXPECT_EQ(view_.TopRow, 1u);
  EXPECT_EQ(view_.CaretRow, 19);
  EXPECT_EQ(Row(), 20u);
  view_.CaretRow = 0;
  grid_.Key(GridKey::Up);
  EXPECT_EQ(view_.TopRow, 0u);
  EXPECT_EQ(view_.CaretRow, 0);
  // Down stops on the buffer's last row.
  grid_.Key(GridKey::End);
  view_.CaretRow = 19;
  grid_.Key(GridKey::Down);
  EXPECT_EQ(Row(), 0xFFu);
}

class MegabyteGrid : public GridTest {
protected:
  MegabyteGrid() : GridTest(0x100000) {}
};

TEST_F(MegabyteGrid, ScrollsWithScaleTwo) {
  EXPECT_EQ(view_.RowCount, 65536u);
  EXPECT_EQ(view_.ScrollScale, 2u);
  EXPECT_EQ(grid_.Bars().verticalMax, 32767);
  grid_.Scroll(VerticalScroll::Thumb, 32767);
  EXPECT_EQ(view_.TopRow, 65534u);
  EXPECT_TRUE(grid_.ReloadRequested());
  grid_.Key(GridKey::End);
  EXPECT_EQ(view_.TopRow, 65536u - 20);
  EXPECT_EQ(grid_.Bars().vertical, static_cast<int>((65536u - 20) / 2));
  for (int i = 0; i < 30; ++i) grid_.Scroll(VerticalScroll::LineDown);
  EXPECT_EQ(view_.TopRow, 65535u);
  grid_.Key(GridKey::PageUp);
  EXPECT_EQ(view_.TopRow, 65535u - 20);
  grid_.Key(GridKey::PageDown);  // not above the last page
  EXPECT_EQ(view_.TopRow, 65536u - 20);
  grid_.Key(GridKey::Home);
  EXPECT_EQ(view_.TopRow, 0u);
  EXPECT_EQ(view_.CaretRow, 0);
}

TEST_F(GridTest, LineScrollsKeepTheCaretOnItsRow) {
  grid_.ShowAddress(0x100);  // top row 0x0D, caret row 3
  grid_.Reload();
  grid_.Scroll(VerticalScroll::LineUp);
  EXPECT_EQ(view_.TopRow, 0x0Cu);
  EXPECT_EQ(view_.CaretRow, 4);
  grid_.Scroll(VerticalScroll::LineDown);
  grid_.Scroll(VerticalScroll::LineDown);
  EXPECT_EQ(view_.TopRow, 0x0Eu);
  EXPECT_EQ(view_.CaretRow, 2);
  EXPECT_FALSE(grid_.ReloadRequested());
}

TEST_F(GridTest, HorizontalLineStepsMoveAByteInHexAndACharacterBeyond) {
  Show(20, 20);
  struct Step {
    HorizontalScroll code;
    int scroll;
  } steps[] = {
      {HorizontalScroll::LineRight, 3},
      {HorizontalScroll::LineLeft, 0},
      {HorizontalScroll::LineLeft, 0},
      {HorizontalScroll::PageRight, 0},  // nothing in the editor
  };
  At(0, 6);
  for (const Step& s : steps) {
    grid_.Scroll(s.code);
    EXPECT_EQ(view_.ScrollColumn, s.scroll);
  }
  // The caret keeps its byte while it stays in view.
  At(0, 6);
  grid_.Scroll(HorizontalScroll::LineRight);
  EXPECT_EQ(Absolute(), 6);
  grid_.Scroll(HorizontalScroll::Thumb, 45);
  grid_.Scroll(HorizontalScroll::LineRight);
  EXPECT_EQ(view_.ScrollColumn, 48);
  grid_.Scroll(HorizontalScroll::LineRight);
  EXPECT_EQ(view_.ScrollColumn, 49);
  grid_.Scroll(HorizontalScroll::LineLeft);
  grid_.Scroll(HorizontalScroll::LineLeft);
  EXPECT_EQ(view_.ScrollColumn, 45);
  // The thumb never leaves the caret on a separator.
  grid_.Scroll(HorizontalScroll::Thumb, 5);
  EXPECT_EQ(view_.ScrollColumn, 4);
  EXPECT_EQ(view_.CaretColumn, 0);
  grid_.Scroll(HorizontalScroll::Thumb, 99);
  EXPECT_EQ(view_.ScrollColumn, 63);
}

TEST_F(GridTest, RightScrollsWhenTheCaretReachesTheLastShownColumn) {
  Show(20, 10);
  At(0, 0);
  for (int i = 0; i < 6; ++i) grid_.Key(GridKey::Right);
  EXPECT_EQ(Absolute(), 9);  // byte 3's high digit
  EXPECT_GT(view_.ScrollColumn, 0);
  EXPECT_LT(view_.CaretColumn, 9);
  for (int i = 0; i < 6; ++i) grid_.Key(GridKey::Left);
  EXPECT_EQ(Absolute(), 0);
  EXPECT_EQ(view_.ScrollColumn, 0);
}

TEST_F(GridTest, AClickMovesTheCaretOntoADigitOrCharacter) {
  Show(5, 80);
  // Shown row 2, column 4 (the low digit of byte 1).
  EXPECT_TRUE(grid_.Click((8 + 4) * kW + 3, 3 * kH + 2, kW, kH));
  EXPECT_EQ(view_.CaretColumn, 4);
  EXPECT_EQ(view_.CaretRow, 2);
  EXPECT_FALSE(grid_.Click((8 + 5) * kW, 3 * kH, kW, kH));  // a separator
  EXPECT_FALSE(grid_.Click(3 * kW, 3 * kH, kW, kH));  // the labels
  EXPECT_FALSE(grid_.Click((8 + 64) * kW, 3 * kH, kW, kH));  // past the line
  EXPECT_FALSE(grid_.Click((8 + 4) * kW, 10 * kH, kW, kH));  // below the shown rows
  EXPECT_EQ(view_.CaretRow, 2);
}

TEST(GridRowCount, AViewBeyondASmallerBufferIsBroughtInside) {
  std::vector<uint8_t> bytes(0x20000, 0);
  MemoryBytes source(bytes);
  GridView view;
  view.TopRow = 0xFFF0;  // stored over a 1 MB buffer
  view.CaretRow = 10;
  view.CaretColumn = 47;
  HexGrid grid(source, view);
  grid.SetRowCount(0x2000);
  EXPECT_EQ(view.TopRow, 0x1FFFu);
  EXPECT_EQ(view.CaretRow, 0);
  EXPECT_NE(ColumnAt(GridLayout::HexAndCharacters, view.CaretColumn).kind, ColumnKind::Separator);
  grid.Resize(Width(80), Height(20), kW, kH);
  EXPECT_TRUE(grid.CaretOnBuffer());
  EXPECT_LT(grid.CaretAddress(), 0x20000u);
  EXPECT_EQ(grid.Type(U'1'), Typed::Stored);
}

}  // namespace
}  // namespace zolvek::testing
