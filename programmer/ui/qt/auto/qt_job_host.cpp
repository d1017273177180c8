/*
 * Connects the job commands to Qt: a file dialog asks for a job's load or save path, the panel and
 * driver images it was given are handed back unchanged, Auto requests go to the stored callback,
 * and the wait cursor is switched on and off.
 */
#include "programmer/ui/qt/auto/qt_job_host.h"

#include <QFileDialog>

#include "programmer/ui/qt/file_choice.h"

namespace zolvek {

QtJobHost::QtJobHost(QWidget* owner, StatusPanelSink* panel, const DriverImageSource& images,
                     std::function<void(AutoProcedure)> runAuto)
    : owner_(owner), panel_(panel), images_(images), runAuto_(std::move(runAuto)) {}

// save picks the save title and object name; otherwise the load ones are used.
std::optional<std::string> QtJobHost::AskJobPath(bool save) {
  QFileDialog dialog(owner_, save ? kSaveJobTitle : kLoadJobTitle);
  dialog.setObjectName(save ? "SaveJobDialog" : "LoadJobDialog");
  dialog.setNameFilter(JobFile.filter);
  dialog.setDefaultSuffix(JobFile.extension);
  return ChooseFile(dialog, save);
}

void QtJobHost::RunAutoBox(AutoProcedure procedure) {
  // An empty callback makes the request do nothing.
  if (runAuto_) runAuto_(procedure);
}

void QtJobHost::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

}  // namespace zolvek
