// "SERIAL_BOX": the serial-number dialog, a view over SerialNumberDialog.
// Radio pairs 1221/1222 (ON/OFF), 1228/1229 (HEX/BCD), 1226/1227 (Low
// Byte/High Byte); fields 1224 (length, one decimal digit), 1223 (device
// address, eight hex digits), 1225 (start value, sixteen digits, decimal
// while BCD is chosen, hex otherwise); note 1230.
#pragma once

#include <QDialog>

#include "programmer/ui/core/auto/serial_number_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zolvek {

class SerialBoxProc final : public QDialog {
  Q_OBJECT

public:
  SerialBoxProc(SerialNumberDialog& model, QWidget* parent = nullptr);

  QRadioButton* Radio(int id) const;
  QLineEdit* LengthField() const { return length_; }
  QLineEdit* AddressField() const { return address_; }
  QLineEdit* StartField() const { return start_; }
  QLabel* Note() const { return note_; }

  // OK: closes only when every check passed.
  void accept() override;
  // Cancel (and Esc, and the window's close).
  void reject() override;

private:
  void ChooseBcd(bool bcd);

  SerialNumberDialog& model_;
  QRadioButton* radios_[6];  // 1221, 1222, 1226, 1227, 1228, 1229
  QLineEdit* length_;
  QLineEdit* address_;
  QLineEdit* start_;
  QLabel* note_;
};

}  // namespace zolvek
