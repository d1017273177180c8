// The lock-bit dialogs' windows, each a view over its logic:
// "LOCKBITBOX" (check boxes 1350 to 1352, the message field 1048 of seven
// lines; Close is the default), "LOCKBIT_SELECT_BOX" (check boxes 1221 to
// 1226) and "LOCKBIT_STATUS_BOX" (status lines 1396 to 1398, Read 1399, the
// message field 1048). The multi-lock-bit dialog is an EraseBox.
#pragma once

#include <array>

#include "programmer/ui/core/operations/lock_dialogs.h"
#include "programmer/ui/qt/operations/operation_box.h"

class QCheckBox;
class QLabel;

namespace zolvek {

class LockBitBox final : public OperationBox {
  Q_OBJECT

public:
  LockBitBox(LockBitDialog& model, QWidget* parent = nullptr);
  QCheckBox* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }

private:
  void Sync();

  LockBitDialog& lock_;
  std::array<QCheckBox*, LockBitDialog::kBoxes> boxes_{};
};

class LockBitSelectProc final : public QDialog {
  Q_OBJECT

public:
  LockBitSelectProc(LockBitSelect& model, QWidget* parent = nullptr);
  QCheckBox* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
  void accept() override;
  void reject() override;

private:
  void Sync();

  LockBitSelect& model_;
  std::array<QCheckBox*, LockBitSelect::kBoxes> boxes_{};
};

class LockStatusBox final : public OperationBox {
  Q_OBJECT

public:
  LockStatusBox(LockStatusDialog& model, QWidget* parent = nullptr);
  QLabel* StatusLine(int i) const { return lines_[static_cast<std::size_t>(i)]; }

protected:
  void Refresh() override;

private:
  LockStatusDialog& status_;
  std::array<QLabel*, LockStatusDialog::kLines> lines_{};
};

// The "&Lock" command for one to three lock bits, and for more; F7 in the
// two status layouts. Each dialog, modal over parent, until Close.
bool LockBitBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);
bool MultiLockBitProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);
bool LockBitStatusProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);
bool LockBitSbStatusProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);

}  // namespace zolvek
