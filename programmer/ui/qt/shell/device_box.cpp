/*
 * Builds the read-only status panel as a grid of caption and value labels. Value makes each value
 * label and files it in items_ under its item number. SetItem later finds the label there to
 * change its text, and Item reads it back. The panel takes no focus, lets mouse events pass
 * through, and resizes to its contents after each change.
 */
#include "programmer/ui/qt/shell/device_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "programmer/ui/core/shell/device_box_texts.h"

namespace zolvek {

namespace {

QLabel* Caption(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Captions are right-aligned so they line up against their values.
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

DeviceBoxProc::DeviceBoxProc(QWidget* parent) : QFrame(parent) {
  setObjectName("DeviceBox");
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setAutoFillBackground(true);
  // The panel is shown, never used: no focus, no clicks.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 6);
  outer->setSpacing(4);
  auto* title = new QLabel("Programmer Status", this);
  title->setObjectName("DeviceBoxTitle");
  title->setStyleSheet("background: #000080; color: white; font-weight: bold; padding: 2px 4px;");
  outer->addWidget(title);

  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(8, 2, 8, 2);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(3);
  // row is advanced with row++ on the last widget of each grid row, so the widgets placed before
  // it share that row.
  int row = 0;
  grid->addWidget(Caption("Mfr. : ", body), row, 0);
  grid->addWidget(Value(panel::Mfr, 16), row++, 1, 1, 3);
  grid->addWidget(Caption("Type : ", body), row, 0);
  grid->addWidget(Value(panel::Type, 16), row++, 1, 1, 3);
  grid->addWidget(Caption("Adaptor : ", body), row, 0);
  grid->addWidget(Value(panel::Adaptor, 16), row++, 1, 1, 3);
  grid->addWidget(Caption("I/O Port : ", body), row, 0);
  // The port, the baud caption and the baud value share one row. The baud caption is itself a
  // value label, so its text also comes through SetItem.
  grid->addWidget(Value(panel::Port, 12), row, 1);
  auto* baudLabel = Value(panel::BaudLabel, 9);
  baudLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(baudLabel, row, 2);
  grid->addWidget(Value(panel::Baud, 7), row++, 3);

  // The Target Zone: its caption over a framed block of the four addresses.
  grid->addWidget(Value(panel::Zone, 16), row++, 0, 1, 4);
  auto* zone = new QFrame(body);
  zone->setObjectName("TargetZone");
  zone->setFrameStyle(QFrame::Box | QFrame::Sunken);
  auto* zoneGrid = new QGridLayout(zone);
  zoneGrid->setContentsMargins(6, 4, 6, 4);
  zoneGrid->setHorizontalSpacing(8);
  zoneGrid->setVerticalSpacing(3);
  zoneGrid->addWidget(Caption("Device Start :", zone), 0, 0);
  zoneGrid->addWidget(Value(panel::DeviceStart, 8), 0, 1);
  zoneGrid->addWidget(Caption("Device End :", zone), 0, 2);
  zoneGrid->addWidget(Value(panel::DeviceEnd, 8), 0, 3);
  zoneGrid->addWidget(Caption("Buffer Start :", zone), 1, 0);
  zoneGrid->addWidget(Value(panel::BufferStart, 8), 1, 1);
  zoneGrid->addWidget(Caption("Buffer End :", zone), 1, 2);
  zoneGrid->addWidget(Value(panel::BufferEnd, 8), 1, 3);
  grid->addWidget(zone, row++, 0, 1, 4);

  grid->addWidget(Caption("Buffer Status :", body), row, 0);
  grid->addWidget(Value(panel::BufferStatus, 12), row++, 1, 1, 3);
  grid->addWidget(Caption("Buffer Size(Bytes) :", body), row, 0);
  grid->addWidget(Value(panel::BufferSize, 6), row++, 1, 1, 3);
  grid->addWidget(Caption("Buffer Checksum :", body), row, 0);
  grid->addWidget(Value(panel::Checksum, 4), row, 1);
  auto* blockLabel = Value(panel::BlockLabel, 8);
  blockLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(blockLabel, row, 2);
  grid->addWidget(Value(panel::BlockRange, 13), row++, 3);
  outer->addWidget(body);
  adjustSize();
}

QLabel* DeviceBoxProc::Value(int item, int minChars) {
  auto* label = new QLabel(this);
  label->setObjectName(QString("ctl%1").arg(item));
  // The minimum width is three quarters of minChars W's. If a W is 10 pixels, 16 chars give 160 *
  // 3 / 4 = 120 pixels, rounded down by integer division.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString(minChars, 'W')) * 3 / 4);
  // A repeated item number replaces the earlier label in the map.
  items_[item] = label;
  return label;
}

void DeviceBoxProc::SetItem(int item, const std::string& text) {
  // An unknown item number changes no text, though the panel is still resized.
  if (const auto it = items_.find(item); it != items_.end()) it->second->setText(QString::fromStdString(text));
  // The panel keeps its place and grows to what it shows.
  adjustSize();
}

QString DeviceBoxProc::Item(int item) const {
  const auto it = items_.find(item);
  // An unknown item number gives an empty QString.
  return it == items_.end() ? QString() : it->second->text();
}

}  // namespace zolvek
