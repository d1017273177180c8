/*
 * Main window: builds the menus, the toolbar and the status bar with its progress bar from the
 * command tables. It sends menu and button triggers to the shell's MainCommand and keyboard
 * shortcuts to its dispatcher, and it carries out the status, title, panel and cursor calls that
 * the shell makes on it. The constructor's order matters: the dialog table exists before the Shell
 * that uses it, the InputGuard needs the shell's hook, and the shortcuts, which call shell_, are
 * created last. Status and progress updates pump events through the guard so they show during long
 * operations.
 */
#include "programmer/ui/qt/shell/main_wnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include "programmer/ui/qt/shell/device_box.h"
#include "programmer/ui/qt/shell/status_bar.h"
#include "programmer/ui/qt/shell/tool_bitmaps.h"

namespace zolvek {

namespace {

constexpr const char* kCommandProperty = "commandId";

}  // namespace

MainWndProc::MainWndProc(LinkState& link, OpsState& ops, ShellState& shell, const ZolvekPlatform& platform,
                         QWidget* parent)
    : QMainWindow(parent) {
  setObjectName("GenericWClass");
  setWindowIcon(ProgramIcon());
  move(0, 0);
  resize(800, 600);

  client_ = new QWidget(this);
  client_->setObjectName("Client");
  client_->setAutoFillBackground(true);
  QPalette white = client_->palette();
  white.setColor(QPalette::Window, Qt::white);
  client_->setPalette(white);
  setCentralWidget(client_);

  BuildMenus();
  CreateToolbarAndStatus();
  CreateProgressBar();

  // The table is created before the Shell so its pointer can go into the ShellHost, and it is
  // given the shell only once the shell exists.
  dialogs_ = std::make_unique<DialogTable>(*this);
  fileHost_ = std::make_unique<QtBufferFileHost>(this);
  ShellPlatform sp;
  sp.serial = platform.serial;
  sp.parallel = platform.parallel;
  sp.images = platform.images;
  sp.keys = &keys_;
  ShellHost host;
  host.MainWindow = this;
  host.dialogs = dialogs_.get();
  host.status = this;
  shell_ = std::make_unique<Shell>(link, ops, shell, sp, host);
  dialogs_->SetShell(shell_.get());
  // The guard hooks the shell's input hook, so it can be built only after the shell.
  guard_ = std::make_unique<InputGuard>(shell_->Hook(), keys_, link);
  BuildKeys();
}

MainWndProc::~MainWndProc() {
  // The shell is destroyed while the guard is still installed. closeEvent also calls Destroy, so
  // it may run twice over the window's life.
  shell_->Destroy();
  guard_.reset();
}

void MainWndProc::BuildMenus() {
  // Each menu action is named cmd<id>, takes its status tip from the help text, and is recorded in
  // menu_ for MenuAction.
  auto setUp = [this](QAction* action, int id) {
    action->setObjectName(QString("cmd%1").arg(id));
    action->setStatusTip(QString::fromStdString(HelpText(id)));
    if (id == cmd::JobFunction) action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, action, id] {
      // The check mark is the dispatcher's to move.
      if (id == cmd::JobFunction) action->setChecked(!action->isChecked());
      shell_->MainCommand(id);
    });
    menu_[id] = action;
  };
  // A top-level entry without items becomes a bar action of its own. Inside a menu, an id of 0
  // stands for a separator.
  for (const MenuEntry& entry : MainMenu()) {
    if (entry.items.empty()) {
      setUp(menuBar()->addAction(entry.title), entry.id);
      continue;
    }
    QMenu* menu = menuBar()->addMenu(entry.title);
    for (int id : entry.items) {
      if (id == 0) {
        menu->addSeparator();
        continue;
      }
      setUp(menu->addAction(FindCommand(id)->menuText), id);
    }
  }
}

void MainWndProc::CreateToolbarAndStatus() {
  ToolBarWindow = addToolBar("Tools");
  ToolBarWindow->setObjectName("ctl102");
  ToolBarWindow->setMovable(false);
  ToolBarWindow->setFloatable(false);
  ToolBarWindow->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBarWindow->setIconSize(QSize(30, 18));
  for (const ToolButton& b : ToolButtons()) {
    auto* action = new QAction(QIcon(ToolBitmap(b.bitmap)), b.label, this);
    action->setObjectName(QString("btn%1").arg(b.id));
    action->setStatusTip(QString::fromStdString(TipStatusText(b.id)));
    action->setToolTip(QString::fromStdString(TipText(b.id)));
    const int id = b.id;
    connect(action, &QAction::triggered, this, [this, id] { shell_->MainCommand(id); });
    ToolBarWindow->addAction(action);
    // The command id stored on the button widget lets eventFilter find the tip text when the
    // button asks for a tooltip.
    if (QWidget* button = ToolBarWindow->widgetForAction(action)) {
      button->setMinimumSize(50, 50);
      button->setProperty(kCommandProperty, id);
      button->installEventFilter(this);
    }
    buttons_[id] = action;
  }

  StatusWindow = new StatusBar(this);
  setStatusBar(StatusWindow);
}

void MainWndProc::CreateProgressBar() {
  QWidget* holder = StatusWindow->FreePart();
  progress_ = new QProgressBar(holder);
  progress_->setObjectName("ProgressWindow");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setFixedWidth(200);
  holder->layout()->addWidget(progress_);
}

void MainWndProc::BuildKeys() {
  for (const Accelerator& a : MainMenuAccelerators()) {
    const char key = a.key;
    // Each accelerator letter is bound both plain and with Shift, for example R and Shift+R, and
    // both send the same key.
    for (const QKeySequence& seq : {QKeySequence(QString(QChar(key))), QKeySequence(QString("Shift+") + QChar(key))}) {
      auto* shortcut = new QShortcut(seq, this);
      shortcut->setContext(Qt::WindowShortcut);
      // The dispatcher gets the key together with the window in front, so it can decide how the
      // key applies there.
      connect(shortcut, &QShortcut::activated, this, [this, key] { shell_->Dispatch().Accelerator(key, Active()); });
    }
  }
  const std::pair<Qt::Key, FunctionKey> keys[] = {
      {Qt::Key_F2, FunctionKey::F2}, {Qt::Key_F7, FunctionKey::F7}, {Qt::Key_F8, FunctionKey::F8}};
  for (const auto& [qtKey, key] : keys) {
    auto* shortcut = new QShortcut(QKeySequence(qtKey), this);
    shortcut->setContext(Qt::WindowShortcut);
    const FunctionKey k = key;
    connect(shortcut, &QShortcut::activated, this, [this, k] { shell_->Dispatch().KeyDown(k); });
  }
}

QAction* MainWndProc::MenuAction(int id) const {
  const auto it = menu_.find(id);
  return it == menu_.end() ? nullptr : it->second;
}

QAction* MainWndProc::ButtonAction(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

QString MainWndProc::StatusText(int part) const { return StatusWindow->Text(part); }

int MainWndProc::ProgressValue() const { return progress_ ? progress_->value() : 0; }

// Registered editor and encryption windows are reported by kind. The main window, or no active
// window at all, counts as Main; any other window counts as Other.
ActiveWindow MainWndProc::Active() const {
  const QWidget* active = QApplication::activeWindow();
  if (active && active == editor_) return ActiveWindow::Editor;
  if (active && active == encr_) return ActiveWindow::Encryption;
  return active == this || !active ? ActiveWindow::Main : ActiveWindow::Other;
}

bool MainWndProc::event(QEvent* event) {
  // Taking StatusTip here keeps QMainWindow from sending the tip to its own status handling.
  if (event->type() == QEvent::StatusTip) {
    // Menu and tool-button help goes to part 0 only.
    if (StatusWindow) StatusWindow->SetText(0, static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

bool MainWndProc::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QVariant id = watched->property(kCommandProperty);
    // A help text without a tip part shows no tip.
    if (id.isValid() && TipText(id.toInt()).empty()) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWndProc::closeEvent(QCloseEvent* event) {
  shell_->Destroy();
  event->accept();
}

void MainWndProc::SetTitle(const std::string& title) {
  shell_->State().Title = title;
  setWindowTitle(QString::fromStdString(title));
}

void MainWndProc::ShowMaximized() {
  showMaximized();
  // Pumping at once lets the maximised window paint before any work that follows.
  guard_->PumpNow();
}

void MainWndProc::SetJobChecked(bool checked) {
  if (QAction* a = MenuAction(cmd::JobFunction)) a->setChecked(checked);
}

bool MainWndProc::JobChecked() const {
  const QAction* a = MenuAction(cmd::JobFunction);
  return a && a->isChecked();
}

void MainWndProc::EnableMenuItem(int id, bool enabled) {
  if (QAction* a = MenuAction(id)) a->setEnabled(enabled);
}

void MainWndProc::ShowButton(int id, bool shown) {
  if (QAction* a = ButtonAction(id)) {
    a->setEnabled(shown);
    a->setVisible(shown);
  }
}

void MainWndProc::CreateStatusPanel() {
  // Only one panel is created; later calls do nothing while it exists.
  if (DeviceBoxWindow) return;
  DeviceBoxWindow = new DeviceBoxProc(client_);
  DeviceBoxWindow->move(10, 10);
  DeviceBoxWindow->show();
  shell_->Panel().Attach(DeviceBoxWindow);
}

void MainWndProc::DestroyPanels() {
  // The shell lets go of the panel before the widget is deleted, so it cannot reach the deleted
  // widget. With buttons_ cleared, ShowButton finds nothing afterwards.
  shell_->Panel().Attach(nullptr);
  delete DeviceBoxWindow;
  DeviceBoxWindow = nullptr;
  delete ToolBarWindow;
  ToolBarWindow = nullptr;
  buttons_.clear();
  delete progress_;
  progress_ = nullptr;
}

void MainWndProc::Focus() {
  activateWindow();
  setFocus();
}

void MainWndProc::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

void MainWndProc::SetStatusText(int part, const std::string& text) {
  StatusWindow->SetText(part, QString::fromStdString(text));
  // Pump is throttled, so a stream of status texts redraws at most every kPumpMs.
  if (guard_) guard_->Pump();
}

void MainWndProc::SetMainProgress(int percent) {
  // After DestroyPanels there is no progress bar, and the call does nothing.
  if (!progress_) return;
  const bool moved = progress_->value() != percent;
  progress_->setValue(percent);
  if (!guard_) return;
  // A changed value pumps at once so each step shows, for example 41 to 42. Setting the same value
  // again pumps only if kPumpMs have passed.
  if (moved)
    guard_->PumpNow();
  else
    guard_->Pump();
}

}  // namespace zolvek
