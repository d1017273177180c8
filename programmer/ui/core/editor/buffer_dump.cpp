/*
 * Runs the dump dialog. Range checks the typed start and end and stores them in EditorRanges,
 * after which Ok sends the range to ToFile or ToPrinter. Both read 16 bytes a line through
 * ReadLine, format each with DumpLine, and drive the progress through Begin and Step. The return
 * value tells the caller whether the dialog closes.
 */
#include "programmer/ui/core/editor/buffer_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/messages.h"
#include "programmer/ops/hex_text.h"
#include "programmer/ui/core/editor/dump_lines.h"

namespace zolvek {

namespace {

// Lines gathered before each write.
constexpr std::size_t kWriteChunk = 64 * 1024;
// The printable height less this many lines, plus one, fits a page.
constexpr int kPageLinesKept = 3;

void Show(const std::string& text, const std::string& caption, platform::Icon icon) {
  platform::Messages().Show({text, caption, platform::Buttons::Ok, icon});
}

std::string CannotWrite(const std::string& path) { return "Cannot write to " + path + "."; }

// A file created for writing, replacing one of the same name, whose every
// write and whose closing are checked.
class DumpFile {
public:
  explicit DumpFile(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {}
  ~DumpFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  bool Opened() const { return fd_ >= 0; }
  bool Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      // A write interrupted by a signal is retried. A zero-byte write is taken as a failure, so
      // the loop cannot spin forever.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Close() {
    const int fd = fd_;
    // fd_ is cleared before closing, so the destructor never closes the descriptor a second time.
    fd_ = -1;
    return ::close(fd) == 0;
  }

private:
  int fd_;
};

}  // namespace

const char* DumpDialog::Title() const { return target_ == DumpTarget::File ? "Dump To File" : "Dump To Printer"; }

DumpDialog::Fields DumpDialog::Opening() const {
  const EditorRangeDefaults& r = parts_.ops.EditorRanges;
  return {Hex8(r.DumpStart), Hex8(r.DumpEnd)};
}

bool DumpDialog::Range(const Fields& typed) {
  EditorRangeDefaults& r = parts_.ops.EditorRanges;
  const uint32_t size = parts_.ops.BufferSizeBytes;
  const uint32_t start = FieldValue(typed.start, r.DumpStart);
  if (start >= size) {
    Show(kStartInputError, kDumpRangeCaption, platform::Icon::Error);
    return false;
  }
  // The start is rounded down to a line boundary, 0x1234 becoming 0x1230, and kept even when the
  // end is refused afterward.
  r.DumpStart = start & ~uint32_t{15};
  const uint32_t end = FieldValue(typed.end, r.DumpEnd);
  // The end is checked against the rounded start.
  if (end >= size || end < r.DumpStart) {
    Show(kEndInputError, kDumpRangeCaption, platform::Icon::Error);
    return false;
  }
  r.DumpEnd = end;
  return true;
}

bool DumpDialog::Ok(const Fields& typed, DumpView& view) {
  if (!Range(typed)) return false;
  const EditorRangeDefaults& r = parts_.ops.EditorRanges;
  const uint32_t start = r.DumpStart;
  const uint32_t end = r.DumpEnd;
  return target_ == DumpTarget::File ? ToFile(start, end, view) : ToPrinter(start, end, view);
}

bool DumpDialog::ReadLine(uint32_t address, uint8_t (&bytes)[16]) {
  if (parts_.ops.BufferKind.IsPcMemory()) {
    const std::vector<uint8_t>& pc = parts_.ops.PcBuffer;
    // A line needs all 16 bytes inside PcBuffer; the 64-bit sum keeps the check from wrapping near
    // the top of the address range.
    if (uint64_t{address} + 16 > pc.size()) return false;
    std::memcpy(bytes, pc.data() + address, 16);
    return true;
  }
  if (parts_.transfers.DownloadBlock(TransferContextOf(parts_.ops), address, 16) != 0) return false;
  std::memcpy(bytes, parts_.transfers.TransferWindow().data(), 16);
  return true;
}

void DumpDialog::Begin(uint32_t start, uint32_t end) {
  parts_.link.ProgressTotal = static_cast<int32_t>(end - start + 1);
  parts_.link.ProgressCount = 0;
}

void DumpDialog::Step(uint32_t done, DumpView& view) {
  parts_.link.ProgressCount = static_cast<int32_t>(done);
  parts_.progress.ShowProgress(&view);
}

bool DumpDialog::ToFile(uint32_t start, uint32_t end, DumpView& view) {
  const std::optional<std::string> path = view.AskDumpPath();
  // Cancelling the path closes the dialog without a message.
  if (!path) return true;
  DumpFile file(*path);
  if (!file.Opened()) {
    Show(CannotWrite(*path), "", platform::Icon::Warning);
    return false;
  }
  bool written = true;
  bool read = true;
  {
    BusyCursor busy(&view);
    parts_.progress.SetStatusText(kDumpFileActivity);
    Begin(start, end);
    std::string chunk;
    chunk.reserve(kWriteChunk + 80);
    const uint32_t lines = LineCount(start, end);
    // The loop also stops once a chunk write has failed.
    for (uint32_t i = 0; i < lines && written; ++i) {
      const uint32_t address = start + 16 * i;
      uint8_t bytes[16];
      if (!ReadLine(address, bytes)) {
        read = false;
        break;
      }
      chunk += DumpLine(address, bytes);
      chunk += kDumpLineEnd;
      // Lines are gathered and written about 64 KiB at a time; the extra 80 reserved bytes leave
      // room for the line that crosses the limit.
      if (chunk.size() >= kWriteChunk) {
        written = file.Write(chunk);
        chunk.clear();
      }
      Step(address - start, view);
    }
    if (written) written = file.Write(chunk);
    // Close runs even after a failed write, so the descriptor is always released; its failure also
    // counts as a failed write.
    written = file.Close() && written;
    if (read && written) Step(end - start + 1, view);
  }
  // A write failure is reported before a read failure; a failed read alone shows no message here,
  // and the dialog stays open.
  if (!written) {
    Show(CannotWrite(*path), "", platform::Icon::Warning);
    return false;
  }
  if (!read) return false;
  Show("Dump to File OK", "Dump to File", platform::Icon::None);
  return true;
}

bool DumpDialog::ToPrinter(uint32_t start, uint32_t end, DumpView& view) {
  DumpPrinter& printer = view.Printer();
  bool read = true;
  {
    BusyCursor busy(&view);
    switch (printer.Choose()) {
      case DumpPrinter::Choice::Cancelled: return true;
      case DumpPrinter::Choice::NoDevice:
        Show(kUnableToPrint, kPrintDeviceCaption, platform::Icon::Error);
        return false;
      case DumpPrinter::Choice::Ready: break;
    }
    if (!printer.StartDocument(kDumpDocumentName)) {
      Show(kUnableToPrint, "", platform::Icon::Error);
      // A refused print job shows a message but still closes the dialog.
      return true;
    }
    Begin(start, end);
    printer.StartPage();
    // With a printable height of 60 lines, kept is 57, so lines k = 0..57 fill a page, 58 in all.
    const int kept = printer.PageHeightInLines() - kPageLinesKept;
    const uint32_t lines = LineCount(start, end);
    int k = 0;
    for (uint32_t i = 0; i < lines; ++i) {
      const uint32_t address = start + 16 * i;
      uint8_t bytes[16];
      if (!ReadLine(address, bytes)) {
        read = false;
        break;
      }
      printer.DrawLine(k, DumpLine(address, bytes));
      Step(address - start, view);
      // A new page starts only while lines remain, so a full last page is not followed by an empty
      // one.
      if (k + 1 > kept && i + 1 < lines) {
        printer.EndPage();
        printer.StartPage();
        k = 0;
      } else {
        ++k;
      }
    }
    if (!read) {
      // Abandons the started document instead of ending it, and the dialog stays open.
      printer.AbortDocument();
      return false;
    }
    printer.EndPage();
    printer.EndDocument();
    Step(end - start + 1, view);
  }
  Show("Dump to Printer OK", "Dump to Printer", platform::Icon::None);
  return true;
}

}  // namespace zolvek
