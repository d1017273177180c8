/*
 * Holds the work that every configuration dialog shares. The constructor moves the template's
 * controls into a ControlSet, and Open runs the subclass's OnOpen before the window opens. Click,
 * EditText and SelectItem change a control's state before passing its id to the subclass. A
 * button's work starts through BeginWork or BeginChipWork and reports through Draw, Succeed, Fail
 * or Outcome, and every change calls Changed so the view refreshes. Reads of the configuration
 * bytes go into a local copy, which is stored in Bytes() only when the transfer succeeds.
 */
#include "programmer/ui/core/config/config_dialog.h"

#include "platform/messages.h"
#include "programmer/link/config_transfers.h"

namespace zolvek {

ConfigDialog::ConfigDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device,
                           const std::string& templateName)
    : engine_(engine), host_(host), device_(device), template_(FindTemplate(templateName)) {
  // The controls are moved out and the template's vector cleared, so template_ keeps only its name
  // and caption and the ControlSet is the one copy that changes.
  controls_ = ControlSet(std::move(template_.controls));
  template_.controls.clear();
  // The kResultLines (4) blank lines exist from the start only with a result panel; Draw grows the
  // vector for any higher line it is given.
  if (HasResultPanel()) lines_.resize(kResultLines);
  // A dialog without result lines leaves the saying to the status bar.
  window_.emplace(engine_.Cmd(), HasResultPanel() ? WaitLines::Show([this](bool w) { ShowSettleWait(w); })
                                                  : WaitLines::Show());
}

void ConfigDialog::Open() {
  OnOpen();
  window_->Opens(PollsStartKey());
  if (!PollsStartKey()) return;
  // Drops any earlier press of Y and Escape, so a key pressed before the dialog opened does not
  // act in it.
  engine_.Keys().TakePressed(platform::Key::Y);
  engine_.Keys().TakePressed(platform::Key::Escape);
}

After ConfigDialog::Click(int id) {
  if (acting_) return After::Stay;
  Control* c = controls_.Find(id);
  if (!c || !c->enabled) return After::Stay;
  // A fixed box keeps its state on a click; any other box flips, and an Indeterminate one becomes
  // Clear because Checked() counts it as checked.
  if (c->kind == ControlKind::Check && !c->fixed) {
    c->check = c->Checked() ? CheckState::Clear : CheckState::Checked;
  } else if (c->kind == ControlKind::Radio) {
    // Every radio button in the same parent group is cleared first and the clicked one is set
    // after, so only the clicked one in its group ends up on.
    for (const Control& other : controls_.All()) {
      if (other.kind == ControlKind::Radio && other.parent == c->parent) controls_.SetChecked(other.id, false);
    }
    controls_.SetChecked(id, true);
  }
  // Set before OnClick so clicks and ticks arriving while the link lets the window repaint return
  // Stay; cleared only after the view refresh.
  acting_ = true;
  // A button click restarts a start-key poll that an unanswered poll had stopped.
  if (c->kind == ControlKind::Button) pollHalted_ = false;
  // One use of ESC for the whole click: a press that ends a wait of it (the
  // configuration's, a full erase's) ends the rest of it too.
  const OperationEngine::OperationScope scope(engine_);
  const After after = OnClick(id);
  Changed();
  acting_ = false;
  return after;
}

void ConfigDialog::EditText(int id, const std::string& text) {
  Control* c = controls_.Find(id);
  if (!c || c->kind != ControlKind::Field || !c->enabled) return;
  // What the field's filter and limit let through, as the window's field does.
  std::string kept;
  for (char ch : text) {
    // Input past maxLength is dropped: "1A3" typed into a two-character field keeps "1A" when the
    // filter passes both.
    if (static_cast<int>(kept.size()) >= c->maxLength) break;
    if (FilterPasses(c->filter, static_cast<unsigned char>(ch)) && ch != static_cast<char>(kBackspace)) kept += ch;
  }
  c->text = kept;
}

void ConfigDialog::SelectItem(int id, int index) {
  if (acting_) return;
  Control* c = controls_.Find(id);
  if (!c || c->kind != ControlKind::List || !c->enabled) return;
  // -1 (no selection) is accepted; an index outside the items is ignored and OnSelect is not
  // called.
  if (index < -1 || index >= static_cast<int>(c->items.size())) return;
  c->selected = index;
  OnSelect(id);
}

void ConfigDialog::Tick() {
  if (!PollsStartKey() || acting_ || pollHalted_ || Ops().OperationBusy || host_.ProgrammerBusy()) return;
  const Control* program = controls_.Find(ctl::kProgram);
  if (!program || !program->enabled) return;
  // An answer of 1 counts as a click on Program; any other answer while LinkStatus is not
  // kStatusOk halts polling until the next button.
  if (window_->PollStartKey() == 1) {
    Click(ctl::kProgram);
  } else if (Cmd().State().LinkStatus != kStatusOk) {
    pollHalted_ = true;
  }
}

void ConfigDialog::ReportIdCheckFailure() {
  Draw(0, IdCheckFailureLine(Cmd().State(), kIdErrorLine), LineTone::Red);
  BeepError();
}

int ConfigDialog::FetchRegisters() {
  std::array<uint8_t, 4> bytes = Bytes();
  ConfigTransfers config(Cmd());
  // On a failed transfer the function returns before the assignment, so ConfigBytes keep their old
  // value.
  if (config.GetConfigRegisters(device_, Ops().CurFamily, bytes) != 0) return 1;
  Bytes() = bytes;
  return 0;
}

int ConfigDialog::ReadChipConfig() {
  std::array<uint8_t, 4> bytes = Bytes();
  ConfigTransfers config(Cmd());
  if (config.ReadDeviceConfig(device_, Ops().CurFamily, bytes) != 0) return 1;
  Bytes() = bytes;
  return 0;
}

int ConfigDialog::SendRegisters() { return ConfigTransfers(Cmd()).SetConfigRegisters(device_, Ops().CurFamily, Bytes()); }

bool ConfigDialog::BeginWork() {
  // The work stops only when BeginRun returns nonzero and the user ended the wait; a nonzero
  // result without a user end still proceeds.
  if (window_->BeginRun() == 0 || !window_->UserEnded()) return true;
  ReportUserEnd();
  return false;
}

void ConfigDialog::ReportUserEnd() {
  ClearLines(static_cast<int>(lines_.size()));
  Fail(0, "USER Terminated");
}

bool ConfigDialog::BeginChipWork(int lines) {
  if (!BeginWork()) return false;
  ClearLines(lines);
  if (device_.idCheck == 1 && Ops().IdCheckEnabled != 0 && CheckIdCodes(engine_, nullptr) != 0) {
    ReportIdCheckFailure();
    return false;
  }
  return true;
}

void ConfigDialog::Draw(int line, const std::string& text, LineTone tone) {
  if (line < 0) return;
  if (static_cast<std::size_t>(line) >= lines_.size()) lines_.resize(static_cast<std::size_t>(line) + 1);
  lines_[static_cast<std::size_t>(line)] = {text, tone};
  Changed();
}

void ConfigDialog::ClearLines(int count) {
  // Clears at most `count` lines and never goes past the vector's size; the view is refreshed even
  // when `count` is 0.
  for (int i = 0; i < count && static_cast<std::size_t>(i) < lines_.size(); ++i) lines_[static_cast<std::size_t>(i)] = {};
  Changed();
}

void ConfigDialog::Succeed(int line, const std::string& text) {
  Draw(line, text);
  platform::Messages().Beep(true);
  Cmd().EndOperation();
}

void ConfigDialog::Fail(int line, const std::string& text, bool beep) {
  Draw(line, text, LineTone::Red);
  if (beep) BeepError();
}

bool ConfigDialog::Outcome(int result, const std::string& ok, const std::string& error, bool beep) {
  if (result != 0) {
    Fail(1, error, beep);
    return false;
  }
  Succeed(1, ok);
  return true;
}

int ConfigDialog::ProgramRegisters() {
  // If sending the registers fails, programming is never tried; a failure of either step yields 1.
  return SendRegisters() != 0 || ConfigTransfers(Cmd()).ProgramDeviceConfig() != 0 ? 1 : 0;
}

void ConfigDialog::EraseChip(const std::string& erasing) {
  // The cursor stays until the function returns, so it also covers the early return after a failed
  // check.
  auto busy = Hourglass();
  if (!BeginChipWork(kResultLines)) return;
  Draw(0, erasing);
  Outcome(EraseDeviceFull(engine_), "Erase ok   ", "Erase error");
}

void ConfigDialog::CloseFrame(bool resetProgress) {
  if (resetProgress) engine_.Prog().ResetProgress();
  window_->Closes();
}

After ConfigDialog::CloseAccepted() {
  accepted_ = true;
  return After::Close;
}

void ConfigDialog::ShowSettleWait(bool waiting) {
  // A dialog without result lines has nowhere to say it.
  if (!HasResultPanel()) return;
  if (waiting) {
    hiddenLine_ = lines_.empty() ? ResultLine{} : lines_[0];
    Draw(0, kSettleWaitLine);
  } else {
    Draw(0, hiddenLine_.text, hiddenLine_.tone);
  }
}

void ConfigDialog::Changed() {
  if (view_) view_->Refresh();
}

}  // namespace zolvek
