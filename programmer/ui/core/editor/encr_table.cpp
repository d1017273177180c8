/*
 * Drives the security table window over the shared EncrBuffer. The constructor locks the main
 * window, wraps the first size_ bytes of EncrBuffer in a MemoryBytes under a HexGrid, and loads
 * the programmer's copy, so typed digits change EncrBuffer itself. Window input goes straight to
 * the grid, and menu ids go through Command to Load, Save, Program and Close. Load, Program and
 * Close reach the programmer only through SendTable. Destroyed may be reached both from Close and
 * from the window's own destruction, and destroyed_ lets only the first call act.
 */
#include "programmer/ui/core/editor/encr_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "platform/messages.h"
#include "programmer/link/config_transfers.h"
#include "programmer/ops/device_operations.h"

namespace zolvek {

namespace {

// The families whose table is data EEPROM that the status panel's checksum counts.
bool ChecksumCountsTable(uint32_t family) { return family == 0x10 || family == 0x1D; }
// The family whose table the window cannot program.
constexpr uint32_t kNoProgramFamily = 0x07;

// Shows an error box with only Ok; every caller returns right after it.
void Stop(const std::string& text) {
  platform::Messages().Show({text, "", platform::Buttons::Ok, platform::Icon::Error});
}

// Reads the file's first `size` bytes into bytes (the rest 0xFF); the
// number of bytes the file had up to `size`, or nothing on an error.
std::optional<std::size_t> ReadTableFile(int fd, uint8_t* bytes, std::size_t size) {
  // Loops because read may return fewer bytes than asked; an interrupted read is retried and end
  // of file stops early. Example: size 32 and a 10-byte file give got 10, with bytes 10 to 31 set
  // to 0xFF; a longer file is read only up to size.
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::fill(bytes + got, bytes + size, uint8_t{0xFF});
  return got;
}

// Loops over partial writes; a write that makes no progress counts as failure, so the loop cannot
// spin.
bool WriteAll(int fd, const uint8_t* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void RepeatTable(std::array<uint8_t, kEncrBufferSize>& table, uint32_t size) {
  // Example: size 48 gives 256 / 48 = 5, so copies land at 48, 96, 144 and 192, and bytes 240 to
  // 255 keep their old values; size 64 fills 64 to 255 exactly. Sizes 0 and 256 or more leave the
  // table alone.
  if (size == 0 || size >= 256) return;
  for (uint32_t k = 1; k < 256 / size; ++k) std::copy_n(table.begin(), size, table.begin() + k * size);
}

bool EncrTable::CanOpen(const OpsState& ops) {
  const DeviceTypeRecord* device = ops.CurrentDevice();
  // The upper bound keeps the constructor's span over securityTableSize bytes inside EncrBuffer.
  return device && device->securityTableSize != 0 && device->securityTableSize <= kEncrBufferSize;
}

int EncrWindowLines(uint32_t securityTableSize) {
  // Example: a 64-byte table gives 64 / 16 + 3 = 7 lines; any table under 32 bytes gives 4.
  return securityTableSize < 16 ? 4 : static_cast<int>(securityTableSize / 16) + 3;
}

// device_ is read at once from CurrentDevice, so CanOpen must hold before construction.
EncrTable::EncrTable(const EncrTableParts& parts, EncrTableHost& host)
    : parts_(parts), host_(host), device_(parts.ops.CurrentDevice()), size_(device_->securityTableSize) {
  host_.EnableEncryptionCommand(false);
  host_.EnableMainWindow(false);
  host_.EnableProgramItem(parts_.ops.CurFamily != kNoProgramFamily);
  if (parts_.window.RectStored) host_.MoveWindow(parts_.window.Rect);

  // The span points into EncrBuffer itself, so a typed byte changes EncrBuffer with no copy back.
  // source_ is built before grid_, which keeps a reference to it.
  source_ = std::make_unique<MemoryBytes>(std::span<uint8_t>(parts_.ops.EncrBuffer.data(), size_));
  GridRules rules;
  rules.layout = GridLayout::HexOnly;
  rules.tabSwitchesView = false;
  rules.horizontalPages = true;
  grid_ = std::make_unique<HexGrid>(*source_, parts_.window.View, rules);
  // Rounds up so a short last row still shows: with 16-byte rows, a 40-byte table gets 3 rows.
  grid_->SetRowCount((size_ + kGridRowBytes - 1) / kGridRowBytes);

  // The window shows what the programmer holds.
  std::array<uint8_t, kEncrBufferSize> held = parts_.ops.EncrBuffer;
  // Reading into a copy keeps a failed read from touching EncrBuffer; only a result of 0 replaces
  // it.
  ConfigTransfers config(parts_.commands);
  if (config.ReadEncrTable(Device(), held) == 0) parts_.ops.EncrBuffer = held;
  // Runs whether or not the read succeeded.
  parts_.commands.PrepareOperation();
}

void EncrTable::Resize(int clientWidth, int clientHeight, int charWidth, int charHeight) {
  grid_->Resize(clientWidth, clientHeight, charWidth, charHeight);
}

bool EncrTable::Key(GridKey key) {
  grid_->Key(key);
  return true;
}

bool EncrTable::Char(char32_t c) {
  switch (grid_->Type(c)) {
    // Close destroys the window, so false is returned with nothing left to repaint.
    case Typed::Escape: Close(); return false;
    case Typed::Ignored: return false;
    default: return true;
  }
}

bool EncrTable::Click(int x, int y, int charWidth, int charHeight) { return grid_->Click(x, y, charWidth, charHeight); }

bool EncrTable::Scroll(VerticalScroll code, int thumb) {
  grid_->Scroll(code, thumb);
  return true;
}

bool EncrTable::Scroll(HorizontalScroll code, int thumb) {
  grid_->Scroll(code, thumb);
  return true;
}

void EncrTable::Command(int id) {
  switch (id) {
    case encr_cmd::Load: Load(); break;
    case encr_cmd::Save: Save(); break;
    case encr_cmd::Program: Program(); break;
    case encr_cmd::Close: Close(); break;
    default: break;
  }
}

bool EncrTable::SendTable() {
  // Repeats in place, so EncrBuffer past size_ up to byte 256 is overwritten before sending; only
  // a result of 0 counts as sent.
  RepeatTable(parts_.ops.EncrBuffer, size_);
  return ConfigTransfers(parts_.commands).WriteEncrTable(Device(), parts_.ops.EncrBuffer) == 0;
}

void EncrTable::Load() {
  const std::optional<std::string> path = host_.AskLoadPath();
  if (!path) return;
  // The path is kept even when the file then fails to open or read.
  parts_.files.EncrFileName = *path;
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Stop(*path + " open error!");
    return;
  }
  // Starting from EncrBuffer keeps bytes past size_ as they are on success, and any failure below
  // leaves EncrBuffer untouched.
  std::array<uint8_t, kEncrBufferSize> table = parts_.ops.EncrBuffer;
  std::optional<std::size_t> got;
  {
    // The scope ends the busy cursor and closes the file before any message box.
    BusyCursor busy(&host_);
    got = ReadTableFile(fd, table.data(), size_);
    ::close(fd);
  }
  if (!got) {
    Stop(*path + " open error!");
    return;
  }
  // An empty file is refused like a read error.
  if (*got == 0) {
    Stop(*path + " open error");
    return;
  }
  BusyCursor busy(&host_);
  parts_.ops.EncrBuffer = table;
  // The loaded bytes stay in EncrBuffer whether or not the send succeeds.
  SendTable();
}

void EncrTable::Save() {
  const std::optional<std::string> path = host_.AskSavePath();
  if (!path) return;
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool written = fd >= 0;
  if (written) {
    BusyCursor busy(&host_);
    // Writes only size_ bytes, not the 256-byte repeated form that SendTable sends.
    written = WriteAll(fd, parts_.ops.EncrBuffer.data(), size_);
    // close runs even after a failed write, and either failure gives the warning.
    written = ::close(fd) == 0 && written;
  }
  if (!written)
    platform::Messages().Show({"Cannot write to " + *path + ".", "", platform::Buttons::Ok, platform::Icon::Warning});
}

void EncrTable::Program() {
  // The ID check runs only when both the device and the settings ask for it. A failure reports
  // from the command state and stops before any transfer.
  if (Device().idCheck == 1 && parts_.ops.IdCheckEnabled == 1 && CheckIdCodes(parts_.engine, nullptr) != 0) {
    Stop(IdCheckFailureMessage(parts_.commands.State(), kIdCodeError));
    return;
  }
  // Programming starts only after the table reached the programmer.
  bool programmed = SendTable();
  if (programmed) {
    BusyCursor busy(&host_);
    programmed = ProgramDeviceEncr(parts_.engine) == 0;
  }
  if (!programmed) Stop(kProgramError);
  // The beep follows success and a programming error alike, but not a failed ID check.
  platform::Messages().Beep(true);
}

void EncrTable::Close() {
  // A second Close, or one after the window was destroyed another way, does nothing.
  if (destroyed_) return;
  SendTable();
  parts_.window.Rect = host_.CurrentRect();
  parts_.window.RectStored = true;
  // The family is taken before the window goes, and the checksum runs only after Destroyed has
  // enabled the main window again.
  const uint32_t family = parts_.ops.CurFamily;
  host_.DestroyWindow();
  // Reached directly as well as through DestroyWindow; destroyed_ makes whichever comes second do
  // nothing.
  Destroyed();
  if (ChecksumCountsTable(family)) {
    BusyCursor busy(&host_);
    parts_.services.ShowBufferChecksum();
  }
}

void EncrTable::Destroyed() {
  // The enables run once for each window.
  if (destroyed_) return;
  destroyed_ = true;
  host_.EnableEncryptionCommand(true);
  host_.EnableMainWindow(true);
}

}  // namespace zolvek
