/*
 * Maps each Dialog id to an opener, which wraps the main window and the shell in a small host
 * adapter and then runs the matching dialog or window over the main window. The adapters
 * (SetUpHost, OperationHost, ConfigHost) live on the opener's stack for one call. They pass on the
 * busy cursor, the status panel and the programmer's busy test. kDialogRoutes is indexed directly
 * by the enum value, and a compile-time check keeps it complete and in order. DialogTable::Open
 * works only after SetShell, builds a DialogContext for the call and hands it to the opener.
 */
#include "programmer/ui/qt/shell/dialog_table.h"

#include <QAction>
#include <QPointer>
#include <array>

#include "programmer/ui/core/shell/shell.h"
#include "programmer/ui/core/files/buffer_file_commands.h"
#include "programmer/ui/core/shell_texts.h"
#include "programmer/ui/core/auto/job_commands.h"
#include "programmer/ui/qt/shell/about_box.h"
#include "programmer/ui/qt/auto/auto_box.h"
#include "programmer/ui/qt/operations/compare_box.h"
#include "programmer/ui/qt/config/config_dialogs.h"
#include "programmer/ui/qt/shell/device_box.h"
#include "programmer/ui/qt/shell/device_dialog.h"
#include "programmer/ui/qt/editor/editor_window.h"
#include "programmer/ui/qt/editor/encr_window.h"
#include "programmer/ui/qt/operations/erase_box.h"
#include "programmer/ui/qt/shell/io_def_box.h"
#include "programmer/ui/qt/operations/lock_boxes.h"
#include "programmer/ui/qt/shell/main_wnd.h"
#include "programmer/ui/qt/operations/program_box.h"
#include "programmer/ui/qt/auto/qt_job_host.h"
#include "programmer/ui/qt/shell/range_dialog.h"
#include "programmer/ui/qt/operations/signature_box.h"
#include "programmer/ui/qt/operations/simple_box.h"
#include "programmer/ui/qt/wait_cursor.h"

namespace zolvek {

namespace {

// The shell makes a fresh IoDefDialog model for each opening, and the box owns it. The result is
// true whether the user pressed OK or Cancel.
bool IoDefBoxProc(DialogContext& c, Dialog) {
  IoDefBox box(c.shell.NewIoDefDialog(), &c.main);
  box.exec();
  return true;
}

// The about texts are read at opening from the command state and the current device. The opener
// always reports true.
bool AboutBoxProc(DialogContext& c, Dialog) {
  AboutBox box(ReadAboutTexts(c.shell.Cmd(), c.shell.Ops().CurrentDevice(), text::kProgramName), &c.main);
  box.exec();
  return true;
}

// What the device and range dialogs need of the main window.
class SetUpHost final : public DeviceDialogHost, public RangeDialogHost {
public:
  // The host keeps a reference to the DialogContext, which exists only for the duration of
  // DialogTable::Open, so the host must not outlive the opener that made it.
  explicit SetUpHost(DialogContext& c) : c_(c) {}
  // The shell's panel sink is offered only while the main window has a status panel widget;
  // otherwise the dialogs get null and have no panel to report to.
  StatusPanelSink* Panel() override { return c_.main.Panel() ? &c_.shell.Panel() : nullptr; }
  void SetBusyCursor(bool busy) override { cursor_.Set(busy); }
  const DriverImageSource& DriverImages() override { return c_.shell.Images(); }
  Progress& DriverProgress() override { return c_.shell.Prog(); }
  // The panel widget's own origin mapped to screen coordinates; nullopt when no panel exists, for
  // example after DestroyPanels.
  std::optional<ScreenPoint> StatusPanelTopLeft() override {
    const DeviceBoxProc* panel = c_.main.Panel();
    if (!panel) return std::nullopt;
    const QPoint at = panel->mapToGlobal(QPoint(0, 0));
    return ScreenPoint{at.x(), at.y()};
  }

private:
  DialogContext& c_;
  WaitCursor cursor_;
};

// What the operation dialogs need of the main window: the hourglass, the
// status panel, the system beep, and whether the programmer is busy.
class OperationHost final : public OperationDialogHost {
public:
  explicit OperationHost(DialogContext& c) : c_(c) {}
  void SetBusyCursor(bool busy) override { cursor_.Set(busy); }
  StatusPanelSink* Panel() override { return c_.main.Panel() ? &c_.shell.Panel() : nullptr; }
  SoundSink* Sound() override { return &sounds_; }
  // The same Hook().Busy() test that the key filter uses to swallow input.
  bool Busy() override { return c_.shell.Hook().Busy(); }

private:
  DialogContext& c_;
  MessageSounds sounds_;
  WaitCursor cursor_;
};

using OperationEntry = bool (*)(OperationEngine&, OperationDialogHost&, QWidget*);

// An operation dialog, by its entry point, over the main window.
bool RunOperation(DialogContext& c, OperationEntry entry) {
  // The host is built on the stack, lives only for the entry call, and the entry's result is
  // passed back unchanged.
  OperationHost host(c);
  return entry(c.shell.Engine(), host, &c.main);
}

// These eleven openers differ only in the entry point they pass; the comparison below also needs
// the transfers, so it cannot use the OperationEntry signature.
bool OpenReadBox(DialogContext& c, Dialog) { return RunOperation(c, ReadBoxProc); }
bool OpenVerifyBox(DialogContext& c, Dialog) { return RunOperation(c, VerifyBoxProc); }
bool OpenBlankBox(DialogContext& c, Dialog) { return RunOperation(c, BlankBoxProc); }
bool OpenEraseBox(DialogContext& c, Dialog) { return RunOperation(c, EraseBoxProc); }
bool OpenBlockErase(DialogContext& c, Dialog) { return RunOperation(c, BlockEraseProc); }
bool OpenProgramBox(DialogContext& c, Dialog) { return RunOperation(c, ProgramBoxProc); }
bool OpenLockBitBox(DialogContext& c, Dialog) { return RunOperation(c, LockBitBoxProc); }
bool OpenMultiLockBit(DialogContext& c, Dialog) { return RunOperation(c, MultiLockBitProc); }
bool OpenLockBitStatus(DialogContext& c, Dialog) { return RunOperation(c, LockBitStatusProc); }
bool OpenLockBitSbStatus(DialogContext& c, Dialog) { return RunOperation(c, LockBitSbStatusProc); }
bool OpenSignatureBox(DialogContext& c, Dialog) { return RunOperation(c, SignatureBoxProc); }

// Same host as the other operations, plus the shell's transfers, which only the comparison takes.
bool OpenCompareBox(DialogContext& c, Dialog) {
  OperationHost host(c);
  return CompareBoxProc(c.shell.Engine(), c.shell.Transfers(), host, &c.main);
}

// The load and save commands receive the pieces of shell state they work on, as one bundle built
// anew on each call.
BufferFileParts FileParts(DialogContext& c) {
  Shell& s = c.shell;
  return {s.Ops(), s.State().Files, s.Cmd(), s.Transfers(), s.Buffers(), s.Prog()};
}

// Load and save always report true; the outcome of the file command is not passed back through the
// table.
bool OpenLoadFile(DialogContext& c, Dialog) {
  LoadFileCommand(FileParts(c), c.main.FileHost());
  return true;
}

bool OpenSaveFile(DialogContext& c, Dialog) {
  SaveFileCommand(FileParts(c), c.main.FileHost());
  return true;
}

// The busy test is a lambda that captures the shell by reference, so the auto dialog asks the hook
// at the moment it needs to rather than when the bundle is built.
AutoBoxParts AutoParts(DialogContext& c) {
  Shell& s = c.shell;
  return {s.Engine(), s.Transfers(), [&s] { return s.Hook().Busy(); }};
}

void RunAuto(DialogContext& c, AutoProcedure procedure) { RunAutoDialog(procedure, AutoParts(c), &c.main); }

// Three Dialog ids share this opener and the id picks the procedure: AutoBoxConfig runs Config,
// AutoBoxBlock runs Block, and anything else (AutoBox) runs General.
bool OpenAutoBox(DialogContext& c, Dialog dialog) {
  RunAuto(c, dialog == Dialog::AutoBoxConfig  ? AutoProcedure::Config
             : dialog == Dialog::AutoBoxBlock ? AutoProcedure::Block
                                              : AutoProcedure::General);
  return true;
}

JobFileParts JobParts(DialogContext& c) {
  Shell& s = c.shell;
  return {s.Ops(), s.State().Files, s.State().Spare, s.Cmd(), s.Transfers(), s.Buffers(), s.Prog()};
}

// The panel sink is null when there is no status panel. The callback lets a job open an auto
// dialog through RunAuto. It captures the context by reference, so the host may be used only
// within the opener.
QtJobHost JobHost(DialogContext& c) {
  return QtJobHost(&c.main, c.main.Panel() ? &c.shell.Panel() : nullptr, c.shell.Images(),
                   [&c](AutoProcedure procedure) { RunAuto(c, procedure); });
}

// Only a return of 1 from LoadJobFile counts as success; any other value gives false.
bool OpenLoadJob(DialogContext& c, Dialog) {
  QtJobHost host = JobHost(c);
  return LoadJobFile(JobParts(c), host) == 1;
}

bool OpenSaveJob(DialogContext& c, Dialog) {
  QtJobHost host = JobHost(c);
  return SaveJobFile(JobParts(c), host) == 1;
}

// The job file's path comes from the program directory and the command line kept in the shell
// state.
bool OpenStartJobFile(DialogContext& c, Dialog) {
  QtJobHost host = JobHost(c);
  const ShellState& s = c.shell.State();
  return RunJobFile(JobParts(c), host, JobPathOf(s.ProgramDir, s.CommandLine));
}

bool OpenStartJobAsk(DialogContext& c, Dialog) {
  QtJobHost host = JobHost(c);
  return RunAskedJob(JobParts(c), host);
}

// The device dialog and the structure editor share SetUpHost, which serves both DeviceDialogHost
// and RangeDialogHost.
bool OpenMfrTypeBox(DialogContext& c, Dialog) {
  SetUpHost host(c);
  return MfrTypeBoxProc(c.shell.Ops(), c.shell.Cmd(), host, &c.main);
}

bool OpenEditStruct(DialogContext& c, Dialog) {
  SetUpHost host(c);
  return EditStructProc(c.shell.Ops(), c.shell.Cmd(), host, &c.main);
}

// What the configuration dialogs need of the main window.
class ConfigHost final : public ConfigDialogHost {
public:
  // Only the busy cursor and the programmer's busy test are offered to configuration dialogs.
  explicit ConfigHost(DialogContext& c) : c_(c) {}
  void SetBusyCursor(bool busy) override { cursor_.Set(busy); }
  bool ProgrammerBusy() const override { return c_.shell.Hook().Busy(); }

private:
  DialogContext& c_;
  WaitCursor cursor_;
};

bool OpenConfig(DialogContext& c, Dialog) {
  ConfigHost host(c);
  return RunConfigDialog(c.shell.Engine(), host, &c.main);
}

bool OpenVoltageBox(DialogContext& c, Dialog) {
  ConfigHost host(c);
  return VoltageBoxProc(c.shell.Engine(), host, &c.main);
}

// The buffer editor: one at most (a device set-up may enable the command
// again while it is open); registered as EditorWindow, and repainted after
// a file was loaded, while it lives.
bool OpenEditor(DialogContext& c, Dialog) {
  MainWndProc& main = c.main;
  // Only direct children of the main window are searched. An editor that is already open is
  // brought to the front and the opener reports true without creating a second one.
  if (auto* open = main.findChild<EditorWndProc*>(QString(), Qt::FindDirectChildrenOnly)) {
    open->activateWindow();
    return true;
  }
  Shell& s = c.shell;
  const EditorParts parts{s.Ops(), s.Link(), s.Transfers(), s.Buffers(), s.Prog(), s.State().Editor};
  // The first callback sets the Edit-buffer menu item's enabled state. On true it also clears the
  // editor registration and the file host's repaint hook. The second callback tells the editor the
  // programmer is occupied while the hook is pumping or an operation is in progress.
  EditorWndProc* editor = OpenEditorWindow(parts, &main, [&main](bool enabled) {
    if (QAction* item = main.MenuAction(kEditBufferCommand)) item->setEnabled(enabled);
    if (!enabled) return;
    main.SetEditorWindow(nullptr);
    main.FileHost().SetEditorRepaint({});
  }, [&s] { return s.Hook().Pumping() || s.Ops().OperationBusy != 0; });
  // Registering the editor lets Active() report it, so the main window's accelerators know it is
  // in front.
  main.SetEditorWindow(editor);
  // The QPointer becomes null when the editor is deleted, so a later file load skips the repaint
  // instead of calling into a destroyed window.
  main.FileHost().SetEditorRepaint([weak = QPointer<EditorWndProc>(editor)] {
    if (weak) weak->RepaintBuffer();
  });
  return true;
}

// The encryption table window gets its own parts bundle and the main window itself rather than a
// host adapter.
bool OpenEncrWindow(DialogContext& c, Dialog) {
  Shell& s = c.shell;
  const EncrTableParts parts{s.Ops(), s.State().Files, s.State().Encr, s.Cmd(), s.Engine(), s.Buffers()};
  return RunEncrWindow(parts, c.main);
}

// Pairs an id with its opener so the compile-time check can compare each row's id with its
// position.
struct DialogRoute {
  Dialog dialog;
  DialogOpener open;
};

// One entry per Dialog, in the enum's order.
constexpr DialogRoute kDialogRoutes[] = {
    {Dialog::LoadFile, OpenLoadFile},
    {Dialog::SaveFile, OpenSaveFile},
    {Dialog::LoadJob, OpenLoadJob},
    {Dialog::SaveJob, OpenSaveJob},
    {Dialog::Editor, OpenEditor},
    {Dialog::MfrTypeBox, OpenMfrTypeBox},
    {Dialog::ReadBox, OpenReadBox},
    {Dialog::VerifyBox, OpenVerifyBox},
    {Dialog::BlankBox, OpenBlankBox},
    {Dialog::EraseBox, OpenEraseBox},
    {Dialog::BlockErase, OpenBlockErase},
    {Dialog::ProgramBox, OpenProgramBox},
    {Dialog::CompareBox, OpenCompareBox},
    {Dialog::LockBitBox, OpenLockBitBox},
    {Dialog::MultiLockBit, OpenMultiLockBit},
    {Dialog::EncrWindow, OpenEncrWindow},
    {Dialog::Config, OpenConfig},
    {Dialog::AutoBox, OpenAutoBox},
    {Dialog::AutoBoxConfig, OpenAutoBox},
    {Dialog::AutoBoxBlock, OpenAutoBox},
    {Dialog::IoDefBox, IoDefBoxProc},
    {Dialog::EditStruct, OpenEditStruct},
    {Dialog::AboutBox, AboutBoxProc},
    {Dialog::VoltageBox, OpenVoltageBox},
    {Dialog::LockBitStatus, OpenLockBitStatus},
    {Dialog::LockBitSbStatus, OpenLockBitSbStatus},
    {Dialog::SignatureBox, OpenSignatureBox},
    {Dialog::StartJobFile, OpenStartJobFile},
    {Dialog::StartJobAsk, OpenStartJobAsk},
};

// True only when the table has exactly kDialogCount rows, row i holds the Dialog whose value is i,
// and every opener is non-null. Swapping two rows, for example, fails compilation.
constexpr bool EveryDialogInOrder() {
  if (std::size(kDialogRoutes) != static_cast<std::size_t>(kDialogCount)) return false;
  for (std::size_t i = 0; i < std::size(kDialogRoutes); ++i) {
    if (static_cast<std::size_t>(kDialogRoutes[i].dialog) != i || !kDialogRoutes[i].open) return false;
  }
  return true;
}
// Because of this check, OpenerOf can index the array by the enum value without a search.
static_assert(EveryDialogInOrder(), "kDialogRoutes needs one entry per Dialog, in the enum's order");

}  // namespace

// The enum value is used as the array index, which the static_assert above keeps in step with the
// routes.
DialogOpener DialogTable::OpenerOf(Dialog dialog) { return kDialogRoutes[static_cast<std::size_t>(dialog)].open; }

bool DialogTable::Open(Dialog dialog) {
  // Before SetShell is called, or after it is given null, nothing is opened and the call reports
  // false.
  if (!shell_) return false;
  // The context holds references only and is rebuilt for each call, so any adapters the opener
  // makes from it end with the call.
  DialogContext context{main_, *shell_};
  return OpenerOf(dialog)(context, dialog);
}

}  // namespace zolvek
