/*
 * Hosts the buffer editor in its own window. EditorWndProc owns the BufferEditor model, builds the
 * menu, the EditorCanvas and two scroll bars around it, and answers the model through EditorHost.
 * Keys, clicks, menu commands and bar actions all go to the model, and each change ends in
 * Changed. Changed resyncs the bars, queues Serve when requests are pending, and repaints. Serve
 * runs from a single-shot timer and waits while the model is busy or linkInUse reports the link
 * taken, so buffer reads never run inside a paint; serveQueued_ keeps at most one timer
 * outstanding.
 */
#include "programmer/ui/qt/editor/editor_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "programmer/ui/qt/editor/editor_dialogs.h"

namespace zolvek {

namespace {

// How soon a request that found the link in use looks again.
constexpr int kRetryMs = 20;

}  // namespace

// The client area: the labels, the header and the rows, the caret.
class EditorCanvas final : public QWidget {
public:
  // The canvas is a child of the window and takes strong focus so keys reach it. It is opaque
  // because paintEvent fills its whole rectangle.
  explicit EditorCanvas(EditorWndProc& window) : QWidget(&window), window_(window) {
    setObjectName("EditorClient");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override {
    // The model turns the pixel size into visible rows and columns. Changed then updates the bars,
    // whose page steps depend on those counts.
    window_.model_->Resize(width(), height(), window_.EditorCharWidth, window_.EditorCharHeight);
    window_.Changed();
  }
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // Click reports whether anything moved; right and middle presses do nothing.
    if (window_.model_->Click(at.x(), at.y(), window_.EditorCharWidth, window_.EditorCharHeight)) window_.Changed();
  }
  // The caret shows only while the window has the focus.
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }
  // Tab is a character of the editor, not a focus move.
  bool focusNextPrevChild(bool) override { return false; }

private:
  EditorWndProc& window_;
};

void EditorCanvas::paintEvent(QPaintEvent*) {
  // A buffer of another kind or size since the last look: its rows are
  // asked for after this paint.
  if (window_.model_->FollowBuffer())
    QMetaObject::invokeMethod(
        &window_, [w = &window_] { w->Changed(); }, Qt::QueuedConnection);
  // Row 0 is the header and grid row i is drawn at y = (i + 1) * h. With h = 16, grid row 0 sits
  // at y 16, and its text baseline is 16 plus the ascent.
  const HexGrid& grid = window_.model_->Grid();
  const int w = window_.EditorCharWidth;
  const int h = window_.EditorCharHeight;
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(Qt::black);
  p.setFont(font());
  const int ascent = QFontMetrics(font()).ascent();
  // Latin-1 maps each byte of the model's text to one character, so one byte fills one cell.
  auto text = [&](int x, int y, const std::string& s) { p.drawText(x, y + ascent, QString::fromLatin1(s.c_str())); };
  text(0, 0, HexGrid::Corner());
  text(kGridLabelColumns * w, 0, grid.Header());
  // The line under the header runs at y = h - 1. The short vertical mark crosses the header row
  // only.
  p.drawLine(0, h - 1, width(), h - 1);
  p.drawLine(7 * w, 0, 7 * w, h - 1);
  const int rows = grid.View().VisibleRows;
  for (int i = 0; i < rows; ++i) {
    const int y = (i + 1) * h;
    text(0, y, grid.Label(i));
    text(kGridLabelColumns * w, y, grid.Shown(i));
  }
  if (hasFocus()) {
    // A solid block caret: the cell's colours inverted.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white inverts the pixels of one cell. The height h - 1 keeps the caret off the next
    // row's top pixel line.
    p.fillRect(grid.CaretX() * w, grid.CaretY() * h, w, h - 1, Qt::white);
  }
}

// Navigation keys become GridKey values. Backspace and Tab are sent as characters 0x08 and 0x09,
// and any other key sends the first code point of its text. Keys with no text, such as Shift, send
// nothing but are still accepted.
void EditorCanvas::keyPressEvent(QKeyEvent* event) {
  BufferEditor& model = *window_.model_;
  bool changed = false;
  switch (event->key()) {
    case Qt::Key_PageUp: changed = model.Key(GridKey::PageUp); break;
    case Qt::Key_PageDown: changed = model.Key(GridKey::PageDown); break;
    case Qt::Key_Home: changed = model.Key(GridKey::Home); break;
    case Qt::Key_End: changed = model.Key(GridKey::End); break;
    case Qt::Key_Up: changed = model.Key(GridKey::Up); break;
    case Qt::Key_Down: changed = model.Key(GridKey::Down); break;
    case Qt::Key_Left: changed = model.Key(GridKey::Left); break;
    case Qt::Key_Right: changed = model.Key(GridKey::Right); break;
    case Qt::Key_Backspace: changed = model.Char(0x08); break;
    case Qt::Key_Tab: changed = model.Char(0x09); break;
    case Qt::Key_Escape:
      // Nothing after this touches the window, because the model's exit path may already have
      // closed it.
      model.Char(0x1B);  // Exit: the window goes
      return;
    default: {
      const QString typed = event->text();
      if (!typed.isEmpty()) changed = model.Char(typed.toUcs4().value(0));
      break;
    }
  }
  event->accept();
  if (changed) window_.Changed();
}

EditorWndProc::EditorWndProc(const EditorParts& parts, std::function<void(bool)> enableEditCommand, QWidget* owner,
                             std::function<bool()> linkInUse)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint),
      parts_(parts),
      enableEditCommand_(std::move(enableEditCommand)),
      linkInUse_(std::move(linkInUse)) {
  setObjectName("EditorWClass");
  setWindowTitle(BufferEditor::kTitle);
  setAttribute(Qt::WA_DeleteOnClose);

  // The metrics are measured before the model exists, and each is at least 1 pixel.
  const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  EditorCharWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
  EditorCharHeight = std::max(1, metrics.height());

  // The model has to exist before SyncBars below and before any menu lambda can run.
  model_ = std::make_unique<BufferEditor>(parts_, static_cast<EditorHost&>(*this));

  menu_ = new QMenuBar(this);
  menu_->setObjectName("EDITORMENU");
  // Popups are keyed by their name, so items that share a name go into one menu. That menu is
  // created at its first item, in kEditorMenu's order.
  std::map<std::string, QMenu*> popups;
  for (const EditorMenuItem& item : kEditorMenu) {
    QAction* action = nullptr;
    if (item.popup) {
      QMenu*& popup = popups[item.popup];
      if (!popup) popup = menu_->addMenu(item.popup);
      action = popup->addAction(item.text);
    } else {
      action = menu_->addAction(item.text);
    }
    action->setObjectName(QString("ctl%1").arg(item.id));
    const int id = item.id;
    // Every command goes through the model and then Changed, so a command that starts a read gets
    // served.
    connect(action, &QAction::triggered, this, [this, id] {
      model_->Command(id);
      Changed();
    });
    actions_[id] = action;
  }

  canvas_ = new EditorCanvas(*this);
  vertical_ = new QScrollBar(Qt::Vertical, this);
  vertical_->setObjectName("EditorVScroll");
  horizontal_ = new QScrollBar(Qt::Horizontal, this);
  horizontal_->setObjectName("EditorHScroll");
  // With no focus on the bars, clicking them leaves the keys on the canvas.
  vertical_->setFocusPolicy(Qt::NoFocus);
  horizontal_->setFocusPolicy(Qt::NoFocus);
  connect(vertical_, &QScrollBar::actionTriggered, this, &EditorWndProc::VerticalAction);
  connect(horizontal_, &QScrollBar::actionTriggered, this, &EditorWndProc::HorizontalAction);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The menu sits above the grid, the vertical bar to its right and the horizontal bar below it.
  layout->setMenuBar(menu_);
  layout->addWidget(canvas_, 0, 0);
  layout->addWidget(vertical_, 0, 1);
  layout->addWidget(horizontal_, 1, 0);
  SyncBars();
}

EditorWndProc::~EditorWndProc() = default;

QWidget* EditorWndProc::Canvas() const { return canvas_; }

QAction* EditorWndProc::MenuAction(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void EditorWndProc::RepaintBuffer() {
  // Refresh marks the shown rows for reading again; Changed then queues the Serve that reads them.
  model_->Refresh();
  Changed();
}

void EditorWndProc::closeEvent(QCloseEvent* event) {
  // Not while one of the editor's exchanges runs: it returns to this window.
  if (model_->Busy()) {
    event->ignore();
    return;
  }
  // The model's teardown runs here, before Qt deletes the window.
  model_->Destroyed();
  event->accept();
}

void EditorWndProc::EnableEditCommand(bool enabled) {
  if (enableEditCommand_) enableEditCommand_(enabled);
}

// The dialog runs modal; this returns once it has closed.
void EditorWndProc::RunDialog(EditorDialog dialog) { RunEditorDialog(dialog, parts_, this); }

void EditorWndProc::DestroyWindow() { close(); }

void EditorWndProc::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

void EditorWndProc::Changed() {
  SyncBars();
  // Serve is queued at once; it runs from the event loop after this input has been handled.
  if (model_->Pending()) QueueServe(0);
  canvas_->update();
}

void EditorWndProc::QueueServe(int ms) {
  // While a timer is outstanding, further calls are ignored, even with another delay. For example,
  // two Changed calls in a row give a single Serve.
  if (serveQueued_) return;
  serveQueued_ = true;
  QTimer::singleShot(ms, this, &EditorWndProc::Serve);
}

void EditorWndProc::Serve() {
  // The flag clears first, so a retry here, or a Changed raised while the requests run, can queue
  // again.
  serveQueued_ = false;
  if (model_->Busy() || (linkInUse_ && linkInUse_())) {
    // Another exchange runs and lets the windows run meanwhile.
    if (model_->Pending()) QueueServe(kRetryMs);
    return;
  }
  // This repaint is scheduled before ServeRequests, so it can land while ServeRequests lets the
  // event loop run.
  canvas_->update();
  model_->ServeRequests();
  SyncBars();
  canvas_->update();
}

void EditorWndProc::SyncBars() {
  const GridBars bars = model_->Grid().Bars();
  // VerticalAction and HorizontalAction ignore any action raised while these setters run.
  syncing_ = true;
  vertical_->setRange(0, bars.verticalMax);
  vertical_->setPageStep(std::max(1, model_->Grid().View().VisibleRows));
  vertical_->setSliderPosition(bars.vertical);
  horizontal_->setRange(0, bars.horizontalMax);
  horizontal_->setPageStep(std::max(1, model_->Grid().View().VisibleColumns));
  horizontal_->setSliderPosition(bars.horizontal);
  syncing_ = false;
}

void EditorWndProc::VerticalAction(int action) {
  if (syncing_) return;
  // The thumb position is read before the model moves the view, because only a SliderMove uses it.
  const int thumb = vertical_->sliderPosition();
  bool changed = false;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: changed = model_->Scroll(VerticalScroll::LineUp); break;
    case QAbstractSlider::SliderSingleStepAdd: changed = model_->Scroll(VerticalScroll::LineDown); break;
    case QAbstractSlider::SliderPageStepSub: changed = model_->Scroll(VerticalScroll::PageUp); break;
    case QAbstractSlider::SliderPageStepAdd: changed = model_->Scroll(VerticalScroll::PageDown); break;
    case QAbstractSlider::SliderToMinimum: changed = model_->Scroll(VerticalScroll::Top); break;
    // Only the vertical bar maps SliderToMinimum and SliderToMaximum; the horizontal bar ignores
    // them.
    case QAbstractSlider::SliderToMaximum: changed = model_->Scroll(VerticalScroll::Bottom); break;
    case QAbstractSlider::SliderMove: changed = model_->Scroll(VerticalScroll::Thumb, thumb); break;
    default: break;
  }
  // The bar shows where the view is, not where the bar would have gone.
  vertical_->setSliderPosition(model_->Grid().Bars().vertical);
  if (changed) Changed();
}

void EditorWndProc::HorizontalAction(int action) {
  if (syncing_) return;
  const int thumb = horizontal_->sliderPosition();
  bool changed = false;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: changed = model_->Scroll(HorizontalScroll::LineLeft); break;
    case QAbstractSlider::SliderSingleStepAdd: changed = model_->Scroll(HorizontalScroll::LineRight); break;
    case QAbstractSlider::SliderPageStepSub: changed = model_->Scroll(HorizontalScroll::PageLeft); break;
    case QAbstractSlider::SliderPageStepAdd: changed = model_->Scroll(HorizontalScroll::PageRight); break;
    case QAbstractSlider::SliderMove: changed = model_->Scroll(HorizontalScroll::Thumb, thumb); break;
    default: break;
  }
  horizontal_->setSliderPosition(model_->Grid().Bars().horizontal);
  if (changed) Changed();
}

EditorWndProc* OpenEditorWindow(const EditorParts& parts, QWidget* owner, std::function<void(bool)> enableEditCommand,
                                std::function<bool()> linkInUse) {
  auto* editor = new EditorWndProc(parts, std::move(enableEditCommand), owner, std::move(linkInUse));
  // With no owner, the window takes 800 by 600 at the screen origin, since there is no client to
  // map from.
  QRect area = owner ? owner->rect() : QRect(0, 0, 800, 600);
  QWidget* client = owner;
  if (auto* main = qobject_cast<QMainWindow*>(owner); main && main->centralWidget()) {
    client = main->centralWidget();
    area = client->rect();
  }
  // A top-level window's geometry is in screen coordinates, so the client's origin is mapped to
  // global.
  if (client) area.moveTopLeft(client->mapToGlobal(QPoint(0, 0)));
  editor->setGeometry(area);
  // No sizing border: the window keeps the size it was given.
  editor->setFixedSize(area.size());
  editor->show();
  editor->activateWindow();
  // The canvas takes the focus so keys go straight to the grid.
  editor->Canvas()->setFocus();
  return editor;
}

}  // namespace zolvek
