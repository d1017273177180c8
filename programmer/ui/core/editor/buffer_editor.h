// The buffer editor window's logic: a HexGrid over the programmer buffer,
// wherever BufferKind keeps it (PcBuffer, or the programmer's internal RAM
// or SRAM card, read a shown row range at a time and written through byte
// by byte), its creation and destruction, the requests that dialogs leave
// for it (EditorJumpPending, a reload), and its menu EditorMenu.
//
// The window (programmer/ui/qt/editor/editor_window.h) feeds it its size and input
// and draws what the grid shows. Reads of the programmer-held buffer run in
// ServeRequests and in the input calls, never in a paint: a read that fails
// says so in its own box after the paint that showed the request, once,
// and its rows show as unknown ("--") rather than as stale bytes. While one
// of the editor's own reads or writes runs (the link lets the windows
// repaint meanwhile), further input is ignored, so no exchange starts inside
// another.
//
// Choices where the program's own rules are silent or unsafe:
// - A stored view that lies beyond a smaller buffer is brought inside it
//   (the top row to the last row, the caret onto a row of the buffer); a size
//   change keeps the caret on a shown row.
// - The thumb never leaves the caret on a separator.
// - A read of the shown rows stops at the buffer's end.
// - A byte whose upload failed shows as unknown, and typing onto an unknown
//   byte reads its row first (nothing is stored when that fails).
// - After a dialog that may have changed the buffer, and when the buffer
//   changed elsewhere (Refresh), the rows read before are forgotten and the
//   shown ones read again.
// - The window is drawn also while a transfer's error box is open: a paint
//   never reads, so it cannot start another read.
// - When the buffer in use changes under the open editor (a device of
//   another buffer kind or size selected meanwhile), the editor follows it:
//   its rows are those of the new buffer, the view is brought inside it and
//   the shown rows are read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "programmer/ui/core/busy_cursor.h"
#include "programmer/ui/core/editor/editor_parts.h"
#include "programmer/ui/core/editor/hex_grid.h"

namespace zolvek {

enum class EditorDialog {
  Fill,
  Jump,
  Move,
  ByteSwap,
  NibbleSwap,
  CalcSum,
  AsciiSearch,
  BinarySearch,
  DumpToPrinter,
  DumpToFile,
};
inline constexpr int kEditorDialogCount = static_cast<int>(EditorDialog::DumpToFile) + 1;

// The main window's "&Edit Programmer Buffer", grayed while the editor lives.
inline constexpr int kEditBufferCommand = 0x416;

// EditorMenu: the items in menu order; a submenu's items follow their
// popup's title.
struct EditorMenuItem {
  const char* popup;  // the submenu's title, or null for a top-level item
  const char* text;
  int id;
};
inline constexpr int kEditorExitCommand = 1037;
inline constexpr EditorMenuItem kEditorMenu[] = {
    {nullptr, "&Fill", 1038},
    {nullptr, "&Jump", 1045},
    {nullptr, "&Move", 1039},
    {"S&wap", "&Byte Swap", 1040},
    {"S&wap", "&Nibble Swap", 1051},
    {nullptr, "&CalcSum", 1041},
    {"&Search", "&ASCII", 1042},
    {"&Search", "&Binary", 1043},
    {"&Print", "&1.To Printer", 1036},
    {"&Print", "&2.To File", 1052},
    {nullptr, "E&xit", kEditorExitCommand},
};
// The dialog of a menu command; nothing for Exit and unknown ids.
std::optional<EditorDialog> EditorDialogOf(int id);

// What the editor needs of the windows. Messages go through platform::Messages().
class EditorHost : public BusyCursorSink {
public:
  // The main window's "&Edit Programmer Buffer" (kEditBufferCommand).
  virtual void EnableEditCommand(bool enabled) = 0;
  // Runs a dialog of the menu, modal and owned by the editor; returns when
  // it has closed.
  virtual void RunDialog(EditorDialog dialog) = 0;
  // Destroys the window (Exit); Destroyed follows.
  virtual void DestroyWindow() = 0;
};

class BufferEditor {
public:
  // Creation: the main window's command grayed, the rows of the buffer in
  // use, the view stored by the last Exit (inside this buffer), no jump.
  BufferEditor(const EditorParts& parts, EditorHost& host);
  BufferEditor(const BufferEditor&) = delete;
  BufferEditor& operator=(const BufferEditor&) = delete;
  ~BufferEditor();

  static constexpr const char* kTitle = "Editor";

  HexGrid& Grid() { return *grid_; }
  const HexGrid& Grid() const { return *grid_; }
  // The buffer is the programmer's.
  bool Held() const { return held_; }
  // One of the editor's own transfers is running.
  bool Busy() const { return busy_; }

  // Follows a change of the buffer in use (kind or size) since the editor
  // last looked; true when it did (the shown rows are then asked for). No
  // read runs here, so a paint may call it.
  bool FollowBuffer();

  // A size change, in pixels; asks for the shown rows.
  void Resize(int clientWidth, int clientHeight, int charWidth, int charHeight);

  // A jump or a read of the shown rows waits: the window calls
  // ServeRequests (outside its paint) and repaints.
  bool Pending() const;
  void ServeRequests();
  // The buffer changed under the editor (a file was loaded into it).
  void Refresh();

  // Input; each returns whether the view may have changed. Ignored while Busy.
  bool Key(GridKey key);
  bool Char(char32_t c);
  bool Click(int x, int y, int charWidth, int charHeight);
  bool Scroll(VerticalScroll code, int thumb = 0);
  bool Scroll(HorizontalScroll code, int thumb = 0);
  // A command of EditorMenu.
  void Command(int id);

  // Exit (the menu's or Escape): the view is stored and the window destroyed.
  void Exit();
  // The window's destruction, however it came (Exit or the system menu):
  // the progress cleared, the main window's command enabled again, the
  // status panel's checksum computed anew under the hourglass.
  void Destroyed();

private:
  class BusyScope;
  void UseBuffer();

  EditorParts parts_;
  EditorHost& host_;
  bool held_ = false;
  uint32_t size_ = 0;  // BufferSizeBytes as the editor took it
  std::unique_ptr<ByteSource> source_;
  GridView view_;
  std::unique_ptr<HexGrid> grid_;
  bool busy_ = false;
  bool destroyed_ = false;
};

}  // namespace zolvek
