// The format dialog, the save dialog and the Qt host offscreen: what they
// show, what a click does, and that OK goes through their logic.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "programmer/ui/qt/files/file_format_dialog.h"
#include "programmer/ui/qt/files/qt_buffer_file_host.h"
#include "programmer/ui/qt/files/save_as_dialog.h"
#include "tests/programmer/ui/core/files/buffer_file_rig.h"
#include "tests/support/test_app.h"

namespace zolvek::testing {
namespace {

using vx930::testing::TestApp;

// Finds a child widget by object name and type; when none matches, the test gets a non-fatal
// failure that names it, and null is returned.
template <class T>
T* Child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(name);
  EXPECT_TRUE(c) << name;
  return c;
}

// Each test starts from these settings: Intel hex format, 0xFF fill, a load offset of 0x40 and a
// file range of 0 to 0xFFFF. The input file's name has a space in it.
class QtFiles : public ::testing::Test {
protected:
  QtFiles() {
    TestApp();
    files_.FileFormat = kFormatIntelHex;
    files_.UnusedByteMode = kFillFF;
    files_.LoadBufferStart = 0x40;
    rig_.ops_.FileStart = 0;
    rig_.ops_.FileEnd = 0xFFFF;
    // The file holds one two-byte data record and an end record. With the 0x40 load offset, the
    // second test expects 0x12 and 0x34 at buffer offsets 0x40 and 0x41.
    files_.DataFileName = rig_.folder_.Write("in file.hex", ":0200000012345C\n:00000001FF\n");
  }
  FileRig rig_{kLinkCom};
  DataFileSettings files_;
};

TEST_F(QtFiles, FormatDialogShowsTheSettingsAndAFormatSwitchesTheFill) {
  LoadFileFormatBox box(*rig_.loader_, files_, rig_.ops_);
  FileFormatDialog dialog(box, nullptr);
  EXPECT_EQ(dialog.objectName(), "LOADFILEFORMATBOX");
  EXPECT_EQ(dialog.windowTitle(), "File Format");
  auto* list = Child<QListWidget>(dialog, "ctl1121");
  ASSERT_EQ(list->count(), 8);
  EXPECT_EQ(list->item(0)->text(), "Binary");
  EXPECT_EQ(list->item(7)->text(), "ASCII-Hex Comma");
  // Row 1 is the saved Intel hex format, since row 0 is Binary.
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_TRUE(Child<QRadioButton>(dialog, "ctl1136")->isChecked());  // the saved "FF", not the format's default
  EXPECT_EQ(Child<QLineEdit>(dialog, "ctl1124")->text(), "00000000");
  EXPECT_EQ(Child<QLineEdit>(dialog, "ctl1125")->text(), "0000FFFF");
  EXPECT_EQ(Child<QLineEdit>(dialog, "ctl1076")->text(), "00000040");

  // Picking a row writes the format straight into files_ and moves the fill radio to that format's
  // default: row 0 gives ctl1134 and row 4 gives ctl1135.
  list->setCurrentRow(0);
  EXPECT_TRUE(Child<QRadioButton>(dialog, "ctl1134")->isChecked());
  EXPECT_EQ(files_.FileFormat, kFormatBinary);
  list->setCurrentRow(4);
  EXPECT_TRUE(Child<QRadioButton>(dialog, "ctl1135")->isChecked());

  // Address fields take up to 8 hex digits and nothing else.
  auto* start = Child<QLineEdit>(dialog, "ctl1124");
  start->clear();
  // Traced: "g" and "-" are refused, which leaves "1A2345678F". That is then cut to its first 8
  // digits, "1A234567".
  QTest::keyClicks(start, "1g-A2345678F");
  EXPECT_EQ(start->text(), "1A234567");
}

TEST_F(QtFiles, FormatDialogStaysOnAFailedCheckAndLoadsOnOk) {
  LoadFileFormatBox box(*rig_.loader_, files_, rig_.ops_);
  FileFormatDialog dialog(box, nullptr);
  dialog.show();
  // A start of 0x100 past an end of 0xFF fails the end check, so the dialog stays open. The typed
  // start has already reached ops, as the check after the click shows.
  Child<QLineEdit>(dialog, "ctl1124")->setText("100");
  Child<QLineEdit>(dialog, "ctl1125")->setText("FF");
  Child<QPushButton>(dialog, "IDOK")->click();
  EXPECT_EQ(rig_.shown_.Texts(), std::vector<std::string>{"END ADDRESS ERROR"});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(rig_.ops_.FileStart, 0x100u);

  Child<QLineEdit>(dialog, "ctl1124")->setText("0");
  // ctl1135 stands for the 00 fill, as the UnusedByteMode check after OK confirms.
  Child<QRadioButton>(dialog, "ctl1135")->setChecked(true);
  Child<QPushButton>(dialog, "IDOK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(box.Loaded());
  EXPECT_EQ(files_.UnusedByteMode, kFill00);
  EXPECT_EQ(rig_.ops_.PcBuffer[0x40], 0x12);
  EXPECT_EQ(rig_.ops_.PcBuffer[0x41], 0x34);
}

TEST_F(QtFiles, SaveDialogShowsTheChosenFileAndPutsTheNameBackAfterWildcards) {
  rig_.ops_.BufferStart = 0;
  rig_.ops_.FileEnd = 0xFF;
  // With BufferStart 0 and FileEnd 0xFF, the save writes 0x100 bytes. The dialog splits the path:
  // the edit field shows only the name, and label ctl1147 shows the folder.
  SaveAsBox box(*rig_.saver_, files_, rig_.ops_, rig_.folder_.Path() + "out one.bin");
  SaveAsDialog dialog(box, nullptr);
  EXPECT_EQ(dialog.objectName(), "SAVEASBOX");
  EXPECT_EQ(dialog.windowTitle(), "Save buffer to file");
  auto* file = Child<QLineEdit>(dialog, "ctl1123");
  EXPECT_EQ(file->text(), "out one.bin");
  EXPECT_EQ(Child<QLabel>(dialog, "ctl1147")->text().toStdString(), rig_.folder_.Path());
  EXPECT_EQ(Child<QLineEdit>(dialog, "ctl1076")->text(), "00000000");
  EXPECT_EQ(Child<QLineEdit>(dialog, "ctl1077")->text(), "000000FF");
  dialog.show();
  // A wildcard name is refused with a message. The field is then set back to files_.DataFileName
  // and the dialog stays open.
  file->setText("*.bin");
  Child<QPushButton>(dialog, "IDOK")->click();
  EXPECT_EQ(rig_.shown_.Texts(), std::vector<std::string>{"Wildcards not allowed."});
  EXPECT_EQ(file->text().toStdString(), files_.DataFileName);
  EXPECT_TRUE(dialog.isVisible());

  file->setText("out one.bin");
  Child<QPushButton>(dialog, "IDOK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ScratchFolder::Read(rig_.folder_.Path() + "out one.bin").size(), 0x100u);
}

TEST_F(QtFiles, HostRunsTheDialogsModallyAndSetsTheTitle) {
  QWidget main;
  main.setWindowTitle("Zolvek");
  QtBufferFileHost host(&main);
  int repaints = 0;
  host.SetEditorRepaint([&] { ++repaints; });
  host.RepaintEditor();
  EXPECT_EQ(repaints, 1);
  host.ShowDataFile("blink one.hex");
  EXPECT_EQ(main.windowTitle(), "Zolvek.EXE--blink one.hex");

  LoadFileFormatBox box(*rig_.loader_, files_, rig_.ops_);
  // This fires inside the modal loop that LoadFileFormatBoxProc starts below, finds that dialog as
  // the active modal widget and presses its OK.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->objectName(), "LOADFILEFORMATBOX");
    dialog->findChild<QPushButton*>("IDOK")->click();
  });
  // A dialog the script cannot close must not hang the test.
  QTimer::singleShot(5000, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  // Returns only once the dialog has closed, whether by OK from the script above or by the
  // 5-second reject.
  host.LoadFileFormatBoxProc(box);
  EXPECT_TRUE(box.Loaded());
  // Busy on sets an application override cursor, and busy off removes it again.
  host.SetBusyCursor(true);
  EXPECT_TRUE(QApplication::overrideCursor());
  host.SetBusyCursor(false);
  EXPECT_FALSE(QApplication::overrideCursor());
}

}  // namespace
}  // namespace zolvek::testing
