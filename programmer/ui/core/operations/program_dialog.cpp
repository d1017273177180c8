/*
 * Runs the program dialog: Open loads the ticked boxes from ProgramOptions, SetOption changes
 * them, and DoRun stores them back before programming and, when Verify is ticked, verifying. Each
 * step draws its progress on `line`, and a failure goes one line lower in the failure colour.
 * `line` then moves past what was drawn, so the next step starts below. The OK beep and the pass
 * command come once, at the end, and only when every ticked step returned 0.
 */
#include "programmer/ui/core/operations/program_dialog.h"

#include "programmer/ops/check_workers.h"

namespace zolvek {

void ProgramDialog::Open() {
  // Only the low kBoxes bits are kept: with kBoxes 4 the mask is 0xF, so stored options 0x13 open
  // as 0x3.
  options_ = Ops().ProgramOptions & ((1u << kBoxes) - 1);
  OperationDialog::Open();
}

void ProgramDialog::SetOption(int bit, bool ticked) {
  // A bit outside the boxes is ignored, so options_ never gets bits above the mask.
  if (bit < 0 || bit >= kBoxes) return;
  const uint32_t mask = 1u << bit;
  options_ = ticked ? options_ | mask : options_ & ~mask;
}

void ProgramDialog::DoRun() {
  // ByteSelect stays 1 for the whole Run and is put back on every return, the early ones included.
  const ByteSelectOne byteSelect(Ops());
  // Draw only overwrites, so all four lines are blanked first, or the last Run's text would show
  // through.
  for (int n = 0; n < kMessageLines; ++n) message_.Draw(n, Blanks(20));
  int line = 0;
  // The boxes become the stored options at each Run, even one that then fails, which is how the
  // next opening finds them.
  Ops().ProgramOptions = options_;
  int result = 0;

  if (options_ & kProgram) {
    // Returns with only Fail's error beep: no OK beep and no pass command.
    if (IdCheckFails(line, "ID code error !")) return;
    message_.Draw(line, "Programming now...  ");
    result = e_.ProgramDevice(nullptr, &counter_);
    if (result != 0) {
      ++line;
      FailureColour();
      message_.Draw(line, State().LinkStatus == kStatusAborted
                              ? "USER Terminated  "
                              : "Error at " + OperationAddressText(State().ErrorAddress) + " ! ");
      ShowErrorAddress();
      e_.Prog().BeepError();
    } else {
      message_.Draw(line, "Program OK!            ");
      ShowErrorAddress();
    }
    ++line;
  }

  if (options_ & kVerify) {
    // A failed program ends the Run here, before any verify step and without the OK beep.
    if (result != 0) return;
    result = Verify(line);
    ++line;
  }
  // result is still 0 when neither box is ticked, so an empty Run also beeps OK and sends the pass
  // command.
  if (result == 0) {
    e_.Prog().BeepOk();
    Cmd().EndOperation();
  }
}

void ProgramDialog::VerifyFailed(int& line) {
  ++line;
  FailureColour();
  message_.Draw(line, State().LinkStatus == kStatusAborted ? "USER Terminated     "
                                                           : "Error at " + OperationAddressText(State().ErrorAddress) + "!");
  ShowErrorAddress();
  e_.Prog().BeepError();
}

int ProgramDialog::Verify(int& line) {
  const uint32_t profile = Ops().CurVerifyProfile;
  // Profile 0 is a single verify; any other profile goes through the margin verify, one step per
  // supply level.
  if (profile == 0) {
    message_.Draw(line, "Verifying now...");
    if (VerifyDevice(e_, nullptr, &counter_) != 0) {
      VerifyFailed(line);
      return 1;
    }
    message_.Draw(line, "Verify OK !         ");
    ShowErrorAddress();
    return 0;
  }
  const MarginResult margin = MarginVerify(e_, nullptr, &counter_, profile, [&](MarginStep step) {
    message_.Draw(line, step == MarginStep::Low ? "Verifying (VDDmin)  " : "Verifying (VDDmax)  ");
  });
  if (margin.result != 0) {
    VerifyFailed(line);
    // A failure at the Low step moves `line` one further down, on top of the caller's own
    // increment.
    if (margin.failed == MarginStep::Low) ++line;
    return 1;
  }
  // The margin verify signals its pass itself, and the Run once more after it.
  Pass(line, "Verify OK !       ");
  ++line;
  return 0;
}

}  // namespace zolvek
