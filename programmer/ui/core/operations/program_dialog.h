// "PROGRAMBOX": programs the device and, when Verify is ticked, verifies it
// (once, or at the two supply levels of the device's verify profile), on four
// message lines: the step under way, then its result or, one line down, its
// failure. A failed program skips the verify. Check boxes 1221 to 1224 are
// ProgramOptions bits 0 to 3 (Program, Verify and two unnamed boxes) and
// keep their state from one opening to the next.
#pragma once

#include "programmer/ui/core/operations/operation_dialog.h"

namespace zolvek {

class ProgramDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;

  static constexpr int kMessageLines = 4;
  static constexpr int kFirstBox = 1221;
  static constexpr int kBoxes = 4;
  enum Option : uint32_t { kProgram = 1, kVerify = 2 };

  std::string Title() const override { return "Program Device"; }
  void Open() override;

  // The boxes as bits 0 to 3; what they show when the dialog opens.
  uint32_t Options() const { return options_; }
  void SetOption(int bit, bool ticked);

protected:
  void DoRun() override;
  std::string UserEndLine() const override { return "USER Terminated  "; }

private:
  // The verify step, drawn from line `line` on; 0 passed.
  int Verify(int& line);
  void VerifyFailed(int& line);

  uint32_t options_ = 0;
};

}  // namespace zolvek
