// Loading a data file into whichever buffer is current: PcBuffer, or the
// programmer's internal buffer or SRAM card through TransferWindow. The
// format dialog and the job files call LoadFileToBuffer.
//
// A load pre-fills the buffer when asked (PC memory: from 0 on, 68 KB plus
// the device's size beyond 64 KB in whole KB; the programmer: the Target
// Zone for some drivers, 0 to 0x1FCFF for the others), then reads the file:
// a byte of file address a goes to buffer address LoadBufferStart +
// (a - FileStart) when a lies in [FileStart, FileEnd]. Binary files go in
// 32 KB chunks; the text readers (buffer_file_formats.h) store into PcBuffer
// (PC memory, and over USB a programmer-held buffer mirrored whole into
// PcBuffer around the load) or send record by record (ASCII-Hex: batches of
// up to 32 bytes) to the programmer on COM and LPT. Data beyond the buffer is
// not stored and gives "Some BIN code out of range !" at the end.
//
// Where the program's own rules are silent or unsafe:
// - A text file is read once to check it before anything is written: a bad
//   digit, a record cut short, or a file that would store no byte at all (no
//   data record, no start mark, no data in the file range, or all of it
//   beyond the buffer) gets its message and result 0, and the buffer is left
//   as it was. A binary file is checked the same way from its size.
// - Address arithmetic is 64-bit: nothing wraps into the buffer.
// - Nothing is stored at or beyond the buffer in use (BufferSizeBytes, the
//   programmer's buffer, PcBuffer's allocation, the 128 KB USB mirror).
// - A transfer that fails (its box has told the user) ends the load with
//   result 0: a failed mirror download before the file is read, so that the
//   mirror's stale bytes never go back to the programmer; a failed upload
//   before the next one, so that a dead link gives one box, not one a record.
// - A read error of the file ends the load with "%s read error!".
// - A binary load stops reading once it is past FileEnd.
// - A format outside 0 to 7 or a fill mode outside 0 to 2 is refused with
//   the job files' messages.
// - Progress is drawn when its percentage changes, not at every character.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/link/buffer_transfers.h"
#include "programmer/link/commands.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/busy_cursor.h"
#include "programmer/ui/core/files/data_file_settings.h"

namespace zolvek {

// Bytes that the USB mirror of a programmer-held buffer covers.
inline constexpr uint32_t kMirrorBytes = 0x20000;

class BufferFileLoader {
public:
  BufferFileLoader(OpsState& ops, Commands& commands, BufferTransfers& transfers, BufferServices& services,
                   Progress& progress, BusyCursorSink* cursor = nullptr)
      : ops_(ops),
        commands_(commands),
        transfers_(transfers),
        services_(services),
        progress_(progress),
        cursor_(cursor) {}

  // 1 when the file was read and its data stored; 0 when it did not open,
  // was empty, did not check out or would store nothing (the buffer is then
  // untouched), or a transfer failed.
  int LoadFileToBuffer(const std::string& path, uint32_t format, uint32_t fileStart, uint32_t fileEnd,
                       uint32_t bufferStart, uint32_t fillMode);
  // The last load changed the buffer (its pre-fill or data), whatever its result.
  bool BufferTouched() const { return touched_; }
  // The last load had data beyond the buffer.
  uint32_t OutOfRange() const { return outOfRange_; }

  // The USB mirror of a programmer-held buffer: its first 128 KB into
  // PcBuffer and back. true when done, or when there is nothing to mirror
  // (the buffer in PC memory, a link other than USB); false when a transfer
  // failed.
  bool DownloadWholeBuffer();
  bool UploadWholeBuffer();

private:
  struct Range;
  class Destination;
  class Taker;
  bool Mirrored() const;
  // The first buffer address that the load may not write.
  uint64_t Limit(bool mirrored) const;
  // Checks a text file before it is loaded; false after its message.
  bool SurveyText(int fd, const std::string& path, uint32_t format, const Range& range, uint64_t limit);
  bool SurveyBinary(uint64_t size, const std::string& path, const Range& range, uint64_t limit);
  void PreFill(uint32_t fillMode);
  bool ReadBinaryFile(int fd, const std::string& path, const Range& range, uint64_t limit);
  bool ReadTextFile(int fd, const std::string& path, uint32_t format, const Range& range, uint64_t limit,
                    bool mirrored);
  // ProgressCount for count characters or bytes of the file; drawn when the
  // percentage moves.
  void ProgressAt(uint64_t count);
  void SetFileTotal();

  OpsState& ops_;
  Commands& commands_;
  BufferTransfers& transfers_;
  BufferServices& services_;
  Progress& progress_;
  BusyCursorSink* cursor_;
  bool touched_ = false;
  uint32_t outOfRange_ = 0;
  uint64_t fileSize_ = 0;
  unsigned progressShift_ = 0;
  int lastPercent_ = -1;
};

}  // namespace zolvek
