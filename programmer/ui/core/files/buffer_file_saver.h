// Saving a range of whichever buffer is current as raw bytes, one file byte
// per buffer byte: from PcBuffer, or from the programmer's buffer through
// TransferWindow in blocks of 512 bytes.
//
// Where the program's own rules are silent or unsafe:
// - Every write and the close are checked: a full disk (or any write error)
//   gives "<path> write error!" with the system's reason, the short file is
//   removed (when it is a plain file) and the result is 0.
// - From the programmer's buffer each block asks only the bytes the range
//   still holds: the last block is short, and no empty block follows a range
//   of whole blocks, so nothing past the range (or the buffer) is read.
// - A block download that fails (its box has told the user) ends the save
//   with result 0 and removes the file: the transfer window's stale bytes
//   never go into it.
// - A range past the buffer in use, or inverted, is refused before the file
//   is created ("END ADDRESS ERROR", as the dialog says it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "programmer/link/buffer_transfers.h"
#include "programmer/link/commands.h"
#include "programmer/link/progress.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/busy_cursor.h"

namespace zolvek {

// A file being written.
class OutputFile {
public:
  virtual ~OutputFile() = default;
  // All n bytes, or false.
  virtual bool Write(const uint8_t* data, std::size_t n) = 0;
  virtual bool Close() = 0;
  // Removes what a failed save wrote (a plain file only).
  virtual void Discard() = 0;
  // Why the last write or close failed.
  virtual std::string Error() const = 0;
};

// Creates the file, replacing one that exists; null when it cannot.
using OutputFileOpener = std::function<std::unique_ptr<OutputFile>(const std::string& path)>;
std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path);

// Splits a path at its last '/': the directory with its separator, and the
// name; a path without one has an empty directory.
void SplitPath(std::string& directory, std::string& name, const std::string& path);
// The name the user typed, taken as the save-file dialog's folder would take
// it: a name without a directory, or with a relative one, lies in that folder.
std::string ResolveInFolder(const std::string& folder, const std::string& typed);

inline constexpr uint32_t kSaveBlock = 512;

class BufferFileSaver {
public:
  BufferFileSaver(OpsState& ops, Commands& commands, BufferTransfers& transfers, Progress& progress,
                  BusyCursorSink* cursor = nullptr, OutputFileOpener opener = CreateOutputFile)
      : ops_(ops),
        commands_(commands),
        transfers_(transfers),
        progress_(progress),
        cursor_(cursor),
        opener_(std::move(opener)) {}

  // Writes buffer bytes start to end inclusive; 1 when the file was
  // written whole, 0 otherwise (after its message).
  int SaveBufferToFile(const std::string& path, uint32_t start, uint32_t end);

  // The first buffer address a save may not read.
  uint64_t Limit() const;

private:
  OpsState& ops_;
  Commands& commands_;
  BufferTransfers& transfers_;
  Progress& progress_;
  BusyCursorSink* cursor_;
  OutputFileOpener opener_;
};

}  // namespace zolvek
