// The format dialog "LOADFILEFORMATBOX" ("File Format"): the format list,
// the file range, the buffer start and the fill choice over the logic of
// LoadFileFormatBox, which loads the file on OK.
#pragma once

#include <QDialog>

#include "programmer/ui/core/files/load_file_format_box.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace zolvek {

class FileFormatDialog final : public QDialog {
  Q_OBJECT

public:
  FileFormatDialog(LoadFileFormatBox& box, QWidget* owner);

private:
  void Ok();

  LoadFileFormatBox& box_;
  QListWidget* formats_;
  QLineEdit* fileStart_;
  QLineEdit* fileEnd_;
  QLineEdit* bufferStart_;
  QButtonGroup* fill_;
};

// An address field: up to 8 characters, hex digits only.
QLineEdit* NewHexField(const char* objectName, QWidget* parent);

}  // namespace zolvek
