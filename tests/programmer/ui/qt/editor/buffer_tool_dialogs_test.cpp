// The search and dump dialogs offscreen: what they show, that OK and the
// hit list go through their logic, a dump printed to a PDF file, and a
// search from the editor's menu.
#include "programmer/ui/qt/editor/buffer_tool_dialogs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "programmer/ui/core/shell/command_table.h"
#include "programmer/ui/qt/editor/editor_window.h"
#include "tests/programmer/ui/core/editor/editor_tool_rig.h"
#include "tests/programmer/ui/qt/window_rig.h"

namespace zolvek::testing {
namespace {

// Looks a child up by object name and type; a missing one fails the test with its name as the
// message, and null is returned to the caller.
template <class T>
T* Child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(name);
  EXPECT_TRUE(c) << name;
  return c;
}

// The pages of a PDF file: its page objects.
int PdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  // Latin-1 maps each byte of the file to one character, so the binary streams of a PDF survive
  // the conversion and can be matched as text.
  const QString text = QString::fromLatin1(file.readAll());
  // The pattern's "[^s]" keeps the "/Type /Pages" tree node out of the count, so only the single
  // page objects are counted; an unopenable file gives -1.
  return static_cast<int>(text.count(QRegularExpression("/Type\\s*/Page[^s]")));
}

// The rig runs on the COM link, App() makes sure the application exists before any dialog is
// built, and each test starts with the PC buffer as the one searched and dumped.
class ToolDialogs : public ::testing::Test {
protected:
  ToolDialogs() : rig_(kLinkCom) {
    App();
    rig_.UsePcBuffer();
  }
  EditorToolRig rig_;
};

TEST_F(ToolDialogs, SearchBoxShowsTheRememberedSearchAndListsHits) {
  // The range shows in the box as eight upper-case hex digits: 0x100 becomes "00000100".
  rig_.SearchRange(0x100, 0x1FF);
  rig_.editor_.Search.SearchText = "12ab";
  rig_.editor_.Search.SearchHits = {0x120, 0x1F0};
  // The box takes its fields and hit list from the model, which carries the remembered text and
  // hits from the editor's search state.
  SearchDialog model(rig_.Parts(), SearchKind::Binary);
  SearchBox box(model, nullptr);
  EXPECT_EQ(box.objectName(), "SEARCH_BOX");
  EXPECT_EQ(box.windowTitle(), "Search Binary Data");
  EXPECT_EQ(Child<QLabel>(box, "ctl1148")->text(), "BIN Data:");
  EXPECT_EQ(box.StartField()->objectName(), "ctl1076");
  EXPECT_EQ(box.StartField()->text(), "00000100");
  EXPECT_EQ(box.EndField()->text(), "000001FF");
  EXPECT_EQ(box.DataField()->objectName(), "ctl1187");
  EXPECT_EQ(box.DataField()->text(), "12ab");
  EXPECT_EQ(box.Hits()->objectName(), "ctl1188");
  ASSERT_EQ(box.Hits()->count(), 2);
  EXPECT_EQ(box.Hits()->item(1)->text(), "000001F0");

  // DATA takes hex digits only, shown in upper case, 16 at most.
  box.DataField()->clear();
  // Worked case: 'z' and '-' are dropped and the rest upper-cased, which leaves twenty hex digits;
  // only the first 16 stay, "C3D4E5F60718293A".
  QTest::keyClicks(box.DataField(), "c3z-d4e5f60718293a4b5c");
  EXPECT_EQ(box.DataField()->text(), "C3D4E5F60718293A");

  // The pattern sits at 0x150, inside 0x100–0x1FF, so the new search replaces the two remembered
  // hits with exactly one.
  rig_.Put(0x150, {0xC3, 0xD4});
  box.DataField()->setText("C3D4");
  box.show();
  Child<QPushButton>(box, "IDOK")->click();
  EXPECT_TRUE(box.isVisible());  // the dialog stays, showing the hits
  ASSERT_EQ(box.Hits()->count(), 1);
  EXPECT_EQ(box.Hits()->item(0)->text(), "00000150");
  EXPECT_FALSE(rig_.editor_.EditorJumpPending);

  // Choosing a hit and a double click: the dialog closes on the hit.
  box.Hits()->item(0)->setSelected(true);
  // Selecting a hit is enough to set the pending jump and its address, before any click.
  EXPECT_TRUE(rig_.editor_.EditorJumpPending);
  EXPECT_EQ(rig_.editor_.EditorJumpAddress, 0x150u);
  const QRect at = box.Hits()->visualItemRect(box.Hits()->item(0));
  // A single click comes first so the item is current; the double click that follows accepts the
  // dialog.
  QTest::mouseClick(box.Hits()->viewport(), Qt::LeftButton, {}, at.center());
  QTest::mouseDClick(box.Hits()->viewport(), Qt::LeftButton, {}, at.center());
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_FALSE(box.isVisible());
}

TEST_F(ToolDialogs, AsciiSearchTakesAnyCharacter) {
  SearchDialog model(rig_.Parts(), SearchKind::Ascii);
  SearchBox box(model, nullptr);
  EXPECT_EQ(box.objectName(), "ASEARCH_BOX");
  EXPECT_EQ(box.windowTitle(), "Search ASCII Data");
  EXPECT_EQ(Child<QLabel>(box, "ctl1148")->text(), "ASCII Data:");
  box.DataField()->clear();
  QTest::keyClicks(box.DataField(), "a-Z ?");
  EXPECT_EQ(box.DataField()->text(), "a-Z ?");
  rig_.Put(0x77, {'a', '-', 'Z', ' ', '?'});
  box.StartField()->setText("0");
  // The range 0–FFFFF covers 0x77, where the five characters were put.
  box.EndField()->setText("FFFFF");
  box.accept();
  ASSERT_EQ(box.Hits()->count(), 1);
  EXPECT_EQ(box.Hits()->item(0)->text(), "00000077");
  // A failed check says so and keeps the dialog.
  box.DataField()->clear();
  // With empty data the check fails, the error message is shown, and the hit list is left as it
  // was.
  box.accept();
  EXPECT_EQ(rig_.Messages().back(), kSearchDataError);
}

TEST_F(ToolDialogs, TheBinarySearchEditsTheAsciiSearchsTextThroughItsFilter) {
  // The remembered ASCII text is shown unchanged even though it is not hex; only later edits pass
  // through the binary filter.
  rig_.editor_.Search.SearchText = "hello";
  SearchDialog model(rig_.Parts(), SearchKind::Binary);
  SearchBox box(model, nullptr);
  box.show();
  QLineEdit* data = box.DataField();
  EXPECT_EQ(data->text(), "hello");
  data->setFocus();
  data->end(false);
  QTest::keyClick(data, Qt::Key_Backspace);
  // After the Backspace the filter upper-cases what remains, "hell" becoming "HELL", and keeps its
  // non-hex letters.
  EXPECT_EQ(data->text(), "HELL");
  QTest::keyClicks(data, "zc");  // z is no hex digit
  EXPECT_EQ(data->text(), "HELLC");
  data->selectAll();
  QTest::keyClicks(data, "a5");
  // With all of it selected, typing replaces the whole text, which then holds hex digits only.
  EXPECT_EQ(data->text(), "A5");
}

TEST_F(ToolDialogs, AddressFieldsShowUpperCase) {
  SearchDialog search(rig_.Parts(), SearchKind::Ascii);
  SearchBox searchBox(search, nullptr);
  DumpDialog dump(rig_.Parts(), DumpTarget::File);
  // This chooser gives no path; the test only looks at the fields and never runs the dump.
  DumpBox dumpBox(dump, nullptr, [] { return std::optional<std::string>(); });
  for (QLineEdit* field : {searchBox.StartField(), searchBox.EndField(), dumpBox.StartField(), dumpBox.EndField()}) {
    SCOPED_TRACE(field->objectName().toStdString());
    field->clear();
    // In each address field the 'x' is dropped and the digits are upper-cased: "1a2bcx" gives
    // "1A2BC".
    QTest::keyClicks(field, "1a2bcx");
    EXPECT_EQ(field->text(), "1A2BC");
  }
  // The ASCII search's data keeps what is typed.
  searchBox.DataField()->clear();
  QTest::keyClicks(searchBox.DataField(), "ab");
  EXPECT_EQ(searchBox.DataField()->text(), "ab");
}

TEST_F(ToolDialogs, DumpBoxWritesTheFileAndDrawsItsProgress) {
  rig_.UseInternalBuffer();
  rig_.Put(0, {'Z', 'o', 'l'});
  // 0 to 0x3F is 64 bytes: four rows of 16, hence four lines in the file.
  rig_.DumpRange(0, 0x3F);
  const std::string path = (rig_.folder_ / "dump.txt").string();
  DumpDialog model(rig_.Parts(), DumpTarget::File);
  DumpBox box(model, nullptr, [&] { return std::optional<std::string>(path); });
  EXPECT_EQ(box.objectName(), "SWAP_BOX");
  EXPECT_EQ(box.windowTitle(), "Dump To File");
  EXPECT_EQ(box.StartField()->text(), "00000000");
  EXPECT_EQ(box.EndField()->text(), "0000003F");
  EXPECT_EQ(box.ProgressBar()->objectName(), "ctl1002");
  box.show();
  Child<QPushButton>(box, "IDOK")->click();
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_EQ(box.ProgressBar()->value(), 100);
  const std::string text = rig_.ReadFile(path);
  // Each line is 75 characters: the eight-digit address and a space (9), sixteen "XX " groups
  // (48), sixteen ASCII characters starting at column 57, and two more characters.
  ASSERT_EQ(text.size(), 4 * 75u);
  EXPECT_EQ(text.substr(0, 18), "00000000 5A 6F 6C ");
  EXPECT_EQ(text.substr(57, 3), "Zol");
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{"Dump to File OK"}));
}

TEST_F(ToolDialogs, ADumpPrintsToAPdfFileOfPages) {
  for (uint32_t i = 0; i < 0x1000; ++i) rig_.ops_.PcBuffer[i] = static_cast<uint8_t>(i);
  const QString pdf = QString::fromStdString((rig_.folder_ / "dump.pdf").string());
  // The chooser sends the printer's output to a PDF file and returns true, as if the print dialog
  // had been accepted.
  auto toPdf = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };

  // Through the printer alone: its page height decides the pages.
  class PrintView final : public DumpView {
  public:
    // The view gives no file path, ignores progress and the cursor, and hands out the Qt printer,
    // so Ok goes straight to printing.
    explicit PrintView(QtDumpPrinter::Chooser chooser) : printer(nullptr, std::move(chooser)) {}
    std::optional<std::string> AskDumpPath() override { return std::nullopt; }
    DumpPrinter& Printer() override { return printer; }
    void ShowPercent(int, const std::string&) override {}
    void SetBusyCursor(bool) override {}
    QtDumpPrinter printer;
  } view(toPdf);
  EXPECT_TRUE(DumpDialog(rig_.Parts(), DumpTarget::Printer).Ok({"0", "FFF"}, view));
  // Two lines of each page are not used for bytes. 0x1000 bytes make 256 rows, so with 60 rows per
  // page the count is (256+59)/60 = 5 pages.
  const int perPage = view.printer.PageHeightInLines() - 2;
  ASSERT_GT(perPage, 10);
  EXPECT_EQ(PdfPages(pdf), (256 + perPage - 1) / perPage);
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{"Dump to Printer OK"}));

  // Through the dialog, as the editor opens it.
  QFile::remove(pdf);
  // Clears the recorded messages so the next check sees only the second dump's message.
  rig_.host_.recorded.Clear();
  // A single row of 16 bytes, so the PDF has one page.
  rig_.DumpRange(0, 0xF);
  EditorToolSeams seams;
  seams.printer = toPdf;
  OnNextModal([](QWidget* modal) {
    EXPECT_EQ(modal->objectName(), "SWAP_BOX");
    EXPECT_EQ(modal->windowTitle(), "Dump To Printer");
    modal->findChild<QPushButton*>("IDOK")->click();
  });
  EXPECT_TRUE(RunEditorToolDialog(EditorDialog::DumpToPrinter, rig_.Parts(), nullptr, seams));
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{"Dump to Printer OK"}));

  // Cancel in the print dialog closes the dump dialog, printing nothing.
  QFile::remove(pdf);
  // The chooser now answers false, as a Cancel in the print dialog does; the tool still reports
  // the item as handled, but no file is written.
  seams.printer = [](QPrinter&) { return false; };
  OnNextModal([](QWidget* modal) { modal->findChild<QPushButton*>("IDOK")->click(); });
  EXPECT_TRUE(RunEditorToolDialog(EditorDialog::DumpToPrinter, rig_.Parts(), nullptr, seams));
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ToolDialogs, TheEditorsOtherItemsAreNotTheirs) {
  // Fill, Jump and CalcSum are not opened by this runner, which answers false for them.
  for (EditorDialog d : {EditorDialog::Fill, EditorDialog::Jump, EditorDialog::CalcSum})
    EXPECT_FALSE(RunEditorToolDialog(d, rig_.Parts(), nullptr));
  // The searches open on their templates.
  for (auto [d, name] :
       {std::pair{EditorDialog::AsciiSearch, "ASEARCH_BOX"}, {EditorDialog::BinarySearch, "SEARCH_BOX"}}) {
    QString seen;
    OnNextModal([&](QWidget* modal) {
      // Records which template opened, then closes it without searching.
      seen = modal->objectName();
      modal->close();
    });
    EXPECT_TRUE(RunEditorToolDialog(d, rig_.Parts(), nullptr));
    EXPECT_EQ(seen, name);
  }
}

}  // namespace
}  // namespace zolvek::testing

namespace zolvek::testing {
namespace {

// From the main window's editor, over the programmer's buffer on COM: the
// editor's "&Binary" finds a pattern there, and the chosen hit shows on the
// editor's fourth row.
TEST(ToolDialogsInEditor, TheEditorsSearchShowsTheChosenHit) {
  WindowRig r;
  MainWndProc& w = r.Start();
  w.show();
  ASSERT_TRUE(r.rig_.ops_.BufferKind.IsInternal());
  r.rig_.prog_->Access([](sim::programmer::Engine& e) {
    const uint8_t pattern[] = {0xDE, 0xAD, 0xBE, 0xEF};
    // The pattern goes into the simulated programmer's internal buffer, which the editor shows
    // over the COM link.
    std::copy(std::begin(pattern), std::end(pattern), e.InternalBuffer().begin() + 0x7FFE);
  });
  r.rig_.ops_.EditorRanges.SearchStart = 0;
  // The search range covers the whole 64 KiB, so 0x7FFE lies inside it.
  r.rig_.ops_.EditorRanges.SearchEnd = 0xFFFF;
  w.MenuAction(cmd::Edit)->trigger();
  auto* editor = w.findChild<EditorWndProc*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(editor, nullptr);
  // Polls up to 100 times, 2 ms apart, until the editor has served its pending reads.
  for (int i = 0; i < 100 && editor->Model().Pending(); ++i) QTest::qWait(2);

  QStringList hits;
  OnNextModal([&](QWidget* modal) {
    auto* box = dynamic_cast<SearchBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "SEARCH_BOX");
    box->DataField()->setText("DEADBEEF");
    // The first accept runs the search and leaves the box open with its hits; choosing the first
    // hit and accepting again closes it on that hit.
    box->accept();
    for (int i = 0; i < box->Hits()->count(); ++i) hits << box->Hits()->item(i)->text();
    if (box->Hits()->count() == 0) return box->reject();
    box->Hits()->item(0)->setSelected(true);
    box->accept();
  });
  // Menu id 1043 opens the binary search, as the objectName check inside the callback confirms.
  editor->MenuAction(1043)->trigger();
  EXPECT_EQ(hits, QStringList{"00007FFE"});
  for (int i = 0; i < 100 && editor->Model().Pending(); ++i) QTest::qWait(2);
  const GridView& v = editor->Model().Grid().View();
  // 0x7FFE / 16 = 0x7FF, so the top row is 0x7FC, which puts the hit three rows down; 0x7FFE % 16
  // = 14, and at three characters per byte its caret column is 42.
  EXPECT_EQ(v.TopRow, 0x7FFEu / 16 - 3);
  EXPECT_EQ(v.CaretRow, 3);
  EXPECT_EQ(v.CaretColumn, 14 * 3);
  editor->close();
}

}  // namespace
}  // namespace zolvek::testing
