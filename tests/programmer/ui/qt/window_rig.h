// The main window offscreen on the simulated programmer (COM in process, on
// virtual time), with recorded messages; plus helpers to answer the modal
// dialogs a command opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "programmer/ui/qt/shell/main_wnd.h"
#include "tests/programmer/ui/core/shell_rig.h"
#include "tests/support/test_app.h"

namespace zolvek::testing {

inline QApplication& App() { return vx930::testing::TestApp(); }

// Runs `act` on the next modal dialog to appear (once Qt has shown it), from
// inside its own event loop.
inline void OnNextModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

// Saves a picture of the widget when ZOLVEK_SHOTS names a folder, to look at.
inline void Shot(QWidget* widget, const char* name) {
  if (const char* dir = std::getenv("ZOLVEK_SHOTS"); dir && *dir)
    widget->grab().save(QString("%1/%2.png").arg(dir, name));
}

class WindowRig {
public:
  explicit WindowRig(RigOptions options = {}) : rig_(std::move(options)) { App(); }
  ~WindowRig() { window_.reset(); }

  // The window made and started (InitInstance) with these settings.
  MainWndProc& Start(const std::string& settings = "0\n0\n0\n0\n0\n1\n0\n") {
    rig_.WriteSettings(settings);
    ZolvekPlatform platform;
    platform.serial = [this](int n) -> std::unique_ptr<SerialLine> {
      ++rig_.comOpens[n];
      if (!rig_.options_.comPresent.count(n)) return nullptr;
      if (!rig_.options_.comProgrammer) return std::make_unique<DeadSerialLine>(rig_.clock_);
      return std::make_unique<SimSerialLine>(*rig_.prog_, rig_.clock_);
    };
    platform.parallel = rig_.lptSim_ ? static_cast<platform::PortAccess*>(rig_.lptSim_.get()) : rig_.lptEmpty_.get();
    platform.images = &rig_.images_;
    window_ = std::make_unique<MainWndProc>(rig_.link_, rig_.ops_, rig_.shellState_, platform);
    window_->Controller().InitInstance();
    QApplication::processEvents();
    return *window_;
  }
  MainWndProc& W() { return *window_; }
  Shell& S() { return window_->Controller(); }

  ShellRig rig_;
  std::unique_ptr<MainWndProc> window_;
};

}  // namespace zolvek::testing
