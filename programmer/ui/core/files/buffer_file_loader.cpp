/*
 * Loads a data file into the selected buffer in two passes. A survey reads the whole file without
 * storing anything and refuses a bad or empty one with a message; then, after a rewind and the
 * chosen fill, the data is read again and stored. Taker clips each found run to the file range and
 * to the buffer limit, and Destination copies it into PcBuffer or batches consecutive addresses
 * into TransferWindow for UploadBlock. A text file bound for a programmer-held buffer over USB is
 * written into a downloaded PcBuffer copy, which is then uploaded whole; touched_ and outOfRange_
 * tell the caller what the load did.
 */
#include "programmer/ui/core/files/buffer_file_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/messages.h"
#include "programmer/ops/hex_text.h"
#include "programmer/ui/core/files/buffer_file_formats.h"

namespace zolvek {

namespace {

constexpr uint32_t kBinaryChunk = 0x8000;
constexpr uint32_t kAsciiBatch = 32;
constexpr uint32_t kPcFillBase = 0x11000;
// Drivers whose held-buffer fill covers only BufferStart to BufferEnd; every other driver fills
// from 0 to kProgrammerFillEnd.
constexpr std::array<uint32_t, 10> kZoneFillDrivers = {0x07, 0x13, 0x19, 0x1A, 0x1B, 0x22, 0x27, 0x58, 0x59, 0x5D};
constexpr uint32_t kProgrammerFillEnd = 0x1FCFF;

void Stop(const std::string& text, const std::string& caption = {}) {
  platform::Messages().Show({text, caption, platform::Buttons::Ok, platform::Icon::Error});
}

// Up to n bytes, fewer only at the end of the file; -1 on an error.
long ReadFull(int fd, uint8_t* buffer, std::size_t n) {
  std::size_t got = 0;
  // Loops over short reads and retries on EINTR, so fewer than n bytes come back only at the end
  // of the file; any other error gives -1.
  while (got < n) {
    const ssize_t r = ::read(fd, buffer + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

CharReader FileReader(int fd) {
  return CharReader([fd](uint8_t* buffer, std::size_t n) { return ReadFull(fd, buffer, n); });
}

// Closes the descriptor on every return path of the load; it cannot be copied, so the descriptor
// is closed once.
class FileHandle {
public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Fd() const { return fd_; }

private:
  int fd_;
};

const char* StatusTextOf(uint32_t format) {
  switch (format) {
    case kFormatBinary: return "Loading BINARY File";
    case kFormatIntelHex: return "Loading Intel HEX file";
    case kFormatMotorola: return "Loading MOTOROLA HEX File";
    default: return "Loading ASCII-Hex HEX File";
  }
}

void ShowFormatError(const std::string& path, const ReadOutcome& r) {
  std::string why;
  switch (r.end) {
    case ReadEnd::BadDigit: why = "a digit that is not hexadecimal."; break;
    case ReadEnd::ShortRecord: why = "the record is cut short."; break;
    // Only failed outcomes reach here, so the default case is EmptyAddress.
    default: why = "an address field without digits."; break;
  }
  Stop(path + " format error!\nLine " + std::to_string(r.line) + ": " + why);
}

}  // namespace

struct BufferFileLoader::Range {
  uint64_t fileStart, fileEnd, bufferStart;
};

// Where taken bytes go: straight into PcBuffer, or in batches of
// consecutive buffer addresses through TransferWindow to the programmer.
class BufferFileLoader::Destination {
public:
  Destination(BufferFileLoader& loader, bool direct, uint32_t batchMax)
      : l_(loader), direct_(direct), batchMax_(batchMax) {}

  // The caller has bounded dest + bytes by the load's limit.
  bool Put(uint64_t dest, std::span<const uint8_t> bytes) {
    if (bytes.empty()) return true;
    // Set before any transfer, so a failed upload still counts the buffer as touched.
    l_.touched_ = true;
    if (direct_) {
      std::copy(bytes.begin(), bytes.end(), l_.ops_.PcBuffer.begin() + static_cast<std::ptrdiff_t>(dest));
      return true;
    }
    auto& window = l_.transfers_.TransferWindow();
    for (const uint8_t b : bytes) {
      // A byte that does not continue the batch, or a full batch, sends the batch first: with
      // batchMax 32, bytes for 0x100 to 0x11F fill it, and the byte for 0x120 flushes them and
      // starts a new batch.
      if (length_ != 0 && (dest != start_ + length_ || length_ == batchMax_)) {
        if (!Flush()) return false;
      }
      if (length_ == 0) start_ = dest;
      window[length_++] = b;
      ++dest;
    }
    return true;
  }
  bool Flush() {
    if (length_ == 0) return true;
    const uint32_t n = length_;
    // Cleared before the upload, so a failed block is dropped rather than sent again; success is a
    // 0 return.
    length_ = 0;
    return l_.transfers_.UploadBlock(TransferContextOf(l_.ops_), static_cast<uint32_t>(start_), n) == 0;
  }

private:
  BufferFileLoader& l_;
  bool direct_;
  uint32_t batchMax_;
  uint64_t start_ = 0;
  uint32_t length_ = 0;
};

// The file range and the buffer bound applied to what a reader found; with
// no destination it only counts (the check before a load).
class BufferFileLoader::Taker final : public RecordSink {
public:
  Taker(const Range& range, uint64_t limit, Destination* to, bool flushEachRecord, BufferFileLoader* progress)
      : range_(range), limit_(limit), to_(to), flushEachRecord_(flushEachRecord), progress_(progress) {}

  bool Data(uint64_t fileAddress, std::span<const uint8_t> bytes) override {
    if (bytes.empty()) return true;
    // Clips to the file range, then to the limit: with range 0x100-0x1FF loaded at buffer 0x1000
    // and limit 0x1080, 16 bytes at 0x178 give dest 0x1078 and fits 8, and they set beyond_.
    const uint64_t first = std::max(fileAddress, range_.fileStart);
    const uint64_t last = std::min(fileAddress + bytes.size() - 1, range_.fileEnd);
    if (first > last) return true;
    const uint64_t taken = last - first + 1;
    inRange_ += taken;
    const uint64_t dest = range_.bufferStart + (first - range_.fileStart);
    const uint64_t fits = dest >= limit_ ? 0 : std::min(taken, limit_ - dest);
    if (fits < taken) beyond_ = true;
    stored_ += fits;
    // Without a destination only the counters change, as in the survey.
    if (!to_ || fits == 0) return true;
    if (!to_->Put(dest, bytes.subspan(first - fileAddress, fits))) return false;
    // Record formats flush after every record; ASCII-Hex leaves batching to Destination.
    return !flushEachRecord_ || to_->Flush();
  }
  void Consumed(uint64_t count) override {
    if (progress_) progress_->ProgressAt(count);
  }

  uint64_t inRange_ = 0, stored_ = 0;
  bool beyond_ = false;

private:
  Range range_;
  uint64_t limit_;
  Destination* to_;
  bool flushEachRecord_;
  BufferFileLoader* progress_;
};

// A held buffer over USB: text loads go through the PcBuffer copy.
bool BufferFileLoader::Mirrored() const {
  return !ops_.BufferKind.IsPcMemory() && commands_.State().LinkKind == kLinkUsb;
}

// The smallest of the buffer size, the PcBuffer size when bytes land there, kMirrorBytes when
// mirrored, and the held size for a held buffer.
uint64_t BufferFileLoader::Limit(bool mirrored) const {
  uint64_t limit = ops_.BufferSizeBytes;
  if (ops_.BufferKind.IsPcMemory() || mirrored) limit = std::min<uint64_t>(limit, ops_.PcBuffer.size());
  if (mirrored) limit = std::min<uint64_t>(limit, kMirrorBytes);
  if (!ops_.BufferKind.IsPcMemory()) limit = std::min(limit, ops_.HeldBufferBytes());
  return limit;
}

// Shifts the file size until it fits in int32: a 0x140000000-byte file needs shift 2, which gives
// a total of 0x50000000.
void BufferFileLoader::SetFileTotal() {
  progressShift_ = 0;
  while ((fileSize_ >> progressShift_) > static_cast<uint64_t>(INT32_MAX)) ++progressShift_;
  commands_.State().ProgressTotal = static_cast<int32_t>(fileSize_ >> progressShift_);
  // -1 forces the next ProgressAt to redraw.
  lastPercent_ = -1;
}

void BufferFileLoader::ProgressAt(uint64_t count) {
  LinkState& st = commands_.State();
  st.ProgressCount = static_cast<int32_t>(std::min(count, fileSize_) >> progressShift_);
  const int percent = Progress::Percent(st.ProgressCount, st.ProgressTotal);
  // Redraws only when the percentage changes.
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  progress_.ShowProgress(nullptr);
}

// Counts without storing anything; the checks run in order, starting with the read error, and the
// first one that fails is shown. An end record stops the count just as it stops the load.
bool BufferFileLoader::SurveyText(int fd, const std::string& path, uint32_t format, const Range& range,
                                  uint64_t limit) {
  CharReader in = FileReader(fd);
  Taker count(range, limit, nullptr, false, nullptr);
  const ReadOutcome r = ReadTextRecords(format, in, count);
  if (in.Failed()) {
    Stop(path + " read error!");
    return false;
  }
  if (r.Failed()) {
    ShowFormatError(path, r);
    return false;
  }
  if (r.end == ReadEnd::NoStartMark) {
    Stop(path + " has no ASCII-Hex start mark!");
    return false;
  }
  if (r.dataBytes == 0) {
    Stop(path + " holds no " + FileFormatName(format) + " data!");
    return false;
  }
  if (count.inRange_ == 0) {
    Stop(path + " has no data at file addresses " + Hex8(range.fileStart) + " to " + Hex8(range.fileEnd) + "!");
    return false;
  }
  // There is data in the range, but all of it lies past the limit.
  if (count.stored_ == 0) {
    Stop("Some BIN code out of range !");
    return false;
  }
  return true;
}

bool BufferFileLoader::SurveyBinary(uint64_t size, const std::string& path, const Range& range, uint64_t limit) {
  // A start beyond the file or a reversed range leaves nothing to take.
  if (range.fileStart >= size || range.fileStart > range.fileEnd) {
    Stop(path + " has no data at file addresses " + Hex8(range.fileStart) + " to " + Hex8(range.fileEnd) + "!");
    return false;
  }
  // Binary is not surveyed further; bytes past the limit are caught while reading.
  if (range.bufferStart >= limit) {
    Stop("Some BIN code out of range !");
    return false;
  }
  return true;
}

void BufferFileLoader::PreFill(uint32_t fillMode) {
  if (fillMode != kFill00 && fillMode != kFillFF) return;
  const uint8_t value = fillMode == kFill00 ? 0x00 : 0xFF;
  touched_ = true;
  if (ops_.BufferKind.IsPcMemory()) {
    const DeviceTypeRecord* device = ops_.CurrentDevice();
    const uint64_t size = device ? device->size : 0;
    // The PC memory fill covers kPcFillBase plus the device size above 0x10000, rounded down to a
    // multiple of 0x400; size 0x20000 gives 0x21000, capped by PcBuffer.
    uint64_t n = kPcFillBase + (size > 0x10000 ? (size - 0x10000) & ~uint64_t{0x3FF} : 0);
    n = std::min<uint64_t>(n, ops_.PcBuffer.size());
    std::fill_n(ops_.PcBuffer.begin(), static_cast<std::ptrdiff_t>(n), value);
    return;
  }
  const bool zone =
      std::find(kZoneFillDrivers.begin(), kZoneFillDrivers.end(), ops_.CurDriverId) != kZoneFillDrivers.end();
  if (zone)
    services_.FillBufferRange(ops_.BufferStart, ops_.BufferEnd, value);
  else
    services_.FillBufferRange(0, kProgrammerFillEnd, value);
}

// Mirrored only: copies kMirrorBytes of the held buffer into PcBuffer block by block, so the text
// lands over the programmer's contents, fill included.
bool BufferFileLoader::DownloadWholeBuffer() {
  if (!Mirrored()) return true;
  if (ops_.PcBuffer.size() < kMirrorBytes) return false;
  LinkState& st = commands_.State();
  progress_.SetStatusText("Download buffer ...");
  st.ProgressTotal = kMirrorBytes;
  const auto& window = transfers_.TransferWindow();
  for (uint32_t a = 0; a < kMirrorBytes; a += TransferWindowSize) {
    if (transfers_.DownloadBlock(TransferContextOf(ops_), a, TransferWindowSize) != 0) return false;
    std::copy(window.begin(), window.end(), ops_.PcBuffer.begin() + a);
    st.ProgressCount = static_cast<int32_t>(a);
    progress_.ShowProgress(nullptr);
  }
  return true;
}

bool BufferFileLoader::UploadWholeBuffer() {
  if (!Mirrored()) return true;
  // A PcBuffer that is too small fails without transferring.
  if (ops_.PcBuffer.size() < kMirrorBytes) return false;
  LinkState& st = commands_.State();
  progress_.ResetProgress();
  progress_.SetStatusText("Upload buffer ...");
  st.ProgressTotal = kMirrorBytes;
  auto& window = transfers_.TransferWindow();
  for (uint32_t a = 0; a < kMirrorBytes; a += TransferWindowSize) {
    std::copy_n(ops_.PcBuffer.begin() + a, TransferWindowSize, window.begin());
    touched_ = true;
    if (transfers_.UploadBlock(TransferContextOf(ops_), a, TransferWindowSize) != 0) return false;
    st.ProgressCount = static_cast<int32_t>(a);
    progress_.ShowProgress(nullptr);
  }
  return true;
}

bool BufferFileLoader::ReadBinaryFile(int fd, const std::string& path, const Range& range, uint64_t limit) {
  progress_.SetStatusText(StatusTextOf(kFormatBinary));
  Destination to(*this, ops_.BufferKind.IsPcMemory(), TransferWindowSize);
  std::vector<uint8_t> chunk(kBinaryChunk);
  // The file position of the current chunk's first byte.
  uint64_t offset = 0;
  for (;;) {
    const long got = ReadFull(fd, chunk.data(), chunk.size());
    if (got < 0) {
      Stop(path + " read error!");
      return false;
    }
    if (got == 0) return true;
    // The same clipping as Taker: range 0x9000-0xFFFF skips the chunk at 0 (first 0x9000 > last
    // 0x7FFF) and takes 0x7000 bytes of the chunk at 0x8000.
    const uint64_t first = std::max(offset, range.fileStart);
    const uint64_t last = std::min(offset + static_cast<uint64_t>(got) - 1, range.fileEnd);
    if (first <= last) {
      const uint64_t taken = last - first + 1;
      const uint64_t dest = range.bufferStart + (first - range.fileStart);
      const uint64_t fits = dest >= limit ? 0 : std::min(taken, limit - dest);
      const std::span<const uint8_t> bytes(chunk.data() + (first - offset), fits);
      // Each chunk is flushed, so a batch never spans two chunks.
      if (!to.Put(dest, bytes) || !to.Flush()) return false;
      // Destinations only grow, so once a byte misses the limit the rest would too; loading stops
      // with the mark set.
      if (fits < taken) {
        ProgressAt(first + fits);
        outOfRange_ = 1;
        return true;
      }
    }
    offset += static_cast<uint64_t>(got);
    ProgressAt(offset);
    // A short chunk is the file's end; past fileEnd nothing more is wanted.
    if (static_cast<std::size_t>(got) < chunk.size() || offset > range.fileEnd) return true;
  }
}

bool BufferFileLoader::ReadTextFile(int fd, const std::string& path, uint32_t format, const Range& range,
                                    uint64_t limit, bool mirrored) {
  progress_.SetStatusText(StatusTextOf(format));
  const bool ascii = format >= kFormatAsciiSpace;
  // Mirrored text goes straight into PcBuffer and is uploaded afterwards; a held buffer over
  // another link gets batches of 32 bytes (ASCII-Hex) or a window per record.
  Destination to(*this, ops_.BufferKind.IsPcMemory() || mirrored, ascii ? kAsciiBatch : TransferWindowSize);
  CharReader in = FileReader(fd);
  Taker taker(range, limit, &to, !ascii, this);
  const ReadOutcome r = ReadTextRecords(format, in, taker);
  // Stopped means a store failed; the last batch is flushed here.
  if (r.end == ReadEnd::Stopped || !to.Flush()) return false;
  // The file changed since it was checked.
  if (in.Failed()) {
    Stop(path + " read error!");
    return false;
  }
  if (r.Failed()) {
    ShowFormatError(path, r);
    return false;
  }
  if (taker.beyond_) outOfRange_ = 1;
  return true;
}

int BufferFileLoader::LoadFileToBuffer(const std::string& path, uint32_t format, uint32_t fileStart, uint32_t fileEnd,
                                       uint32_t bufferStart, uint32_t fillMode) {
  // Reset so that BufferTouched and the out-of-range message reflect this load only.
  touched_ = false;
  outOfRange_ = 0;
  if (format >= kFileFormatCount) {
    Stop("File Format Select Error !", "LOAD FILE");
    return 0;
  }
  if (fillMode > kFillFF) {
    Stop("Unused Byte Select Error !", "LOAD FILE");
    return 0;
  }
  // Non-blocking, so that a FIFO or a device never holds the load; only a
  // regular file is read.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (file.Fd() < 0 || ::fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Stop(path + " open error!");
    return 0;
  }
  LinkState& link = commands_.State();
  fileSize_ = static_cast<uint64_t>(st.st_size);
  SetFileTotal();
  if (fileSize_ == 0) {
    Stop(path + " open error");
    return 0;
  }
  BusyCursor busy(cursor_);
  const Range range{fileStart, fileEnd, bufferStart};
  // Binary is never mirrored: it goes to PcBuffer or straight to the programmer.
  const bool mirrored = format != kFormatBinary && Mirrored();
  const uint64_t limit = Limit(mirrored);
  const bool checked = format == kFormatBinary ? SurveyBinary(fileSize_, path, range, limit)
                                               : SurveyText(file.Fd(), path, format, range, limit);
  if (!checked) return 0;
  // A text survey has read the file to its end, so the load starts again at offset 0.
  if (::lseek(file.Fd(), 0, SEEK_SET) != 0) {
    Stop(path + " read error!");
    return 0;
  }

  // The fill comes only after a passed survey, so a refused file leaves the buffer unchanged.
  PreFill(fillMode);
  link.ProgressCount = 0;
  progress_.ShowProgress(nullptr);
  lastPercent_ = -1;
  if ((ops_.BufferKind.IsPcMemory() || mirrored) && ops_.PcBuffer.empty()) return 0;

  bool ok = false;
  if (format == kFormatBinary) {
    ok = ReadBinaryFile(file.Fd(), path, range, limit);
  } else if (DownloadWholeBuffer()) {
    // DownloadWholeBuffer set the total to kMirrorBytes; this sets it back to the file size.
    SetFileTotal();
    ok = ReadTextFile(file.Fd(), path, format, range, limit, mirrored) && UploadWholeBuffer();
  }
  // Data past the limit is reported only when the load otherwise succeeded.
  if (ok && outOfRange_) Stop("Some BIN code out of range !");
  // The bar is shown full and then reset, whatever the outcome.
  link.ProgressCount = link.ProgressTotal;
  progress_.ShowProgress(nullptr);
  progress_.ResetProgress();
  return ok ? 1 : 0;
}

}  // namespace zolvek
