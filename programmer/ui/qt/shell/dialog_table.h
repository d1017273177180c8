// Where the commands' dialogs and windows are opened: one table, one entry
// per Dialog id (dialog_routes.h), each entry a function that opens its
// dialog modally (a window: creates it) and tells whether it did its job.
// An entry not built yet shows a plain box saying so. A new dialog plugs in
// by writing its opener, bool OpenX(DialogContext&, Dialog), and putting it
// in its entry of kDialogRoutes in dialog_table.cpp: nothing else changes.
//
// What every dialog and window that runs programmer work must keep to:
// - a timer (the 300 ms key polls) does nothing while Hook().Busy() is true;
// - the windows repaint during an operation only through the InputGuard's
//   pump (the link's BetweenPasses and the progress points), never through
//   a nested event loop of the dialog's own;
// - the editor and the table window register with SetEditorWindow /
//   SetEncrWindow while open, so the main accelerators stay off over them.
#pragma once

#include "programmer/ui/core/shell/dialog_routes.h"
#include "programmer/ui/core/host_interfaces.h"

class QWidget;

namespace zolvek {

class Shell;
class MainWndProc;

struct DialogContext {
  MainWndProc& main;  // the owner of every dialog
  Shell& shell;  // the states, the programmer's services, the managers
};

using DialogOpener = bool (*)(DialogContext& context, Dialog dialog);

class DialogTable final : public DialogHost {
public:
  explicit DialogTable(MainWndProc& main) : main_(main) {}
  void SetShell(Shell* shell) { shell_ = shell; }
  bool Open(Dialog dialog) override;
  // The opener in force for a dialog.
  static DialogOpener OpenerOf(Dialog dialog);

private:
  MainWndProc& main_;
  Shell* shell_ = nullptr;
};

}  // namespace zolvek
