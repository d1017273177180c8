// The buffer editor's range dialogs, views over their logic
// (programmer/ui/core/editor/editor_range_dialogs.h): "FILL_BOX", "CHANGEADDRESS",
// "MOVE_BOX" and "SWAP_BOX" (Nibble Swap, Byte Swap, CalcSum). Fields by
// their ids: 1076 START, 1077 END, 1074 DEST, 1187 DATA, all hexadecimal;
// 1002 the progress bar. OK closes only when the logic accepted.
//
// RunEditorDialog is the editor menu's one way in: one entry per
// EditorDialog, each opening its dialog modal over the editor (FillBoxProc,
// MoveBoxProc, ByteSwapProc, NibbleSwapProc, CalcSumProc ...); the search
// and dump dialogs are buffer_tool_dialogs.h's.
#pragma once

#include <QDialog>
#include <map>

#include "programmer/ui/core/editor/buffer_editor.h"
#include "programmer/ui/core/editor/editor_range_dialogs.h"
#include "programmer/ui/qt/wait_cursor.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QGridLayout;

namespace zolvek {

// The frame the four templates share: labelled fields in a column, the
// progress bar under them, OK and Cancel.
class EditorRangeBox : public QDialog, public RangeDialogView {
  Q_OBJECT

public:
  ~EditorRangeBox() override;
  QLineEdit* Field(int id) const;
  QProgressBar* ProgressBar() const { return progress_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  void ShowPercent(int percent, const std::string& text) override;
  void SetBusyCursor(bool busy) override;

protected:
  EditorRangeBox(const char* templateName, const char* title, QWidget* parent);
  // A hexadecimal field with its label, text and length.
  void AddField(const char* label, int id, const std::string& text, int maxLength);
  // Progress bar 1002, OK and Cancel; the first field takes the focus.
  void Finish(bool progress);
  std::string Text(int id) const;

private:
  QGridLayout* grid_;
  std::map<int, QLineEdit*> fields_;
  QProgressBar* progress_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  WaitCursor waitCursor_;
};

class FillBox final : public EditorRangeBox {
  Q_OBJECT

public:
  FillBox(FillDialog& model, QWidget* parent);
  void accept() override;

private:
  FillDialog& model_;
};

class ChangeAddress final : public EditorRangeBox {
  Q_OBJECT

public:
  ChangeAddress(JumpDialog& model, QWidget* parent);
  void accept() override;

private:
  JumpDialog& model_;
};

class MoveBox final : public EditorRangeBox {
  Q_OBJECT

public:
  MoveBox(MoveDialog& model, QWidget* parent);
  void accept() override;

private:
  MoveDialog& model_;
};

class SwapBox final : public EditorRangeBox {
  Q_OBJECT

public:
  SwapBox(SwapDialog& model, QWidget* parent);
  void accept() override;

private:
  SwapDialog& model_;
};

// Opens the dialog of an editor menu command, modal over the editor, and
// returns when it has closed.
void RunEditorDialog(EditorDialog dialog, const EditorParts& parts, QWidget* editor);

}  // namespace zolvek
