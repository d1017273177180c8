/*
 * Sets up a caller-prepared QFileDialog to save or to open, runs it modally, and turns Qt's result
 * into a path string or nothing.
 */
#include "programmer/ui/qt/file_choice.h"

#include <QFileDialog>

namespace zolvek {

std::optional<std::string> ChooseFile(QFileDialog& dialog, bool save) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  // A rejected dialog and an accepted one with no selection both give nullopt; otherwise only the
  // first selected file is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace zolvek
