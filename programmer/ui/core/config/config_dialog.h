// What every configuration dialog shares: its controls and result lines, the
// opening steps (the programmer's copy of the configuration bytes, the
// operation mode, the keys dropped), the start-key poll, the frame of every
// button that works on the chip (idle command, hourglass, result lines
// cleared, ID check), the result lines with their sounds, and the closing.
//
// The window (the view) shows Controls() and Lines() and hands clicks,
// typing and selections to Click, EditText and SelectItem; it calls Tick
// every kKeyPollMs while the dialog polls the start key.
//
// Choices where the program's own rules are silent, and faults mended:
// - A read of the configuration (opening, Read, the MCON read) goes to a
//   copy: a failed read leaves ConfigBytes as they were, writes nothing to
//   the programmer's registers and leaves the controls as the user had them.
// - While a button's work runs, clicks and timer ticks are ignored (the
//   link lets the window repaint during long waits, so they can arrive).
// - An ID check that never reached the chip (the pack check failed, a
//   command went unanswered) shows the link's failure, not the ID error.
// - The start key acts only while Program is enabled, and a poll the link
//   does not answer stops the polling until the next button, so a dead link
//   does not hold the window for a prompt wait every 300 ms; a poll while
//   the programmer still owes what an ESC-ended wait was for never waits
//   (Commands::PollStartKey).
// - A click is one use of ESC (an OperationScope): the configuration, fuse
//   and full-erase waits run outside an operation, and ESC ends them as any
//   other (the step's failure line, LinkStatus 5).
// - The programmer's part of opening, the start-key poll, a button's first
//   command and closing follow the rules every window shares
//   (ProgrammerWindow): a wait for what an ESC-ended wait left the
//   programmer doing shows kSettleWaitLine on result line 0 once the dialog
//   is open (before, and in a dialog without result lines, the main window's
//   status bar says it); the line it hid comes back after. ESC in that wait
//   ends the button's work before anything of it is sent ("USER Terminated"
//   on line 0, the error beep; a dialog without result lines says it as its
//   other failures, ReportUserEnd). Close and Cancel never wait for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "programmer/ops/device_operations.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ui/core/config/config_controls.h"
#include "programmer/ui/core/shell/programmer_window.h"

namespace zolvek {

// What a configuration dialog needs of the rest of the program. Messages and
// the message beep go through platform::Messages(), the error beep through
// the engine's Progress.
class ConfigDialogHost {
public:
  virtual ~ConfigDialogHost() = default;
  // The hourglass (true) and back (false).
  virtual void SetBusyCursor(bool busy) = 0;
  // Whether the programmer is busy elsewhere (an exchange pumping the event
  // queue, an operation): the start-key poll waits.
  virtual bool ProgrammerBusy() const = 0;
};

// The window showing a dialog.
class ConfigView {
public:
  virtual ~ConfigView() = default;
  // Controls or result lines changed: show them now (the work that drew a
  // line may go on for a while on this thread).
  virtual void Refresh() = 0;
};

// Result lines are dark blue (progress, success) or dark red (failure).
enum class LineTone { Blue, Red };
struct ResultLine {
  std::string text;
  LineTone tone = LineTone::Blue;
};

// What a click leaves: the dialog open, or closed.
enum class After { Stay, Close };

inline constexpr uint32_t kKeyPollMs = 300;
inline constexpr int kResultLines = 4;
inline constexpr const char* kIdErrorLine = "ID error !";

// A family table's row for a device: the family's row for this kind, else
// its first row for any kind (kind < 0). Tables with no kinds leave `kind`
// out.
template <class Row>
const Row* FindFamilyRow(std::span<const Row> rows, uint32_t family, int Row::*kind = nullptr, uint32_t value = 0) {
  const Row* any = nullptr;
  for (const Row& row : rows) {
    if (row.family != family) continue;
    if (!kind || row.*kind == static_cast<int>(value)) return &row;
    if (row.*kind < 0 && !any) any = &row;
  }
  return any;
}

class ConfigDialog {
public:
  ConfigDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device,
               const std::string& templateName);
  virtual ~ConfigDialog() = default;
  ConfigDialog(const ConfigDialog&) = delete;
  ConfigDialog& operator=(const ConfigDialog&) = delete;

  const std::string& TemplateName() const { return template_.name; }
  const std::string& Caption() const { return template_.caption; }
  const ControlSet& Controls() const { return controls_; }
  const Control* Find(int id) const { return controls_.Find(id); }
  const std::vector<ResultLine>& Lines() const { return lines_; }
  bool HasResultPanel() const { return controls_.Find(ctl::kResultPanel) != nullptr; }
  // Whether the window runs the start-key timer.
  virtual bool PollsStartKey() const { return true; }
  void SetView(ConfigView* view) { view_ = view; }

  // The dialog's opening steps (OnOpen), then the window is open: its
  // preparing command where it polls the start key, and the key states of
  // 'Y' and ESC read and dropped. Once, before the window shows.
  void Open();
  // A button, box or radio button clicked. A box toggles and a radio button
  // comes on (the others of its group go off) before the dialog acts on it;
  // a disabled control, and any click while a button's work runs, does
  // nothing.
  After Click(int id);
  // A field's text as typed.
  void EditText(int id, const std::string& text);
  // A list's selection.
  void SelectItem(int id, int index);
  // The start-key timer.
  void Tick();
  // Closed by OK.
  bool Accepted() const { return accepted_; }

protected:
  // The dialog's own opening steps.
  virtual void OnOpen() = 0;
  virtual After OnClick(int id) = 0;
  virtual void OnSelect(int) {}
  // A failed ID check: "ID error !" (or the link's failure, see
  // IdCheckFailureLine) on line 0 with the error beep.
  virtual void ReportIdCheckFailure();
  // A button's work the user ended while it waited for the programmer's
  // earlier work: every result line cleared, "USER Terminated" on line 0
  // with the error beep.
  virtual void ReportUserEnd();

  OpsState& Ops() { return engine_.Ops(); }
  Commands& Cmd() { return engine_.Cmd(); }
  ControlSet& Ctl() { return controls_; }
  const DeviceTypeRecord& Device() const { return device_; }
  std::array<uint8_t, 4>& Bytes() { return engine_.Ops().ConfigBytes; }
  uint32_t ConfigKind() const { return device_.configKind; }

  // The programmer's registers into ConfigBytes; 0 / 1 (nothing kept).
  int FetchRegisters();
  // The chip's configuration into ConfigBytes; 0 / 1 (nothing kept).
  int ReadChipConfig();
  // ConfigBytes into the programmer's registers; 0 / 1.
  int SendRegisters();
  // A button's first command (ProgrammerWindow::BeginRun). False when the
  // user ended it while it waited for earlier work: every result line
  // cleared, "USER Terminated" on line 0 with the error beep.
  bool BeginWork();
  // The frame of a button that works on the chip, after its hourglass:
  // BeginWork, `lines` result lines cleared, the ID check. False after
  // either failed (reported).
  bool BeginChipWork(int lines);
  void Draw(int line, const std::string& text, LineTone tone = LineTone::Blue);
  void ClearLines(int count);
  // A success line, the message beep and EndOperation.
  void Succeed(int line, const std::string& text);
  // A failure line, with the error beep when asked.
  void Fail(int line, const std::string& text, bool beep = true);
  // A step's result on line 1: `ok` (Succeed) for 0, else `error` (Fail).
  // True for 0.
  bool Outcome(int result, const std::string& ok, const std::string& error, bool beep = true);
  // ConfigBytes into the programmer's registers, then programmed into the
  // chip; 0 / 1.
  int ProgramRegisters();
  // The Erase button: the whole chip, `erasing` on line 0 while it runs.
  void EraseChip(const std::string& erasing);
  void BeepError() { engine_.Prog().BeepError(); }
  // Close and Cancel: ResetProgress when asked, then the window closes
  // (ProgrammerWindow::Closes: it never waits for the programmer).
  void CloseFrame(bool resetProgress);
  // OK: the dialog closes accepted.
  After CloseAccepted();
  void Changed();
  // The waiting line over result line 0, then back.
  void ShowSettleWait(bool waiting);

  // The hourglass over a scope.
  class BusyCursor {
  public:
    explicit BusyCursor(ConfigDialogHost& host) : host_(host) { host_.SetBusyCursor(true); }
    ~BusyCursor() { host_.SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    ConfigDialogHost& host_;
  };
  BusyCursor Hourglass() { return BusyCursor(host_); }

  OperationEngine& engine_;
  ConfigDialogHost& host_;

private:
  const DeviceTypeRecord& device_;
  DialogTemplate template_;
  ControlSet controls_;
  std::vector<ResultLine> lines_;
  ConfigView* view_ = nullptr;
  bool acting_ = false;
  bool pollHalted_ = false;
  bool accepted_ = false;
  ResultLine hiddenLine_;  // result line 0 under the waiting line
  std::optional<ProgrammerWindow> window_;
};

}  // namespace zolvek
