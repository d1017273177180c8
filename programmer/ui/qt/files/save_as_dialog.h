// The dialog "SAVEASBOX" ("Save buffer to file"): the file name, the chosen
// folder and the buffer range over the logic of SaveAsBox, which saves on OK.
#pragma once

#include <QDialog>

#include "programmer/ui/core/files/save_as_box.h"

class QLineEdit;

namespace zolvek {

class SaveAsDialog final : public QDialog {
  Q_OBJECT

public:
  SaveAsDialog(SaveAsBox& box, QWidget* owner);

private:
  void Ok();

  SaveAsBox& box_;
  QLineEdit* file_;
  QLineEdit* start_;
  QLineEdit* end_;
};

}  // namespace zolvek
