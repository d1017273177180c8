// "MFRTYPEBOX": the device selection dialog, a view over DeviceDialog.
// List 1096 the manufacturers, list 1097 the selected manufacturer's types
// (items carry their catalogue index as Qt::UserRole), texts 1094 and 1095
// the two names; a double click on a type is OK.
#pragma once

#include <QDialog>

#include "programmer/ui/core/shell/device_dialog.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace zolvek {

class MfrTypeBox final : public QDialog {
  Q_OBJECT

public:
  MfrTypeBox(DeviceDialog& model, QWidget* parent = nullptr);

  QListWidget* ManufacturerList() const { return mfrList_; }
  QListWidget* TypeList() const { return typeList_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  void accept() override;

private:
  void FillTypes();
  void ShowNames();

  DeviceDialog& model_;
  QListWidget* mfrList_;
  QListWidget* typeList_;
  QLabel* mfrText_;
  QLabel* typeText_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// The "&Device" command: the dialog, modal over parent. True when it was
// accepted and the device set up.
bool MfrTypeBoxProc(OpsState& ops, Commands& commands, DeviceDialogHost& host, QWidget* parent);

}  // namespace zolvek
