// The encryption and EEPROM table window's logic ("EncrWClass", menu
// "EncrMenu"): a HexGrid of 48 hexadecimal columns over the first
// securityTableSize bytes of EncrBuffer, the table that the programmer also
// holds and programs into the device. Load and Save move the table from and
// to a raw file (no header; a short file leaves the rest at 0xFF, a long one
// gives only its first bytes); Load, Program and Close send it to the
// programmer; typing changes only the PC's copy. While the window exists the
// main window takes no input, so it works like a modal one.
//
// Creation grays the main window's "e&Ncryption" (and its tool button), for
// family 7 grays the window's own "&Program", restores the stored window
// rectangle and view, and reads the programmer's copy of the table.
// Destruction, however it comes, enables the main window and the command
// again; only Close (the menu's or Escape) sends the table, stores the
// rectangle and, for a data EEPROM, updates the checksum.
//
// Choices where the program's own rules are silent or unsafe:
// - The window opens only for a device that has a table (CanOpen).
// - EncrFileName holds the whole path, however long.
// - The programmer's copy replaces EncrBuffer only when it was read whole;
//   a failed read leaves EncrBuffer as it was.
// - A table file is taken only when it was read whole; a read error reports
//   the file as "%s open error!" and leaves the table as it was. Save checks
//   every write and its closing, and says "Cannot write to %s." on failure.
// - An ID check that never reached the chip (the pack check failed, a
//   command went unanswered) says what the link did, not "ID code error !".
// - Program stops before programming when the table did not reach the
//   programmer (the device would get the programmer's old copy), with
//   "Program error !".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "programmer/link/commands.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/busy_cursor.h"
#include "programmer/ui/core/files/data_file_settings.h"
#include "programmer/ui/core/editor/encr_window_state.h"
#include "programmer/ui/core/editor/hex_grid.h"

namespace zolvek {

// EncrMenu.
namespace encr_cmd {
inline constexpr int Save = 1207;
inline constexpr int Load = 1208;
inline constexpr int Program = 1209;
inline constexpr int Close = 1037;
}  // namespace encr_cmd
struct EncrMenuItem {
  const char* text;
  int id;
};
inline constexpr EncrMenuItem kEncrMenu[] = {
    {"&Load", encr_cmd::Load}, {"&Save", encr_cmd::Save}, {"&Program", encr_cmd::Program}, {"&Close", encr_cmd::Close}};

// The main window's "e&Ncryption" item and tool button.
inline constexpr int kEncryptionCommand = 1330;

inline constexpr const char* kProgramError = "Program error !";

// Bytes k x s to k x s + s - 1 := bytes 0 to s - 1 for k = 1 to 256 / s - 1:
// a table shorter than 256 bytes fills the first 256, as the programmer takes it.
void RepeatTable(std::array<uint8_t, kEncrBufferSize>& table, uint32_t size);

// The window's first place and size, before a Close has stored one: this far
// right of and below the main window's client origin, kEncrWindowColumns
// characters of the grid's font wide and EncrWindowLines lines of it high
// (the table's rows and three more, at least four).
inline constexpr int kEncrWindowOffset = 10;
inline constexpr int kEncrWindowColumns = 60;
int EncrWindowLines(uint32_t securityTableSize);

// What the window works on; the application owns every part.
struct EncrTableParts {
  OpsState& ops;
  DataFileSettings& files;  // EncrFileName
  EncrWindowState& window;
  Commands& commands;
  OperationEngine& engine;
  BufferServices& services;
};

// What the window needs of the windows. Messages go through platform::Messages().
class EncrTableHost : public BusyCursorSink {
public:
  // The main window's "e&Ncryption" item and tool button 1330.
  virtual void EnableEncryptionCommand(bool enabled) = 0;
  // The main window takes input (and comes to the front) or not.
  virtual void EnableMainWindow(bool enabled) = 0;
  // The window's own "&Program".
  virtual void EnableProgramItem(bool enabled) = 0;
  virtual void MoveWindow(const WindowRect& rect) = 0;
  virtual WindowRect CurrentRect() const = 0;
  // The file dialogs "Load File" (the file must exist) and "Save File" (asks
  // before replacing one), with the filters "All Files(*.*)" and "Binary
  // Files(*.bin)": the chosen path, or nothing on Cancel.
  virtual std::optional<std::string> AskLoadPath() = 0;
  virtual std::optional<std::string> AskSavePath() = 0;
  // Destroys the window; Destroyed follows.
  virtual void DestroyWindow() = 0;
};

class EncrTable {
public:
  // Whether the window opens for the device in use: one with a table.
  static bool CanOpen(const OpsState& ops);

  // Creation; CanOpen must hold.
  EncrTable(const EncrTableParts& parts, EncrTableHost& host);
  EncrTable(const EncrTable&) = delete;
  EncrTable& operator=(const EncrTable&) = delete;

  static constexpr const char* kClass = "EncrWClass";
  static constexpr const char* kMenu = "EncrMenu";
  // EncrTitle: "Encryption" or "EEPROM".
  const std::string& Title() const { return parts_.ops.EncrTitle; }
  // The table's bytes (securityTableSize).
  uint32_t TableSize() const { return size_; }

  HexGrid& Grid() { return *grid_; }
  const HexGrid& Grid() const { return *grid_; }

  // Input; each returns whether the view may have changed.
  void Resize(int clientWidth, int clientHeight, int charWidth, int charHeight);
  bool Key(GridKey key);
  bool Char(char32_t c);
  bool Click(int x, int y, int charWidth, int charHeight);
  bool Scroll(VerticalScroll code, int thumb = 0);
  bool Scroll(HorizontalScroll code, int thumb = 0);
  // A command of EncrMenu.
  void Command(int id);

  void Load();
  void Save();
  void Program();
  // Close (the menu's or Escape): the table to the programmer, the window
  // rectangle stored, the window destroyed, the checksum for a data EEPROM.
  void Close();
  // The window's destruction, however it came (the window calls it while
  // it is still whole; later calls do nothing).
  void Destroyed();

private:
  // The table repeated to 256 bytes and sent; true when it went whole.
  bool SendTable();
  const DeviceTypeRecord& Device() const { return *device_; }

  EncrTableParts parts_;
  EncrTableHost& host_;
  const DeviceTypeRecord* device_;
  uint32_t size_;
  std::unique_ptr<MemoryBytes> source_;
  std::unique_ptr<HexGrid> grid_;
  bool destroyed_ = false;
};

}  // namespace zolvek
