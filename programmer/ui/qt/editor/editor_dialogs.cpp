/*
 * Builds the editor's range dialogs on one shared grid frame and sends every EditorDialog value to
 * the procedure that opens it. Each box's constructor asks its model for the opening texts, adds
 * its fields through AddField and then calls Finish. Its accept hands the fields' texts to the
 * model and closes only when the model's Ok returns true. RunEditorDialog indexes kRoutes by the
 * enum value, and a compile-time check keeps that table complete and in enum order, so an enum
 * value without an entry stops the build.
 */
#include "programmer/ui/qt/editor/editor_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "programmer/ui/qt/editor/buffer_tool_dialogs.h"
#include "programmer/ui/qt/dialog_buttons.h"
#include "programmer/ui/qt/shell/number_filters.h"

namespace zolvek {

namespace {

// These ids key fields_ and also form each field's object name, as in ctl1076.
constexpr int kStart = 1076;
constexpr int kEnd = 1077;
constexpr int kDest = 1074;
constexpr int kData = 1187;

}  // namespace

// Only the empty grid is made here; each subclass fills it through AddField and then Finish.
EditorRangeBox::EditorRangeBox(const char* templateName, const char* title, QWidget* parent) : QDialog(parent) {
  setObjectName(templateName);
  setWindowTitle(title);
  setModal(true);
  grid_ = new QGridLayout(this);
}

EditorRangeBox::~EditorRangeBox() = default;

// An id that was never added gives nullptr, and Text then returns an empty string for it.
QLineEdit* EditorRangeBox::Field(int id) const {
  const auto it = fields_.find(id);
  return it == fields_.end() ? nullptr : it->second;
}

std::string EditorRangeBox::Text(int id) const {
  const QLineEdit* field = Field(id);
  return field ? field->text().toStdString() : std::string();
}

void EditorRangeBox::AddField(const char* label, int id, const std::string& text, int maxLength) {
  auto* field = new QLineEdit(QString::fromStdString(text), this);
  field->setObjectName(QString("ctl%1").arg(id));
  field->setMaxLength(maxLength);
  InstallHexFilter(field);
  ShowUpperCase(field);
  // The row is the number of fields added before this one, so fields stack in call order: START on
  // row 0, END on row 1, and so on.
  const int row = static_cast<int>(fields_.size());
  grid_->addWidget(new QLabel(label, this), row, 0);
  grid_->addWidget(field, row, 1);
  fields_[id] = field;
}

// The rows after the fields come next. FillBox, with three fields, puts the progress bar on row 3
// and the buttons on row 4; ChangeAddress, with one field and no bar, puts the buttons on row 1.
void EditorRangeBox::Finish(bool progress) {
  int row = static_cast<int>(fields_.size());
  if (progress) {
    progress_ = new QProgressBar(this);
    progress_->setObjectName("ctl1002");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    grid_->addWidget(progress_, row++, 0, 1, 2);
  }
  const OkCancelButtons made = MakeOkCancel(this);
  ok_ = made.ok;
  cancel_ = made.cancel;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  grid_->addLayout(buttons, row, 0, 1, 2);
  // QDialog::accept is virtual, so this connection reaches each subclass's accept, which asks the
  // model before closing.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Every box adds START first, so START is the field that normally takes the focus.
  if (QLineEdit* start = Field(kStart)) start->setFocus();
}

// Without Finish(true) there is no bar, and progress reports from the model are dropped. The text
// argument is ignored either way.
void EditorRangeBox::ShowPercent(int percent, const std::string&) {
  if (progress_) progress_->setValue(percent);
}

void EditorRangeBox::SetBusyCursor(bool busy) { waitCursor_.Set(busy); }

FillBox::FillBox(FillDialog& model, QWidget* parent)
    : EditorRangeBox(FillDialog::kTemplate, FillDialog::kTitle, parent), model_(model) {
  const FillDialog::Fields f = model_.Opening();
  AddField("START :", kStart, f.start, kAddressFieldLength);
  AddField("END :", kEnd, f.end, kAddressFieldLength);
  AddField("DATA :", kData, f.data, kFillDataLength);
  Finish(true);
}

void FillBox::accept() {
  // The box passes itself as the view, so Ok can report progress and set the busy cursor. When Ok
  // refuses, the dialog stays open for correction.
  if (model_.Ok({Text(kStart), Text(kEnd), Text(kData)}, *this)) QDialog::accept();
}

ChangeAddress::ChangeAddress(JumpDialog& model, QWidget* parent)
    : EditorRangeBox(JumpDialog::kTemplate, JumpDialog::kTitle, parent), model_(model) {
  AddField("START :", kStart, model_.Opening(), kAddressFieldLength);
  Finish(false);
}

void ChangeAddress::accept() {
  if (model_.Ok(Text(kStart))) QDialog::accept();
}

MoveBox::MoveBox(MoveDialog& model, QWidget* parent)
    : EditorRangeBox(MoveDialog::kTemplate, MoveDialog::kTitle, parent), model_(model) {
  const MoveDialog::Fields f = model_.Opening();
  AddField("START :", kStart, f.start, kAddressFieldLength);
  AddField("END :", kEnd, f.end, kAddressFieldLength);
  AddField("DEST :", kDest, f.dest, kAddressFieldLength);
  Finish(true);
}

void MoveBox::accept() {
  if (model_.Ok({Text(kStart), Text(kEnd), Text(kDest)}, *this)) QDialog::accept();
}

SwapBox::SwapBox(SwapDialog& model, QWidget* parent)
    : EditorRangeBox(SwapDialog::kTemplate, model.Title(), parent), model_(model) {
  const SwapDialog::Fields f = model_.Opening();
  AddField("START :", kStart, f.start, kAddressFieldLength);
  AddField("END :", kEnd, f.end, kAddressFieldLength);
  Finish(true);
}

void SwapBox::accept() {
  if (model_.Ok({Text(kStart), Text(kEnd)}, *this)) QDialog::accept();
}

namespace {

using Opener = void (*)(EditorDialog, const EditorParts&, QWidget*);

// The searches and the dumps (buffer_tool_dialogs.h).
void OpenTool(EditorDialog dialog, const EditorParts& parts, QWidget* editor) {
  // The result is dropped: kRoutes sends only the two searches and the two dumps here, and those
  // are the values RunEditorToolDialog shows.
  RunEditorToolDialog(dialog, parts, editor);
}

void FillBoxProc(EditorDialog, const EditorParts& parts, QWidget* editor) {
  // The model is declared first, so it outlives the box that holds a reference to it, until exec
  // returns.
  FillDialog model(parts);
  FillBox(model, editor).exec();
}

void ChangeAddressProc(EditorDialog, const EditorParts& parts, QWidget* editor) {
  JumpDialog model(parts);
  ChangeAddress(model, editor).exec();
}

void MoveBoxProc(EditorDialog, const EditorParts& parts, QWidget* editor) {
  MoveDialog model(parts);
  MoveBox(model, editor).exec();
}

// The three commands on "SWAP_BOX".
void ByteSwapProc(EditorDialog, const EditorParts& parts, QWidget* editor) {
  SwapDialog model(parts, SwapCommand::ByteSwap);
  SwapBox(model, editor).exec();
}

void NibbleSwapProc(EditorDialog, const EditorParts& parts, QWidget* editor) {
  SwapDialog model(parts, SwapCommand::NibbleSwap);
  SwapBox(model, editor).exec();
}

void CalcSumProc(EditorDialog, const EditorParts& parts, QWidget* editor) {
  SwapDialog model(parts, SwapCommand::CalcSum);
  SwapBox(model, editor).exec();
}

struct Route {
  EditorDialog dialog;
  Opener open;
};

// One entry per EditorDialog, in the enum's order.
constexpr Route kRoutes[] = {
    {EditorDialog::Fill, FillBoxProc},
    {EditorDialog::Jump, ChangeAddressProc},
    {EditorDialog::Move, MoveBoxProc},
    {EditorDialog::ByteSwap, ByteSwapProc},
    {EditorDialog::NibbleSwap, NibbleSwapProc},
    {EditorDialog::CalcSum, CalcSumProc},
    {EditorDialog::AsciiSearch, OpenTool},
    {EditorDialog::BinarySearch, OpenTool},
    {EditorDialog::DumpToPrinter, OpenTool},
    {EditorDialog::DumpToFile, OpenTool},
};

// Holds only when the table's length is kEditorDialogCount and entry i names dialog i with a
// non-null opener.
constexpr bool EveryDialogInOrder() {
  if (std::size(kRoutes) != static_cast<std::size_t>(kEditorDialogCount)) return false;
  for (std::size_t i = 0; i < std::size(kRoutes); ++i)
    if (static_cast<std::size_t>(kRoutes[i].dialog) != i || !kRoutes[i].open) return false;
  return true;
}
static_assert(EveryDialogInOrder(), "kRoutes needs one entry per EditorDialog, in the enum's order");

}  // namespace

void RunEditorDialog(EditorDialog dialog, const EditorParts& parts, QWidget* editor) {
  // dialog must be an enum value below kEditorDialogCount, because the index is not checked at run
  // time.
  kRoutes[static_cast<std::size_t>(dialog)].open(dialog, parts, editor);
}

}  // namespace zolvek
