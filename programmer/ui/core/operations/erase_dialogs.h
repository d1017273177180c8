// The erase dialogs on "ERASEBOX": the simple erase of a device that erases
// only as a whole (eraseKind 1), and the block erase (eraseKind 2 and above)
// that erases the whole chip or, once a partial selection has been confirmed
// in "SECTORBOX" (PartialBlockMode 1), the selected blocks one by one.
//
// Choices where the program's own rules are silent or unsafe:
// - A block erase passes only when every selected block erased: the pass
//   beep and the pass command follow only then, and after the last block the
//   message field names the blocks that failed ("Error at Block1,4 !").
// - ESC between two blocks ends the loop ("USER Terminated").
// - When the programmer's range registers cannot be set to the whole device,
//   the chip erase is not sent (it would erase what the registers held).
#pragma once

#include <array>
#include <string>

#include "programmer/ui/core/operations/operation_dialog.h"

namespace zolvek {

class EraseDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;
  std::string Title() const override { return "Erase Device"; }
  // Block Setup is disabled here.
  static constexpr bool kBlockSetup = false;

protected:
  void DoRun() override;
};

class BlockEraseDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;
  std::string Title() const override { return "Erase Device"; }
  static constexpr bool kBlockSetup = true;
  // The bootloader warning (family 0x17), the block masks, then the common
  // opening.
  void Open() override;

protected:
  void DoRun() override;
  // Only the idle command: the progress stays as it is.
  void DoClose() override { window_.Closes(); }

private:
  void EraseWholeChip();
  void EraseBlocks();
};

// "SECTORBOX": the blocks of the device as sixteen check boxes 1220 to 1235;
// OK stores the selection and whether it is partial.
class SectorBox {
public:
  static constexpr int kFirstBox = 1220;
  static constexpr int kBoxes = 16;

  explicit SectorBox(OpsState& ops);
  static constexpr const char* kTitle = "Block Setup";

  struct Box {
    std::string label;
    bool enabled = true;
    bool ticked = false;
  };
  const std::array<Box, kBoxes>& Boxes() const { return boxes_; }
  void SetTicked(int box, bool ticked);
  // OK: true when the dialog ends; false after "Please setting block
  // selection." with nothing changed.
  bool Ok();

private:
  OpsState& ops_;
  std::array<Box, kBoxes> boxes_;
};

// The labels of SECTORBOX's boxes for an erase kind and size; boxes past the
// list have none and are disabled unless allEnabled.
struct BlockLabels {
  std::vector<std::string> labels;
  bool allEnabled = false;
};
BlockLabels BlockLabelsFor(uint32_t eraseKind, uint32_t size);

}  // namespace zolvek
