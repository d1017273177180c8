// The programmer program's start-up and exit. The start-up finds and opens
// the link, identifies the programmer (or lets the user go on offline, or
// quit), applies the saved device, prepares the buffer and the programmer,
// opens the status panel and runs the job steps; the exit writes the
// settings, says goodbye to the programmer and closes every link.
#pragma once

#include <string>

#include "programmer/ui/core/shell/command_dispatch.h"
#include "programmer/ui/core/shell/link_setup.h"

namespace zolvek {

// The main window's first title: "Zolvek.EXE--( V5.32A)".
std::string StartTitle();
// "%s--%s" of the program file name and a file's name, whatever their length.
std::string FileTitle(const std::string& programFile, const std::string& fileName);
// The title after a data file was loaded: FileTitle of the program's name.
std::string DataFileTitle(const std::string& fileName);
// The file-name part of a path: after its last '/' (all of it without one).
std::string FileNamePart(const std::string& path);
// The program directory of the module path (up to and with its last '/')
// and the settings path beside it. The program's name in the titles, the
// about box and the settings file's name is text::kProgramName whatever the
// executable is called (a launcher or a link starts it by another name), so
// every title names it alike.
void SplitProgramPath(const std::string& modulePath, ShellState& shell);

class StartUp {
public:
  StartUp(const ShellParts& parts, LinkSetup& link, CommandDispatcher& dispatch)
      : p_(parts), link_(link), dispatch_(dispatch) {}

  // The start-up after the main window exists. When it ends quitting, the
  // main window has been closed (and the exit has run).
  void Run();
  // The exit, once: settings written, 'Q' unless offline, every link that
  // is open closed, the USB library freed, the panels destroyed.
  void Exit();

private:
  // The identification and the user's choice on failure.
  void Connect();
  // The PC buffer; false (with its message) when it cannot be had.
  bool AllocateBuffer();
  // The monitor, the driver and the buffer when the programmer answered.
  void PrepareProgrammer();
  void RunJobSteps();

  ShellParts p_;
  LinkSetup& link_;
  CommandDispatcher& dispatch_;
  bool exited_ = false;
};

}  // namespace zolvek
