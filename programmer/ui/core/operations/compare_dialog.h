// "COMPARE_BOX": compares the device with the buffer and lists every address
// at which they differ (list 1188). A compare of a buffer held in the
// programmer reads the device into that buffer, so the dialog copies the
// buffer's range to the PC when it opens (the internal buffer into a copy of
// its own, the SRAM card into PcBuffer) and puts it back when it closes; each
// Run compares against the contents saved at opening.
//
// Choices where the program's own rules are silent or unsafe:
// - The buffer is put back only from a copy that was read completely: a copy
//   that failed would write its unread part over the programmer's buffer.
//   Such a dialog does not open: the compare has nothing to compare against.
// - A double click on a list item while a Run is under way does nothing.
// - A restore that fails (the programmer gone, a block refused, ESC ending a
//   wait) is said in a Retry/Cancel box: what the programmer's buffer now
//   holds (the device's data once a Run read the device into it; else it
//   may no longer hold the user's, a failed upload may have left bytes
//   wrong) and that it must be reloaded (e.g. from its file) before a
//   device is programmed from it. The copy stays while the box is up, so
//   Retry (the cable back, the programmer done) puts it back; each try is
//   an ESC use of its own, so the press that ended one does not end the
//   next. Cancel ends the dialog, the copy with it, and the status panel's
//   buffer checksum shows "----": it no longer sums what the buffer holds.
//   The copy is not carried past the dialog: the user reloads the buffer as
//   told, and a later restore would write stale data over that, unasked.
#pragma once

#include <string>
#include <vector>

#include "programmer/link/buffer_transfers.h"
#include "programmer/ops/compare.h"
#include "programmer/ui/core/operations/operation_dialog.h"

namespace zolvek {

class CompareDialog final : public OperationDialog, private DifferenceList {
public:
  CompareDialog(OperationEngine& engine, BufferTransfers& transfers, OperationDialogHost& host)
      : OperationDialog(engine, host), transfers_(transfers) {}

  std::string Title() const override { return "Compare and Display Error"; }
  // Opening; false when the dialog ends at once (a box has said why).
  bool OpenCompare();
  void Open() override { OpenCompare(); }

  // List 1188, in the order the lines came.
  const std::vector<std::string>& Lines() const { return lines_; }
  // Whether the saved copy of the programmer's buffer is whole.
  bool CopyComplete() const { return copyComplete_; }
  // Called after each change of the list.
  std::function<void()> listChanged;

protected:
  void DoRun() override;
  void DoClose() override;

private:
  void AddLine(const std::string& line) override;
  bool HeldInProgrammer() const { return !e_.Ops().BufferKind.IsPcMemory(); }
  // The PC side of the programmer-held buffer's copy.
  std::vector<uint8_t>& CopyTarget();
  // Puts the copy back into the programmer's buffer until that works or the
  // user gives up.
  void RestoreBuffer();
  // One try; whether it put the whole copy back. userEnded: ESC ended it.
  bool TryRestore(bool& userEnded);

  BufferTransfers& transfers_;
  std::vector<uint8_t> compareCopy_;
  bool copyComplete_ = false;
  // A Run has read the device into the programmer's internal buffer.
  bool deviceInBuffer_ = false;
  std::vector<std::string> lines_;
};

}  // namespace zolvek
