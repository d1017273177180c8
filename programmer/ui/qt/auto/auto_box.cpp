/*
 * Shows the Auto dialog in Qt over the AutoBox model. The model holds every caption, check and
 * enable state. Each click and each timer tick calls the model, and Sync then copies its state
 * back into the widgets, with syncing_ set meanwhile so those changes are not taken as clicks. The
 * model calls back through AutoBoxHost for the busy cursor, the serial, sector and lock-bit
 * dialogs, and repaints. The result panel paints the model's lines cell by cell in the fixed font.
 */
#include "programmer/ui/qt/auto/auto_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "programmer/ui/core/operations/erase_dialogs.h"
#include "programmer/ui/core/operations/lock_dialogs.h"
#include "programmer/ui/qt/operations/erase_box.h"
#include "programmer/ui/qt/operations/lock_boxes.h"
#include "programmer/ui/qt/auto/serial_box.h"

namespace zolvek {

namespace {

// Only Failure takes the failure colour; every other value is drawn in the normal colour.
QColor ColourOf(AutoColour c) { return QColor(c == AutoColour::Failure ? kAutoFailureRgb : kAutoNormalRgb); }

QFont FixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The boxes in the template's order, top to bottom.
constexpr int kBoxOrder[] = {autobox::kIdCheck, autobox::kErase,  autobox::kBlank,  autobox::kEncryption,
                             autobox::kProgram, autobox::kVerify, autobox::kConfig, autobox::kLockBox,
                             autobox::kLock1,   autobox::kLock2,  autobox::kLock3};

}  // namespace

AutoResultView::AutoResultView(const AutoResultPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
  setFont(FixedFont());
}

// The height is at least kAutoResultLines lines, each one pixel taller than the font as in
// paintEvent, plus a 4-pixel margin on each side. For example, a 13-pixel font with 20 lines gives
// 20*14+8 = 288.
QSize AutoResultView::sizeHint() const {
  const QFontMetrics m(font());
  const int lines = std::max(kAutoResultLines, panel_.LineCount());
  return {m.horizontalAdvance(QChar('0')) * kAutoResultWidth + 8, lines * (m.height() + 1) + 8};
}

// Blank cells are skipped and show only the background. Column c is drawn at c times the width of
// '0', which lines up because the constructor set the fixed font.
void AutoResultView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setFont(font());
  const QFontMetrics m(font());
  const int width = m.horizontalAdvance(QChar('0'));
  const int step = m.height() + 1;
  const auto& lines = panel_.Cells();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int y = 4 + static_cast<int>(i) * step + m.ascent();
    for (std::size_t c = 0; c < lines[i].size(); ++c) {
      const AutoResultPanel::Cell& cell = lines[i][c];
      if (cell.c == ' ') continue;
      p.setPen(ColourOf(cell.colour));
      p.drawText(4 + static_cast<int>(c) * width, y, QString(QChar(cell.c)));
    }
  }
}

// The model is made first, because the result view takes its panel from it and the mode and push
// buttons take their captions from it.
AutoBoxDialog::AutoBoxDialog(AutoProcedure procedure, const AutoBoxParts& parts, QWidget* parent)
    : QDialog(parent), parts_(parts) {
  setObjectName("AUTOBOX");
  setModal(true);
  model_ = MakeAutoBox(procedure, parts_.engine, parts_.transfers, *this);

  // Each control is named "ctl" plus its id, so for example the results view becomes "ctl1048".
  auto named = [this](QWidget* w, int id) {
    w->setObjectName(QString("ctl%1").arg(id));
    return w;
  };
  mfr_ = new QLabel(this);
  type_ = new QLabel(this);
  serialText_ = new QLabel(this);
  serialLabel_ = new QLabel(this);
  serialAddress_ = new QLabel(this);
  address_ = new QLabel(this);
  address_->setFont(FixedFont());
  named(mfr_, autobox::kMfr);
  named(type_, autobox::kType);
  named(serialText_, autobox::kSerialText);
  named(serialLabel_, autobox::kSerialLabel);
  named(serialAddress_, autobox::kSerialAddress);
  named(address_, autobox::kAddress);
  results_ = new AutoResultView(model_->Results(), this);
  named(results_, autobox::kResults);

  auto* header = new QGridLayout;
  header->addWidget(new QLabel("Mfr. :", this), 0, 0);
  header->addWidget(mfr_, 0, 1);
  header->addWidget(new QLabel("Type : ", this), 0, 2);
  header->addWidget(type_, 0, 3);
  header->addWidget(new QLabel("Serial No. :", this), 1, 0);
  header->addWidget(serialText_, 1, 1);
  header->addWidget(serialLabel_, 1, 2);
  header->addWidget(serialAddress_, 1, 3);
  header->addWidget(new QLabel("Counter : ", this), 2, 0);
  header->addWidget(address_, 2, 1);

  auto* steps = new QVBoxLayout;
  for (int id : kBoxOrder) {
    auto* box = new QCheckBox(this);
    named(box, id);
    boxes_[id] = box;
    steps->addWidget(box);
    // A click gives the new state to the model and then syncs, since the model may change other
    // boxes too; clicks that arrive during Sync are ignored.
    connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
      if (syncing_) return;
      model_->SetChecked(id, checked);
      Sync();
    });
  }
  steps->addStretch();

  auto* modes = new QHBoxLayout;
  // Only Normal starts checked. The mode buttons have no click handler, and Sync sets only whether
  // they are enabled.
  for (int id : {autobox::kNormal, autobox::kEven, autobox::kOdd}) {
    auto* radio = new QRadioButton(Text(model_->Button(id)->caption), this);
    named(radio, id);
    radio->setChecked(id == autobox::kNormal);
    modes_[id] = radio;
    modes->addWidget(radio);
  }
  auto* note = new QLabel(kAutoModeNote, this);
  note->setWordWrap(true);
  note->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  for (int id : {autobox::kRun, autobox::kClose, autobox::kBlockSetup, autobox::kSerialSetup}) {
    auto* b = new QPushButton(Text(model_->Button(id)->caption), this);
    b->setObjectName(id == autobox::kRun ? "IDOK" : id == autobox::kClose ? "IDCANCEL" : QString("ctl%1").arg(id));
    // No button becomes the default on focus, so Enter always means Run.
    b->setAutoDefault(false);
    buttons_[id] = b;
    buttons->addWidget(b);
  }
  buttons_[autobox::kRun]->setDefault(true);
  connect(buttons_[autobox::kRun], &QPushButton::clicked, this, [this] {
    model_->Run();
    Sync();
  });
  // Close goes through reject, so the model can refuse it.
  connect(buttons_[autobox::kClose], &QPushButton::clicked, this, &AutoBoxDialog::reject);
  connect(buttons_[autobox::kBlockSetup], &QPushButton::clicked, this, [this] {
    model_->BlockButton();
    Sync();
  });
  connect(buttons_[autobox::kSerialSetup], &QPushButton::clicked, this, [this] {
    model_->SerialSetup();
    Sync();
  });

  auto* middle = new QHBoxLayout;
  middle->addLayout(steps);
  middle->addWidget(results_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addLayout(middle);
  layout->addLayout(modes);
  layout->addWidget(note);
  layout->addLayout(buttons);

  timer_ = new QTimer(this);
  timer_->setInterval(kAutoKeyPollMs);
  connect(timer_, &QTimer::timeout, this, &AutoBoxDialog::Tick);

  // Open comes before the title, the first Sync and the timer's start, so all of them see the
  // model as opened.
  model_->Open();
  setWindowTitle(Text(model_->Title()));
  Sync();
  timer_->start();
}

// Gives back every override cursor the dialog still holds, so a dialog destroyed mid-run leaves
// the application cursor as it found it.
AutoBoxDialog::~AutoBoxDialog() {
  timer_->stop();
  while (busyCursors_ > 0) SetBusyCursor(false);
}

QCheckBox* AutoBoxDialog::Box(int id) const {
  const auto it = boxes_.find(id);
  return it == boxes_.end() ? nullptr : it->second;
}

QPushButton* AutoBoxDialog::Button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

// When the model's Close refuses, the dialog stays open and the timer keeps polling.
void AutoBoxDialog::reject() {
  if (!model_->Close()) return;
  timer_->stop();
  QDialog::reject();
}

// Qt stacks override cursors, so busyCursors_ counts the pushes; a false with none pushed does
// nothing, which keeps each restore matched to a push.
void AutoBoxDialog::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busyCursors_;
  } else if (busyCursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --busyCursors_;
  }
}

void AutoBoxDialog::RunSerialBox(SerialNumberDialog& box) {
  SerialBoxProc dialog(box, this);
  dialog.exec();
}

void AutoBoxDialog::RunSectorBox() {
  // A fresh SectorBox over the engine's state is made on each call and shown modally until it is
  // closed.
  SectorBox sectors(parts_.engine.Ops());
  SectorBoxProc dialog(sectors, this);
  dialog.exec();
}

void AutoBoxDialog::RunLockBitSelect() {
  // The same applies here: a fresh LockBitSelect on each call, shown modally over this dialog.
  LockBitSelect select(parts_.engine.Ops(), parts_.engine.Prog());
  LockBitSelectProc dialog(select, this);
  dialog.exec();
}

void AutoBoxDialog::Repaint() { Sync(); }

void AutoBoxDialog::Sync() {
  syncing_ = true;
  mfr_->setText(Text(model_->MfrText()));
  type_->setText(Text(model_->TypeText()));
  serialText_->setText(Text(model_->SerialText()));
  serialLabel_->setText(Text(model_->SerialLabel()));
  serialAddress_->setText(Text(model_->SerialAddress()));
  address_->setText(Text(model_->Address().Text()));
  for (const AutoCheckBox& b : model_->Boxes()) {
    QCheckBox* box = Box(b.id);
    if (!box) continue;
    box->setText(Text(b.caption));
    box->setChecked(b.checked);
    box->setEnabled(b.enabled);
  }
  // One button list serves two kinds of control: an id that is a push button gets its caption and
  // enable, an id that is a mode button gets only its enable, and any other id is skipped.
  for (const AutoButton& b : model_->Buttons()) {
    if (QPushButton* button = Button(b.id)) {
      button->setText(Text(b.caption));
      button->setEnabled(b.enabled);
    } else if (const auto it = modes_.find(b.id); it != modes_.end()) {
      it->second->setEnabled(b.enabled);
    }
  }
  // updateGeometry lets the layout pick up a taller size hint once the line count grows past
  // kAutoResultLines.
  results_->updateGeometry();
  results_->update();
  syncing_ = false;
}

void AutoBoxDialog::Tick() {
  // While busy reports true the tick is skipped, not delayed; an empty busy function never blocks
  // the poll.
  if (parts_.busy && parts_.busy()) return;
  model_->Tick();
  Sync();
}

// Blocks until the dialog closes; the dialog and its model are destroyed on return.
void RunAutoDialog(AutoProcedure procedure, const AutoBoxParts& parts, QWidget* parent) {
  AutoBoxDialog dialog(procedure, parts, parent);
  dialog.exec();
}

}  // namespace zolvek
