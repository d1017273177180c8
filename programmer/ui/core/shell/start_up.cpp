/*
 * Runs the programmer's start-up and exit and builds its window titles. Run keeps a fixed order:
 * the settings are read before the link is opened, so the saved kind and port decide what opens.
 * Connect then sets Offline or Quitting, and those two flags decide whether the buffer and
 * programmer are prepared and whether job steps run. Exit runs once and writes the settings before
 * the link is closed.
 */
#include "programmer/ui/core/shell/start_up.h"

#include <fstream>
#include <new>

#include "platform/messages.h"
#include "programmer/link/connection.h"
#include "programmer/link/downloads.h"
#include "programmer/ui/core/auto/job_commands.h"
#include "programmer/ui/core/shell/settings_file.h"
#include "programmer/ui/core/shell_texts.h"

namespace zolvek {

std::string StartTitle() { return std::string(text::kProgramName) + "--" + text::kVersionTitle; }

std::string FileTitle(const std::string& programFile, const std::string& fileName) {
  return programFile + "--" + fileName;
}

std::string DataFileTitle(const std::string& fileName) { return FileTitle(text::kProgramName, fileName); }

// A trailing '/' gives an empty name: "dir/" becomes "".
std::string FileNamePart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/opt/z/Zolvek.EXE" gives ProgramDir "/opt/z/" and SettingsFile "/opt/z/Zolvek.DAT"; with no '/'
// the directory is empty and the settings file is the bare name.
void SplitProgramPath(const std::string& modulePath, ShellState& shell) {
  const auto slash = modulePath.rfind('/');
  shell.ProgramDir = slash == std::string::npos ? "" : modulePath.substr(0, slash + 1);
  shell.SettingsFile = shell.ProgramDir + text::kSettingsFileName;
}

void StartUp::Connect() {
  LinkState& s = p_.link;
  const Identification id = link_.Identify(s.BaudIndex);
  if (id == Identification::Ok) {
    s.Offline = 0;
    InitProgrammer(p_.commands);
    return;
  }
  // NoAnswer shows the identification message; every other failure shows the PACK message.
  const char* text = id == Identification::NoAnswer ? text::kIdentificationError : text::kPackError;
  const platform::Answer answer = platform::Messages().Show(
      {text, text::kProgrammerStatus, platform::Buttons::OkCancel, platform::Icon::Question});
  // OK goes on offline. Any other answer closes the link and sets Quitting, and Run then closes
  // the main window.
  if (answer == platform::Answer::Ok) {
    s.Offline = 1;
  } else {
    link_.CloseLinkOfKind();
    p_.shell.Quitting = true;
  }
}

bool StartUp::AllocateBuffer() {
  try {
    p_.ops.AllocatePcBuffer();
    return true;
  } catch (const std::bad_alloc&) {
    platform::Messages().Show(
        {text::kBufferMemoryError, text::kProgrammerStatus, platform::Buttons::Ok, platform::Icon::Question});
    return false;
  }
}

void StartUp::PrepareProgrammer() {
  OpsState& ops = p_.ops;
  ops.ProgrammerReady = 1;
  LoadMonitor(p_.commands, p_.shell.ProgramDir);
  // If the monitor did not load, the driver, the buffer fill, the checksum and the programmer's
  // initialisation are all skipped.
  if (p_.link.NoMonitor != 0) return;
  link_.LoadDriver();
  p_.buffers.SelectBufferKind();
  // An SRAM card keeps what it holds.
  if (ops.BufferKind.IsPcMemory() || ops.BufferKind.IsInternal())
    p_.buffers.FillBufferRange(0, ops.BufferSizeBytes - 1, 0xFF);
  ops.BufferChecksumValue = p_.buffers.BufferChecksum(ops.BufferStart, ops.BufferEnd);
  InitProgrammer(p_.commands);
}

void StartUp::RunJobSteps() {
  ShellState& shell = p_.shell;
  const bool usable = !shell.Quitting && p_.link.Offline == 0;
  if (!shell.CommandLine.empty()) {
    const bool exists = std::ifstream(JobPathOf(shell.ProgramDir, shell.CommandLine)).good();
    if (exists && usable && p_.dialogs.Open(Dialog::StartJobFile)) shell.JobRan = true;
  }
  // The ask dialog only comes when the check mark is set and no command-line job ran, so at most
  // one job runs.
  if (usable && shell.JobEnabled != 0 && !shell.JobRan && p_.dialogs.Open(Dialog::StartJobAsk)) shell.JobRan = true;
}

void StartUp::Run() {
  LinkState& s = p_.link;
  ShellState& shell = p_.shell;
  p_.MainWindow.SetTitle(StartTitle());
  link_.ProbeComPorts();
  link_.BindUsb();
  ReadSettingsFile(s, p_.ops, shell);
  link_.FallBackToPresentCom();
  link_.UpdateComDisplay();
  p_.MainWindow.ShowMaximized();
  p_.MainWindow.SetJobChecked(shell.JobEnabled != 0);
  link_.FindUsb();
  link_.ScanParallelPorts();
  link_.OpenLinkOfKind();
  Connect();

  p_.ops.ProgrammerReady = 0;
  p_.devices.ApplySelectedDevice();
  dispatch_.RefreshEnables();
  // A failed allocation quits even when the programmer answered.
  if (!AllocateBuffer()) shell.Quitting = true;
  if (!shell.Quitting && s.Offline == 0) PrepareProgrammer();

  p_.panel.InitDialog();
  p_.MainWindow.CreateStatusPanel();
  RunJobSteps();

  p_.buffers.ShowBufferChecksum();
  p_.MainWindow.Focus();
  if (shell.Quitting) {
    p_.MainWindow.Close();
    return;
  }
  if (!shell.JobRan) ShowMemoryMapping(p_.ops, &p_.panel);
}

void StartUp::Exit() {
  // Repeat calls do nothing.
  if (exited_) return;
  exited_ = true;
  // The check mark is read back from the window, so the saved value follows the user's last
  // choice.
  p_.shell.JobEnabled = p_.MainWindow.JobChecked() ? 1 : 0;
  WriteSettingsFile(p_.link, p_.ops, p_.shell);
  link_.SendQuit();
  link_.Shutdown();
  p_.MainWindow.DestroyPanels();
  p_.panel.Attach(nullptr);
}

}  // namespace zolvek
