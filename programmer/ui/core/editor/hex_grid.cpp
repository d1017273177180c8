/*
 * Lays out a hex editor over a ByteSource. ColumnAt maps a text column to a byte's high nibble,
 * low nibble, separator or character. HexGrid keeps the caret and scroll position in the shared
 * GridView, with caret columns counted from ScrollColumn and caret rows from TopRow. Key, Type,
 * Click and Scroll move the caret or the view: line scrolls fetch the one row coming into view,
 * while larger moves set reload_ for Reload to fetch every shown row. Typing fetches an unknown
 * row before storing through the source, and Header, Label and Shown build each painted line from
 * the same offsets.
 */
#include "programmer/ui/core/editor/hex_grid.h"

#include <algorithm>
#include <cstdio>

namespace zolvek {

namespace {

constexpr int kHexColumns = 48;
constexpr int kLineColumns = 64;
// The label space and the header line take this many pixels off the height.
constexpr int kHeaderPixels = 16;
// From the first column of a row to the low digit of its byte 15, and from
// its first character to its last.
constexpr int kHexWalk = 31;
constexpr int kCharacterWalk = 15;
// Column 46 is byte 15's low digit (15 × 3 + 1), the last typable hex column.
constexpr int kLastLowDigit = 46;

// Anything but 0-9, a-f and A-F gives -1, which Type treats as a key to ignore.
int HexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

}  // namespace

int LineColumns(GridLayout layout) { return layout == GridLayout::HexAndCharacters ? kLineColumns : kHexColumns; }
int HexColumns() { return kHexColumns; }

// Example: column 46 is 46 / 3 = 15 remainder 1, the low nibble of byte 15; column 47 is byte 15's
// separator; with characters, column 50 is byte 2's character. Columns outside the layout give the
// default GridColumn.
GridColumn ColumnAt(GridLayout layout, int column) {
  if (column < 0 || column >= LineColumns(layout)) return {};
  if (column >= kHexColumns) return {ColumnKind::Character, static_cast<uint32_t>(column - kHexColumns)};
  const auto byte = static_cast<uint32_t>(column / 3);
  switch (column % 3) {
    case 0: return {ColumnKind::HighNibble, byte};
    case 1: return {ColumnKind::LowNibble, byte};
    default: return {ColumnKind::Separator, byte};
  }
}

std::optional<uint8_t> MemoryBytes::Byte(uint32_t address) const {
  if (address >= bytes_.size()) return std::nullopt;
  return bytes_[address];
}

bool MemoryBytes::Store(uint32_t address, uint8_t value) {
  if (address >= bytes_.size()) return false;
  bytes_[address] = value;
  return true;
}

HexGrid::HexGrid(ByteSource& source, GridView& view, GridRules rules) : source_(source), view_(view), rules_(rules) {}

int HexGrid::ScrollColumnMax() const {
  // Hex-only stops at 45, so the last byte's high nibble can still be the first shown column; with
  // characters every column can be.
  return rules_.layout == GridLayout::HexAndCharacters ? kLineColumns - 1 : kHexColumns - 3;
}

void HexGrid::SetRowCount(uint32_t rows) {
  view_.RowCount = rows;
  // Keeps the vertical bar within kGridScrollSteps positions; Scroll multiplies thumb positions by
  // this scale.
  view_.ScrollScale = rows <= kGridScrollSteps ? 1 : rows / kGridScrollSteps;
  if (rows == 0) {
    view_.TopRow = 0;
    view_.CaretRow = 0;
    return;
  }
  // Clamps in order: the top row, then the caret row against the rows left below the top, then the
  // scroll column, then the caret column. A caret on a separator steps back to the digit before
  // it.
  view_.TopRow = std::min(view_.TopRow, rows - 1);
  view_.CaretRow = std::clamp<int64_t>(view_.CaretRow, 0, int64_t{rows} - 1 - view_.TopRow);
  view_.ScrollColumn = std::clamp(view_.ScrollColumn, 0, ScrollColumnMax());
  view_.CaretColumn = std::clamp(view_.CaretColumn, 0, Columns() - 1 - view_.ScrollColumn);
  if (IsSeparator(Absolute())) --view_.CaretColumn;
}

void HexGrid::Resize(int clientWidth, int clientHeight, int charWidth, int charHeight) {
  // kGridLabelColumns characters on the left hold the address label and are not data columns.
  view_.VisibleColumns = charWidth > 0 ? std::max(0, clientWidth / charWidth - kGridLabelColumns) : 0;
  view_.VisibleRows = charHeight > 0 ? std::max(0, (clientHeight - kHeaderPixels) / charHeight) : 0;
  // The caret stays on a shown row, so that typing goes where it is seen.
  view_.CaretRow = std::clamp(view_.CaretRow, 0, std::max(0, view_.VisibleRows - 1));
  SetRowCount(view_.RowCount);
  // A new size may show more rows, so Reload must fetch them all again.
  reload_ = true;
}

void HexGrid::ShowAddress(uint32_t address) {
  const uint32_t row = address / kGridRowBytes;
  // Example with 16-byte rows: address 0x95 is row 9, so row 6 goes on top, with the caret on
  // shown row 3 and column 5 × 3 = 15, byte 5's high nibble. Rows under 4, or views under 4 rows,
  // put the row itself on top.
  if (row >= 4 && view_.VisibleRows >= 4) {
    view_.TopRow = row - 3;
    view_.CaretRow = 3;
  } else {
    view_.TopRow = row;
    view_.CaretRow = 0;
  }
  view_.ScrollColumn = 0;
  view_.CaretColumn = static_cast<int32_t>(address % kGridRowBytes) * 3;
  SetRowCount(view_.RowCount);
}

// --- the caret ---

void HexGrid::StepLeft() {
  const int a = Absolute();
  const bool characters = rules_.layout == GridLayout::HexAndCharacters;
  // At a row's first digit, wraps to the previous row's last digit by stepping right 31 times and
  // then moving up. Those steps land on column 46 and scroll like ordinary steps. The character
  // area wraps with 15 steps to column 63.
  if (a == 0 || (characters && a == kHexColumns)) {
    if (CaretBufferRow() == 0) return;
    const int steps = a == 0 ? kHexWalk : kCharacterWalk;
    for (int i = 0; i < steps; ++i) StepRight();
    KeyUp();
    return;
  }
  int c = view_.CaretColumn - 1;
  // Skips separators so the caret rests only on digits; a negative column means the caret left the
  // view, and LineLeft scrolls it back.
  if (IsSeparator(view_.ScrollColumn + c)) --c;
  view_.CaretColumn = c;
  if (c < 0) LineLeft();
}

void HexGrid::StepRight() {
  const int a = Absolute();
  const bool characters = rules_.layout == GridLayout::HexAndCharacters;
  // Mirror of StepLeft's wrap: 31 steps left from column 46 reach column 0 before moving down. The
  // buffer's last row does not wrap.
  if (a == kLastLowDigit || (characters && a == kLineColumns - 1)) {
    if (view_.RowCount == 0 || CaretBufferRow() >= view_.RowCount - 1) return;
    const int steps = a == kLastLowDigit ? kHexWalk : kCharacterWalk;
    for (int i = 0; i < steps; ++i) StepLeft();
    KeyDown();
    return;
  }
  int c = view_.CaretColumn + 1;
  if (IsSeparator(view_.ScrollColumn + c)) ++c;
  view_.CaretColumn = c;
  // Scrolls once the caret reaches the last shown column.
  if (c >= view_.VisibleColumns - 1) LineRight();
}

void HexGrid::KeyUp() {
  // At the top shown row the view scrolls up, fetching the new row, and the caret stays on row 0.
  if (view_.CaretRow <= 0) {
    Scroll(VerticalScroll::LineUp);
    view_.CaretRow = 0;
  } else {
    --view_.CaretRow;
  }
}

void HexGrid::KeyDown() {
  // Does nothing on the buffer's last row. At the bottom shown row the view scrolls instead, and
  // the caret stays on the last shown row.
  if (view_.RowCount == 0 || CaretBufferRow() >= view_.RowCount - 1) return;
  if (view_.CaretRow >= view_.VisibleRows - 1) {
    Scroll(VerticalScroll::LineDown);
    view_.CaretRow = std::max(0, view_.VisibleRows - 1);
  } else {
    ++view_.CaretRow;
  }
}

void HexGrid::Key(GridKey key) {
  switch (key) {
    case GridKey::PageUp: Scroll(VerticalScroll::PageUp); break;
    case GridKey::PageDown: Scroll(VerticalScroll::PageDown); break;
    case GridKey::Home: Scroll(VerticalScroll::Top); break;
    case GridKey::End: Scroll(VerticalScroll::Bottom); break;
    case GridKey::Up: KeyUp(); break;
    case GridKey::Down: KeyDown(); break;
    case GridKey::Left: StepLeft(); break;
    case GridKey::Right: StepRight(); break;
  }
}

void HexGrid::Tab() {
  // Without view switching, a tab is two steps right, which from a high nibble reaches the next
  // byte's high nibble.
  if (!rules_.tabSwitchesView) {
    StepRight();
    StepRight();
    return;
  }
  const int a = Absolute();
  // Maps to the same byte in the other area: hex column 7 (byte 2) gives 50, and character column
  // 50 gives 6. The loops then scroll by line steps until that column is shown.
  const int n = a < kHexColumns ? a / 3 + kHexColumns : (a - kHexColumns) * 3;
  int p = view_.ScrollColumn;
  while (n - p >= view_.VisibleColumns - 1 && p < ScrollColumnMax() && LineRightTarget(p) <= n) p = LineRightTarget(p);
  while (n < p && p > 0) p = LineLeftTarget(p);
  view_.ScrollColumn = p;
  view_.CaretColumn = n - p;
}

bool HexGrid::CaretOnBuffer() const {
  if (view_.RowCount == 0 || view_.CaretRow < 0 || CaretBufferRow() >= view_.RowCount) return false;
  const ColumnKind kind = ColumnAt(rules_.layout, Absolute()).kind;
  if (kind == ColumnKind::Separator || kind == ColumnKind::Beyond) return false;
  // The last row may be short, so its columns past the buffer's end are off the buffer.
  return CaretAddress() < source_.Size();
}

uint32_t HexGrid::CaretAddress() const {
  return CaretBufferRow() * kGridRowBytes + ColumnAt(rules_.layout, Absolute()).byte;
}

Typed HexGrid::Store(uint32_t address, uint8_t value) {
  if (!source_.Store(address, value)) return Typed::Failed;
  StepRight();
  return Typed::Stored;
}

Typed HexGrid::Type(char32_t c) {
  switch (c) {
    // Backspace and tab move the caret; escape is passed up for the window to act on.
    case 0x08: StepLeft(); return Typed::Moved;
    case 0x09: Tab(); return Typed::Moved;
    case 0x1B: return Typed::Escape;
    default: break;
  }
  // Other keys count only on a digit or character column inside the buffer.
  if (!CaretOnBuffer()) return Typed::Ignored;
  const GridColumn column = ColumnAt(rules_.layout, Absolute());
  int digit = -1;
  if (column.kind == ColumnKind::Character) {
    // A character is stored as its code when that fits a byte.
    if (c > 0xFF) return Typed::Ignored;
  } else {
    digit = HexDigit(c);
    if (digit < 0) return Typed::Ignored;
  }
  const uint32_t address = CaretAddress();
  // A byte not known is read before it is written: a nibble keeps the other
  // half, and no row is shown half known.
  if (!source_.Byte(address)) {
    const uint32_t row = address - address % kGridRowBytes;
    // Fetches the whole row, cut at the buffer's end, and fails when the byte is still not known.
    if (!source_.Fetch(row, std::min(kGridRowBytes, source_.Size() - row)) || !source_.Byte(address))
      return Typed::Failed;
  }
  const uint8_t old = *source_.Byte(address);
  uint8_t value = static_cast<uint8_t>(c);
  // Example: with an old value of 0x3C, typing 7 gives 0x7C in the high nibble and 0x37 in the low
  // one; a character column stores the code as it is.
  if (column.kind == ColumnKind::HighNibble) value = static_cast<uint8_t>((digit << 4) | (old & 0x0F));
  if (column.kind == ColumnKind::LowNibble) value = static_cast<uint8_t>((old & 0xF0) | digit);
  // The caret moves right only when the source accepted the byte.
  return Store(address, value);
}

bool HexGrid::Click(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  // Clicks on the label area, the header line or beyond the shown area are refused; rows count
  // from one line down because of the header.
  if (x < kGridLabelColumns * w || x > (view_.VisibleColumns + kGridLabelColumns) * w) return false;
  if (y < h || y > (view_.VisibleRows + 1) * h) return false;
  const int column = x / w - kGridLabelColumns;
  const int a = column + view_.ScrollColumn;
  // Separators and columns past the layout's end cannot hold the caret.
  if (a >= Columns() || IsSeparator(a)) return false;
  const int i = y / h - 1;
  // Rows past the buffer's end are refused too.
  if (i >= view_.VisibleRows || view_.TopRow + static_cast<uint32_t>(i) >= view_.RowCount) return false;
  view_.CaretColumn = column;
  view_.CaretRow = i;
  return true;
}

// --- scrolling ---

int HexGrid::LineLeftTarget(int p) const {
  if (p <= 0) return p;
  // Hex columns scroll one byte (three columns) at a time and character columns one at a time: 50
  // gives 49, 48 gives 45, and 2 gives 0.
  return std::max(0, p <= kHexColumns ? p - 3 : p - 1);
}

int HexGrid::LineRightTarget(int p) const {
  if (p >= ScrollColumnMax()) return p;
  // Example: 45 gives 48 with characters, but stays 45 in the hex-only layout, where it is the
  // maximum.
  return std::min(ScrollColumnMax(), p < kHexColumns ? p + 3 : p + 1);
}

void HexGrid::LineLeft() {
  const int p = view_.ScrollColumn;
  const int moved = p - LineLeftTarget(p);
  const int before = view_.CaretColumn;
  // Adds the scroll distance so the caret keeps its absolute column. If that would pass the last
  // shown column of a narrower view, the shown column is kept instead. A caret still left of the
  // view gets the distance once more and is finally held at 0.
  int c = before + moved;
  if (c > view_.VisibleColumns - 1 && view_.VisibleColumns < Columns()) c = before;
  if (c < 0) c += moved;
  view_.ScrollColumn = p - moved;
  view_.CaretColumn = std::max(0, c);
}

void HexGrid::LineRight() {
  const int p = view_.ScrollColumn;
  const int moved = LineRightTarget(p) - p;
  // Moves the caret back by the scroll distance so it keeps its absolute column; if that would go
  // negative, the shown column is kept.
  const int c = view_.CaretColumn - moved;
  if (c >= 0) view_.CaretColumn = c;
  view_.ScrollColumn = p + moved;
}

void HexGrid::Scroll(HorizontalScroll code, int thumb) {
  switch (code) {
    case HorizontalScroll::LineLeft: LineLeft(); break;
    case HorizontalScroll::LineRight: LineRight(); break;
    case HorizontalScroll::PageLeft:
      if (rules_.horizontalPages) {
        LineLeft();
        LineLeft();
      }
      break;
    case HorizontalScroll::PageRight:
      if (rules_.horizontalPages) {
        LineRight();
        LineRight();
      }
      break;
    case HorizontalScroll::Thumb: {
      // The caret goes to the first shown column, which is never a separator.
      int p = std::clamp(thumb, 0, ScrollColumnMax());
      // Example: thumb 2 is byte 0's separator, so the view starts at column 1.
      if (IsSeparator(p)) --p;
      view_.ScrollColumn = p;
      view_.CaretColumn = 0;
      break;
    }
    case HorizontalScroll::EndDrag: break;
  }
}

void HexGrid::Scroll(VerticalScroll code, int thumb) {
  const uint32_t rows = view_.RowCount;
  const auto visible = static_cast<uint32_t>(std::max(0, view_.VisibleRows));
  // Example: 20 rows with 8 shown give a last top of 12, so PageDown from top 10 stops there.
  const uint32_t lastTop = rows > visible ? rows - visible : 0;
  uint32_t& top = view_.TopRow;
  switch (code) {
    case VerticalScroll::LineUp:
      // Line scrolls fetch only the row coming into view and keep the caret on its buffer row
      // where they can. Other moves put the caret on the first shown row and set reload_.
      if (top > 0) {
        --top;
        if (view_.CaretRow < view_.VisibleRows - 1) ++view_.CaretRow;
        source_.Fetch(top * kGridRowBytes, kGridRowBytes);
      }
      return;
    case VerticalScroll::LineDown:
      if (rows > 0 && top < rows - 1) {
        if (top + visible < rows) source_.Fetch((top + visible) * kGridRowBytes, kGridRowBytes);
        ++top;
        if (view_.CaretRow != 0) --view_.CaretRow;
      }
      return;
    case VerticalScroll::PageUp: top = top > visible ? top - visible : 0; break;
    case VerticalScroll::PageDown: top = std::min(top + visible, lastTop); break;
    case VerticalScroll::Thumb:
      // Multiplies the thumb by ScrollScale and caps the result at the last row: with scale 4,
      // thumb 10 puts row 40 on top.
      top = std::min<uint64_t>(uint64_t(std::max(0, thumb)) * view_.ScrollScale, rows > 0 ? rows - 1 : 0);
      break;
    case VerticalScroll::Top: top = 0; break;
    case VerticalScroll::Bottom: top = lastTop; break;
    case VerticalScroll::EndDrag: return;
  }
  view_.CaretRow = 0;
  reload_ = true;
}

bool HexGrid::Reload() {
  reload_ = false;
  const uint32_t first = view_.TopRow * kGridRowBytes;
  // Nothing is read when no row is shown or the top is past the end; otherwise one fetch covers
  // every shown row up to the buffer's end.
  if (view_.VisibleRows <= 0 || first >= source_.Size()) return true;
  const uint32_t count = std::min<uint64_t>(uint64_t(view_.VisibleRows) * kGridRowBytes, source_.Size() - first);
  return source_.Fetch(first, count);
}

GridBars HexGrid::Bars() const {
  GridBars bars;
  bars.horizontalMax = ScrollColumnMax();
  bars.horizontal = view_.ScrollColumn;
  const uint32_t scale = std::max<uint32_t>(1, view_.ScrollScale);
  // With a scale above 1, the bar has kGridScrollSteps positions and sits at TopRow / scale,
  // undoing Thumb's multiplication.
  bars.verticalMax = scale == 1 ? static_cast<int>(view_.RowCount > 0 ? view_.RowCount - 1 : 0)
                                : static_cast<int>(kGridScrollSteps - 1);
  bars.vertical = static_cast<int>(view_.TopRow / scale);
  return bars;
}

// --- text ---

std::string HexGrid::Pad(std::string line) const {
  line.resize(static_cast<std::size_t>(Columns()), ' ');
  return line;
}

std::string HexGrid::Header() const {
  static const std::string full = " 0  1  2  3  4  5  6  7- 8  9  A  B  C  D  E  F 0123456789ABCDEF";
  // Cut to the layout's width, then to the scroll column, and padded so each painted line has
  // exactly Columns characters.
  const std::string line = full.substr(0, static_cast<std::size_t>(Columns()));
  const auto p = static_cast<std::size_t>(std::clamp(view_.ScrollColumn, 0, Columns()));
  return Pad(line.substr(p));
}

std::string HexGrid::Label(int shownRow) const {
  const uint64_t row = uint64_t{view_.TopRow} + static_cast<uint64_t>(std::max(0, shownRow));
  if (shownRow < 0 || row >= view_.RowCount) return std::string(kGridLabelColumns, ' ');
  char text[16];
  // Six hex digits of the row's first address and two spaces; rows outside the buffer give a blank
  // label of the same width.
  std::snprintf(text, sizeof text, "%06lX  ", static_cast<unsigned long>(row * kGridRowBytes));
  return text;
}

std::string HexGrid::DataLine(uint32_t row) const {
  std::string hex, characters;
  for (uint32_t k = 0; k < kGridRowBytes; ++k) {
    // A dash after byte 7 splits the row in halves, matching the header.
    const char separator = k == 7 ? '-' : ' ';
    const std::optional<uint8_t> byte = source_.Byte(row * kGridRowBytes + k);
    // Bytes the source does not know show as -- with a blank character; known bytes outside 0x20
    // to 0x7E show as a dot.
    if (!byte) {
      hex += "--";
      hex += separator;
      characters += ' ';
      continue;
    }
    char text[4];
    std::snprintf(text, sizeof text, "%02X%c", *byte, separator);
    hex += text;
    characters += *byte >= 0x20 && *byte <= 0x7E ? static_cast<char>(*byte) : '.';
  }
  return rules_.layout == GridLayout::HexAndCharacters ? hex + characters : hex;
}

std::string HexGrid::Shown(int shownRow) const {
  const uint64_t row = uint64_t{view_.TopRow} + static_cast<uint64_t>(std::max(0, shownRow));
  // Rows past the end are blank lines of full width.
  if (shownRow < 0 || row >= view_.RowCount) return std::string(static_cast<std::size_t>(Columns()), ' ');
  const std::string line = DataLine(static_cast<uint32_t>(row));
  const auto p = static_cast<std::size_t>(std::clamp(view_.ScrollColumn, 0, Columns()));
  return Pad(line.substr(p));
}

}  // namespace zolvek
