// The programmer program's main window: its menus, tool bar, three-part
// status bar with the progress bar, the accelerators and function keys, the
// status panel and the exit. It owns the front end's root (Shell) and
// offers it the window's services; its handlers only call the root's
// managers. The dialogs and windows the commands open are reached through
// the table of dialog_table.h.
#pragma once

#include <QMainWindow>
#include <map>
#include <memory>

#include "platform/key_state.h"
#include "programmer/ui/core/shell/shell.h"
#include "programmer/ui/qt/shell/dialog_table.h"
#include "programmer/ui/qt/shell/input_guard.h"
#include "programmer/ui/qt/files/qt_buffer_file_host.h"
#include "programmer/ui/qt/wait_cursor.h"

class QAction;
class QProgressBar;
class QToolBar;

namespace zolvek {

class DeviceBoxProc;
class StatusBar;

// What the program runs on, as main() or a test gives it.
struct ZolvekPlatform {
  SerialOpener serial = OpenSystemSerial;
  platform::PortAccess* parallel = nullptr;
  const DriverImageSource* images = nullptr;
};

class MainWndProc final : public QMainWindow, private MainFrame, private StatusSink {
  Q_OBJECT

public:
  MainWndProc(LinkState& link, OpsState& ops, ShellState& shell, const ZolvekPlatform& platform,
              QWidget* parent = nullptr);
  ~MainWndProc() override;

  Shell& Controller() { return *shell_; }
  InputGuard& Guard() { return *guard_; }
  platform::LatchingKeyState& Keys() { return keys_; }
  // The file dialogs, format and save dialogs of the buffer file commands.
  QtBufferFileHost& FileHost() { return *fileHost_; }

  // For the windows and tests.
  QAction* MenuAction(int id) const;
  QAction* ButtonAction(int id) const;
  QToolBar* ToolBar() const { return ToolBarWindow; }
  QString StatusText(int part) const;
  int ProgressValue() const;
  DeviceBoxProc* Panel() const { return DeviceBoxWindow; }
  // The window that is active, as the accelerators see it.
  ActiveWindow Active() const;
  // The buffer editor and the table window register here while they are open.
  void SetEditorWindow(QWidget* window) { editor_ = window; }
  void SetEncrWindow(QWidget* window) { encr_ = window; }

protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // MainFrame
  void SetTitle(const std::string& title) override;
  void ShowMaximized() override;
  void SetJobChecked(bool checked) override;
  bool JobChecked() const override;
  void EnableMenuItem(int id, bool enabled) override;
  void ShowButton(int id, bool shown) override;
  void CreateStatusPanel() override;
  void DestroyPanels() override;
  void Focus() override;
  void Close() override { close(); }
  void SetBusyCursor(bool busy) override;
  // StatusSink
  void SetStatusText(int part, const std::string& text) override;
  void SetMainProgress(int percent) override;

  void BuildMenus();
  // The tool bar and the three-part status bar; then the progress bar in
  // the status bar's free part 1.
  void CreateToolbarAndStatus();
  void CreateProgressBar();
  void BuildKeys();

  platform::LatchingKeyState keys_;
  std::unique_ptr<DialogTable> dialogs_;
  std::unique_ptr<QtBufferFileHost> fileHost_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<InputGuard> guard_;
  std::map<int, QAction*> menu_;
  std::map<int, QAction*> buttons_;
  QToolBar* ToolBarWindow = nullptr;
  StatusBar* StatusWindow = nullptr;
  QProgressBar* progress_ = nullptr;
  QWidget* client_ = nullptr;
  DeviceBoxProc* DeviceBoxWindow = nullptr;
  QWidget* editor_ = nullptr;
  QWidget* encr_ = nullptr;
  WaitCursor waitCursor_;
};

}  // namespace zolvek
