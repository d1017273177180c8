/*
 * Opening copies the buffer's range from the programmer to the PC, and the dialog stays closed if
 * that copy fails or cannot be allocated. Each Run clears the difference list, checks the ID and
 * calls CompareDevice with this object as the list sink, so each difference arrives through
 * AddLine. Closing writes the copy back only if it was read whole: RestoreBuffer repeats
 * TryRestore while the user answers Retry, then the copy is dropped. CopyTarget chooses the vector
 * from the current buffer kind on every call, so opening and restoring use the same vector while
 * that kind is unchanged.
 */
#include "programmer/ui/core/operations/compare_dialog.h"

#include <new>
#include <string>

#include "platform/messages.h"

namespace zolvek {

namespace {

// Joins a cause sentence, a sentence on what the buffer now holds and the Retry advice; for
// example, userEnded true and deviceInBuffer false give "...was stopped (USER Terminated). It may
// no longer hold your data." followed by the advice.
std::string RestoreFailedText(bool userEnded, bool deviceInBuffer) {
  std::string text = userEnded ? "Putting your data back into the programmer's buffer was stopped (USER Terminated)."
                               : "Your data could not be put back into the programmer's buffer.";
  text += deviceInBuffer ? " It now holds what the compare read from the device, not your data."
                         : " It may no longer hold your data.";
  return text +
         "\n\nPress <Retry> to try again, or <Cancel> and reload the buffer (e.g. from its file) before you program "
         "a device from it.";
}

}  // namespace

std::vector<uint8_t>& CompareDialog::CopyTarget() {
  return Ops().BufferKind.IsInternal() ? compareCopy_ : Ops().PcBuffer;
}

bool CompareDialog::OpenCompare() {
  OpsState& ops = Ops();
  if (ops.BufferKind.IsInternal()) {
    try {
      // The cast happens before the multiply, so the product is computed in size_t; for example,
      // 512 KB gives a zeroed copy of 524288 bytes.
      compareCopy_.assign(static_cast<std::size_t>(ops.BufferSizeKB) * 1024, 0);
    } catch (const std::bad_alloc&) {
      platform::Messages().Show({"PC Buffer Memory Size not enougth!\n\nPress <OK> to return", "Programmer Status",
                                 platform::Buttons::Ok, platform::Icon::Question});
      e_.Prog().ResetProgress();
      return false;
    }
  }
  if (HeldInProgrammer()) {
    host_.SetBusyCursor(true);
    // The copy counts as complete only when the load returns 0; RestoreBuffer depends on this
    // flag, so a partial read is never written back.
    copyComplete_ = LoadCodeFromProgrammer(e_, nullptr, RangeTransfersFor(transfers_, ops), CopyTarget(),
                                           ops.BufferStart, ops.BufferEnd,
                                           "Load source code from programmer now ...") == 0;
    host_.SetBusyCursor(false);
    if (!copyComplete_) {
      platform::Messages().Show({"The programmer's buffer could not be copied to the PC, so there is nothing to "
                                 "compare the device with.\n\nPress <OK> to return",
                                 "Programmer Status", platform::Buttons::Ok, platform::Icon::Error});
      e_.Prog().ResetProgress();
      return false;
    }
  }
  // The common opening runs only after any needed copy has succeeded.
  OperationDialog::Open();
  return true;
}

void CompareDialog::AddLine(const std::string& line) {
  lines_.push_back(line);
  // listChanged is an optional std::function, so it is called only when set.
  if (listChanged) listChanged();
}

void CompareDialog::DoRun() {
  // Clearing the list at each Run means it shows only the differences found by this compare.
  lines_.clear();
  if (listChanged) listChanged();
  message_.Draw(0, "Comparing now...       ");
  if (IdCheckFails(0, "ID code error !")) return;
  // The flag is set before the compare starts, so a compare that fails partway still makes the
  // restore box say the buffer holds device data.
  if (Ops().BufferKind.IsInternal()) deviceInBuffer_ = true;
  CompareContext context;
  context.list = this;
  context.transfers = RangeTransfersFor(transfers_, Ops());
  context.compareCopy = &compareCopy_;
  if (CompareDevice(e_, nullptr, &counter_, context) != 0) {
    FailureColour();
    // A nonzero result counts as a user abort only when the link status is kStatusAborted; any
    // other status is reported as a compare error.
    message_.Draw(0, State().LinkStatus == kStatusAborted ? "USER Terminated     " : "Compare Error!      ");
    ShowErrorAddress();
    e_.Prog().BeepError();
    return;
  }
  Pass(0, "OK !                           ");
}

void CompareDialog::DoClose() {
  e_.Prog().ResetProgress();
  window_.Closes();
  // The restore runs only for a complete copy. Clearing copyComplete_ afterwards stops a later
  // close without a fresh open from writing anything back.
  if (HeldInProgrammer() && copyComplete_) RestoreBuffer();
  compareCopy_ = {};
  copyComplete_ = false;
}

void CompareDialog::RestoreBuffer() {
  bool userEnded = false;
  // The loop ends on the first successful try, or on any answer other than Retry.
  while (!TryRestore(userEnded)) {
    const platform::Answer answer =
        platform::Messages().Show({RestoreFailedText(userEnded, deviceInBuffer_), "Programmer Status",
                                   platform::Buttons::RetryCancel, platform::Icon::Error});
    if (answer != platform::Answer::Retry) {
      // The checksum shown is that of the data the buffer no longer holds.
      if (StatusPanelSink* panel = host_.Panel()) panel->SetPanelText(PanelField::BufferChecksum, "----");
      return;
    }
  }
}

bool CompareDialog::TryRestore(bool& userEnded) {
  // An ESC use of its own: the press that ended the last try, still standing
  // while its box was up, must not end this one.
  const OperationEngine::OperationScope scope(e_);
  // UserEnds is read before and after the load: for example, 3 before and 4 after means ESC ended
  // this try, and userEnded is set.
  const uint32_t userEnds = e_.Link().UserEnds();
  host_.SetBusyCursor(true);
  const bool restored = LoadCodeToProgrammer(e_, nullptr, RangeTransfersFor(transfers_, Ops()), CopyTarget(),
                                             Ops().BufferStart, Ops().BufferEnd) == 0;
  host_.SetBusyCursor(false);
  userEnded = e_.Link().UserEnds() != userEnds;
  return restored;
}

}  // namespace zolvek
