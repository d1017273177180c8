// The buffer editor from the main window, offscreen on the simulated
// programmer (the start-up's device keeps its buffer in the programmer, on
// COM): the command opens one editor over the client area and grays itself,
// the accelerators stay off while it is active, a loaded file shows in it,
// and Escape gives the command back.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "programmer/ui/core/shell/command_table.h"
#include "programmer/ui/qt/editor/editor_window.h"
#include "tests/programmer/ui/qt/window_rig.h"

namespace zolvek::testing {
namespace {

EditorWndProc* TheEditor(MainWndProc& w) { return w.findChild<EditorWndProc*>(QString(), Qt::FindDirectChildrenOnly); }

void Settle(EditorWndProc* editor) {
  for (int i = 0; i < 100 && editor->Model().Pending(); ++i) QTest::qWait(2);
  QApplication::processEvents();
}

std::vector<uint8_t>& Internal(ShellRig& rig) {
  std::vector<uint8_t>* b = nullptr;
  rig.prog_->Access([&](sim::programmer::Engine& e) { b = &e.InternalBuffer(); });
  return *b;
}

TEST(EditorCommand, OpensOneEditorOverTheProgrammersBuffer) {
  WindowRig r;
  MainWndProc& w = r.Start();
  w.show();
  auto& held = Internal(r.rig_);
  for (std::size_t i = 0; i < held.size(); ++i) held[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(r.rig_.ops_.BufferKind.IsInternal());

  w.MenuAction(cmd::Edit)->trigger();
  EditorWndProc* editor = TheEditor(w);
  ASSERT_NE(editor, nullptr);
  Settle(editor);
  EXPECT_FALSE(w.MenuAction(cmd::Edit)->isEnabled());
  EXPECT_EQ(editor->geometry().topLeft(), w.centralWidget()->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(editor->Model().Grid().Shown(1).substr(0, 24), "10 11 12 13 14 15 16 17-");
  // One editor at most.
  w.MenuAction(cmd::Edit)->trigger();
  EXPECT_EQ(w.findChildren<EditorWndProc*>().size(), 1);

  // While it is active the main window's accelerators are off; typing
  // writes through.
  QApplication::setActiveWindow(editor);
  EXPECT_EQ(w.Active(), ActiveWindow::Editor);
  r.rig_.shown_.Clear();
  EXPECT_FALSE(r.S().Dispatch().Accelerator('P', w.Active()));
  QTest::keyClicks(editor->Canvas(), "ab");
  EXPECT_EQ(held[0], 0xAB);
  EXPECT_TRUE(r.rig_.shown_.Shown().empty());

  QTest::keyClick(editor->Canvas(), Qt::Key_Escape);
  QTest::qWait(5);
  EXPECT_EQ(TheEditor(w), nullptr);
  EXPECT_TRUE(w.MenuAction(cmd::Edit)->isEnabled());
  EXPECT_NE(w.Active(), ActiveWindow::Editor);
  EXPECT_EQ(r.rig_.shellState_.Editor.EditorSavedView.CaretColumn, 3);
}

TEST(EditorCommand, ALoadedFileShowsInTheOpenEditor) {
  WindowRig r;
  MainWndProc& w = r.Start();
  w.show();
  w.MenuAction(cmd::Edit)->trigger();
  EditorWndProc* editor = TheEditor(w);
  ASSERT_NE(editor, nullptr);
  Settle(editor);
  const std::string path =
      std::filesystem::weakly_canonical(std::string(VX_FIXTURES_DIR) + "/../../samples/buffer/blink.hex").string();
  OnNextModal([&](QWidget* modal) {
    auto* files = dynamic_cast<QFileDialog*>(modal);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(path));
    OnNextModal([&](QWidget* format) {
      auto* list = format->findChild<QListWidget*>("ctl1121");
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains("Intel", Qt::CaseInsensitive)) list->setCurrentRow(i);
      format->findChild<QPushButton*>("IDOK")->click();
    });
    QMetaObject::invokeMethod(files, "accept");
  });
  w.MenuAction(cmd::LoadFile)->trigger();
  Settle(editor);
  const auto& held = Internal(r.rig_);
  char first[4];
  std::snprintf(first, sizeof first, "%02X ", held[0]);
  EXPECT_NE(held[0], 0x00);
  EXPECT_EQ(editor->Model().Grid().Shown(0).substr(0, 3), first);
  QApplication::setActiveWindow(editor);
  editor->Canvas()->setFocus();
  QTest::keyClick(editor->Canvas(), Qt::Key_Right);
  Shot(editor, "editor_blink");
  editor->close();
}

}  // namespace
}  // namespace zolvek::testing
