#include "programmer/ui/qt/shell/zolvek_app.h"

#include <QApplication>
#include <QStringList>
#include <memory>

#include "platform/ppdev_port_access.h"
#include "platform/qt/qt_message_service.h"
#include "programmer/ui/core/shell/start_up.h"
#include "resources/programmer/qt_driver_images.h"

namespace zolvek {

namespace {

// What the application needs once, before any window exists.
void InitApplication(QApplication& app) {
  app.setApplicationName("Zolvek");
  // The start-up's message boxes come and go before the main window shows.
  app.setQuitOnLastWindowClosed(false);
}

}  // namespace

int RunZolvek(int argc, char** argv, ZolvekPlatform platform) {
  QApplication app(argc, argv);
  InitApplication(app);
  platform::QtMessageService messages;
  platform::ScopedMessages scope(messages);

  QtDriverImageSource images;
  if (!platform.images) platform.images = &images;
  std::unique_ptr<platform::PpdevPortAccess> ppdev;
  if (!platform.parallel) {
    ppdev = std::make_unique<platform::PpdevPortAccess>();
    platform.parallel = ppdev.get();
  }

  LinkState link;
  OpsState ops;
  ShellState shell;
  SplitProgramPath(QCoreApplication::applicationFilePath().toStdString(), shell);
  // The command line, kept whole: the name of a job file.
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  shell.CommandLine = args.join(' ').toStdString();

  MainWndProc MainWindow(link, ops, shell, platform);
  MainWindow.Controller().InitInstance();
  if (shell.Quitting) return 0;
  app.setQuitOnLastWindowClosed(true);
  return app.exec();
}

}  // namespace zolvek
