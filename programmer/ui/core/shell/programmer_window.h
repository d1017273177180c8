// One window's use of the programmer, with the rules every window shares
// decided here once, so that no window has to remember them:
// - Opening and closing need no programmer, so they never wait for one still
//   at work on what an ESC-ended wait left it (Commands::Unowed): while it
//   owes, Opens() puts the window's preparing command off and Closes() sends
//   nothing; the debt stays for the next command that needs the programmer.
//   The start-key poll never waits either.
// - Every other command made while the window is open first waits for that
//   work, and the wait is said: on the window's own line where it has one
//   (`showWait`, from the moment the window is open: what it does before, it
//   does while the user still looks at the main window), else on the line
//   the window's owner installed (the main window's status bar, see Shell).
//   ESC ends that wait, and ends the command even when the work ends within
//   ESC's grace (ProgrammerLink): BeginRun then gives 1 with UserEnded(),
//   nothing of the Run has gone out, and the window says it is the user's.
// - The preparing command ('T' 6) is the window's own: put off, it goes out
//   before the window's first command (BeginRun, PollStartKey), and a window
//   that closes drops it. A failed one does not go unsaid: BeginRun stops
//   there with its LinkStatus (the Run then meets the same link and says so
//   in its own words), and it stays due for the next Run or poll.
#pragma once

#include <functional>
#include <optional>

#include "programmer/link/commands.h"
#include "programmer/ui/core/shell/settle_wait_scope.h"

namespace zolvek {

class ProgrammerWindow {
public:
  // showWait: the window's own line for a wait on earlier work; null: the
  // line under it says it.
  explicit ProgrammerWindow(Commands& commands, WaitLines::Show showWait = {});
  ProgrammerWindow(const ProgrammerWindow&) = delete;
  ProgrammerWindow& operator=(const ProgrammerWindow&) = delete;

  // The window is open: its line says waits from now on, and, when it
  // prepares, its preparing command goes out (put off while the programmer
  // owes, or when it failed).
  void Opens(bool prepares = true);
  // Before a Run's own commands: the put-off preparing command, the Auto
  // run mode ('N' 0 1) when autoRun, then the idle command. 0 sent; 1 not,
  // LinkStatus or UserEnded says why.
  int BeginRun(bool autoRun = false);
  // Whether the user ended the last BeginRun (ESC while it waited).
  bool UserEnded() const { return userEnded_; }
  // The start-key poll (Commands::PollStartKey), after the put-off preparing
  // command once nothing is owed. 1 pressed.
  int PollStartKey();
  // The window closes: the idle command unless the programmer owes; a
  // put-off preparing command is dropped.
  void Closes();

private:
  // The preparing command with LinkStatus set; its framing status. A failed
  // one stays due.
  int Prepare();

  Commands& commands_;
  WaitLines::Show showWait_;
  std::optional<SettleWaitScope> line_;
  bool preparePending_ = false;
  bool userEnded_ = false;
};

}  // namespace zolvek
