// "SIGNATURE_BOX": the ID codes the selected device should have (lines 1391
// to 1394), read from the device on Read (1395) and shown beside them with a
// verdict; box 1028 is the switch of the ID check before every operation.
//
// Choices where the program's own rules are silent or unsafe:
// - A read that gets no reply says "Read Error !" rather than "Read ok" and
//   a verdict on codes that were not read; the code lines keep the codes of
//   the last read that came through.
#pragma once

#include <array>
#include <string>

#include "programmer/ui/core/operations/operation_dialog.h"

namespace zolvek {

class SignatureDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;

  static constexpr int kFirstLine = 1391;
  static constexpr int kLines = 4;
  static constexpr int kReadButton = 1395;
  static constexpr int kIdCheckBox = 1028;

  // "%s's ID codes" with the device's name.
  std::string Title() const override;
  void Open() override;
  // Lines 1391 to 1394.
  const std::array<std::string, kLines>& CodeLines() const { return lines_; }
  // Box 1028.
  bool IdCheckTicked() const { return Ops().IdCheckEnabled == 1; }
  void ToggleIdCheck();

protected:
  void DoRun() override;
  void DoClose() override { window_.Closes(); }

private:
  std::array<std::string, kLines> lines_{};
};

}  // namespace zolvek
