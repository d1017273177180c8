// The main window offscreen on the simulated programmer: its title, menus,
// buttons and panel after the start-up, what each command does, the help
// texts, the progress display, the keys and the exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <filesystem>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "programmer/ui/core/shell_texts.h"
#include "programmer/ui/qt/shell/about_box.h"
#include "programmer/ui/qt/shell/device_box.h"
#include "programmer/ui/qt/shell/device_dialog.h"
#include "programmer/ui/qt/shell/io_def_box.h"
#include "tests/programmer/ui/core/catalogue_pick.h"
#include "tests/programmer/ui/qt/window_rig.h"

namespace zolvek::testing {
namespace {

// Collects the text of each top-level action on the bar, in bar order, so a whole menu bar
// compares as one list.
QStringList MenuTitles(QMenuBar* bar) {
  QStringList titles;
  for (QAction* a : bar->actions()) titles << a->text();
  return titles;
}

// Lists the items of every menu whose title matches exactly, writing "-" for each separator; a
// title with no match, or an action without a menu, adds nothing, so a wrong title yields an empty
// list rather than a failure here.
QStringList ItemTexts(QMenuBar* bar, const QString& title) {
  QStringList items;
  for (QAction* a : bar->actions()) {
    if (a->text() != title || !a->menu()) continue;
    for (QAction* item : a->menu()->actions()) items << (item->isSeparator() ? "-" : item->text());
  }
  return items;
}

TEST(MainWndProc, AfterTheStartUp) {
  WindowRig r;
  MainWndProc& w = r.Start();
  // The title and the menu texts are compared exactly, with the ampersands that mark each mnemonic
  // and the separators that split the File and Operation menus into groups.
  EXPECT_EQ(w.windowTitle(), "Zolvek.EXE--( V5.32A)");
  EXPECT_EQ(MenuTitles(w.menuBar()), (QStringList{"&File", "&Edit", "&Device", "&Operation", "&Setup", "&About"}));
  EXPECT_EQ(ItemTexts(w.menuBar(), "&File"),
            (QStringList{"&Load File to Programmer Buffer", "&Save File from Programmer Buffer", "-",
                         "Load Programmer Configuration", "Save Programmer Configuration", "Enable Job Function", "-",
                         "&Exit"}));
  EXPECT_EQ(ItemTexts(w.menuBar(), "&Operation"),
            (QStringList{"&Read", "&Blank", "&Program", "&Verify", "&Compare", "&Erase", "&Lock", "e&Ncryption",
                         "Con&Fig", "-", "&Auto"}));
  EXPECT_EQ(ItemTexts(w.menuBar(), "&Setup"), (QStringList{"&I/O Base Setup", "&Modify Programmer Buffer Mapping"}));
  EXPECT_EQ(ItemTexts(w.menuBar(), "&About"), (QStringList{"&CNV/ADP List", "&Programmer Info."}));
  // The first device (8751H, an EPROM) has no erase, encryption table,
  // configuration or EEPROM.
  QStringList shown;
  // Only visible tool buttons count: commands the current device lacks are hidden on the tool bar
  // rather than removed, so Erase, Encryption and Config are missing from the expected list.
  for (QAction* a : w.ToolBar()->actions())
    if (a->isVisible()) shown << a->text();
  EXPECT_EQ(shown, (QStringList{"&Read", "&Auto", "&Blank", "&Program", "&Verify", "&Compare", "&Lock"}));
  // The menu grays a command instead of hiding it: Erase and Encryption stay in the Operation menu
  // but are disabled.
  EXPECT_FALSE(w.MenuAction(cmd::Erase)->isEnabled());
  EXPECT_FALSE(w.MenuAction(cmd::Encryption)->isEnabled());
  EXPECT_TRUE(w.MenuAction(cmd::Read)->isEnabled());
  // The panel.
  ASSERT_NE(w.Panel(), nullptr);
  EXPECT_EQ(w.Panel()->Item(panel::Port), "COM1 (3F8)");
  EXPECT_EQ(w.Panel()->Item(panel::Mfr), "AMD");
  EXPECT_EQ(w.Panel()->Item(panel::BufferStatus), "Internal Buffer");
  EXPECT_EQ(w.Panel()->Item(panel::Zone), "Target Zone (Byte Wide)");
  EXPECT_EQ(w.Panel()->pos(), QPoint(10, 10));
  EXPECT_EQ(w.Panel()->Item(panel::Checksum), "F000");
  Shot(&w, "main_window");
}

TEST(MainWndProc, AGrayedCommandDoesNothing) {
  WindowRig r;
  MainWndProc& w = r.Start();  // the first device (8751H) cannot be erased
  // The start-up traffic is dropped so that anything the grayed command sends would show up in the
  // letters.
  r.rig_.ForgetLog();
  ASSERT_FALSE(w.MenuAction(cmd::Erase)->isEnabled());
  // QAction::trigger on a disabled action emits nothing, so neither a message box nor any letter
  // may follow.
  w.MenuAction(cmd::Erase)->trigger();
  EXPECT_TRUE(r.rig_.shown_.Shown().empty());
  EXPECT_EQ(r.rig_.Letters(), "");
}

TEST(MainWndProc, TheBuiltDialogsOpenFromTheirCommands) {
  WindowRig r;
  MainWndProc& w = r.Start();
  QStringList opened, jobFileTypes;
  // The handler set before each command records the modal's object name and closes it, so the
  // trigger returns and the next command can run.
  for (int id : {cmd::Device, cmd::Mapping, cmd::LoadFile, cmd::SaveFile, cmd::LoadJob, cmd::SaveJob, cmd::Auto}) {
    OnNextModal([&](QWidget* modal) {
      opened << modal->objectName();
      auto* files = qobject_cast<QFileDialog*>(modal);
      // Only the two job dialogs have their file types checked; load and save must offer the same
      // filter and default suffix.
      if (files && modal->objectName().contains("Job"))
        jobFileTypes << files->nameFilters().join(";") + " ." + files->defaultSuffix();
      modal->close();
    });
    w.MenuAction(id)->trigger();
  }
  EXPECT_EQ(opened, (QStringList{"MFRTYPEBOX", "EDITSTRUCT", "LoadFileDialog", "SaveFileDialog", "LoadJobDialog",
                                 "SaveJobDialog", "AUTOBOX"}));
  EXPECT_EQ(jobFileTypes, (QStringList{"Macro File (*.cfg) .cfg", "Macro File (*.cfg) .cfg"}));
  // No message box may appear while the dialogs open and close.
  EXPECT_TRUE(r.rig_.shown_.Shown().empty());
}

TEST(MainWndProc, LoadingAFileNamesItInTheTitle) {
  WindowRig r;
  MainWndProc& w = r.Start();
  // The sample is found from the fixtures directory and canonicalised, so the path the shell keeps
  // can be compared as a plain string.
  const std::string path = std::filesystem::weakly_canonical(std::string(VX_FIXTURES_DIR) + "/../../samples/buffer/blink.hex").string();
  OnNextModal([&](QWidget* modal) {
    auto* files = dynamic_cast<QFileDialog*>(modal);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(path));
    // The format question opens from inside the file dialog's accept, so its handler must be set
    // in the first handler before accept is invoked.
    OnNextModal([&](QWidget* format) {
      EXPECT_EQ(format->objectName(), "LOADFILEFORMATBOX");
      auto* list = format->findChild<QListWidget*>("ctl1121");
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains("Intel", Qt::CaseInsensitive)) list->setCurrentRow(i);
      format->findChild<QPushButton*>("IDOK")->click();
    });
    QMetaObject::invokeMethod(files, "accept");
  });
  w.MenuAction(cmd::LoadFile)->trigger();
  // The name the start title gives, whatever the executable is called.
  EXPECT_EQ(w.windowTitle(), "Zolvek.EXE--blink.hex");
  EXPECT_EQ(r.rig_.shellState_.Files.DataFileName, path);
  EXPECT_EQ(r.rig_.shellState_.Files.FileFormat, kFormatIntelHex);
}

TEST(MainWndProc, ADeviceChosenInItsDialogSetsTheWindowUp) {
  WindowRig r;
  MainWndProc& w = r.Start();
  // A device with an encryption table.
  const auto device = PickDevice([](uint32_t, const DeviceTypeRecord& d) {
    return d.securityTableSize != 0 && d.family != 0x06 && d.family != 0x10 && d.family != 0x1D;
  });
  const DeviceTypeRecord& record = *FindDeviceType(device.first, device.second);
  OnNextModal([&](QWidget* modal) {
    auto* box = dynamic_cast<MfrTypeBox*>(modal);
    ASSERT_NE(box, nullptr);
    QListWidget* mfrs = box->ManufacturerList();
    // Rows are matched by the catalogue index each one keeps under Qt::UserRole, not by their
    // text.
    for (int i = 0; i < mfrs->count(); ++i)
      if (mfrs->item(i)->data(Qt::UserRole).toUInt() == device.first) mfrs->setCurrentRow(i);
    QListWidget* types = box->TypeList();
    for (int i = 0; i < types->count(); ++i)
      if (types->item(i)->data(Qt::UserRole).toUInt() == device.second) types->setCurrentRow(i);
    box->OkButton()->click();
  });
  // One Ok answer is queued before the command, for a message box the device change may show.
  r.rig_.shown_.QueueAnswer(platform::Answer::Ok);
  w.MenuAction(cmd::Device)->trigger();
  EXPECT_EQ(r.rig_.ops_.SelectedMfr, device.first);
  EXPECT_TRUE(w.MenuAction(cmd::Encryption)->isEnabled());
  EXPECT_TRUE(w.ButtonAction(cmd::Encryption)->isVisible());
  // Config and Erase buttons follow the record: each is visible just when its kind is non-zero, so
  // the check holds whichever device was picked.
  EXPECT_EQ(w.ButtonAction(cmd::Config)->isVisible(), record.configKind != 0);
  EXPECT_EQ(w.ButtonAction(cmd::Erase)->isVisible(), record.eraseKind != 0);
  EXPECT_EQ(w.Panel()->Item(panel::Type), record.name);
}

TEST(MainWndProc, KeysFollowTheDevice) {
  WindowRig r;
  MainWndProc& w = r.Start();
  // The shortcuts reach only the active window, so the window is shown and made active first.
  w.show();
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  r.rig_.shown_.Clear();
  // Every dialog the keys open is recorded and closed.
  QStringList opened;
  // Each dialog a key opens blocks keyClick until it closes, so a 5 ms timer closes whatever
  // visible modal is up, recording its title.
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    opened << modal->windowTitle();
    modal->close();
  });
  closer.start();
  QTest::keyClick(&w, Qt::Key_P);
  // The main window is the active one again once the dialog has gone.
  QApplication::setActiveWindow(&w);
  QTest::keyClick(&w, Qt::Key_V, Qt::ShiftModifier);
  QApplication::setActiveWindow(&w);
  // N (encryption) is grayed for this device; F8: this device has no ID check.
  QTest::keyClick(&w, Qt::Key_N);
  QTest::keyClick(&w, Qt::Key_F8);
  EXPECT_EQ(opened, (QStringList{"Program Device", "Verify Device"}));
  EXPECT_TRUE(r.rig_.shown_.Shown().empty());
  // Not while the buffer editor is the active window.
  QWidget editor;
  editor.show();
  QApplication::setActiveWindow(&editor);
  // With the editor registered and active the dispatcher reports P unhandled; the editor is
  // unregistered at the end so the window keeps no pointer to this local widget.
  w.SetEditorWindow(&editor);
  opened.clear();
  EXPECT_EQ(w.Active(), ActiveWindow::Editor);
  EXPECT_FALSE(r.S().Dispatch().Accelerator('P', w.Active()));
  EXPECT_TRUE(opened.empty());
  w.SetEditorWindow(nullptr);
}

TEST(MainWndProc, HelpTextsAndProgressInTheStatusBar) {
  WindowRig r;
  MainWndProc& w = r.Start();
  w.show();
  QApplication::processEvents();
  // A tool button's help while the pointer rests on it, gone when it leaves.
  QWidget* button = w.ToolBar()->widgetForAction(w.ButtonAction(cmd::Verify));
  ASSERT_NE(button, nullptr);
  // The hover help arrives through the event queue, hence processEvents before reading part 0.
  QTest::mouseMove(button);
  QApplication::processEvents();
  EXPECT_EQ(w.StatusText(0), "Verify Device");
  // A menu item's help while it is highlighted.
  w.MenuAction(cmd::Mapping)->showStatusText(&w);
  EXPECT_EQ(w.StatusText(0), "Modify Programmer Buffer Mapping");

  // The bar's three parts: part 1 holds no text, the progress bar sits in it.
  ASSERT_NE(w.statusBar(), nullptr);
  EXPECT_EQ(w.statusBar()->objectName(), "ctl1302");
  auto* progress = w.statusBar()->findChild<QProgressBar*>("ProgressWindow");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->parentWidget()->objectName(), "StatusPart1");
  // Text the program sets goes to part 0, so part 1 stays empty and only holds the progress bar.
  r.S().Prog().SetStatusText("x");
  EXPECT_EQ(w.StatusText(1), "");

  // The progress helpers drive the bar and part 2.
  LinkState& link = r.rig_.link_;
  // 50 of 200 done: the helper shows 50 * 100 / 200 = 25 in the bar and "25%" in part 2.
  link.ProgressTotal = 200;
  link.ProgressCount = 50;
  r.S().Prog().ShowProgress(nullptr);
  EXPECT_EQ(w.ProgressValue(), 25);
  EXPECT_EQ(w.StatusText(2), "25%");
  r.S().Prog().SetStatusText("Programming...");
  EXPECT_EQ(w.StatusText(0), "Programming...");
  r.S().Prog().ResetProgress();
  EXPECT_EQ(w.ProgressValue(), 0);
  EXPECT_EQ(w.StatusText(2), "");
}

TEST(MainWndProc, TheJobFunctionCheckMark) {
  WindowRig r;
  // The start-up asks for a job; Cancel runs none.
  QString asked;
  OnNextModal([&](QWidget* modal) {
    asked = modal->windowTitle();
    modal->close();
  });
  // With this start text the job function is on from the start, so the start-up asks for a job
  // file; the handler closes that dialog and no job runs.
  MainWndProc& w = r.Start("0\n0\n0\n0\n0\n1\n1\n");
  QAction* job = w.MenuAction(cmd::JobFunction);
  EXPECT_TRUE(job->isChecked());
  EXPECT_EQ(asked, "Load Programmer Configuration");
  EXPECT_FALSE(r.rig_.shellState_.JobRan);
  EXPECT_TRUE(r.rig_.shown_.Shown().empty());
  // Each trigger flips the check mark; unchecking also sets JobEnabled to 0.
  job->trigger();
  EXPECT_FALSE(job->isChecked());
  EXPECT_EQ(r.rig_.shellState_.JobEnabled, 0);
  job->trigger();
  EXPECT_TRUE(job->isChecked());
  // Closing writes the settings, and the two flips leave them just as they were given.
  w.close();
  EXPECT_EQ(r.rig_.SettingsText(), "0\n0\n0\n0\n0\n1\n1\n");
}

TEST(MainWndProc, TheAboutBoxAsksTheProgrammer) {
  WindowRig r;
  MainWndProc& w = r.Start();
  r.rig_.ForgetLog();
  std::map<int, QString> items;
  OnNextModal([&](QWidget* modal) {
    auto* box = dynamic_cast<AboutBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "About Brenno");
    // Each label is found by its id as "ctl<id>".
    for (int id : {about::Model, about::Firmware, about::Driver, about::Program})
      items[id] = box->findChild<QLabel*>(QString("ctl%1").arg(id))->text();
    Shot(box, "about_box");
    box->findChild<QPushButton*>("ctl1")->click();
  });
  w.MenuAction(cmd::About)->trigger();
  EXPECT_EQ(items[about::Program], "Zolvek.EXE V5.32A");
  EXPECT_EQ(items[about::Firmware], "Brenlab Driver: V1.01 ");
  EXPECT_TRUE(items[about::Driver].startsWith("Driver: ")) << items[about::Driver].toStdString();
  EXPECT_FALSE(items[about::Model].isEmpty());
  // The log was forgotten just before, so these are only the letters exchanged while the box was
  // built.
  EXPECT_EQ(r.rig_.Letters(), "GG");
}

TEST(MainWndProc, TheLinkDialogMovesTheRate) {
  WindowRig r;
  MainWndProc& w = r.Start();
  r.rig_.ForgetLog();
  QString statusAfterOk;
  bool stillOpen = false;
  OnNextModal([&](QWidget* modal) {
    auto* box = dynamic_cast<IoDefBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "I/O Base address");
    EXPECT_TRUE(box->findChild<QRadioButton*>("ctl1199")->isChecked());
    EXPECT_FALSE(box->findChild<QRadioButton*>("ctl1200")->isEnabled());
    EXPECT_EQ(box->findChild<QLabel*>("ctl1198")->text(), "EXIST");
    auto* rates = box->findChild<QComboBox*>("ctl1197");
    EXPECT_EQ(rates->currentText(), "115200");
    // Row 4 of the rate list shows as 9600 on the panel once applied; the box opened on 115200.
    rates->setCurrentIndex(4);
    Shot(box, "link_dialog");
    // OK applies the rate but leaves the box open with its status still EXIST; the second button
    // then closes it without undoing the rate.
    box->findChild<QPushButton*>("ctl1")->click();
    statusAfterOk = box->findChild<QLabel*>("ctl1198")->text();
    stillOpen = box->isVisible();
    box->findChild<QPushButton*>("ctl2")->click();
  });
  w.MenuAction(cmd::IoBase)->trigger();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(statusAfterOk, "EXIST");
  EXPECT_EQ(r.rig_.link_.BaudIndex, 4);
  EXPECT_EQ(w.Panel()->Item(panel::Baud), "9600");
  EXPECT_EQ(r.rig_.Letters().front(), 'Q');
  // No override cursor may be left set once the dialog is done.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MainWndProc, ExitWritesTheSettingsSaysGoodbyeAndClosesTheLink) {
  WindowRig r;
  MainWndProc& w = r.Start();
  r.rig_.ForgetLog();
  // Exit hides the window, sends its one letter, closes the serial link, writes the settings and
  // tears down the panel and the tool bar.
  w.MenuAction(cmd::Exit)->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(r.rig_.Letters(), "Q");
  EXPECT_FALSE(r.S().ProgLink().Com().IsOpen());
  EXPECT_EQ(r.rig_.SettingsText(), "0\n0\n0\n0\n0\n1\n0\n");
  EXPECT_EQ(w.Panel(), nullptr);
  EXPECT_EQ(w.ToolBar(), nullptr);
  // The window going away later does it all once only.
  r.window_.reset();
  EXPECT_EQ(r.rig_.Letters(), "Q");
}

TEST(MainWndProc, OfflineWhenNoProgrammerAnswers) {
  RigOptions options;
  // With no programmer on the serial port the start-up shows the identification error, answered by
  // the queued Ok, goes offline and still builds the panel.
  options.comProgrammer = false;
  WindowRig r(options);
  r.rig_.shown_.QueueAnswer(platform::Answer::Ok);
  MainWndProc& w = r.Start();
  EXPECT_EQ(r.rig_.shown_.Shown().at(0).text, text::kIdentificationError);
  EXPECT_EQ(r.rig_.link_.Offline, 1);
  EXPECT_NE(w.Panel(), nullptr);
}

}  // namespace
}  // namespace zolvek::testing
