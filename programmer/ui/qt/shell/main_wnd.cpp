#include "programmer/ui/qt/shell/main_wnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include "programmer/ui/qt/shell/device_box.h"
#include "programmer/ui/qt/shell/tool_bitmaps.h"

namespace zolvek {

namespace {

constexpr const char* kCommandProperty = "commandId";

}  // namespace

MainWnd::MainWnd(LinkState& link, OpsState& ops, ShellState& shell, const ZolvekPlatform& platform, QWidget* parent)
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
  BuildToolBar();
  BuildStatusBar();

  dialogs_ = std::make_unique<DialogTable>(*this);
  fileHost_ = std::make_unique<QtBufferFileHost>(this);
  ShellPlatform sp;
  sp.serial = platform.serial;
  sp.parallel = platform.parallel;
  sp.images = platform.images;
  sp.keys = &keys_;
  ShellHost host;
  host.frame = this;
  host.dialogs = dialogs_.get();
  host.status = this;
  shell_ = std::make_unique<Shell>(link, ops, shell, sp, host);
  dialogs_->SetShell(shell_.get());
  guard_ = std::make_unique<InputGuard>(shell_->Hook(), keys_, link);
  BuildKeys();
}

MainWnd::~MainWnd() {
  shell_->Destroy();
  guard_.reset();
}

void MainWnd::BuildMenus() {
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

void MainWnd::BuildToolBar() {
  toolBar_ = addToolBar("Tools");
  toolBar_->setObjectName("ctl102");
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolBar_->setIconSize(QSize(30, 18));
  for (const ToolButton& b : ToolButtons()) {
    auto* action = new QAction(QIcon(ToolBitmap(b.bitmap)), b.label, this);
    action->setObjectName(QString("btn%1").arg(b.id));
    action->setStatusTip(QString::fromStdString(TipStatusText(b.id)));
    action->setToolTip(QString::fromStdString(TipText(b.id)));
    const int id = b.id;
    connect(action, &QAction::triggered, this, [this, id] { shell_->MainCommand(id); });
    toolBar_->addAction(action);
    if (QWidget* button = toolBar_->widgetForAction(action)) {
      button->setMinimumSize(50, 50);
      button->setProperty(kCommandProperty, id);
      button->installEventFilter(this);
    }
    buttons_[id] = action;
  }
}

void MainWnd::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("ctl1302");
  bar->setSizeGripEnabled(true);
  parts_[0] = new QLabel(bar);
  parts_[0]->setObjectName("StatusPart0");
  bar->addWidget(parts_[0], 1);
  // Part 1 is free: the progress bar sits over it.
  auto* holder = new QWidget(bar);
  holder->setObjectName("StatusPart1");
  holder->setFixedWidth(201);
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(1, 2, 0, 2);
  progress_ = new QProgressBar(holder);
  progress_->setObjectName("ProgressWindow");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setFixedWidth(200);
  layout->addWidget(progress_);
  parts_[1] = nullptr;
  bar->addPermanentWidget(holder);
  parts_[2] = new QLabel(bar);
  parts_[2]->setObjectName("StatusPart2");
  parts_[2]->setFixedWidth(50);
  bar->addPermanentWidget(parts_[2]);
}

void MainWnd::BuildKeys() {
  for (const Accelerator& a : MainMenuAccelerators()) {
    const char key = a.key;
    for (const QKeySequence& seq : {QKeySequence(QString(QChar(key))), QKeySequence(QString("Shift+") + QChar(key))}) {
      auto* shortcut = new QShortcut(seq, this);
      shortcut->setContext(Qt::WindowShortcut);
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

QAction* MainWnd::MenuAction(int id) const {
  const auto it = menu_.find(id);
  return it == menu_.end() ? nullptr : it->second;
}

QAction* MainWnd::ButtonAction(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

QString MainWnd::StatusText(int part) const {
  return part >= 0 && part < 3 && parts_[part] ? parts_[part]->text() : QString();
}

int MainWnd::ProgressValue() const { return progress_ ? progress_->value() : 0; }

ActiveWindow MainWnd::Active() const {
  const QWidget* active = QApplication::activeWindow();
  if (active && active == editor_) return ActiveWindow::Editor;
  if (active && active == encr_) return ActiveWindow::Encryption;
  return active == this || !active ? ActiveWindow::Main : ActiveWindow::Other;
}

bool MainWnd::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // Menu and tool-button help goes to part 0 only.
    if (parts_[0]) parts_[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

bool MainWnd::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QVariant id = watched->property(kCommandProperty);
    // A help text without a tip part shows no tip.
    if (id.isValid() && TipText(id.toInt()).empty()) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWnd::closeEvent(QCloseEvent* event) {
  shell_->Destroy();
  event->accept();
}

void MainWnd::SetTitle(const std::string& title) {
  shell_->State().Title = title;
  setWindowTitle(QString::fromStdString(title));
}

void MainWnd::ShowMaximized() {
  showMaximized();
  guard_->PumpNow();
}

void MainWnd::SetJobChecked(bool checked) {
  if (QAction* a = MenuAction(cmd::JobFunction)) a->setChecked(checked);
}

bool MainWnd::JobChecked() const {
  const QAction* a = MenuAction(cmd::JobFunction);
  return a && a->isChecked();
}

void MainWnd::EnableMenuItem(int id, bool enabled) {
  if (QAction* a = MenuAction(id)) a->setEnabled(enabled);
}

void MainWnd::ShowButton(int id, bool shown) {
  if (QAction* a = ButtonAction(id)) {
    a->setEnabled(shown);
    a->setVisible(shown);
  }
}

void MainWnd::CreateStatusPanel() {
  if (panel_) return;
  panel_ = new DeviceBox(client_);
  panel_->move(10, 10);
  panel_->show();
  shell_->Panel().Attach(panel_);
}

void MainWnd::DestroyPanels() {
  shell_->Panel().Attach(nullptr);
  delete panel_;
  panel_ = nullptr;
  delete toolBar_;
  toolBar_ = nullptr;
  buttons_.clear();
  delete progress_;
  progress_ = nullptr;
}

void MainWnd::Focus() {
  activateWindow();
  setFocus();
}

void MainWnd::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

void MainWnd::SetStatusText(int part, const std::string& text) {
  if (part < 0 || part > 2 || !parts_[part]) return;
  parts_[part]->setText(QString::fromStdString(text));
  if (guard_) guard_->Pump();
}

void MainWnd::SetMainProgress(int percent) {
  if (!progress_) return;
  const bool moved = progress_->value() != percent;
  progress_->setValue(percent);
  if (!guard_) return;
  if (moved)
    guard_->PumpNow();
  else
    guard_->Pump();
}

}  // namespace zolvek
