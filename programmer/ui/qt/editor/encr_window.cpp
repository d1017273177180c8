/*
 * Shows an EncrTable in its own top-level window. EncrWndProc owns the table, builds its menu and
 * puts an EncrGridView under it; the table calls back through EncrTableHost to enable main-window
 * items, move the window, ask for file names and close. The grid view turns keys, clicks and bar
 * actions into table calls and redraws through Changed, which first copies the table's bar state
 * into the bars with their signals blocked. RunEncrWindow registers the window with the main
 * window and runs a nested event loop until the window is destroyed.
 */
#include "programmer/ui/qt/editor/encr_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "programmer/ui/qt/file_choice.h"
#include "programmer/ui/qt/shell/main_wnd.h"

namespace zolvek {

namespace {

// The first place and the grid view size from this same font, so their cell sizes agree.
QFont GridFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// One character of the grid: its width and line height.
QSize CellOf(const QFont& font) {
  const QFontMetrics metrics(font);
  // The width of '0' and the line height, each at least 1 pixel.
  return {std::max(1, metrics.horizontalAdvance(QLatin1Char('0'))), std::max(1, metrics.height())};
}

// The window's first place: at the main window's client origin (below its
// menu and tool bar) + the offset, the grid's characters across and lines
// down. A large table (2048 bytes: 131 lines) is cut to the screen so its
// bottom bar stays in reach; the main window's own frame stands in for the
// caption and borders this window will get.
QRect FirstPlace(QWidget* owner, uint32_t tableSize) {
  QPoint origin;
  int frame = 0;
  if (owner) {
    // The owner's frame height minus its client height is taken as the height this window's own
    // frame will add.
    frame = owner->frameGeometry().height() - owner->height();
    QWidget* client = owner;
    if (auto* main = qobject_cast<QMainWindow*>(owner); main && main->centralWidget()) client = main->centralWidget();
    origin = client->mapToGlobal(QPoint(0, 0));
  }
  const QSize cell = CellOf(GridFont());
  QRect place(origin + QPoint(kEncrWindowOffset, kEncrWindowOffset),
              QSize(kEncrWindowColumns * cell.width(), EncrWindowLines(tableSize) * cell.height()));
  if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    // room is the distance from the window's top to the bottom of the screen's available area,
    // less the frame. For example, with a top of 120, an available bottom of 1039 and a frame of
    // 30, room is 890. A table 131 lines high at 16 pixels each (2096) is cut to 890, but never
    // below four lines.
    const int room = screen->availableGeometry().bottom() + 1 - place.top() - frame;
    place.setHeight(std::max(std::min(place.height(), room), 4 * cell.height()));
  }
  return place;
}

// Keys that are not navigation keys give nullopt and fall through to character handling.
std::optional<GridKey> GridKeyOf(int key) {
  switch (key) {
    case Qt::Key_PageUp: return GridKey::PageUp;
    case Qt::Key_PageDown: return GridKey::PageDown;
    case Qt::Key_Home: return GridKey::Home;
    case Qt::Key_End: return GridKey::End;
    case Qt::Key_Up: return GridKey::Up;
    case Qt::Key_Down: return GridKey::Down;
    case Qt::Key_Left: return GridKey::Left;
    case Qt::Key_Right: return GridKey::Right;
    default: return std::nullopt;
  }
}

}  // namespace

// --- the grid ---

EncrGridView::EncrGridView(EncrTable& table, QWidget* parent) : QAbstractScrollArea(parent), table_(table) {
  setObjectName("EncrGrid");
  font_ = GridFont();
  const QSize cell = CellOf(font_);
  charWidth_ = cell.width();
  charHeight_ = cell.height();
  ascent_ = QFontMetrics(font_).ascent();
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // No background auto-fill, since paintEvent fills the viewport itself.
  viewport()->setAutoFillBackground(false);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &EncrGridView::VerticalAction);
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &EncrGridView::HorizontalAction);
  SyncBars();
}

void EncrGridView::SyncBars() {
  const GridBars bars = table_.Grid().Bars();
  for (auto [bar, max, value] : {std::tuple{horizontalScrollBar(), bars.horizontalMax, bars.horizontal},
                                 std::tuple{verticalScrollBar(), bars.verticalMax, bars.vertical}}) {
    // Signals are blocked while the range and value are set, so a sync raises no reaction from the
    // bars. Both bars step one unit per page.
    const QSignalBlocker quiet(bar);
    bar->setRange(0, max);
    bar->setPageStep(1);
    bar->setValue(value);
  }
}

void EncrGridView::Changed() {
  SyncBars();
  viewport()->update();
}

void EncrGridView::VerticalAction(int action) {
  std::optional<VerticalScroll> code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = VerticalScroll::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = VerticalScroll::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = VerticalScroll::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = VerticalScroll::PageDown; break;
    case QAbstractSlider::SliderToMinimum: code = VerticalScroll::Top; break;
    case QAbstractSlider::SliderToMaximum: code = VerticalScroll::Bottom; break;
    case QAbstractSlider::SliderMove: code = VerticalScroll::Thumb; break;
    default: break;
  }
  // The slider position is passed with every code. Changed runs even for an unmapped action,
  // putting the bar back where the grid is.
  if (code) table_.Scroll(*code, verticalScrollBar()->sliderPosition());
  // The bar shows the grid's position, not the one Qt moved it to.
  Changed();
}

void EncrGridView::HorizontalAction(int action) {
  std::optional<HorizontalScroll> code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = HorizontalScroll::LineLeft; break;
    case QAbstractSlider::SliderSingleStepAdd: code = HorizontalScroll::LineRight; break;
    case QAbstractSlider::SliderPageStepSub: code = HorizontalScroll::PageLeft; break;
    case QAbstractSlider::SliderPageStepAdd: code = HorizontalScroll::PageRight; break;
    case QAbstractSlider::SliderMove: code = HorizontalScroll::Thumb; break;
    default: break;
  }
  if (code) table_.Scroll(*code, horizontalScrollBar()->sliderPosition());
  Changed();
}

void EncrGridView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const int w = charWidth_;
  const int h = charHeight_;
  p.fillRect(viewport()->rect(), Qt::white);
  p.setFont(font_);
  p.setPen(Qt::black);
  const HexGrid& grid = table_.Grid();
  auto text = [&](int x, int y, const std::string& s) { p.drawText(x, y + ascent_, QString::fromStdString(s)); };
  text(0, 0, HexGrid::Corner());
  text(kGridLabelColumns * w, 0, grid.Header());
  p.drawLine(0, h - 1, viewport()->width(), h - 1);
  p.drawLine(7 * w, 0, 7 * w, h - 1);
  // One row more than fit whole, so a partial last row is drawn.
  for (int i = 0; i <= grid.View().VisibleRows; ++i) {
    const int y = (i + 1) * h;
    text(0, y, grid.Label(i));
    text(kGridLabelColumns * w, y, grid.Shown(i));
  }
  if (hasFocus()) {
    // Inverting the cell under the caret works only while the grid has the focus.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(grid.CaretX() * w, grid.CaretY() * h, w, h - 1, Qt::white);
  }
}

void EncrGridView::resizeEvent(QResizeEvent* event) {
  // The base class runs first so the viewport already has its new size when the table is resized.
  QAbstractScrollArea::resizeEvent(event);
  table_.Resize(viewport()->width(), viewport()->height(), charWidth_, charHeight_);
  Changed();
}

void EncrGridView::keyPressEvent(QKeyEvent* event) {
  // Every key is accepted, so none reaches the window or the main window.
  event->accept();
  if (const std::optional<GridKey> key = GridKeyOf(event->key())) {
    table_.Key(*key);
    // Navigation keys repaint whatever the table did; characters repaint only when Char reports a
    // change.
    Changed();
    return;
  }
  const QString text = event->text();
  if (text.isEmpty()) return;
  // Only the first UTF-16 unit of the typed text is sent.
  if (table_.Char(text.at(0).unicode())) Changed();
}

void EncrGridView::mousePressEvent(QMouseEvent* event) {
  // Any button gives the grid the focus, but only the left button moves the caret.
  setFocus();
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  if (table_.Click(at.x(), at.y(), charWidth_, charHeight_)) Changed();
}

// The wheel does nothing here, and accepting the event keeps it from scrolling a parent.
void EncrGridView::wheelEvent(QWheelEvent* event) { event->accept(); }

void EncrGridView::focusInEvent(QFocusEvent* event) {
  // The caret is drawn only with focus, so gaining or losing the focus repaints.
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void EncrGridView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// Tab is the grid's own key.
bool EncrGridView::focusNextPrevChild(bool) { return false; }

// --- the window ---

EncrWndProc::EncrWndProc(const EncrTableParts& parts, MainWndProc* main, QWidget* owner)
    : QWidget(owner, Qt::Window), main_(main) {
  setObjectName(EncrTable::kClass);
  setAttribute(Qt::WA_DeleteOnClose);

  menu_ = new QMenuBar(this);
  menu_->setObjectName(EncrTable::kMenu);
  // A non-native bar keeps the menu inside this window even on platforms with a global menu bar.
  menu_->setNativeMenuBar(false);
  for (const EncrMenuItem& item : kEncrMenu) {
    QAction* action = menu_->addAction(item.text);
    action->setObjectName(QString("cmd%1").arg(item.id));
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] {
      table_->Command(id);
      // After a command only the viewport repaints.
      if (grid_) grid_->viewport()->update();
    });
    actions_[id] = action;
  }

  // The first place; a stored one replaces it as the table opens.
  const QRect first = FirstPlace(owner, parts.ops.CurrentDevice() ? parts.ops.CurrentDevice()->securityTableSize : 0);
  move(first.topLeft());
  resize(first.size());

  EncrTableHost& host = *this;
  // The table may call its host while it is built, so the menu has to exist before this line.
  table_ = std::make_unique<EncrTable>(parts, host);
  setWindowTitle(QString::fromStdString(table_->Title()));
  // programEnabled_ is applied here whether or not the table called EnableProgramItem while it was
  // being built.
  if (QAction* program = MenuAction(encr_cmd::Program)) program->setEnabled(programEnabled_);

  grid_ = new EncrGridView(*table_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menu_);
  layout->addWidget(grid_);
  grid_->setFocus();
}

// The table's own destruction steps ran in closeEvent; a window deleted with
// its owner (the program ending) touches the main window no more.
EncrWndProc::~EncrWndProc() = default;

QAction* EncrWndProc::MenuAction(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void EncrWndProc::closeEvent(QCloseEvent* event) {
  // Every close is accepted, after the table's own destruction steps.
  table_->Destroyed();
  event->accept();
}

void EncrWndProc::EnableEncryptionCommand(bool enabled) {
  if (!main_) return;
  // Both the menu item and the tool-bar button follow the same state, and nothing happens without
  // a main window.
  if (QAction* item = main_->MenuAction(kEncryptionCommand)) item->setEnabled(enabled);
  if (QAction* button = main_->ButtonAction(kEncryptionCommand)) button->setEnabled(enabled);
}

void EncrWndProc::EnableMainWindow(bool enabled) {
  // false makes this window application-modal, which blocks input to the main window; true brings
  // the main window forward and activates it.
  if (!enabled) {
    setWindowModality(Qt::ApplicationModal);
    return;
  }
  if (main_) {
    main_->raise();
    main_->activateWindow();
  }
}

void EncrWndProc::EnableProgramItem(bool enabled) {
  programEnabled_ = enabled;
  if (QAction* program = MenuAction(encr_cmd::Program)) program->setEnabled(enabled);
}

// setGeometry and geometry both exclude the frame, so CurrentRect gives back what MoveWindow was
// handed.
void EncrWndProc::MoveWindow(const WindowRect& rect) { setGeometry(rect.x, rect.y, rect.width, rect.height); }

WindowRect EncrWndProc::CurrentRect() const {
  const QRect g = geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void EncrWndProc::DestroyWindow() { close(); }

void EncrWndProc::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

std::optional<std::string> EncrWndProc::Ask(bool save) {
  // A set asker_ answers instead of the file dialog.
  if (asker_) return asker_(save);
  QFileDialog dialog(this, save ? "Save File" : "Load File");
  dialog.setObjectName(save ? "SaveFileDialog" : "LoadFileDialog");
  // "*" rather than "*.*": a name without a dot is a file too.
  const QStringList filters = {"All Files(*.*) (*)", "Binary Files(*.bin) (*.bin *.BIN)"};
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.front());
  return ChooseFile(dialog, save);
}

bool RunEncrWindow(const EncrTableParts& parts, MainWndProc& main) {
  // When the table refuses, no window is made and the caller gets false.
  if (!EncrTable::CanOpen(parts.ops)) return false;
  QPointer<MainWndProc> owner(&main);
  // Both pointers are guarded, since the window or the main window can be deleted while the nested
  // loop runs.
  QPointer<EncrWndProc> window = new EncrWndProc(parts, &main, &main);
  main.SetEncrWindow(window);
  QEventLoop loop;
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  window->show();
  window->activateWindow();
  // The loop quits on the window's destroyed signal. If the window is already gone, the loop is
  // skipped, because no signal would come to end it.
  if (window) loop.exec();
  // The main window forgets the window only if it still exists; true means the window was shown
  // and is now gone.
  if (owner) owner->SetEncrWindow(nullptr);
  return true;
}

}  // namespace zolvek
