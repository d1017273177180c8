#include "programmer/ui/core/operations/operation_dialog.h"

#include <cstdio>

#include "programmer/ops/device_operations.h"

namespace zolvek {

std::string OperationAddressText(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%06lX", static_cast<unsigned long>(address));
  return text;
}

void OperationDialog::Open() {
  window_.Opens();
  e_.Keys().TakePressed(platform::Key::Y);
  e_.Keys().TakePressed(platform::Key::Escape);
}

void OperationDialog::Tick() {
  if (running_ || host_.Busy()) return;
  if (e_.Keys().TakePressed(platform::Key::Y)) {
    Run();
    return;
  }
  if (startKeyPause_ > 0) {
    --startKeyPause_;
    return;
  }
  if (window_.PollStartKey() == 1) {
    Run();
    return;
  }
  if (State().LinkStatus != kStatusOk) startKeyPause_ = kStartKeyPause;
}

void OperationDialog::Run() {
  if (running_) return;
  running_ = true;
  const bool cursor = WaitCursorInRun();
  {
    // One use of ESC for the whole Run: a press before it is dropped, and
    // one between two of its operations still counts, as does one that ends
    // the wait of its first command for a programmer still at work on an
    // aborted run (the Run then ends as the user's).
    const OperationEngine::OperationScope scope(e_);
    // A Run that reaches the programmer resumes the start-key polls at once.
    if (window_.BeginRun() == 0) startKeyPause_ = 0;
    e_.Keys().TakePressed(platform::Key::Y);
    if (cursor) host_.SetBusyCursor(true);
    message_.SetColour(TextColour::Normal);
    counter_.SetColour(TextColour::Normal);
    if (window_.UserEnded())
      ShowUserEnd();
    else
      DoRun();
  }
  if (cursor) host_.SetBusyCursor(false);
  e_.Keys().TakePressed(platform::Key::Y);
  running_ = false;
}

bool OperationDialog::Close() {
  if (running_) return false;
  DoClose();
  return true;
}

void OperationDialog::DoClose() {
  e_.Prog().ResetProgress();
  window_.Closes();
}

void OperationDialog::ShowUserEnd() {
  message_.SetColour(TextColour::Normal);
  for (std::size_t n = 1; n < message_.Cells().size(); ++n)
    message_.Draw(static_cast<int>(n), Blanks(message_.Cells()[n].size()));
  // Blanks cover the tail of the line it replaces (the waiting line's, or
  // the ended run's).
  std::string line = UserEndLine();
  const std::size_t width = message_.Cells().empty() ? 0 : message_.Cells()[0].size();
  if (line.size() < width) line.resize(width, ' ');
  Fail(0, line);
}

void OperationDialog::ShowSettleWait(bool waiting) {
  const std::string line(kSettleWaitLine);
  if (waiting) {
    hiddenLine_ = message_.Line(0);
    hiddenColour_ = message_.LineColour(0);
    const TextColour colour = message_.Colour();
    message_.SetColour(TextColour::Normal);
    message_.Draw(0, line);
    message_.SetColour(colour);
    return;
  }
  // Blanks cover the waiting line's tail where the line it hid was shorter.
  std::string back = hiddenLine_;
  if (back.size() < line.size()) back.resize(line.size(), ' ');
  const TextColour colour = message_.Colour();
  message_.SetColour(hiddenColour_);
  message_.Draw(0, back);
  message_.SetColour(colour);
}

void OperationDialog::FailureColour() {
  message_.SetColour(TextColour::Failure);
  counter_.SetColour(TextColour::Failure);
}

void OperationDialog::Fail(int line, const std::string& text) {
  FailureColour();
  message_.Draw(line, text);
  e_.Prog().BeepError();
}

void OperationDialog::Pass(int line, const std::string& text) {
  message_.Draw(line, text);
  ShowErrorAddress();
  e_.Prog().BeepOk();
  Cmd().EndOperation();
}

void OperationDialog::ShowErrorAddress() { counter_.Draw(0, OperationAddressText(State().ErrorAddress)); }

bool OperationDialog::IdCheckFails(int line, const char* text) {
  const DeviceTypeRecord* device = Device();
  if (!device || device->idCheck != 1 || Ops().IdCheckEnabled != 1) return false;
  if (CheckIdCodes(e_, &counter_) == 0) return false;
  Fail(line, IdCheckFailureLine(State(), text));
  return true;
}

void OperationDialog::DefaultBeep() {
  if (SoundSink* sound = host_.Sound()) sound->SystemBeep(SystemSound::Ok);
}

bool OperationDialog::EscPressed() { return e_.EscDown(); }

}  // namespace zolvek
