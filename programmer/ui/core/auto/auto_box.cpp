/*
 * Runs the automatic-sequence window. It has eleven check boxes from a fixed template, each tied
 * to a bit of AutoSteps, plus a results panel of coloured text lines, an address field and a set
 * of buttons. Open binds the current device and makes every box unavailable when none is selected.
 * Tick polls for Y or the programmer's start key and calls Run, which gathers the checked bits
 * less the unavailable ones into AutoSteps and runs the steps. Each Step draws a progress line,
 * then a success or failure line, and is skipped once an earlier one has failed. running_ and
 * serialOpen_ keep a run, the serial dialog and box clicks from overlapping.
 */
#include "programmer/ui/core/auto/auto_box.h"

#include <cstdio>

#include "programmer/link/config_transfers.h"
#include "programmer/ops/device_operations.h"
#include "programmer/ops/hex_text.h"
#include "programmer/ops/serial_numbers.h"
#include "programmer/ui/core/auto/serial_number_dialog.h"
#include "programmer/ui/core/auto/serial_number_setup.h"

namespace zolvek {

namespace {

// The boxes in the template's order, with their captions there.
struct TemplateBox {
  int id;
  const char* caption;
};
// The index of each entry here is the index into the bitOfBox table passed to ResetBoxes.
constexpr TemplateBox kTemplateBoxes[11] = {
    {autobox::kIdCheck, "ID check"},      {autobox::kErase, "Erase Device"}, {autobox::kBlank, "Blank check"},
    {autobox::kEncryption, "Encryption"}, {autobox::kProgram, "Program"},    {autobox::kVerify, "Verify"},
    {autobox::kConfig, "Config"},         {autobox::kLockBox, "Lockbit"},    {autobox::kLock1, "Lockbit1"},
    {autobox::kLock2, "Lockbit2"},        {autobox::kLock3, "Lockbit3"},
};

std::string Address6(uint32_t address) {
  char b[16];
  // Pads to at least six hex digits, so 0x1234567 prints all seven.
  std::snprintf(b, sizeof b, "%06lX", static_cast<unsigned long>(address));
  return b;
}

// The text with its "%06lX" (if any) replaced by the address.
std::string WithAddress(std::string text, uint32_t address) {
  // Only the first "%06lX" is replaced; a text without one comes back unchanged.
  if (const auto at = text.find("%06lX"); at != std::string::npos) text.replace(at, 5, Address6(address));
  return text;
}

}  // namespace

// --- AutoResultPanel ---

void AutoResultPanel::Draw(int line, const std::string& text, AutoColour colour) {
  // Rows beyond kMaxLines are dropped, and rows grow on demand. A shorter text overwrites only its
  // own cells: "OK" drawn over "Erasing" reads "OKasing", so step texts are padded with blanks.
  if (line < 0 || line >= kMaxLines) return;
  if (static_cast<int>(lines_.size()) <= line) lines_.resize(static_cast<std::size_t>(line) + 1);
  std::vector<Cell>& cells = lines_[static_cast<std::size_t>(line)];
  if (cells.size() < text.size()) cells.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) cells[i] = {text[i], colour};
}

void AutoResultPanel::Clear() {
  lines_.clear();
  for (int i = 0; i < kAutoResultLines; ++i) Draw(i, std::string(kAutoResultWidth, ' '), AutoColour::Normal);
}

std::string AutoResultPanel::Line(int line) const {
  if (line < 0 || line >= LineCount()) return "";
  std::string s;
  for (const Cell& c : lines_[static_cast<std::size_t>(line)]) s += c.c;
  return s;
}

AutoColour AutoResultPanel::LineColour(int line) const {
  if (line < 0 || line >= LineCount()) return AutoColour::Normal;
  // The colour of the first non-blank cell; an all-blank line reads Normal.
  for (const Cell& c : lines_[static_cast<std::size_t>(line)])
    if (c.c != ' ') return c.colour;
  return AutoColour::Normal;
}

std::string AutoResultPanel::Visible() const {
  std::vector<std::string> cut;
  for (int i = 0; i < LineCount(); ++i) {
    std::string s = Line(i);
    // For an all-blank line find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    cut.push_back(s);
  }
  while (!cut.empty() && cut.back().empty()) cut.pop_back();
  std::string all;
  for (std::size_t i = 0; i < cut.size(); ++i) all += (i ? "\n" : "") + cut[i];
  return all;
}

void AutoAddressField::DrawText(const std::string& text) {
  // Same overwrite rule as the panel: "000000" drawn over "001234 X" leaves "000000 X".
  if (text.size() >= text_.size())
    text_ = text;
  else
    text_.replace(0, text.size(), text);
}

// --- AutoBox ---

AutoBox::AutoBox(OperationEngine& engine, BufferTransfers& transfers, AutoBoxHost& host)
    : e_(engine), transfers_(transfers), host_(host), window_(engine.Cmd(), [this](bool w) { ShowSettleWait(w); }) {
  buttons_ = {{autobox::kRun, "Run", true},
              {autobox::kClose, "Close", true},
              {autobox::kBlockSetup, "Block Setup", false},
              {autobox::kSerialSetup, "S/N setup", true},
              {autobox::kNormal, "Normal", false},
              {autobox::kEven, "Even", false},
              {autobox::kOdd, "Odd", false}};
}

std::string AutoBox::MfrText() const {
  const char* name = ManufacturerName(e_.Ops().SelectedMfr);
  return name ? name : "";
}

std::string AutoBox::TypeText() const { return device_ ? device_->name : ""; }

const AutoCheckBox* AutoBox::Box(int id) const {
  for (const AutoCheckBox& b : boxes_)
    if (b.id == id) return &b;
  return nullptr;
}

AutoCheckBox* AutoBox::MutableBox(int id) { return const_cast<AutoCheckBox*>(Box(id)); }

const AutoButton* AutoBox::Button(int id) const {
  for (const AutoButton& b : buttons_)
    if (b.id == id) return &b;
  return nullptr;
}

AutoButton* AutoBox::MutableButton(int id) { return const_cast<AutoButton*>(Button(id)); }

void AutoBox::ResetBoxes(const int (&bitOfBox)[11]) {
  boxes_.clear();
  // bitOfBox[i] is the AutoSteps bit of template box i.
  for (int i = 0; i < 11; ++i) boxes_.push_back({kTemplateBoxes[i].id, bitOfBox[i], kTemplateBoxes[i].caption});
}

void AutoBox::CheckFromSteps() {
  for (AutoCheckBox& b : boxes_) b.checked = (e_.Ops().AutoSteps >> b.bit) & 1;
}

void AutoBox::Unavailable(int id) {
  AutoCheckBox* b = MutableBox(id);
  if (!b) return;
  b->checked = false;
  b->enabled = false;
  b->caption.clear();
  // unavailable_ keeps the bit so that Run masks it out of AutoSteps even if the box gets checked
  // again. The caption is cleared and is not restored by Available.
  unavailable_ |= 1u << b->bit;
}

void AutoBox::Available(int id) {
  AutoCheckBox* b = MutableBox(id);
  if (!b) return;
  b->enabled = true;
  unavailable_ &= ~(1u << b->bit);
}

void AutoBox::SetCaption(int id, const std::string& caption) {
  if (AutoCheckBox* b = MutableBox(id)) b->caption = caption;
}

void AutoBox::SetCheck(int id, bool checked) {
  if (AutoCheckBox* b = MutableBox(id)) b->checked = checked;
}

void AutoBox::EnableButton(int id, bool enabled, const char* caption) {
  AutoButton* b = MutableButton(id);
  if (!b) return;
  b->enabled = enabled;
  if (caption) b->caption = caption;
}

void AutoBox::Open() {
  device_ = e_.Ops().CurrentDevice();
  unavailable_ = 0;
  ShowSerialLines(true);
  SetUpBoxes();
  if (!device_)
    for (const AutoCheckBox& b : std::vector<AutoCheckBox>(boxes_)) Unavailable(b.id);
  window_.Opens();
  // Takes Y and ESC presses left pending from before the box opened, so they neither start nor end
  // a run.
  e_.Keys().TakePressed(platform::Key::Y);
  e_.Keys().TakePressed(platform::Key::Escape);
  host_.Repaint();
}

void AutoBox::ShowSerialLines(bool place) {
  OpsState& ops = e_.Ops();
  SerialNumberRecord& s = ops.SerialNumberSettings;
  // The serial number is placed into the buffer only when `place` is set; after the setup dialog
  // only the lines are redrawn.
  if (s.enable && place) PlaceSerialNumber(ops);
  if (s.enable) {
    serialText_ = s.text;
    serialLabel_ = "S/N Start Address:";
    serialAddress_ = Hex8(s.deviceAddress);
  } else {
    serialText_ = "OFF";
    serialLabel_.clear();
    serialAddress_.clear();
  }
}

bool AutoBox::KeyRun() {
  // Y always starts a run. Otherwise, after a poll that leaves LinkStatus not OK, the next
  // kAutoStartKeyPause ticks skip polling, and only a poll result of 1 starts a run.
  if (e_.Keys().TakePressed(platform::Key::Y)) return true;
  if (startKeyPause_ > 0) {
    --startKeyPause_;
    return false;
  }
  const int pressed = window_.PollStartKey();
  if (e_.State().LinkStatus != kStatusOk) startKeyPause_ = kAutoStartKeyPause;
  return pressed == 1;
}

void AutoBox::Tick() {
  if (running_ || serialOpen_) return;
  if (KeyRun()) Run();
}

void AutoBox::Run() {
  if (running_ || serialOpen_) return;
  running_ = true;
  OpsState& ops = e_.Ops();
  Commands& c = e_.Cmd();
  // One use of ESC for the whole sequence: a press that comes while one step
  // ends stops the next, rather than being dropped as it starts; and one
  // that ends the wait of its first command (for a programmer still at work
  // on an aborted run) ends the Run.
  const OperationEngine::OperationScope scope(e_);
  window_.BeginRun(true);
  e_.Keys().TakePressed(platform::Key::Escape);
  e_.Keys().TakePressed(platform::Key::Y);
  host_.SetBusyCursor(true);
  address_.DrawText("000000");
  results_.Clear();
  host_.Repaint();

  line_ = 0;
  uint32_t steps = 0;
  for (const AutoCheckBox& b : boxes_)
    if (b.checked) steps |= 1u << b.bit;
  // Unavailable bits are removed and only the low 16 bits are kept.
  ops.AutoSteps = steps & ~unavailable_ & 0xFFFF;
  failure_ = 0;

  if (window_.UserEnded()) {
    // Nothing of the Run went out: the ESC that ended its wait is the last word.
    results_.Draw(0, "USER Terminated         ", AutoColour::Failure);
    e_.Prog().BeepError();
    failure_ = 1;
  } else if (!RefuseRun()) {
    RunSteps();
    if (!Failed()) {
      e_.Prog().BeepOk();
      c.EndOperation();
      // The serial number advances only after a successful run that includes its step.
      if (ops.SerialNumberSettings.enable && Selected(SerialAdvanceBit()))
        NextSerialNumber(ops.SerialNumberSettings, [this](const std::string& text) { serialText_ = text; });
    }
  }

  host_.SetBusyCursor(false);
  c.EndAutoRun();
  // A Y pressed during the run is taken so that it does not start another one on the next Tick.
  e_.Keys().TakePressed(platform::Key::Y);
  running_ = false;
  host_.Repaint();
}

void AutoBox::SetChecked(int id, bool checked) {
  AutoCheckBox* b = MutableBox(id);
  // Ignored for a disabled box, a missing id or during a run.
  if (!b || !b->enabled || running_) return;
  b->checked = checked;
  BoxClicked(id, checked);
  host_.Repaint();
}

void AutoBox::SerialSetup() {
  const AutoButton* button = Button(autobox::kSerialSetup);
  if (running_ || !button || !button->enabled) return;
  // While the dialog is open, Tick and Run return at once.
  serialOpen_ = true;
  SerialNumberDialog box(e_.Ops(), e_.Cmd());
  host_.RunSerialBox(box);
  ShowSerialLines(false);
  serialOpen_ = false;
  e_.Keys().TakePressed(platform::Key::Y);
  host_.Repaint();
}

void AutoBox::BlockButton() {
  const AutoButton* button = Button(autobox::kBlockSetup);
  if (running_ || !button || !button->enabled) return;
  BlockButtonClicked();
  host_.Repaint();
}

void AutoBox::ShowSettleWait(bool waiting) {
  const std::string line(kSettleWaitLine);
  if (waiting) {
    hiddenLine_ = results_.Line(0);
    hiddenColour_ = results_.LineColour(0);
    results_.Draw(0, line, AutoColour::Normal);
  } else {
    // Blanks cover the waiting line's tail where the line it hid was shorter.
    std::string back = hiddenLine_;
    if (back.size() < line.size()) back.resize(line.size(), ' ');
    results_.Draw(0, back, hiddenColour_);
  }
  host_.Repaint();
}

bool AutoBox::Close() {
  if (running_) return false;
  // Refused while a run is in progress; the caller must keep the window open then.
  e_.Prog().ResetProgress();
  window_.Closes();
  return true;
}

// --- Steps ---

void AutoBox::DrawProgress(const std::string& text) {
  results_.Draw(line_, text, AutoColour::Normal);
  host_.Repaint();
}

void AutoBox::ShowErrorAddress(const char* suffix) { address_.DrawText(Address6(e_.State().ErrorAddress) + suffix); }

void AutoBox::Succeed(const std::string& text, bool showAddress) {
  results_.Draw(line_, text, AutoColour::Normal);
  if (showAddress) ShowErrorAddress();
  ++line_;
  host_.Repaint();
}

void AutoBox::Fail(int result, const StepTexts& texts) {
  // The first increment leaves the progress line in place and draws the failure line beneath it.
  // The failure text shows ErrorAddress through its "%06lX", or the aborted text when LinkStatus
  // says the user aborted.
  ++line_;
  const bool aborted = e_.State().LinkStatus == kStatusAborted;
  results_.Draw(line_, aborted ? texts.aborted : WithAddress(texts.failure, e_.State().ErrorAddress),
                AutoColour::Failure);
  if (texts.addressOnFailure) ShowErrorAddress();
  e_.Prog().BeepError();
  ++line_;
  // A result of 0 still records failure as 1, so Failed() holds for the steps that follow.
  failure_ = result != 0 ? result : 1;
  host_.Repaint();
}

bool AutoBox::Step(const StepTexts& texts, const std::function<int()>& operation) {
  if (Failed()) return false;
  DrawProgress(texts.progress);
  const int result = operation();
  if (result == 0) {
    Succeed(texts.success, texts.addressOnSuccess);
    return true;
  }
  Fail(result, texts);
  return false;
}

void AutoBox::IdCheckStep() {
  // Runs only when bit 0 is selected, a device is bound and its idCheck is 1.
  if (Failed() || !Selected(0) || !device_ || device_->idCheck != 1) return;
  DrawProgress("ID checking ...      ");
  if (CheckIdCodes(e_, &address_) == 0) {
    Succeed("ID code OK!    ", false);
    return;
  }
  results_.Draw(line_, IdCheckFailureLine(e_.State(), "ID code error !"), AutoColour::Failure);
  e_.Prog().BeepError();
  ++line_;
  failure_ = 1;
  host_.Repaint();
}

int AutoBox::WriteSerial() {
  OpsState& ops = e_.Ops();
  if (!ops.SerialNumberSettings.enable) return 0;
  if (WriteSerialNumber(ops, transfers_) == 0) return 0;
  // On failure ErrorAddress becomes the serial number's device address, for the failure text and
  // the address field.
  e_.State().ErrorAddress = ops.SerialNumberSettings.deviceAddress;
  return 1;
}

int AutoBox::ClockMode() { return ProgramClockModeUnchecked(e_); }

int AutoBox::FamilyAConfig() {
  OpsState& ops = e_.Ops();
  const uint8_t c0 = ops.ConfigBytes[0];
  // eraseKind 7 reads the fuses from bits 0-1 and clock doubling from bit 2; other kinds use bit 0
  // and bit 1. With c0 = 0x04, kind 7 programs only the clock mode, while other kinds program
  // nothing and return 0. device_ must be set.
  const bool seven = device_->eraseKind == 7;
  const bool fuses = seven ? (c0 & 0x03) != 0 : (c0 & 0x01) != 0;
  const bool clockDouble = seven ? (c0 & 0x04) != 0 : (c0 & 0x02) != 0;
  int result = 0;
  if (fuses) result = ConfigTransfers(e_.Cmd()).ProgramConfigFuses(ops.ConfigBytes);
  // The clock mode is programmed only when the fuses succeeded or were not needed.
  if (result == 0 && clockDouble) result = ClockMode();
  return result;
}

}  // namespace zolvek
