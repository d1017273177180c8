/*
 * Draws a ConfigDialog model as a window built from the model's control list. Build creates one
 * widget per control in list order, nests controls inside group boxes, puts buttons in a bottom
 * row and places any result panel above them. The constructor then links itself as the model's
 * view and calls Refresh, which copies every control's state back into its widget with signals
 * blocked. User clicks go through Clicked, which asks the model, refreshes and closes when the
 * model says so. Typing and list choices reach the model directly. An optional timer feeds the
 * model ticks.
 */
#include "programmer/ui/qt/config/config_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "programmer/ui/qt/shell/number_filters.h"

namespace zolvek {

namespace {

// Gives OK and Close their fixed names and every other id "ctl" plus the number, e.g. 1048 gives
// "ctl1048".
QString Name(int id) {
  if (id == ctl::kOk) return "IDOK";
  if (id == ctl::kClose) return "IDCANCEL";
  return QString("ctl%1").arg(id);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ResultPanel::ResultPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(Name(ctl::kResultPanel));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The minimum height fits kResultLines rows plus both frame edges and 2 pixels. For example, a
  // 13-pixel font with 4 lines and a 2-pixel frame gives 4*14+4+2 = 62. The minimum width is 24
  // 'X' advances.
  setMinimumHeight(LineHeight() * kResultLines + 2 * frameWidth() + 2);
  setMinimumWidth(fontMetrics().horizontalAdvance(QChar('X')) * 24);
}

// The extra pixel separates the rows; paintEvent steps by this same value.
int ResultPanel::LineHeight() const { return fontMetrics().height() + 1; }

void ResultPanel::SetLines(const std::vector<ResultLine>& lines) {
  // update() only schedules a repaint; Refresh forces an immediate one when it needs it.
  lines_ = lines;
  update();
}

void ResultPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setFont(font());
  const QRect inside = contentsRect();
  const int h = LineHeight();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ResultLine& line = lines_[i];
    // An empty line draws nothing but still keeps its row, because row i is always placed at i
    // line heights from the top.
    if (line.text.empty()) continue;
    // The Red tone draws dark red; every other tone draws dark blue.
    p.setPen(line.tone == LineTone::Red ? QColor(128, 0, 0) : QColor(0, 0, 128));
    // Each row is inset 2 pixels on both sides inside the frame.
    const QRect row(inside.left() + 2, inside.top() + static_cast<int>(i) * h, inside.width() - 4, h);
    p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, Q(line.text));
  }
}

ConfigBox::ConfigBox(ConfigDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(Q(model_.TemplateName()));
  setWindowTitle(Q(model_.Caption()));
  setModal(true);
  // The order matters. Build must create the widgets before Refresh can fill them, and SetView
  // links the model to this window before the first Refresh.
  Build();
  model_.SetView(this);
  Refresh();
  // Only a model that polls the start key gets the timer. Each timeout calls the model's Tick
  // every kKeyPollMs milliseconds for as long as the window lives.
  if (model_.PollsStartKey()) {
    timer_ = new QTimer(this);
    timer_->setInterval(static_cast<int>(kKeyPollMs));
    connect(timer_, &QTimer::timeout, this, [this] { model_.Tick(); });
    timer_->start();
  }
}

// Unlinks the view so the model, which outlives this window, holds no pointer to a destroyed
// window.
ConfigBox::~ConfigBox() { model_.SetView(nullptr); }

QWidget* ConfigBox::Widget(int id) const {
  const auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

void ConfigBox::Build() {
  auto* outer = new QVBoxLayout(this);
  auto* body = new QGridLayout;
  outer->addLayout(body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  std::map<int, QGridLayout*> grids;
  // Parent 0 is the dialog body; any other parent must be a group created earlier, or at() throws.
  const auto gridOf = [&](int parent) { return parent == 0 ? body : grids.at(parent); };

  // Controls are taken in list order, so a group must come before its children. Their widgets use
  // the group box as host through widgets_.at.
  for (const Control& c : model_.Controls().All()) {
    QWidget* w = nullptr;
    QWidget* host = c.parent == 0 ? static_cast<QWidget*>(this) : widgets_.at(c.parent);
    switch (c.kind) {
      case ControlKind::Text: {
        auto* label = new QLabel(host);
        // Captions longer than 40 characters wrap.
        label->setWordWrap(c.caption.size() > 40);
        w = label;
        break;
      }
      case ControlKind::Field: {
        auto* field = new QLineEdit(host);
        // The length limit is for typing: a byte shown in more digits than
        // the field takes (0xFF in a one-digit field) shows whole, as sent.
        InstallNumberFilter(field, c.filter, c.maxLength);
        // The field is sized to maxLength+2 'W' widths, so the widest digits still fit with some
        // margin.
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QChar('W')) * (c.maxLength + 2));
        const int id = c.id;
        // textEdited fires only for user typing, not for setText, so Refresh filling the field
        // does not echo back into the model.
        connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) { model_.EditText(id, text.toStdString()); });
        w = field;
        break;
      }
      case ControlKind::Check: {
        auto* box = new QCheckBox(host);
        // A check box the template marks fixed can also show the indeterminate state.
        box->setTristate(c.fixed);
        const int id = c.id;
        connect(box, &QCheckBox::clicked, this, [this, id] { Clicked(id); });
        w = box;
        break;
      }
      case ControlKind::Radio: {
        auto* radio = new QRadioButton(host);
        // Exclusivity is left to the model; Refresh sets each radio's check from the model's
        // state.
        radio->setAutoExclusive(false);
        const int id = c.id;
        connect(radio, &QRadioButton::clicked, this, [this, id] { Clicked(id); });
        w = radio;
        break;
      }
      case ControlKind::Group: {
        auto* group = new QGroupBox(host);
        grids[c.id] = new QGridLayout(group);
        w = group;
        break;
      }
      case ControlKind::List: {
        auto* list = new QComboBox(host);
        const int id = c.id;
        connect(list, &QComboBox::activated, this, [this, id](int index) { model_.SelectItem(id, index); });
        w = list;
        break;
      }
      case ControlKind::Button: {
        // Buttons go into the bottom row and not the grid. With autoDefault off, Enter reaches
        // only the OK default.
        auto* button = new QPushButton(Q(c.caption), this);
        button->setAutoDefault(false);
        if (c.id == ctl::kOk) button->setDefault(true);
        const int id = c.id;
        connect(button, &QPushButton::clicked, this, [this, id] { Clicked(id); });
        buttons->addWidget(button);
        widgets_[c.id] = button;
        if (c.id > 0) button->setObjectName(Name(c.id));
        // continue skips the grid placement below, which buttons and the result panel do not use.
        continue;
      }
      // The panel gets no entry in widgets_, so Widget() and Refresh skip its control.
      case ControlKind::ResultPanel: panel_ = new ResultPanel(this); continue;
    }
    // A control with id 0 or below gets no object name but is still kept under its id.
    if (c.id > 0) w->setObjectName(Name(c.id));
    widgets_[c.id] = w;
    gridOf(c.parent)->addWidget(w, c.row, c.column, 1, c.span);
  }
  // The panel sits between the grid and the button row.
  if (panel_) outer->addWidget(panel_);
  outer->addLayout(buttons);
}

void ConfigBox::Refresh() {
  for (const Control& c : model_.Controls().All()) {
    QWidget* w = Widget(c.id);
    if (!w) continue;
    // Blocking the widget's signals keeps setChecked, setCurrentIndex and similar calls from
    // reporting back as user actions.
    const QSignalBlocker block(w);
    w->setEnabled(c.enabled);
    switch (c.kind) {
      case ControlKind::Text: static_cast<QLabel*>(w)->setText(Q(c.caption)); break;
      case ControlKind::Field: {
        auto* field = static_cast<QLineEdit*>(w);
        // setText moves the cursor to the end, so it is called only when the text really differs.
        // This leaves a field being typed in undisturbed.
        if (field->text() != Q(c.text)) field->setText(Q(c.text));
        break;
      }
      case ControlKind::Check: {
        auto* box = static_cast<QCheckBox*>(w);
        box->setText(Q(c.caption));
        box->setCheckState(c.check == CheckState::Checked         ? Qt::Checked
                           : c.check == CheckState::Indeterminate ? Qt::PartiallyChecked
                                                                  : Qt::Unchecked);
        break;
      }
      case ControlKind::Radio: {
        auto* radio = static_cast<QRadioButton*>(w);
        radio->setText(Q(c.caption));
        radio->setChecked(c.Checked());
        break;
      }
      case ControlKind::Group: static_cast<QGroupBox*>(w)->setTitle(Q(c.caption)); break;
      case ControlKind::List: {
        auto* list = static_cast<QComboBox*>(w);
        // The list is rebuilt only when its item count changes. Items that change at the same
        // count keep their old texts.
        if (list->count() != static_cast<int>(c.items.size())) {
          list->clear();
          for (const std::string& item : c.items) list->addItem(Q(item));
        }
        list->setCurrentIndex(c.selected);
        break;
      }
      case ControlKind::Button: static_cast<QPushButton*>(w)->setText(Q(c.caption)); break;
      case ControlKind::ResultPanel: break;
    }
  }
  if (panel_) {
    // The lines are read from the model on every Refresh.
    panel_->SetLines(model_.Lines());
    // The work that drew a line may hold this thread a while: show it now.
    if (panel_->isVisible()) panel_->repaint();
  }
}

void ConfigBox::Clicked(int id) {
  // The model handles the click first. The window then shows the resulting state before it decides
  // whether to close.
  const After after = model_.Click(id);
  Refresh();
  // The window closes only when the model answers Close. Its result follows model_.Accepted(), so
  // a Close click can still end as Accepted if the model says so.
  if (after == After::Close) done(model_.Accepted() ? QDialog::Accepted : QDialog::Rejected);
}

// Enter (and any accept) goes through the same path as a click on OK, so the model can keep the
// window open.
void ConfigBox::accept() { Clicked(ctl::kOk); }

// Esc and the title bar's close act as a click on Close.
void ConfigBox::reject() { Clicked(ctl::kClose); }

}  // namespace zolvek
