// The link set-up dialog "IODEF_BOX" (title "I/O Base address"): a thin view
// of IoDefDialog. Control object names are "ctl<id>" (radios 1199-1201,
// lists 1196 and 1197, labels 1202 and 1203, status 1198, OK 1, Cancel 2).
#pragma once

#include <QDialog>
#include <memory>

#include "programmer/ui/core/shell/io_def_dialog.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace zolvek {

class IoDefBox final : public QDialog {
public:
  IoDefBox(std::unique_ptr<IoDefDialog> model, QWidget* owner);

  IoDefDialog& Model() { return *model_; }
  void reject() override;

private:
  void Render();
  void Ok();

  std::unique_ptr<IoDefDialog> model_;
  QRadioButton* com_ = nullptr;
  QRadioButton* parallel_ = nullptr;
  QRadioButton* usb_ = nullptr;
  QComboBox* ports_ = nullptr;
  QComboBox* rates_ = nullptr;
  QLabel* portLabel_ = nullptr;
  QLabel* rateLabel_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace zolvek
