// The buffer editor's dumps, "Dump To File" and "Dump To Printer" (both on
// "SWAP_BOX"): a range of the programmer buffer as text lines (dump_lines.h),
// 16 bytes a line from the start rounded down to a multiple of 16, written
// to a text file or printed. Both remember one range between uses
// (OpsState::EditorRanges); neither touches the search state.
//
// The printer is reached through DumpPrinter, which the window side gives
// (Qt PrintSupport); the paging is here: each page holds its printable
// height in lines less 3, plus one, drawn from its top without a margin of
// its own, with no header or page number.
//
// Choices where the program's own rules are silent or unsafe:
// - Every write to the dump file, and its closing, is checked: a failure
//   (a full disk) says "Cannot write to %s." and the dialog stays open; it
//   is never reported as done.
// - A failed line read of a programmer-held buffer (its box says so) ends
//   the dump: the file says what was written up to there, a print job is
//   abandoned, and the dialog stays open. No line is made of a stale window.
// - No empty page is printed after a last page that was full.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "programmer/ui/core/editor/editor_parts.h"
#include "programmer/ui/core/editor/editor_range_dialogs.h"

namespace zolvek {

// The caption of the address messages.
inline constexpr const char* kDumpRangeCaption = "SEARCH";
inline constexpr const char* kDumpFileActivity = "Dump To File";
inline constexpr const char* kDumpDocumentName = "Dump to File";
inline constexpr const char* kUnableToPrint = "Unable to start print job";
inline constexpr const char* kPrintDeviceCaption = "Print Device Cross Reference";

// A printer as the dump uses it.
class DumpPrinter {
public:
  virtual ~DumpPrinter() = default;
  enum class Choice { Cancelled, NoDevice, Ready };
  // The print dialog (no selection, page range or print-to-file choice)
  // and the printer it chose.
  virtual Choice Choose() = 0;
  // Starts the document; false when the printer refused it.
  virtual bool StartDocument(const std::string& name) = 0;
  // The printable height of a page in lines of the printer's font.
  virtual int PageHeightInLines() = 0;
  virtual void StartPage() = 0;
  // Line k of the page, from the top.
  virtual void DrawLine(int k, const std::string& text) = 0;
  virtual void EndPage() = 0;
  virtual void EndDocument() = 0;
  // Abandons a started document.
  virtual void AbortDocument() = 0;
};

// The dump dialog's window: progress, hourglass, the file and the printer.
class DumpView : public RangeDialogView {
public:
  // The save-file dialog "Dump Margin to File" (asks before replacing a
  // file): the chosen path, or nothing on Cancel.
  virtual std::optional<std::string> AskDumpPath() = 0;
  virtual DumpPrinter& Printer() = 0;
};

enum class DumpTarget { File, Printer };

class DumpDialog {
public:
  DumpDialog(const EditorParts& parts, DumpTarget target) : parts_(parts), target_(target) {}

  static constexpr const char* kTemplate = "SWAP_BOX";
  DumpTarget Target() const { return target_; }
  // "Dump To File" / "Dump To Printer".
  const char* Title() const;

  struct Fields {
    std::string start, end;
  };
  Fields Opening() const;
  // OK: true when the dialog closes (done, or the file or print dialog was
  // cancelled); false when it stays open after a message.
  bool Ok(const Fields& typed, DumpView& view);

  // The lines of the range: addresses from start (a multiple of 16) while
  // not above end.
  static uint32_t LineCount(uint32_t start, uint32_t end) { return (end - start) / 16 + 1; }

private:
  bool Range(const Fields& typed);
  bool ToFile(uint32_t start, uint32_t end, DumpView& view);
  bool ToPrinter(uint32_t start, uint32_t end, DumpView& view);
  // The 16 bytes at L, read from the programmer for a held buffer; false
  // when that read failed.
  bool ReadLine(uint32_t address, uint8_t (&bytes)[16]);
  void Begin(uint32_t start, uint32_t end);
  void Step(uint32_t done, DumpView& view);

  EditorParts parts_;
  DumpTarget target_;
};

}  // namespace zolvek
