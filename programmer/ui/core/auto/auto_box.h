// The Auto dialog's logic ("AUTOBOX"): several device operations in one
// Run on the chip in the programmer (ID check, erase, blank check, table,
// program, verify, configuration, lock bits), stopping at the first failure,
// with a running serial number written into each chip. Three procedures
// share the dialog (auto_box_procs.h); this base holds what they share: the
// boxes and buttons, the serial-number lines, the result panel and the
// address field, the 300 ms key poll, the Run frame and Close.
//
// A Run: the programmer is told an Auto run begins and to idle, the panel
// and the address field are cleared, AutoSteps is rebuilt from the boxes,
// then each ticked step runs while none has failed. A step draws its
// progress text on the current line; success replaces it and moves on one
// line; failure draws its text in dark red on the next line, sounds the
// error beep and moves on past it. After a Run without failure the OK beep,
// the pass command and the serial number's advance. Every Run ends with the
// cursor restored and the programmer told the Auto run is over.
//
// Choices where the program's own rules are silent or unsafe:
// - Every Run ends the same way, whatever stopped it (an ID mismatch, a
//   configuration result of 3, a block run without blocks): the cursor comes
//   back and the end of the Auto run is sent, so neither the window nor the
//   programmer is left in the Run's state.
// - Run, Tick and Close do nothing while a Run is in progress; Y presses are
//   forgotten when a Run begins and ends and when the serial-number dialog
//   closes, so a Y typed elsewhere never starts a Run.
// - The ESC dropped as a Run begins is the only one dropped: a press that
//   comes while one step ends stops the next at its first abort point.
// - After a start-key poll that got no answer the dialog stops polling the
//   programmer for kAutoStartKeyPause ticks; the Y key still works.
// - The programmer's part of opening, the start-key poll, a Run's first
//   commands and closing follow the rules every window shares
//   (ProgrammerWindow): opening, polling and closing never wait for a
//   programmer still at work on what an ESC-ended wait left it; a Run does,
//   with kSettleWaitLine on result line 0 meanwhile (the line it hid comes
//   back after). One OperationScope spans the whole Run, its first commands
//   included: ESC in that wait ends the Run before anything of it is sent,
//   "USER Terminated" on result line 0 with the error beep.
// - A serial number that cannot be written into the buffer fails the program
//   step (the chip is not programmed without its number).
// - An ID check that never reached the chip (the pack check failed, a
//   command went unanswered) shows the link's failure line, not
//   "ID code error !" (IdCheckFailureLine).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programmer/link/buffer_transfers.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ui/core/busy_cursor.h"
#include "programmer/ui/core/shell/programmer_window.h"

namespace zolvek {

class SerialNumberDialog;

// Control ids of the template.
namespace autobox {
inline constexpr int kRun = 1;
inline constexpr int kClose = 2;
inline constexpr int kSerialSetup = 1018;
inline constexpr int kSerialText = 1019;
inline constexpr int kSerialLabel = 1020;
inline constexpr int kSerialAddress = 1021;
inline constexpr int kResults = 1048;
inline constexpr int kAddress = 1049;
inline constexpr int kMfr = 1064;
inline constexpr int kType = 1065;
inline constexpr int kBlockSetup = 1098;
inline constexpr int kNormal = 1158;
inline constexpr int kEven = 1159;
inline constexpr int kOdd = 1160;
inline constexpr int kIdCheck = 1221;
inline constexpr int kErase = 1340;
inline constexpr int kBlank = 1341;
inline constexpr int kConfig = 1342;
inline constexpr int kEncryption = 1343;
inline constexpr int kProgram = 1344;
inline constexpr int kVerify = 1345;
inline constexpr int kLockBox = 1346;
inline constexpr int kLock1 = 1347;
inline constexpr int kLock2 = 1348;
inline constexpr int kLock3 = 1349;
}  // namespace autobox

inline constexpr int kAutoResultLines = 12;
inline constexpr int kAutoResultWidth = 27;
inline constexpr int kAutoKeyPollMs = 300;
inline constexpr int kAutoStartKeyPause = 10;
inline constexpr const char* kAutoTitle = "Auto";
inline constexpr const char* kAutoModeNote =
    "  If you use even or odd mode , the buffer  will automatically expand to 2 times the device size . ";

// RGB(0, 0, 128) for progress and success, RGB(128, 0, 0) for failures.
enum class AutoColour : uint8_t { Normal, Failure };
inline constexpr uint32_t kAutoNormalRgb = 0x000080;
inline constexpr uint32_t kAutoFailureRgb = 0x800000;

// The result panel: lines of fixed-pitch cells, each text drawn over what
// the line held (a shorter text leaves the longer one's tail).
class AutoResultPanel {
public:
  struct Cell {
    char c = ' ';
    AutoColour colour = AutoColour::Normal;
  };
  // The lines a Run may draw; a text beyond them is dropped.
  static constexpr int kMaxLines = 32;

  void Draw(int line, const std::string& text, AutoColour colour);
  // Every line of the template cleared to blanks.
  void Clear();
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // Line n with its trailing blanks ("" for a line never drawn).
  std::string Line(int line) const;
  // The colour of line n's first cell that is not blank.
  AutoColour LineColour(int line) const;
  const std::vector<std::vector<Cell>>& Cells() const { return lines_; }
  // Every line cut of its trailing blanks, empty lines at the end dropped,
  // joined by '\n'.
  std::string Visible() const;

private:
  std::vector<std::vector<Cell>> lines_;
};

// The address field 1049: the workers draw the address they reach on it.
class AutoAddressField final : public CounterField {
public:
  void DrawText(const std::string& text) override;
  const std::string& Text() const { return text_; }

private:
  std::string text_;
};

struct AutoCheckBox {
  int id = 0;
  int bit = 0;  // its AutoSteps bit
  std::string caption;
  bool checked = false;
  bool enabled = true;
};

struct AutoButton {
  int id = 0;
  std::string caption;
  bool enabled = true;
};

// What the Auto dialog needs of the rest of the program. Message boxes go
// through platform::Messages(); progress and the beeps through the engine's
// Progress.
class AutoBoxHost : public BusyCursorSink {
public:
  // Shows the modal "SERIAL_BOX" over the logic; returns when it closes.
  virtual void RunSerialBox(SerialNumberDialog& box) = 0;
  // The block selection "SECTORBOX", modally.
  virtual void RunSectorBox() = 0;
  // The lock-bit selection "LOCKBIT_SELECT_BOX", modally.
  virtual void RunLockBitSelect() = 0;
  // Everything the dialog shows changed (the panel was cleared, a line or
  // box changed): the view repaints.
  virtual void Repaint() = 0;
};

// Which of the three procedures runs the dialog.
enum class AutoProcedure { General, Config, Block };

class AutoBox {
public:
  AutoBox(OperationEngine& engine, BufferTransfers& transfers, AutoBoxHost& host);
  virtual ~AutoBox() = default;
  AutoBox(const AutoBox&) = delete;
  AutoBox& operator=(const AutoBox&) = delete;

  virtual AutoProcedure Procedure() const = 0;

  // Opening: the names, the serial-number lines, the boxes of the
  // procedure, PrepareOperation (put off while the programmer owes),
  // earlier Y and ESC presses forgotten.
  void Open();
  // A tick of the 300 ms timer: Y or the programmer's start key runs.
  void Tick();
  // The Run button.
  void Run();
  // A box clicked to `checked`: the procedure's box rules follow.
  void SetChecked(int id, bool checked);
  // "S/N setup".
  void SerialSetup();
  // Button 1098: "Block Setup" or "Lockbit(s) Setup".
  void BlockButton();
  // Close: ResetProgress, the programmer idles; the dialog closes (false
  // while a Run is in progress).
  bool Close();

  bool Running() const { return running_; }
  bool SerialDialogOpen() const { return serialOpen_; }

  std::string Title() const { return kAutoTitle; }
  std::string MfrText() const;
  std::string TypeText() const;
  // 1019, 1020, 1021.
  const std::string& SerialText() const { return serialText_; }
  const std::string& SerialLabel() const { return serialLabel_; }
  const std::string& SerialAddress() const { return serialAddress_; }

  const std::vector<AutoCheckBox>& Boxes() const { return boxes_; }
  const AutoCheckBox* Box(int id) const;
  const std::vector<AutoButton>& Buttons() const { return buttons_; }
  const AutoButton* Button(int id) const;
  // The steps no box offers, built at opening.
  uint32_t UnavailableSteps() const { return unavailable_; }

  const AutoResultPanel& Results() const { return results_; }
  const AutoAddressField& Address() const { return address_; }

protected:
  // The procedure's boxes and buttons at opening (after the common steps).
  virtual void SetUpBoxes() = 0;
  // The procedure's steps, in order; each runs only while none failed.
  virtual void RunSteps() = 0;
  // The AutoSteps bit whose step must have run for the number to advance.
  virtual int SerialAdvanceBit() const = 0;
  // A refusal before the steps (a block run without blocks): true stops.
  virtual bool RefuseRun() { return false; }
  virtual void BoxClicked(int /*id*/, bool /*checked*/) {}
  virtual void BlockButtonClicked() {}

  // The template's boxes with their bits; the procedures change them.
  void ResetBoxes(const int (&bitOfBox)[11]);
  AutoCheckBox* MutableBox(int id);
  AutoButton* MutableButton(int id);
  void CheckFromSteps();
  // Cleared, disabled, empty caption, its bit unavailable.
  void Unavailable(int id);
  void Available(int id);
  void SetCaption(int id, const std::string& caption);
  void SetCheck(int id, bool checked);
  void EnableButton(int id, bool enabled, const char* caption = nullptr);

  // --- Steps ---
  // The texts of a step; failure may hold one "%06lX" for ErrorAddress.
  struct StepTexts {
    std::string progress;
    std::string success;
    std::string failure;
    std::string aborted;
    bool addressOnSuccess = false;
    bool addressOnFailure = false;
  };
  bool Selected(int bit) const { return (e_.Ops().AutoSteps >> bit) & 1; }
  bool Failed() const { return failure_ != 0; }
  // Runs one step unless one failed: progress, the operation (0 success),
  // then its success or failure line. True when it succeeded.
  bool Step(const StepTexts& texts, const std::function<int()>& operation);
  // The progress text on the current line.
  void DrawProgress(const std::string& text);
  // The success text on the current line, the address when asked, next line.
  void Succeed(const std::string& text, bool showAddress);
  // Next line, the failure text (or the abort text) in red, the address when
  // asked, the error beep, next line; the Run has failed with `result`.
  void Fail(int result, const StepTexts& texts);
  // The address field shows ErrorAddress ("%06lX", then suffix).
  void ShowErrorAddress(const char* suffix = "");

  // Steps shared by the procedures.
  void IdCheckStep();
  // WriteSerialNumber when numbering is on: 0, or 1 when it could not be written.
  int WriteSerial();
  // ProgramClockMode, its reply's value not looked at: 1 when the request
  // never went out or went unanswered.
  int ClockMode();
  // ProgramConfigFuses for family 0x0A by its fuse and clock-double bits,
  // then the clock mode when the clock-double bit is set.
  int FamilyAConfig();

  OperationEngine& e_;
  BufferTransfers& transfers_;
  AutoBoxHost& host_;
  const DeviceTypeRecord* device_ = nullptr;
  std::vector<AutoCheckBox> boxes_;
  std::vector<AutoButton> buttons_;
  uint32_t unavailable_ = 0;
  AutoResultPanel results_;
  AutoAddressField address_;
  int line_ = 0;
  int failure_ = 0;

private:
  // 1019 to 1021; place: the buffer address recomputed and checked first.
  void ShowSerialLines(bool place);
  bool KeyRun();
  // The waiting line over result line 0, then back.
  void ShowSettleWait(bool waiting);

  std::string serialText_, serialLabel_, serialAddress_;
  bool running_ = false;
  bool serialOpen_ = false;
  int startKeyPause_ = 0;
  std::string hiddenLine_;  // result line 0 under the waiting line
  AutoColour hiddenColour_ = AutoColour::Normal;
  ProgrammerWindow window_;
};

}  // namespace zolvek
