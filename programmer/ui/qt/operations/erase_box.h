// "ERASEBOX": the simple and the block erase dialogs and the multi-lock-bit
// dialog, each a view over its logic, with button 1098 (Block Setup, which
// opens "SECTORBOX"; disabled for the simple erase; "Lockbit(s) Setup" with
// the multi-lock-bit dialog, which opens "LOCKBIT_SELECT_BOX"), the counter
// 1049 and the message field 1048. "SECTORBOX": the blocks as check boxes
// 1220 to 1235.
#pragma once

#include <array>
#include <functional>

#include "programmer/ui/core/operations/erase_dialogs.h"
#include "programmer/ui/qt/operations/operation_box.h"

class QCheckBox;

namespace zolvek {

class EraseBox final : public OperationBox {
  Q_OBJECT

public:
  // setup: what button 1098 opens, over the box it is given; empty disables
  // the button.
  using Setup = std::function<void(QWidget* over)>;
  EraseBox(OperationDialog& model, const char* setupText, Setup setup, QWidget* parent = nullptr);
  QPushButton* SetupButton() const { return setup_; }

private:
  QPushButton* setup_;
};

class SectorBoxProc final : public QDialog {
  Q_OBJECT

public:
  SectorBoxProc(SectorBox& model, QWidget* parent = nullptr);
  QCheckBox* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
  // OK: ends only when the selection is accepted.
  void accept() override;

private:
  SectorBox& model_;
  std::array<QCheckBox*, SectorBox::kBoxes> boxes_{};
};

// The "&Erase" command for a device that erases only as a whole, and for one
// that erases by blocks: each dialog, modal over parent, until Close.
bool EraseBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);
bool BlockEraseProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);

}  // namespace zolvek
