// "SIMPLEBOX": the read, blank-check and verify dialogs, each a view over its
// logic (ReadDialog, BlankDialog, VerifyDialog): the counter 1049 and the
// one-line message field 1048; Run is the default button.
#pragma once

#include "programmer/ui/core/operations/simple_dialogs.h"
#include "programmer/ui/qt/operations/operation_box.h"

namespace zolvek {

class SimpleBox final : public OperationBox {
  Q_OBJECT

public:
  SimpleBox(OperationDialog& model, QWidget* parent = nullptr);
};

// The "&Read", "&Blank" and "&Verify" commands: each dialog, modal over
// parent, until Close.
bool ReadBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);
bool BlankBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);
bool VerifyBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);

}  // namespace zolvek
