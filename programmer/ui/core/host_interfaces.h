// The services of the main window and its panels that the front end's
// managers use. The Qt windows implement them; tests implement them with
// fakes. The progress sinks (StatusSink, SoundSink) are the link's own, in
// programmer/link/progress.h.
#pragma once

#include <string>

#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/shell/dialog_routes.h"

namespace zolvek {

// The main window.
class MainFrame {
public:
  virtual ~MainFrame() = default;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void ShowMaximized() = 0;
  // The check mark of "Enable Job Function".
  virtual void SetJobChecked(bool checked) = 0;
  virtual bool JobChecked() const = 0;
  // A menu item enabled or grayed; a tool button enabled and shown, or
  // disabled and hidden (ids without a menu item or button are ignored).
  virtual void EnableMenuItem(int id, bool enabled) = 0;
  virtual void ShowButton(int id, bool shown) = 0;
  // The modeless status panel, its tool bar and progress bar.
  virtual void CreateStatusPanel() = 0;
  virtual void DestroyPanels() = 0;
  virtual void Focus() = 0;
  // Destroys the main window; the exit runs then.
  virtual void Close() = 0;
  // The hourglass; false restores the previous cursor.
  virtual void SetBusyCursor(bool busy) = 0;
};

// Opens a dialog or window modally (windows: creates them) and tells whether
// it did its job (for the start-up's job steps: whether a job ran).
class DialogHost {
public:
  virtual ~DialogHost() = default;
  virtual bool Open(Dialog dialog) = 0;
};

// The status panel's items, by their numbers (status_panel.h).
class PanelView {
public:
  virtual ~PanelView() = default;
  virtual void SetItem(int item, const std::string& text) = 0;
};

}  // namespace zolvek
