/*
 * Builds the three-part status bar. Part 0 is a stretching label, part 1 is a fixed 201-pixel
 * container whose layout receives the progress bar, and part 2 is a fixed 50-pixel label. Text and
 * SetText map part numbers onto the two labels.
 */
#include "programmer/ui/qt/shell/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zolvek {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("ctl1302");
  setSizeGripEnabled(true);
  activity_ = new QLabel(this);
  activity_->setObjectName("StatusPart0");
  addWidget(activity_, 1);
  free_ = new QWidget(this);
  free_->setObjectName("StatusPart1");
  free_->setFixedWidth(201);
  auto* layout = new QHBoxLayout(free_);
  // Small margins keep the progress bar just inside the part's frame.
  layout->setContentsMargins(1, 2, 0, 2);
  addPermanentWidget(free_);
  percentage_ = new QLabel(this);
  percentage_->setObjectName("StatusPart2");
  percentage_->setFixedWidth(50);
  addPermanentWidget(percentage_);
}

QString StatusBar::Text(int part) const {
  if (part == 0) return activity_->text();
  if (part == 2) return percentage_->text();
  return {};
}

void StatusBar::SetText(int part, const QString& text) {
  if (part == 0) activity_->setText(text);
  if (part == 2) percentage_->setText(text);
}

}  // namespace zolvek
