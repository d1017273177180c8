// The buffer editor window ("Editor", window class EditorWClass), a thin
// view over BufferEditor: the menu EditorMenu (actions named ctlNNNN by
// their ids), the grid drawn in the system fixed-pitch font, both scroll
// bars, the keys, characters and the mouse.
//
// Reads of a programmer-held buffer that the editor asks for (its first
// rows, page and thumb scrolls, after a dialog, after Refresh) run from the
// event loop just after the request, never inside a paint; the window
// repaints while they run (the link lets it) and shows the rows not read
// yet, or whose read failed, as "--".
//
// A request is served only while the link is free: linkInUse (when given)
// tells that another window's exchange is running and pumps the event
// queue; the request then waits for it.
//
// OpenEditorWindow is the one way in. The owner (the main window) grays and
// enables its "&Edit Programmer Buffer" through the callback, tracks the
// window as EditorWindow until it is destroyed (QObject::destroyed), calls
// RepaintBuffer after it changed the buffer, and closes the window before
// the parts it was given go.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "programmer/ui/core/editor/buffer_editor.h"
#include "programmer/ui/qt/wait_cursor.h"

class QAction;
class QMenuBar;
class QScrollBar;

namespace zolvek {

class EditorCanvas;

class EditorWndProc final : public QWidget, private EditorHost {
  Q_OBJECT

public:
  EditorWndProc(const EditorParts& parts, std::function<void(bool)> enableEditCommand, QWidget* owner,
                std::function<bool()> linkInUse = {});
  ~EditorWndProc() override;

  BufferEditor& Model() { return *model_; }
  QWidget* Canvas() const;
  QScrollBar* VerticalBar() const { return vertical_; }
  QScrollBar* HorizontalBar() const { return horizontal_; }
  QMenuBar* Menu() const { return menu_; }
  QAction* MenuAction(int id) const;
  int CharWidth() const { return EditorCharWidth; }
  int CharHeight() const { return EditorCharHeight; }

  // The buffer changed elsewhere (a file was loaded): the shown rows are
  // read again and repainted.
  void RepaintBuffer();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  friend class EditorCanvas;

  // EditorHost
  void EnableEditCommand(bool enabled) override;
  void RunDialog(EditorDialog dialog) override;
  void DestroyWindow() override;
  void SetBusyCursor(bool busy) override;

  // After input: the bars follow the view, a request is served soon, the
  // grid repaints.
  void Changed();
  void QueueServe(int ms);
  void Serve();
  void SyncBars();
  void VerticalAction(int action);
  void HorizontalAction(int action);

  EditorParts parts_;
  std::function<void(bool)> enableEditCommand_;
  std::function<bool()> linkInUse_;
  std::unique_ptr<BufferEditor> model_;
  EditorCanvas* canvas_ = nullptr;
  QScrollBar* vertical_ = nullptr;
  QScrollBar* horizontal_ = nullptr;
  QMenuBar* menu_ = nullptr;
  std::map<int, QAction*> actions_;
  // The fixed-pitch font's character width and height, taken at creation.
  int EditorCharWidth = 8;
  int EditorCharHeight = 16;
  bool serveQueued_ = false;
  bool syncing_ = false;
  WaitCursor waitCursor_;
};

// "&Edit Programmer Buffer": the editor over the owner's client area (the
// central widget of a main window), shown and active. enableEditCommand(false)
// comes at once, (true) when the window is destroyed.
EditorWndProc* OpenEditorWindow(const EditorParts& parts, QWidget* owner, std::function<void(bool)> enableEditCommand,
                                std::function<bool()> linkInUse = {});

}  // namespace zolvek
