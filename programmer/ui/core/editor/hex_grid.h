// The hexadecimal grid that the buffer editor and the encryption and EEPROM
// table window show: rows of 16 bytes under a six-digit row label, each row
// a data line of 16 bytes in hexadecimal (three columns a byte: high digit,
// low digit, separator) and, in the editor, the same bytes as characters;
// a caret that rests on a digit (one nibble) or a character, never on a
// separator; vertical scrolling by rows and horizontal scrolling by data-line
// columns; typing into the bytes under the caret. The grid is a view over a
// ByteSource: memory the program holds (PcBuffer, EncrBuffer) or the buffer
// the programmer holds, which is read a row range at a time.
//
// Contract, for the windows built on it:
// - The owner keeps a GridView (the state that a window keeps between
//   openings lives there) and a ByteSource; HexGrid works on both and holds
//   nothing else but the reload request.
// - Geometry is in character cells of a fixed-pitch font: the window's
//   client area is 8 label columns, then the shown data columns; row 0 is the
//   column header, shown row i is drawn on text row i + 1.
// - Key, Type, Click and the two Scroll calls are the window's input; each
//   returns what the window must do next (repaint, or nothing). Scrolling
//   that brings many rows into view sets ReloadRequested: the window serves
//   it outside its paint (Reload) and repaints. A one-row scroll reads its
//   row at once. A memory source ignores every read.
// - Bytes that a source does not know (a held row not read yet, or whose
//   read failed) show as "--" and a blank character; typing onto such a
//   byte reads its row first and stores nothing when that fails.
//
// The editor's globals and the fields here: EditorTopRow is TopRow,
// EditorCaretRow CaretRow, EditorCaretColumn CaretColumn, EditorScrollColumn
// ScrollColumn, EditorVisibleRows VisibleRows, EditorVisibleColumns
// VisibleColumns, EditorRowCount RowCount, EditorScrollScale ScrollScale;
// EditorColumnMap and EncrColumnMap are ColumnAt; EditorReload is
// ReloadRequested.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zolvek {

inline constexpr uint32_t kGridRowBytes = 16;
// "%06lX  ": the row label and the " ADDR   " corner.
inline constexpr int kGridLabelColumns = 8;
// Rows per step of the vertical bar stay below this many steps.
inline constexpr uint32_t kGridScrollSteps = 0x8000;

// The data line: 48 hexadecimal columns, then (editor) 16 characters.
enum class GridLayout { HexAndCharacters, HexOnly };
int LineColumns(GridLayout layout);  // 64 or 48
int HexColumns();  // 48

// What a data-line column edits: the high or low nibble of byte k (columns
// 3k and 3k + 1), the separator 3k + 2 on which the caret never rests, the
// character of byte k (48 + k), or nothing (beyond the line).
enum class ColumnKind { HighNibble, LowNibble, Separator, Character, Beyond };
struct GridColumn {
  ColumnKind kind = ColumnKind::Beyond;
  uint32_t byte = 0;  // 0..15 within the row
};
GridColumn ColumnAt(GridLayout layout, int column);

// The bytes a grid shows and edits.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Bytes in the buffer; addresses run from 0 to Size() - 1.
  virtual uint32_t Size() const = 0;
  // The byte at the address as the source knows it; nothing when it does
  // not (a held row not read, or whose read failed).
  virtual std::optional<uint8_t> Byte(uint32_t address) const = 0;
  // Writes the byte (through to the programmer for a held buffer); false
  // when that failed, after the failure was reported.
  virtual bool Store(uint32_t address, uint8_t value) = 0;
  // Reads count bytes from address on so that Byte knows them; true for
  // memory, false when the read failed (reported by the read itself).
  virtual bool Fetch(uint32_t address, uint32_t count) = 0;
  // Forgets what was read, so that every held byte reads as unknown until
  // fetched again; nothing for memory.
  virtual void Forget() {}
};

// Memory the program holds: the first `size` bytes of the span (no more than
// it has).
class MemoryBytes final : public ByteSource {
public:
  explicit MemoryBytes(std::span<uint8_t> bytes) : bytes_(bytes) {}
  uint32_t Size() const override { return static_cast<uint32_t>(bytes_.size()); }
  std::optional<uint8_t> Byte(uint32_t address) const override;
  bool Store(uint32_t address, uint8_t value) override;
  bool Fetch(uint32_t, uint32_t) override { return true; }

private:
  std::span<uint8_t> bytes_;
};

// The view: which rows and columns are shown and where the caret stands.
// Rows and columns count from 0; the caret's absolute column is
// ScrollColumn + CaretColumn and its row TopRow + CaretRow.
struct GridView {
  uint32_t RowCount = 0;
  uint32_t ScrollScale = 1;  // rows per vertical bar step
  uint32_t TopRow = 0;
  int32_t CaretRow = 0;  // among the shown rows
  int32_t CaretColumn = 0;  // among the shown columns
  int32_t ScrollColumn = 0;  // the first data-line column shown
  int32_t VisibleRows = 0;  // (client height - 16) / h
  int32_t VisibleColumns = 0;  // client width / w - 8
};

// Where a window stands in the horizontal bar and the vertical one.
struct GridBars {
  int horizontalMax = 0;
  int verticalMax = 0;
  int horizontal = 0;
  int vertical = 0;
};

// The rules where the editor and the table window differ.
struct GridRules {
  GridLayout layout = GridLayout::HexAndCharacters;
  // Tab: to the other view of the byte (editor), or two Right keys.
  bool tabSwitchesView = true;
  // Page left and right: two line steps (table), or nothing.
  bool horizontalPages = false;
};

enum class GridKey { PageUp, PageDown, Home, End, Up, Down, Left, Right };
enum class VerticalScroll { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom, EndDrag };
enum class HorizontalScroll { LineLeft, LineRight, PageLeft, PageRight, Thumb, EndDrag };

// What typing did.
enum class Typed {
  Ignored,  // a character that edits nothing here; nothing moved
  Moved,  // the caret moved (Backspace, Tab)
  Stored,  // a byte was stored and the caret moved on
  Failed,  // the byte's row could not be read or the store failed
  Escape,  // the window's exit
};

class HexGrid {
public:
  HexGrid(ByteSource& source, GridView& view, GridRules rules = {});

  GridView& View() { return view_; }
  const GridView& View() const { return view_; }
  ByteSource& Source() { return source_; }
  const GridRules& Rules() const { return rules_; }
  int Columns() const { return LineColumns(rules_.layout); }
  // The horizontal bar's range ends here: the last column (63) for the
  // editor's line, the high digit of byte 15 (45) for the hexadecimal one.
  int ScrollColumnMax() const;

  // Sets RowCount and ScrollScale for a buffer of `rows` rows, and keeps the
  // view inside it: a top row past the end becomes the last row, and the
  // caret row stays on a row of the buffer.
  void SetRowCount(uint32_t rows);
  // A size change, in pixels of the client area and of one character cell;
  // keeps the caret on a shown row of the buffer.
  void Resize(int clientWidth, int clientHeight, int charWidth, int charHeight);
  // Brings the address into view: its row the fourth shown (the first when
  // that is not possible), the caret on its high digit, column 0 first.
  void ShowAddress(uint32_t address);

  // Input.
  void Key(GridKey key);
  Typed Type(char32_t c);
  // A left-button press at a client point; true when the caret moved.
  bool Click(int x, int y, int charWidth, int charHeight);
  void Scroll(VerticalScroll code, int thumb = 0);
  void Scroll(HorizontalScroll code, int thumb = 0);

  // Page, thumb, top and bottom ask that the shown rows be read again.
  bool ReloadRequested() const { return reload_; }
  void RequestReload() { reload_ = true; }
  // Reads the shown rows (those inside the buffer) and clears the request;
  // false when the read failed.
  bool Reload();

  // The bar ranges and positions for the view.
  GridBars Bars() const;

  // Text, a row label and a data line from the scroll column filled up to
  // the line's width: the corner " ADDR   ", the column header, and shown
  // row i (blanks past the buffer's end).
  static const char* Corner() { return " ADDR   "; }
  std::string Header() const;
  std::string Label(int shownRow) const;
  std::string Shown(int shownRow) const;
  // The whole data line of a buffer row.
  std::string DataLine(uint32_t row) const;
  // The caret's cell (column, text row) in the client area.
  int CaretX() const { return view_.CaretColumn + kGridLabelColumns; }
  int CaretY() const { return view_.CaretRow + 1; }
  // The buffer address under the caret, and whether the caret is on the
  // buffer (on a digit or character of a row inside it).
  uint32_t CaretAddress() const;
  bool CaretOnBuffer() const;

private:
  int Absolute() const { return view_.ScrollColumn + view_.CaretColumn; }
  uint32_t CaretBufferRow() const { return view_.TopRow + static_cast<uint32_t>(view_.CaretRow); }
  bool IsSeparator(int absolute) const { return ColumnAt(rules_.layout, absolute).kind == ColumnKind::Separator; }
  void StepLeft();
  void StepRight();
  void KeyUp();
  void KeyDown();
  void LineLeft();
  void LineRight();
  int LineLeftTarget(int p) const;
  int LineRightTarget(int p) const;
  void Tab();
  Typed Store(uint32_t address, uint8_t value);
  std::string Pad(std::string line) const;

  ByteSource& source_;
  GridView& view_;
  GridRules rules_;
  bool reload_ = false;
};

}  // namespace zolvek
