// The buffer editor's search and dump dialogs over SearchDialog and
// DumpDialog: "ASEARCH_BOX" and "SEARCH_BOX" (START 1076, END 1077, the label
// 1148, DATA 1187, the hit list 1188) and "SWAP_BOX" as "Dump To File" or
// "Dump To Printer" (START, END, the progress bar 1002); and the printer a
// dump prints on (Qt PrintSupport).
//
// The editor's items "&ASCII", "&Binary", "&1.To Printer" and "&2.To File"
// each have their procedure (AsciiSearchProc ... DumpToFileProc), which runs
// the dialog modal and owned by the editor; the editor's menu reaches them
// through RunEditorToolDialog.
#pragma once

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

#include "programmer/ui/core/editor/buffer_dump.h"
#include "programmer/ui/core/editor/buffer_editor.h"
#include "programmer/ui/core/editor/buffer_search.h"
#include "programmer/ui/qt/wait_cursor.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QProgressBar;
class QPushButton;

namespace zolvek {

class SearchBox final : public QDialog, private SearchView {
  Q_OBJECT

public:
  SearchBox(SearchDialog& model, QWidget* owner);
  ~SearchBox() override;

  QLineEdit* StartField() const { return start_; }
  QLineEdit* EndField() const { return end_; }
  QLineEdit* DataField() const { return data_; }
  QListWidget* Hits() const { return hits_; }

  // OK: runs the search, or closes once a hit was chosen.
  void accept() override;

private:
  // SearchView
  void ShowHits(const std::vector<uint32_t>& hits) override;
  void ShowPercent(int, const std::string&) override {}
  void SetBusyCursor(bool busy) override;

  SearchDialog& model_;
  QLineEdit* start_;
  QLineEdit* end_;
  QLineEdit* data_;
  QListWidget* hits_;
  bool filling_ = false;
  WaitCursor waitCursor_;
};

// A printer chosen in the print dialog, printing through a QPainter.
class QtDumpPrinter final : public DumpPrinter {
public:
  // Sets the printer up (a PDF file, for tests) in place of the dialog:
  // false stands for Cancel.
  using Chooser = std::function<bool(QPrinter& printer)>;
  explicit QtDumpPrinter(QWidget* owner, Chooser chooser = {});
  ~QtDumpPrinter() override;

  Choice Choose() override;
  bool StartDocument(const std::string& name) override;
  int PageHeightInLines() override;
  void StartPage() override;
  void DrawLine(int k, const std::string& text) override;
  void EndPage() override {}
  void EndDocument() override;
  void AbortDocument() override;

  QPrinter& Printer() { return printer_; }

private:
  QWidget* owner_;
  Chooser chooser_;
  QPrinter printer_;
  std::unique_ptr<QPainter> painter_;
  int pages_ = 0;
  int lineHeight_ = 1;
  int ascent_ = 0;
};

class DumpBox final : public QDialog, private DumpView {
  Q_OBJECT

public:
  // pathAsker and chooser replace the file and print dialogs (tests).
  using PathAsker = std::function<std::optional<std::string>()>;
  DumpBox(DumpDialog& model, QWidget* owner, PathAsker pathAsker = {}, QtDumpPrinter::Chooser chooser = {});
  ~DumpBox() override;

  QLineEdit* StartField() const { return start_; }
  QLineEdit* EndField() const { return end_; }
  QProgressBar* ProgressBar() const { return progress_; }

  void accept() override;

private:
  // DumpView
  std::optional<std::string> AskDumpPath() override;
  DumpPrinter& Printer() override { return printer_; }
  void ShowPercent(int percent, const std::string& text) override;
  void SetBusyCursor(bool busy) override;

  DumpDialog& model_;
  PathAsker pathAsker_;
  QtDumpPrinter printer_;
  QLineEdit* start_;
  QLineEdit* end_;
  QProgressBar* progress_;
  WaitCursor waitCursor_;
};

// One item's dialog, modal over owner; each returns when it has closed.
// chooser and pathAsker replace the print and file dialogs (tests).
void AsciiSearchProc(const EditorParts& parts, QWidget* owner);
void BinarySearchProc(const EditorParts& parts, QWidget* owner);
void DumpToPrinterProc(const EditorParts& parts, QWidget* owner, QtDumpPrinter::Chooser chooser = {});
void DumpToFileProc(const EditorParts& parts, QWidget* owner, DumpBox::PathAsker pathAsker = {});

// The seams of the dialogs, for tests: the dump's file and print dialogs.
struct EditorToolSeams {
  DumpBox::PathAsker dumpPath;
  QtDumpPrinter::Chooser printer;
};

// The editor's search and dump items: the dialog of one of
// EditorDialog::AsciiSearch, BinarySearch, DumpToPrinter and DumpToFile,
// modal over owner; false (nothing shown) for any other.
bool RunEditorToolDialog(EditorDialog dialog, const EditorParts& parts, QWidget* owner,
                         const EditorToolSeams& seams = {});

}  // namespace zolvek
