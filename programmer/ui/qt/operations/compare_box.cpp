/*
 * Shows CompareDialog's difference lines in a fixed-pitch list under aligned headings, with the
 * counter, message and button row made by OperationBox. The model announces new lines through
 * listChanged, which SyncList answers by appending only the lines not yet shown. The destructor
 * clears that hook so the model does not call into a box that is gone.
 */
#include "programmer/ui/qt/operations/compare_box.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>

#include "programmer/ui/qt/operations/text_field_view.h"

namespace zolvek {

CompareBox::CompareBox(CompareDialog& model, QWidget* parent)
    : OperationBox(model, "COMPARE_BOX", parent), compare_(model) {
  MakeControls("Run", true, 1, 32, 24);
  list_ = new QListWidget(this);
  list_->setObjectName("ctl1188");
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Wide enough for 34 characters of the fixed font, and 200 pixels tall.
  list_->setMinimumSize(QFontMetrics(list_->font()).horizontalAdvance(QString(34, QLatin1Char('0'))), 200);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { RunNow(); });
  compare_.listChanged = [this] { SyncList(); };

  // The headings stand over the two halves of a difference line: the device
  // address and byte, then from the 18th character the buffer's.
  auto* headings = new QLabel(QString("Device Data").leftJustified(17) + "Buffer Data", this);
  headings->setFont(list_->font());
  // The indent adds the list's frame and focus margin so the headings start where the list's text
  // starts.
  headings->setIndent(list_->frameWidth() + list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);

  auto* grid = new QGridLayout(this);
  grid->addWidget(headings, 0, 0, 1, 2);
  grid->addWidget(list_, 1, 0, 1, 2);
  grid->addWidget(new QLabel("Counter:", this), 2, 0);
  grid->addWidget(counter_, 2, 1);
  grid->addWidget(new QLabel("Message:", this), 3, 0);
  grid->addWidget(message_, 3, 1);
  grid->addLayout(ButtonRow(), 4, 0, 1, 2);
  SyncList();
}

CompareBox::~CompareBox() { compare_.listChanged = nullptr; }

void CompareBox::SyncList() {
  const auto& lines = compare_.Lines();
  if (static_cast<std::size_t>(list_->count()) > lines.size()) list_->clear();
  for (auto i = static_cast<std::size_t>(list_->count()); i < lines.size(); ++i)
    list_->addItem(QString::fromStdString(lines[i]));
}

bool CompareBoxProc(OperationEngine& engine, BufferTransfers& transfers, OperationDialogHost& host, QWidget* parent) {
  CompareDialog model(engine, transfers, host);
  // When OpenCompare fails no dialog is built and false goes back to the caller.
  if (!model.OpenCompare()) return false;
  CompareBox box(model, parent);
  box.exec();
  return true;
}

}  // namespace zolvek
