// "EncrWClass": the encryption and EEPROM table window, a view over
// EncrTable. A top-level window owned by the main window, titled "Encryption"
// or "EEPROM", with its menu "EncrMenu" (Load, Save, Program, Close) and a
// grid with both scroll bars drawn in the fixed-pitch font. It opens over
// the owner's client area, sized in characters of that font, until Close
// stores a place of its own (see EncrWindowLines). It blocks input
// to the main window while it exists (application-modal), as the main window
// is disabled meanwhile.
//
// RunEncrWindow opens it for the dialog table and returns when it is gone,
// so the command that opened it behaves as a modal one.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "programmer/ui/core/editor/encr_table.h"
#include "programmer/ui/qt/wait_cursor.h"

class QAction;
class QMenuBar;

namespace zolvek {

class MainWndProc;

// The grid of the table: label and data columns, the caret, both bars.
class EncrGridView final : public QAbstractScrollArea {
  Q_OBJECT

public:
  EncrGridView(EncrTable& table, QWidget* parent);

  int CharWidth() const { return charWidth_; }
  int CharHeight() const { return charHeight_; }
  // The bars brought in line with the grid.
  void SyncBars();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void VerticalAction(int action);
  void HorizontalAction(int action);
  void Changed();

  EncrTable& table_;
  QFont font_;
  int charWidth_ = 8;
  int charHeight_ = 16;
  int ascent_ = 12;
};

class EncrWndProc final : public QWidget, private EncrTableHost {
  Q_OBJECT

public:
  // main: the main window, whose "e&Ncryption" command and input the table
  // turns off while it lives (null: none, for tests).
  EncrWndProc(const EncrTableParts& parts, MainWndProc* main, QWidget* owner);
  ~EncrWndProc() override;

  EncrTable& Table() { return *table_; }
  EncrGridView* Grid() const { return grid_; }
  QMenuBar* Menu() const { return menu_; }
  QAction* MenuAction(int id) const;

  // The file dialogs, replaceable for tests: (save) -> the path or nothing.
  using PathAsker = std::function<std::optional<std::string>(bool save)>;
  void SetPathAsker(PathAsker asker) { asker_ = std::move(asker); }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // EncrTableHost
  void EnableEncryptionCommand(bool enabled) override;
  void EnableMainWindow(bool enabled) override;
  void EnableProgramItem(bool enabled) override;
  void MoveWindow(const WindowRect& rect) override;
  WindowRect CurrentRect() const override;
  std::optional<std::string> AskLoadPath() override { return Ask(false); }
  std::optional<std::string> AskSavePath() override { return Ask(true); }
  void DestroyWindow() override;
  void SetBusyCursor(bool busy) override;

  std::optional<std::string> Ask(bool save);

  MainWndProc* main_;
  QMenuBar* menu_ = nullptr;
  std::map<int, QAction*> actions_;
  bool programEnabled_ = true;
  std::unique_ptr<EncrTable> table_;
  EncrGridView* grid_ = nullptr;
  PathAsker asker_;
  WaitCursor waitCursor_;
};

// Opens the window for the device in use (nothing for a device without a
// table), registers it with the main window, and returns once it is gone;
// false when it did not open.
bool RunEncrWindow(const EncrTableParts& parts, MainWndProc& main);

}  // namespace zolvek
