// "EDITSTRUCT": the address-range dialog, a view over RangeDialog. Fields
// 1074 and 1075 the device start and end, 1076 the buffer start (all three
// hexadecimal, eight characters at most), 1077 the buffer end, read-only.
// It opens at the status panel's top-left corner.
#pragma once

#include <QDialog>

#include "programmer/ui/core/shell/range_dialog.h"

class QLineEdit;
class QPushButton;

namespace zolvek {

class EditStruct final : public QDialog {
  Q_OBJECT

public:
  EditStruct(RangeDialog& model, QWidget* parent = nullptr, std::optional<ScreenPoint> at = std::nullopt);

  QLineEdit* DeviceStartField() const { return fields_[0]; }
  QLineEdit* DeviceEndField() const { return fields_[1]; }
  QLineEdit* BufferStartField() const { return fields_[2]; }
  QLineEdit* BufferEndField() const { return fields_[3]; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // OK: closes only when every check passed.
  void accept() override;

private:
  RangeDialog& model_;
  QLineEdit* fields_[4];
  QPushButton* ok_;
  QPushButton* cancel_;
};

// The "&Modify Programmer Buffer Mapping" command: the dialog, modal over
// parent. True when it was accepted and the new ranges are in force.
bool EditStructProc(OpsState& ops, Commands& commands, RangeDialogHost& host, QWidget* parent);

}  // namespace zolvek
