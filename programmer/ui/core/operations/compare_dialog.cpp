#include "programmer/ui/core/operations/compare_dialog.h"

#include <new>

#include "platform/messages.h"

namespace zolvek {

std::vector<uint8_t>& CompareDialog::CopyTarget() {
  return Ops().BufferKind.IsInternal() ? compareCopy_ : Ops().PcBuffer;
}

bool CompareDialog::OpenCompare() {
  OpsState& ops = Ops();
  if (ops.BufferKind.IsInternal()) {
    try {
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
  OperationDialog::Open();
  return true;
}

void CompareDialog::AddLine(const std::string& line) {
  lines_.push_back(line);
  if (listChanged) listChanged();
}

void CompareDialog::DoRun() {
  lines_.clear();
  if (listChanged) listChanged();
  message_.Draw(0, "Comparing now...       ");
  if (IdCheckFails(0, "ID code error !")) return;
  CompareContext context;
  context.list = this;
  context.transfers = RangeTransfersFor(transfers_, Ops());
  context.compareCopy = &compareCopy_;
  if (CompareDevice(e_, nullptr, &counter_, context) != 0) {
    FailureColour();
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
  if (HeldInProgrammer() && copyComplete_) {
    host_.SetBusyCursor(true);
    LoadCodeToProgrammer(e_, nullptr, RangeTransfersFor(transfers_, Ops()), CopyTarget(), Ops().BufferStart,
                         Ops().BufferEnd);
    host_.SetBusyCursor(false);
  }
  compareCopy_ = {};
  copyComplete_ = false;
}

}  // namespace zolvek
