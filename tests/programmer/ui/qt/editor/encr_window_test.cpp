// The table window offscreen: what it shows and how it takes keys, the
// mouse and its scroll bars, its menu, and its life as the main window's
// encryption window (opened by the commands, the main window's input and
// accelerators off while it is there).
#include "programmer/ui/qt/editor/encr_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include "tests/programmer/ui/core/editor/editor_tool_rig.h"
#include "tests/programmer/ui/qt/window_rig.h"

namespace zolvek::testing {
namespace {

class EncrWindowTest : public ::testing::Test {
protected:
  EncrWindowTest() : rig_(kLinkCom) { App(); }
  // The window alone, without a main window.
  EncrWndProc* Open() {
    auto* window = new EncrWndProc(rig_.TableParts(), nullptr, nullptr);
    window->show();
    QApplication::processEvents();
    return window;
  }
  // Closes the window and lets Qt delete it.
  static void Close(QPointer<EncrWndProc> window) {
    if (!window) return;
    window->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
  }
  TableRig rig_;
};

TEST_F(EncrWindowTest, ShowsTheTableUnderItsMenu) {
  rig_.Select(TableDevice(0x800, 0x10));
  Bytes table(0x800);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  rig_.Hold(table);
  QPointer<EncrWndProc> w = Open();
  EXPECT_EQ(w->objectName(), "EncrWClass");
  EXPECT_EQ(w->windowTitle(), "EEPROM");
  EXPECT_EQ(w->Menu()->objectName(), "EncrMenu");
  QStringList items;
  for (QAction* a : w->Menu()->actions()) items << a->text() + "=" + a->objectName();
  EXPECT_EQ(items, (QStringList{"&Load=cmd1208", "&Save=cmd1207", "&Program=cmd1209", "&Close=cmd1037"}));
  EXPECT_TRUE(w->MenuAction(encr_cmd::Program)->isEnabled());
  EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
  // What the programmer held, from the first row on; a bar range per row.
  const HexGrid& grid = w->Table().Grid();
  EXPECT_EQ(grid.Shown(1), "10 11 12 13 14 15 16 17-18 19 1A 1B 1C 1D 1E 1F ");
  EXPECT_EQ(w->Grid()->verticalScrollBar()->maximum(), 127);
  EXPECT_EQ(w->Grid()->horizontalScrollBar()->maximum(), 45);
  EXPECT_GT(grid.View().VisibleRows, 4);
  EXPECT_EQ(grid.View().VisibleRows, (w->Grid()->viewport()->height() - 16) / w->Grid()->CharHeight());
  Shot(w, "encr_window");
  Close(w);
}

TEST_F(EncrWindowTest, KeysMouseAndBarsMoveTheCaretAndTheRows) {
  rig_.Select(TableDevice(0x800, 0x10));
  QPointer<EncrWndProc> w = Open();
  rig_.prog_->Log().Clear();
  EncrGridView* view = w->Grid();
  const GridView& v = w->Table().Grid().View();
  view->setFocus();
  QTest::keyClicks(view, "a5");
  EXPECT_EQ(rig_.ops_.EncrBuffer[0], 0xA5);
  EXPECT_EQ(v.CaretColumn, 3);
  QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_EQ(v.CaretColumn, 6);
  QTest::keyClick(view, Qt::Key_Backspace);
  EXPECT_EQ(v.CaretColumn, 4);
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(v.CaretRow, 1);
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(v.TopRow, static_cast<uint32_t>(v.VisibleRows));
  EXPECT_EQ(view->verticalScrollBar()->value(), v.VisibleRows);
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(v.TopRow, 128u - v.VisibleRows);
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(v.TopRow, 0u);

  // The bars' arrows and thumb go through the grid.
  view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(v.TopRow, 1u);
  view->verticalScrollBar()->setSliderPosition(40);
  EXPECT_EQ(v.TopRow, 40u);
  EXPECT_EQ(v.CaretRow, 0);
  view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(v.ScrollColumn, 6);
  EXPECT_EQ(view->horizontalScrollBar()->value(), 6);
  view->horizontalScrollBar()->setSliderPosition(0);

  // A click on the third shown row's byte 2, low digit.
  const int cw = view->CharWidth();
  const int ch = view->CharHeight();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint((8 + 7) * cw + cw / 2, 3 * ch + ch / 2));
  EXPECT_EQ(v.CaretRow, 2);
  EXPECT_EQ(v.CaretColumn, 7);
  QTest::keyClick(view, Qt::Key_0);
  EXPECT_EQ(rig_.ops_.EncrBuffer[(40 + 2) * 16 + 2] & 0x0F, 0);
  // Typing sends nothing; Escape closes, sending the table.
  EXPECT_TRUE(rig_.Letters().empty());
  QTest::keyClick(view, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(rig_.Letters(), "YSS");  // the table, then the checksum with the EEPROM
  EXPECT_TRUE(rig_.window_.RectStored);
}

TEST_F(EncrWindowTest, ItsPlaceIsStoredByCloseOnly) {
  rig_.Select(TableDevice(0x40, 0x00));
  QPointer<EncrWndProc> w = Open();
  w->setGeometry(40, 50, 500, 300);
  QApplication::processEvents();
  // The system menu's close stores nothing and sends nothing.
  rig_.prog_->Log().Clear();
  Close(w);
  EXPECT_FALSE(rig_.window_.RectStored);
  EXPECT_TRUE(rig_.Letters().empty());

  w = Open();
  w->setGeometry(40, 50, 500, 300);
  QApplication::processEvents();
  w->MenuAction(encr_cmd::Close)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  ASSERT_TRUE(rig_.window_.RectStored);
  w = Open();
  EXPECT_EQ(w->geometry(), QRect(40, 50, 500, 300));
  Close(w);
}

TEST_F(EncrWindowTest, MenuCommandsRunTheirFileDialogs) {
  rig_.Select(TableDevice(0x40, 0x00));
  QPointer<EncrWndProc> w = Open();
  const std::string in = rig_.WriteFile("in.bin", std::string(64, '\x3C'));
  const std::string out = (rig_.folder_ / "out.bin").string();
  std::vector<bool> asked;
  w->SetPathAsker([&](bool save) -> std::optional<std::string> {
    asked.push_back(save);
    return save ? out : in;
  });
  w->MenuAction(encr_cmd::Load)->trigger();
  w->MenuAction(encr_cmd::Save)->trigger();
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  EXPECT_EQ(rig_.ReadFile(out), std::string(64, '\x3C'));
  EXPECT_EQ(rig_.files_.EncrFileName, in);

  // The real load dialog: its title, and a chosen file.
  w->SetPathAsker({});
  OnNextModal([&](QWidget* modal) {
    auto* files = dynamic_cast<QFileDialog*>(modal);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->windowTitle(), "Load File");
    EXPECT_TRUE(files->nameFilters().join(";").contains("Binary Files(*.bin)"));
    files->reject();
  });
  w->MenuAction(encr_cmd::Load)->trigger();
  Close(w);
}

TEST_F(EncrWindowTest, AFamilySevenDeviceHasNoProgramItem) {
  rig_.Select(TableDevice(0x40, 0x07));
  QPointer<EncrWndProc> w = Open();
  EXPECT_FALSE(w->MenuAction(encr_cmd::Program)->isEnabled());
  Close(w);
}

// The main window with the device of `pick` applied through its settings.
std::string SettingsFor(std::pair<uint32_t, uint32_t> pick) {
  return "0\n" + std::to_string(pick.first) + "\n" + std::to_string(pick.second) + "\n0\n0\n1\n0\n";
}

TEST(EncrWindowInMain, TheCommandsOpenItAsTheEncryptionWindow) {
  WindowRig r;
  MainWndProc& w = r.Start(SettingsFor(TableDevice(0x40, 0x00)));
  w.show();
  ASSERT_TRUE(w.MenuAction(cmd::Encryption)->isEnabled());
  for (int id : {cmd::Encryption, cmd::EncrWindow}) {
    bool seen = false;
    OnNextModal([&](QWidget* modal) {
      seen = true;
      EXPECT_EQ(modal->objectName(), "EncrWClass");
      EXPECT_EQ(modal->windowTitle(), "Encryption");
      EXPECT_FALSE(w.MenuAction(cmd::Encryption)->isEnabled());
      EXPECT_FALSE(w.ButtonAction(cmd::Encryption)->isEnabled());
      QApplication::setActiveWindow(modal);
      EXPECT_EQ(w.Active(), ActiveWindow::Encryption);
      // The main window's accelerators stay off over it.
      r.rig_.shown_.Clear();
      EXPECT_FALSE(r.S().Dispatch().Accelerator('P', w.Active()));
      EXPECT_TRUE(r.rig_.shown_.Shown().empty());
      auto* table = dynamic_cast<EncrWndProc*>(modal);
      ASSERT_NE(table, nullptr);
      QTest::keyClick(table->Grid(), Qt::Key_Escape);
    });
    r.S().MainCommand(id);
    EXPECT_TRUE(seen) << id;
    EXPECT_TRUE(w.MenuAction(cmd::Encryption)->isEnabled());
    EXPECT_TRUE(w.ButtonAction(cmd::Encryption)->isEnabled());
    EXPECT_EQ(w.Active() == ActiveWindow::Encryption, false);
  }
}

TEST(EncrWindowInMain, ItOpensOverTheClientAreaSizedInCharacters) {
  // The table's rows and three lines more, 60 characters wide, but never
  // less than its menu and bars need; the main window away from the
  // screen's corner, so a place not taken from it shows.
  for (auto [size, lines] : {std::pair{0x20u, 5}, std::pair{0x40u, 7}, std::pair{0x80u, 11}}) {
    SCOPED_TRACE(size);
    WindowRig r;
    MainWndProc& w = r.Start(SettingsFor(TableDevice(size, 0x00)));
    w.showNormal();
    w.setGeometry(120, 90, 640, 480);
    QApplication::processEvents();
    const QPoint client = w.centralWidget()->mapToGlobal(QPoint(0, 0));
    ASSERT_GT(client.y(), 90 + w.menuBar()->height());
    bool seen = false;
    OnNextModal([&](QWidget* modal) {
      seen = true;
      auto* table = dynamic_cast<EncrWndProc*>(modal);
      ASSERT_NE(table, nullptr);
      // The window's outer corner, as a window is placed.
      EXPECT_EQ(table->pos(), client + QPoint(10, 10));
      const int ch = table->Grid()->CharHeight();
      EXPECT_EQ(table->size(),
                QSize(60 * table->Grid()->CharWidth(), std::max(lines * ch, table->minimumSizeHint().height())));
      if (lines >= 7) {
        EXPECT_EQ(table->height(), lines * ch);
      }
      if (size == 0x40) Shot(table, "encr_window_place");
      QTest::keyClick(table->Grid(), Qt::Key_Escape);
    });
    r.S().MainCommand(cmd::Encryption);
    EXPECT_TRUE(seen);
  }
}

TEST(EncrWindowInMain, ADeviceWithoutATableOpensNothing) {
  WindowRig r;
  MainWndProc& w = r.Start();  // the first device, without a table
  ASSERT_EQ(r.rig_.ops_.CurrentDevice()->securityTableSize, 0u);
  r.rig_.shown_.Clear();
  for (int id : {cmd::EncrWindow, cmd::Eeprom}) r.S().MainCommand(id);
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_NE(top->objectName(), "EncrWClass");
  EXPECT_TRUE(r.rig_.shown_.Shown().empty());
  EXPECT_TRUE(w.isEnabled());
}

}  // namespace
}  // namespace zolvek::testing
