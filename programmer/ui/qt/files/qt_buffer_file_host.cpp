/*
 * Implements BufferFileHost for Qt. Load and save paths come from one Qt file dialog that
 * remembers the last folder; the format and save-as boxes run as modal dialogs over the owner;
 * repaint, title and busy cursor go to the hook, window and WaitCursor held here.
 */
#include "programmer/ui/qt/files/qt_buffer_file_host.h"

#include <QFileDialog>
#include <QFileInfo>

#include "programmer/ui/core/shell/start_up.h"
#include "programmer/ui/qt/file_choice.h"
#include "programmer/ui/qt/files/file_format_dialog.h"
#include "programmer/ui/qt/files/save_as_dialog.h"

namespace zolvek {

QtBufferFileHost::~QtBufferFileHost() = default;

std::optional<std::string> QtBufferFileHost::Ask(bool save) {
  QFileDialog dialog(owner_, save ? "Save File" : "Load File");
  dialog.setObjectName(save ? "SaveFileDialog" : "LoadFileDialog");
  // "*" rather than "*.*": a name without a dot is a file too.
  QStringList filters = {"All Files(*.*) (*)", "Binary Files(*.bin) (*.bin *.BIN)"};
  // The HEX filter is offered only when loading.
  if (!save) filters << "HEX Files (*.hex *.HEX)";
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.front());
  // folder_ stays empty until a dialog returns a path; after that each dialog opens where the last
  // chosen file lay, so choosing dir/a.bin makes the next one start in dir.
  if (!folder_.isEmpty()) dialog.setDirectory(folder_);
  const std::optional<std::string> path = ChooseFile(dialog, save);
  if (path) folder_ = QFileInfo(QString::fromStdString(*path)).absolutePath();
  return path;
}

std::optional<std::string> QtBufferFileHost::AskLoadPath() { return Ask(false); }
std::optional<std::string> QtBufferFileHost::AskSavePath() { return Ask(true); }

void QtBufferFileHost::LoadFileFormatBoxProc(LoadFileFormatBox& box) {
  FileFormatDialog dialog(box, owner_);
  dialog.exec();
}

void QtBufferFileHost::SaveAsBoxProc(SaveAsBox& box) {
  SaveAsDialog dialog(box, owner_);
  dialog.exec();
}

void QtBufferFileHost::RepaintEditor() {
  if (repaint_) repaint_();
}

void QtBufferFileHost::ShowDataFile(const std::string& fileName) {
  // owner_ is a QPointer, so once the main window is gone this returns instead of using it; the
  // title goes on the owner's top-level window.
  if (!owner_) return;
  owner_->window()->setWindowTitle(QString::fromStdString(DataFileTitle(fileName)));
}

void QtBufferFileHost::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

}  // namespace zolvek
