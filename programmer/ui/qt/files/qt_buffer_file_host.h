// The Qt side of the buffer file commands: the system's file dialogs, the
// format and save dialogs, the hourglass, the main window's title, and the
// buffer editor's repaint (which the main window hands in, as it owns the
// editor).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "programmer/ui/core/files/buffer_file_commands.h"
#include "programmer/ui/qt/wait_cursor.h"

namespace zolvek {

class QtBufferFileHost final : public BufferFileHost {
public:
  // owner: the main window, parent of the dialogs and owner of the title.
  explicit QtBufferFileHost(QWidget* owner) : owner_(owner) {}
  ~QtBufferFileHost() override;

  // Called when the buffer changed and the editor may show it; the main
  // window repaints its editor, when open.
  void SetEditorRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

  std::optional<std::string> AskLoadPath() override;
  std::optional<std::string> AskSavePath() override;
  void LoadFileFormatBoxProc(LoadFileFormatBox& box) override;
  void SaveAsBoxProc(SaveAsBox& box) override;
  void RepaintEditor() override;
  // The title "<program file>--<file name>".
  void ShowDataFile(const std::string& fileName) override;
  void SetBusyCursor(bool busy) override;

private:
  std::optional<std::string> Ask(bool save);

  QPointer<QWidget> owner_;
  std::function<void()> repaint_;
  QString folder_;  // where the last file dialog was left
  WaitCursor waitCursor_;
};

}  // namespace zolvek
