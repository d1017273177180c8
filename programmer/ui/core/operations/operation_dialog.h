// What every operation dialog shares (program, read, blank check, verify,
// compare, erase, lock bits, signature): the programmer is prepared when the
// dialog opens; a 300 ms tick runs the dialog's Run when the Y key or the
// programmer's start key was pressed; each Run tells the programmer first
// (idle command) and shows the wait cursor; results are drawn on the message
// and counter fields, failures in dark red with the error beep, successes
// with the OK beep and the pass command.
//
// A dialog's logic lives in a subclass (DoRun); the Qt dialogs only show its
// fields and pass on the user's clicks.
//
// Choices where the program's own rules are silent:
// - Run, Tick and Close do nothing while a Run is in progress (a timer or a
//   click that reaches the dialog from inside an operation's event pumping);
//   Close then reports that the dialog stays. Tick does nothing either while
//   the host says the programmer is busy.
// - Y presses are forgotten when a Run begins and when it ends: input during
//   a Run is swallowed, and a Y typed into it must not start another Run.
// - After a start-key poll that got no answer the dialog stops polling the
//   programmer for kStartKeyPause ticks, so a dead link does not hold the
//   window in a prompt wait three times a second; the Y key still works.
// - The programmer's part of opening, the start-key poll, a Run's first
//   command and closing follow the rules every window shares
//   (ProgrammerWindow): opening and closing never wait for a programmer still
//   at work on what an ESC-ended wait left it, nor does a tick; a Run waits,
//   with kSettleWaitLine on the message field's first line meanwhile (the
//   line it hid comes back after), and ESC ends that wait. A Run so ended
//   sends nothing of its own: its lines give way to the dialog's own text for
//   an operation the user ended (UserEndLine), in the failure colour with
//   the error beep.
// - One OperationScope spans the whole Run, its first command included, so
//   ESC in that command's wait ends the Run as the user's at once.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/link/progress.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ops/status_panel.h"
#include "programmer/ui/core/operations/text_field.h"
#include "programmer/ui/core/shell/programmer_window.h"

namespace zolvek {

// What the operation dialogs need of the rest of the program. Message boxes
// go through platform::Messages(); progress, status text and the OK and
// error beeps through the engine's Progress.
class OperationDialogHost {
public:
  virtual ~OperationDialogHost() = default;
  // The hourglass (true) and back (false).
  virtual void SetBusyCursor(bool busy) = 0;
  // The status panel's fields (the checksum after a read); null when closed.
  virtual StatusPanelSink* Panel() = 0;
  // The system sounds (the default beep that some dialogs give); null: none.
  virtual SoundSink* Sound() = 0;
  // The programmer is busy: an exchange or an operation is under way, or an
  // aborted one has not yet handed the windows back. The key polls wait.
  virtual bool Busy() = 0;
};

// KeyPollPeriod.
inline constexpr int kKeyPollPeriodMs = 300;
// Ticks without a start-key poll after one that got no answer (about 3 s).
inline constexpr int kStartKeyPause = 10;

// "%06lX".
std::string OperationAddressText(uint32_t address);
// n blanks.
inline std::string Blanks(std::size_t n) { return std::string(n, ' '); }

class OperationDialog {
public:
  OperationDialog(OperationEngine& engine, OperationDialogHost& host)
      : e_(engine), host_(host), window_(engine.Cmd(), [this](bool waiting) { ShowSettleWait(waiting); }) {}
  virtual ~OperationDialog() = default;
  OperationDialog(const OperationDialog&) = delete;
  OperationDialog& operator=(const OperationDialog&) = delete;

  // The window title as the procedure sets it.
  virtual std::string Title() const = 0;

  // Opening: the preparing command (put off while the programmer still owes
  // what an ended wait was for), earlier Y and ESC presses forgotten.
  virtual void Open();
  // A tick of the KeyPollPeriod timer.
  void Tick();
  // The Run button (or the Read button of the status and signature dialogs).
  void Run();
  // Close: true when the dialog ends now.
  bool Close();
  bool Running() const { return running_; }

  TextField& Message() { return message_; }
  TextField& Counter() { return counter_; }
  const TextField& Message() const { return message_; }
  const TextField& Counter() const { return counter_; }

protected:
  // The dialog's own Run, between the common opening and closing steps.
  virtual void DoRun() = 0;
  // The dialog's own Close steps (the default: ResetProgress, then the
  // window closes: ProgrammerWindow::Closes).
  virtual void DoClose();
  // The dialog's own line for an operation the user ended.
  virtual std::string UserEndLine() const { return "USER Terminated     "; }
  // Whether Run shows the wait cursor.
  virtual bool WaitCursorInRun() const { return true; }

  OpsState& Ops() { return e_.Ops(); }
  const OpsState& Ops() const { return e_.Ops(); }
  LinkState& State() { return e_.State(); }
  Commands& Cmd() { return e_.Cmd(); }
  const DeviceTypeRecord* Device() const { return e_.Ops().CurrentDevice(); }

  // Both drawing contexts switched to the failure colour.
  void FailureColour();
  // A failure: the failure colour, `text` on line `line` of the message
  // field, the error beep.
  void Fail(int line, const std::string& text);
  // A pass: `text` on line `line` of the message field, ErrorAddress on the
  // counter, the OK beep and the pass command.
  void Pass(int line, const std::string& text);
  // The counter shows ErrorAddress.
  void ShowErrorAddress();
  // The ID check before an operation, when the device asks for one and the
  // switch is on: false when it passed or was skipped; on a mismatch the text
  // is drawn on line `line` of the message field in red, with the error beep;
  // when the link failed instead, the operation error line of its status.
  bool IdCheckFails(int line, const char* text);
  // MessageBeep with MB_OK.
  void DefaultBeep();
  // The user pressed ESC during this Run (between the steps of a loop of
  // operations).
  bool EscPressed();

  OperationEngine& e_;
  OperationDialogHost& host_;
  ProgrammerWindow window_;
  TextField message_;
  TextField counter_;

private:
  // The waiting line over line 0, then back.
  void ShowSettleWait(bool waiting);
  // A Run the user ended while it waited for earlier work: every line
  // cleared, UserEndLine on line 0 in the failure colour, the error beep.
  void ShowUserEnd();

  bool running_ = false;
  int startKeyPause_ = 0;
  std::string hiddenLine_;  // line 0 under the waiting line
  TextColour hiddenColour_ = TextColour::Normal;
};

// Keeps ByteSelect at 1 for a scope and puts the old value back after.
class ByteSelectOne {
public:
  explicit ByteSelectOne(OpsState& ops) : ops_(ops), saved_(ops.ByteSelect) { ops_.ByteSelect = 1; }
  ~ByteSelectOne() { ops_.ByteSelect = saved_; }
  ByteSelectOne(const ByteSelectOne&) = delete;
  ByteSelectOne& operator=(const ByteSelectOne&) = delete;

private:
  OpsState& ops_;
  uint32_t saved_;
};

}  // namespace zolvek
