// The lock-bit dialogs: "LOCKBITBOX" programs one to three lock bits (boxes
// 1350 to 1352, LockSelection bits 0 to 2, labelled and chained by family);
// the multi-lock-bit dialog on "ERASEBOX" programs up to six bits chosen in
// "LOCKBIT_SELECT_BOX"; "LOCKBIT_STATUS_BOX" reads the lock bits back in one
// of two layouts (LockBitStatusDialog for families 0x02, 0x03, 0x06, 0x0C,
// 0x10, 0x14, 0x1D and 0x1E, LockBitSbStatusDialog for the others).
//
// Choices where the program's own rules are silent or unsafe:
// - Family 0x19's lock levels are cumulative: the dialog programs the
//   highest level selected (lock bit 3 when it is selected, else 2, else 1)
//   and reports each selected bit, whatever other bits are selected with it.
// - The multi-lock-bit dialog passes only when every selected bit was
//   programmed; after the last one the message field names the bits that
//   failed ("Error at Lockbit2,5 !"). ESC between two bits ends the loop.
// - A lock-bit read that gets no reply shows "Read Error !" with the error
//   beep, and the status lines show no state.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "programmer/ui/core/operations/operation_dialog.h"

namespace zolvek {

// --- LOCKBITBOX ---

class LockBitDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;

  static constexpr int kFirstBox = 1350;
  static constexpr int kBoxes = 3;
  static constexpr int kMessageLines = 7;
  struct Box {
    std::string label;
    bool enabled = true;
    bool ticked = false;
  };

  std::string Title() const override { return "Lockbit(s) Programming"; }
  // Ticks from LockSelection, labels by family and lock kind.
  void Open() override;
  const std::array<Box, kBoxes>& Boxes() const { return boxes_; }
  // A click that leaves box i (0 to 2) ticked or not, with the chain rules.
  void Click(int box, bool ticked);

protected:
  void DoRun() override;

private:
  // The steps of one Run; false when the Run ends there.
  bool LockBit1(int& line, bool& failed);
  bool LockBit2(int& line, bool& failed);
  void LockBit3(int& line, bool failed);
  // Family 0x19: whether bit i is the highest level selected.
  bool Highest(int bit) const;
  void FailureExit(int& line);

  std::array<Box, kBoxes> boxes_{};
};

// --- The multi-lock-bit dialog (ERASEBOX) ---

class MultiLockBitDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;
  std::string Title() const override { return "Lockbit(s) Programming"; }
  static constexpr const char* kSetupText = "Lockbit(s) Setup";

protected:
  void DoRun() override;
  void DoClose() override { window_.Closes(); }
};

// "LOCKBIT_SELECT_BOX": lock bits 1 to 6 as boxes 1221 to 1226.
class LockBitSelect {
public:
  static constexpr int kFirstBox = 1221;
  static constexpr int kBoxes = 6;
  static constexpr const char* kTitle = "Lockbit(s) Setup";

  LockBitSelect(OpsState& ops, Progress& progress);
  const std::array<std::string, kBoxes>& Labels() const { return labels_; }
  const std::array<bool, kBoxes>& Ticked() const { return ticked_; }
  // A click that leaves box i (0 to 5) ticked or not: bits 1 and 2 exclude
  // the sector bits 3 to 6 and the other way round.
  void Click(int box, bool ticked);
  void Ok();
  void Close();

private:
  OpsState& ops_;
  Progress& progress_;
  std::array<std::string, kBoxes> labels_;
  std::array<bool, kBoxes> ticked_{};
};

// --- LOCKBIT_STATUS_BOX ---

class LockStatusDialog : public OperationDialog {
public:
  static constexpr int kFirstLine = 1396;
  static constexpr int kLines = 3;
  std::string Title() const override { return "Lockbit Status"; }
  void Open() override;
  // Lines 1396 to 1398.
  const std::array<std::string, kLines>& StatusLines() const { return status_; }
  // Whether the Read button is meant: Read (1399) is the Run of these dialogs.
  static constexpr int kReadButton = 1399;

protected:
  using OperationDialog::OperationDialog;
  bool WaitCursorInRun() const override { return false; }
  // The line prefixes as the dialog opens.
  virtual std::array<std::string, kLines> Prefixes() const = 0;
  // The common start of Read: false when the ID check failed.
  bool StartRead();
  // The reading, or nothing after "Read Error !" (prefixes shown again).
  std::optional<uint8_t> ReadBits(int errorLine);
  static std::string StatusLine(const std::string& prefix, bool programmed) {
    return prefix + (programmed ? "Programmed" : "Unprogrammed");
  }

  std::array<std::string, kLines> status_{};
};

class LockBitStatusDialog final : public LockStatusDialog {
public:
  LockBitStatusDialog(OperationEngine& engine, OperationDialogHost& host) : LockStatusDialog(engine, host) {}
  // Families served by this layout.
  static bool Serves(uint32_t family);
  // The reply byte brought to one layout: bit n set = lock bit n programmed.
  static uint8_t Normalise(uint32_t family, uint8_t v);

protected:
  std::array<std::string, kLines> Prefixes() const override;
  void DoRun() override;
  void DoClose() override { window_.Closes(); }
};

class LockBitSbStatusDialog final : public LockStatusDialog {
public:
  LockBitSbStatusDialog(OperationEngine& engine, OperationDialogHost& host) : LockStatusDialog(engine, host) {}

protected:
  std::array<std::string, kLines> Prefixes() const override;
  void DoRun() override;
  void DoClose() override {}
};

}  // namespace zolvek
