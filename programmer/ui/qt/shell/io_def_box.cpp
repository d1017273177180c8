/*
 * Builds the link set-up widgets and acts as a view of IoDefDialog. User actions are forwarded to
 * the model, and Render redraws every control from the model's View(). Render runs after each
 * radio click, after OK, and whenever the model reports a change through OnChange. Pressing OK
 * hands the current choices to the model and keeps the box open; only Cancel closes it here, after
 * telling the model.
 */
#include "programmer/ui/qt/shell/io_def_box.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zolvek {

namespace {

void Fill(QComboBox* box, const std::vector<ListEntry>& entries, int selected, bool enabled) {
  // Signals are blocked so that clearing and refilling the combo box does not emit
  // currentIndexChanged and push a stray SelectPort or SelectRate back into the model during a
  // render.
  const QSignalBlocker block(box);
  box->clear();
  for (const ListEntry& e : entries) box->addItem(QString::fromStdString(e.text), e.data);
  // A selection outside the list shows nothing. For example, selected 5 with three entries, or -1,
  // both set the index to -1.
  box->setCurrentIndex(selected >= 0 && selected < box->count() ? selected : -1);
  box->setEnabled(enabled);
}

}  // namespace

IoDefBox::IoDefBox(std::unique_ptr<IoDefDialog> model, QWidget* owner) : QDialog(owner), model_(std::move(model)) {
  setObjectName("IODEF_BOX");
  setWindowTitle("I/O Base address");

  auto* frame = new QGroupBox("I/O Port Select", this);
  com_ = new QRadioButton("RS-232C", frame);
  com_->setObjectName("ctl1199");
  parallel_ = new QRadioButton("PARALLEL", frame);
  parallel_->setObjectName("ctl1200");
  usb_ = new QRadioButton("USB", frame);
  usb_->setObjectName("ctl1201");
  // The group makes the three radios exclusive even though they sit in a separate row layout.
  auto* group = new QButtonGroup(this);
  group->addButton(com_);
  group->addButton(parallel_);
  group->addButton(usb_);
  portLabel_ = new QLabel("COM :", frame);
  portLabel_->setObjectName("ctl1202");
  rateLabel_ = new QLabel("Baudrate :", frame);
  rateLabel_->setObjectName("ctl1203");
  ports_ = new QComboBox(frame);
  ports_->setObjectName("ctl1196");
  ports_->setMinimumWidth(130);
  rates_ = new QComboBox(frame);
  rates_->setObjectName("ctl1197");
  rates_->setMinimumWidth(130);

  auto* grid = new QGridLayout(frame);
  auto* radios = new QHBoxLayout;
  radios->addWidget(com_);
  radios->addWidget(parallel_);
  radios->addWidget(usb_);
  grid->addLayout(radios, 0, 0, 1, 2);
  grid->addWidget(portLabel_, 1, 0);
  grid->addWidget(ports_, 1, 1);
  grid->addWidget(rateLabel_, 2, 0);
  grid->addWidget(rates_, 2, 1);

  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(new QLabel("Programmer status :", this));
  status_ = new QLabel("Not Exist", this);
  status_->setObjectName("ctl1198");
  status_->setMinimumWidth(90);
  statusRow->addWidget(status_);
  statusRow->addStretch();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("ctl1");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("ctl2");
  // OK reconnects and leaves the dialog open for its result.
  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel, &QPushButton::clicked, this, &IoDefBox::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(statusRow);
  layout->addWidget(buttons);

  // Each radio click goes to the model first and is then rendered, since the model may swap the
  // labels and lists for the new link type.
  connect(com_, &QRadioButton::clicked, this, [this] {
    model_->ClickCom();
    Render();
  });
  connect(parallel_, &QRadioButton::clicked, this, [this] {
    model_->ClickParallel();
    Render();
  });
  connect(usb_, &QRadioButton::clicked, this, [this] {
    model_->ClickUsb();
    Render();
  });
  // Only user changes reach the model this way, because Fill blocks these signals while it
  // rebuilds the lists.
  connect(ports_, &QComboBox::currentIndexChanged, this, [this](int i) { model_->SelectPort(i); });
  connect(rates_, &QComboBox::currentIndexChanged, this, [this](int i) { model_->SelectRate(i); });
  // Changes the model makes by itself, such as a new status, are redrawn through this callback.
  model_->OnChange([this] { Render(); });

  // The model is initialised before the first Render, so View() already holds the lists and the
  // selection.
  model_->InitDialog();
  Render();
}

void IoDefBox::Render() {
  const IoDefView& v = model_->View();
  // Any value other than Com or Parallel checks the USB radio.
  QRadioButton* checked = v.checked == LinkRadio::Com ? com_ : v.checked == LinkRadio::Parallel ? parallel_ : usb_;
  checked->setChecked(true);
  parallel_->setEnabled(v.parallelEnabled);
  portLabel_->setText(QString::fromStdString(v.portLabel));
  rateLabel_->setText(QString::fromStdString(v.rateLabel));
  Fill(ports_, v.ports, v.portSelected, v.portsEnabled);
  Fill(rates_, v.rates, v.rateSelected, v.ratesEnabled);
  status_->setText(QString::fromStdString(v.status));
}

void IoDefBox::Ok() {
  // The visible selections are sent again before Ok, so the model gets what is shown even when no
  // change signal fired, for example when the preselected entry was left as it was.
  model_->SelectPort(ports_->currentIndex());
  model_->SelectRate(rates_->currentIndex());
  model_->Ok();
  Render();
}

void IoDefBox::reject() {
  // The model hears of the cancel before the dialog closes.
  model_->Cancel();
  QDialog::reject();
}

}  // namespace zolvek
