/*
 * Qt windows for the editor's tools: the ASCII and binary search boxes, the dump box for printer
 * or file, and the printer that draws a dump. Each box fills its fields from its model's opening
 * values. On OK it passes the typed fields and itself to the model, and it closes only when the
 * model accepts. The printer runs in order: Choose, StartDocument, then StartPage followed by
 * DrawLine calls for each page, then EndDocument or AbortDocument. Each *Proc function creates a
 * model, runs its box modally and returns once the box closes.
 */
#include "programmer/ui/qt/editor/buffer_tool_dialogs.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "programmer/ops/hex_text.h"
#include "programmer/ui/qt/dialog_buttons.h"
#include "programmer/ui/qt/file_choice.h"
#include "programmer/ui/qt/files/file_format_dialog.h"
#include "programmer/ui/qt/shell/number_filters.h"

namespace zolvek {

namespace {

// The font size of a printed dump.
constexpr int kPrintPointSize = 10;

// Wires the shared buttons to accept and reject, so OK goes through each box's own accept
// override.
std::pair<QPushButton*, QPushButton*> OkCancel(QDialog* dialog) {
  auto [ok, cancel] = MakeOkCancel(dialog);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return {ok, cancel};
}

}  // namespace

// --- the searches ---

SearchBox::SearchBox(SearchDialog& model, QWidget* owner) : QDialog(owner), model_(model) {
  setObjectName(model_.Template());
  setWindowTitle(model_.Title());
  const SearchDialog::Fields opening = model_.Opening();
  // Both address fields show hex in upper case, prefilled from the model.
  start_ = NewHexField("ctl1076", this);
  start_->setText(QString::fromStdString(opening.start));
  ShowUpperCase(start_);
  end_ = NewHexField("ctl1077", this);
  end_->setText(QString::fromStdString(opening.end));
  ShowUpperCase(end_);
  auto* label = new QLabel(model_.Label(), this);
  label->setObjectName("ctl1148");
  data_ = new QLineEdit(QString::fromStdString(opening.data), this);
  data_->setObjectName("ctl1187");
  data_->setMaxLength(kSearchDataLength);
  // Only a binary search limits the data to hex digits; an ASCII search takes any text up to
  // kSearchDataLength characters.
  if (model_.Kind() == SearchKind::Binary) {
    InstallHexFilter(data_);
    ShowUpperCase(data_);
  }
  hits_ = new QListWidget(this);
  hits_->setObjectName("ctl1188");
  hits_->setUniformItemSizes(true);
  ShowHits(model_.OpeningHits());
  // filling_ is set while ShowHits rebuilds the list, so the clear and refill do not send
  // selections to the model.
  connect(hits_, &QListWidget::itemSelectionChanged, this, [this] {
    if (filling_) return;
    const QList<QListWidgetItem*> chosen = hits_->selectedItems();
    // The model gets back the exact text that ShowHits made from the address.
    if (!chosen.isEmpty()) model_.Select(chosen.front()->text().toStdString());
  });
  // A double click behaves like OK.
  connect(hits_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  auto* fields = new QFormLayout;
  fields->addRow("START :", start_);
  fields->addRow("END :", end_);
  fields->addRow(label, data_);
  auto [ok, cancel] = OkCancel(this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addWidget(hits_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(buttons);
  data_->setFocus();
}

SearchBox::~SearchBox() = default;

// The fields go to the model together with this box, and the window stays open when Ok refuses
// them.
void SearchBox::accept() {
  // Characters as the bytes they stand for (Latin-1).
  const SearchDialog::Fields typed{start_->text().toStdString(), end_->text().toStdString(),
                                   data_->text().toLatin1().toStdString()};
  if (model_.Ok(typed, *this)) QDialog::accept();
}

void SearchBox::ShowHits(const std::vector<uint32_t>& hits) {
  filling_ = true;
  hits_->clear();
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(hits.size()));
  // One row per hit, in the given order, holding the text Hex8 makes of the address. An empty
  // vector leaves the list empty.
  for (uint32_t a : hits) lines << QString::fromStdString(Hex8(a));
  hits_->addItems(lines);
  filling_ = false;
}

void SearchBox::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

// --- the printer ---

QtDumpPrinter::QtDumpPrinter(QWidget* owner, Chooser chooser)
    : owner_(owner), chooser_(std::move(chooser)), printer_(QPrinter::HighResolution) {}

QtDumpPrinter::~QtDumpPrinter() {
  // A document still open when the printer goes away is aborted rather than finished.
  if (painter_ && painter_->isActive()) AbortDocument();
}

DumpPrinter::Choice QtDumpPrinter::Choose() {
  bool chosen = false;
  // A chooser that is set replaces the system print dialog.
  if (chooser_) {
    chosen = chooser_(printer_);
  } else {
    QPrintDialog dialog(&printer_, owner_);
    // Hides the selection, page-range and print-to-file choices, so a dump always prints whole to
    // a real printer.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    chosen = dialog.exec() == QDialog::Accepted;
  }
  if (!chosen) return Choice::Cancelled;
  // A confirmed choice whose printer is not usable reports NoDevice instead of Ready.
  return printer_.isValid() ? Choice::Ready : Choice::NoDevice;
}

bool QtDumpPrinter::StartDocument(const std::string& name) {
  printer_.setDocName(QString::fromStdString(name));
  painter_ = std::make_unique<QPainter>();
  // When begin fails, the painter is dropped so that EndDocument, AbortDocument and the destructor
  // find none active.
  if (!painter_->begin(&printer_)) {
    painter_.reset();
    return false;
  }
  // Columns line up only in a fixed-pitch font.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(kPrintPointSize);
  painter_->setFont(font);
  const QFontMetrics metrics = painter_->fontMetrics();
  // The line height is kept at 1 or more, so PageHeightInLines never divides by zero once
  // StartDocument has succeeded.
  lineHeight_ = std::max(1, metrics.lineSpacing());
  ascent_ = metrics.ascent();
  // Resetting to 0 makes the first StartPage use the page the printer opens with, and every later
  // call add a page.
  pages_ = 0;
  return true;
}

// Rounds down: a 1000-pixel printable height with 48-pixel lines fits 20 lines.
int QtDumpPrinter::PageHeightInLines() {
  const int height = printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
  return height / lineHeight_;
}

void QtDumpPrinter::StartPage() {
  if (pages_ > 0) printer_.newPage();
  ++pages_;
}

void QtDumpPrinter::DrawLine(int k, const std::string& text) {
  painter_->drawText(0, k * lineHeight_ + ascent_, QString::fromStdString(text));
}

void QtDumpPrinter::EndDocument() {
  // Ending the painter finishes the print job.
  if (painter_) painter_->end();
  painter_.reset();
}

void QtDumpPrinter::AbortDocument() {
  // The job is aborted first; the painter is then ended only if it is still active.
  printer_.abort();
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
}

// --- the dumps ---

DumpBox::DumpBox(DumpDialog& model, QWidget* owner, PathAsker pathAsker, QtDumpPrinter::Chooser chooser)
    : QDialog(owner), model_(model), pathAsker_(std::move(pathAsker)), printer_(this, std::move(chooser)) {
  setObjectName(DumpDialog::kTemplate);
  setWindowTitle(model_.Title());
  const DumpDialog::Fields opening = model_.Opening();
  start_ = NewHexField("ctl1076", this);
  start_->setText(QString::fromStdString(opening.start));
  ShowUpperCase(start_);
  end_ = NewHexField("ctl1077", this);
  end_->setText(QString::fromStdString(opening.end));
  ShowUpperCase(end_);
  // The bar runs 0 to 100 and takes the percentages from ShowPercent.
  progress_ = new QProgressBar(this);
  progress_->setObjectName("ctl1002");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);

  auto* fields = new QFormLayout;
  fields->addRow("START :", start_);
  fields->addRow("END :", end_);
  auto [ok, cancel] = OkCancel(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  start_->setFocus();
}

DumpBox::~DumpBox() = default;

void DumpBox::accept() {
  // The box stays open when Ok refuses the range.
  if (model_.Ok({start_->text().toStdString(), end_->text().toStdString()}, *this)) QDialog::accept();
}

std::optional<std::string> DumpBox::AskDumpPath() {
  // A path asker that is set replaces the system file dialog.
  if (pathAsker_) return pathAsker_();
  QFileDialog dialog(this, "Dump Margin to File");
  dialog.setObjectName("DumpFileDialog");
  // "*" rather than "*.*": a name without a dot is a file too.
  dialog.setNameFilter("All Files(*.*) (*)");
  return ChooseFile(dialog, true);
}

// Only the percent is shown; the text argument is ignored.
void DumpBox::ShowPercent(int percent, const std::string&) { progress_->setValue(percent); }

void DumpBox::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

// The model lives on the stack for the box's whole modal run.
void AsciiSearchProc(const EditorParts& parts, QWidget* owner) {
  SearchDialog model(parts, SearchKind::Ascii);
  SearchBox(model, owner).exec();
}

void BinarySearchProc(const EditorParts& parts, QWidget* owner) {
  SearchDialog model(parts, SearchKind::Binary);
  SearchBox(model, owner).exec();
}

// The printer chooser goes through to the box's printer; with an empty one the system print dialog
// is used.
void DumpToPrinterProc(const EditorParts& parts, QWidget* owner, QtDumpPrinter::Chooser chooser) {
  DumpDialog model(parts, DumpTarget::Printer);
  DumpBox(model, owner, {}, std::move(chooser)).exec();
}

void DumpToFileProc(const EditorParts& parts, QWidget* owner, DumpBox::PathAsker pathAsker) {
  DumpDialog model(parts, DumpTarget::File);
  DumpBox(model, owner, std::move(pathAsker)).exec();
}

// Returns true once one of the four tool boxes has run, whatever the user chose in it.
bool RunEditorToolDialog(EditorDialog dialog, const EditorParts& parts, QWidget* owner, const EditorToolSeams& seams) {
  switch (dialog) {
    case EditorDialog::AsciiSearch: AsciiSearchProc(parts, owner); return true;
    case EditorDialog::BinarySearch: BinarySearchProc(parts, owner); return true;
    case EditorDialog::DumpToPrinter: DumpToPrinterProc(parts, owner, seams.printer); return true;
    case EditorDialog::DumpToFile: DumpToFileProc(parts, owner, seams.dumpPath); return true;
    // Any other editor dialog opens nothing here and returns false.
    default: return false;
  }
}

}  // namespace zolvek
