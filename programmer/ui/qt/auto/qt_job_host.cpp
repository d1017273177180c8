#include "programmer/ui/qt/auto/qt_job_host.h"

#include <QApplication>
#include <QFileDialog>

namespace zolvek {

QtJobHost::QtJobHost(QWidget* owner, StatusPanelSink* panel, const DriverImageSource& images,
                     std::function<void(AutoProcedure)> runAuto)
    : owner_(owner), panel_(panel), images_(images), runAuto_(std::move(runAuto)) {}

QtJobHost::~QtJobHost() {
  while (busy_ > 0) SetBusyCursor(false);
}

std::optional<std::string> QtJobHost::AskJobPath(bool save) {
  QFileDialog dialog(owner_, save ? kSaveJobTitle : kLoadJobTitle);
  dialog.setObjectName(save ? "SaveJobDialog" : "LoadJobDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(kJobFileFilter);
  dialog.setDefaultSuffix(kJobFileExtension);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

void QtJobHost::RunAutoBox(AutoProcedure procedure) {
  if (runAuto_) runAuto_(procedure);
}

void QtJobHost::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_;
  } else if (busy_ > 0) {
    QApplication::restoreOverrideCursor();
    --busy_;
  }
}

}  // namespace zolvek
