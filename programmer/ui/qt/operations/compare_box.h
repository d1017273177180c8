// "COMPARE_BOX": the compare dialog, a view over CompareDialog: list 1188 of
// the differences under the headings "Device Data" and "Buffer Data", the
// counter 1049 and the message field 1048; a double click on a line runs the
// compare again.
#pragma once

#include "programmer/ui/core/operations/compare_dialog.h"
#include "programmer/ui/qt/operations/operation_box.h"

class QListWidget;

namespace zolvek {

class CompareBox final : public OperationBox {
  Q_OBJECT

public:
  CompareBox(CompareDialog& model, QWidget* parent = nullptr);
  ~CompareBox() override;
  QListWidget* List() const { return list_; }

private:
  void SyncList();

  CompareDialog& compare_;
  QListWidget* list_;
};

// The "&Compare" command: the dialog, modal over parent, until Close. False
// when it could not open (a box has said why).
bool CompareBoxProc(OperationEngine& engine, BufferTransfers& transfers, OperationDialogHost& host, QWidget* parent);

}  // namespace zolvek
