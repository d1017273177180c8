// The programmer's front end: the root that owns the link, the programmer's
// services and one manager per job, over the three states the application
// owns (LinkState, OpsState, ShellState):
//   StartUp            the start-up and the exit
//   CommandDispatcher  the commands, function keys and accelerators, and
//                      the commands the device enables
//   LinkSetup          the link: ports, USB, opening, identifying, closing
//   IoDefDialog        the link set-up dialog's logic
//   DeviceBoxTexts     the status panel's texts
//   HelpHookProc       who gets input while the programmer is busy
// The windows reach it through these managers; it reaches the windows
// through MainFrame, DialogHost, PanelView and the progress sinks.
#pragma once

#include <memory>
#include <string>

#include "platform/key_state.h"
#include "platform/port_access.h"
#include "programmer/link/buffer_transfers.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ui/core/shell/command_dispatch.h"
#include "programmer/ui/core/shell/help_hook.h"
#include "programmer/ui/core/shell/io_def_dialog.h"
#include "programmer/ui/core/shell/link_setup.h"
#include "programmer/ui/core/shell/settle_wait_scope.h"
#include "programmer/ui/core/shell/shell_parts.h"
#include "programmer/ui/core/shell/start_up.h"

namespace zolvek {

// What the program runs on: where COMn is, the parallel ports, the driver
// images, the keys. Tests give the simulated programmer's.
struct ShellPlatform {
  SerialOpener serial = OpenSystemSerial;
  platform::PortAccess* parallel = nullptr;  // null: no parallel port driver
  const DriverImageSource* images = nullptr;  // null: none
  platform::KeyState* keys = nullptr;  // null: no key is ever down
};

// The main window's services.
struct ShellHost {
  MainFrame* MainWindow = nullptr;
  DialogHost* dialogs = nullptr;
  StatusSink* status = nullptr;  // may be null
  SoundSink* sound = nullptr;  // may be null
};

// Sounds through the message service's beeps.
class MessageSounds final : public SoundSink {
public:
  void Tone(int hz, int ms) override;
  void SystemBeep(SystemSound sound) override;
};

class Shell {
public:
  // MainWindow and dialogs must be set.
  Shell(LinkState& link, OpsState& ops, ShellState& shell, const ShellPlatform& platform, const ShellHost& host);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell();

  LinkState& Link() { return link_; }
  OpsState& Ops() { return ops_; }
  ShellState& State() { return shell_; }

  // The programmer's services, for the dialogs.
  ProgrammerLink& ProgLink() { return programmerLink_; }
  Commands& Cmd() { return commands_; }
  Progress& Prog() { return progress_; }
  BufferServices& Buffers() { return buffers_; }
  BufferTransfers& Transfers() { return transfers_; }
  DeviceSelection& Devices() { return devices_; }
  OperationEngine& Engine() { return engine_; }
  platform::KeyState& Keys() { return *keys_; }
  const DriverImageSource& Images() const { return *images_; }

  // The managers.
  StartUp& Start() { return startUp_; }
  CommandDispatcher& Dispatch() { return dispatch_; }
  LinkSetup& LinkSet() { return linkSetup_; }
  DeviceBoxTexts& Panel() { return panel_; }
  HelpHookProc& Hook() { return hook_; }
  // A fresh model of the link set-up dialog.
  std::unique_ptr<IoDefDialog> NewIoDefDialog() { return std::make_unique<IoDefDialog>(parts_, linkSetup_); }

  // The handlers' names.
  void InitInstance() { startUp_.Run(); }
  void Destroy() { startUp_.Exit(); }
  void MainCommand(int id) { dispatch_.MainCommand(id); }

private:
  LinkState& link_;
  OpsState& ops_;
  ShellState& shell_;
  std::unique_ptr<DriverImageSource> noImages_;
  const DriverImageSource* images_;
  platform::NoKeys noKeys_;
  platform::KeyState* keys_;
  MessageSounds sounds_;
  // In this order: each takes the ones before it.
  ProgrammerLink programmerLink_;
  Commands commands_;
  UsbLibrary usb_;
  Progress progress_;
  DeviceBoxTexts panel_;
  BufferServices buffers_;
  BufferTransfers transfers_;
  DeviceSelection devices_;
  OperationEngine engine_;
  ShellParts parts_;
  LinkSetup linkSetup_;
  CommandDispatcher dispatch_;
  StartUp startUp_;
  HelpHookProc hook_;
  // A wait for the programmer's earlier work is said on the status bar,
  // unless an open window says it on its own line.
  SettleWaitScope statusLine_;
};

}  // namespace zolvek
