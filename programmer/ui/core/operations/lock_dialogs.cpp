/*
 * Lock-bit programming and status dialogs. LockBitDialog builds three boxes at Open from
 * LockSelection and the device's lockKind, and applies the chain rules on Click. Run writes the
 * ticks back to LockSelection, then steps through LockBit1, LockBit2 and LockBit3 in order; each
 * reads LockSelection and moves a shared message line index. Family 0x07 skips that chain with one
 * lock-byte write. MultiLockBitDialog programs the bits that LockBitSelect stored in LockSelection
 * one at a time. The two status dialogs share StartRead and ReadBits and differ in their line
 * prefixes and in how the reply byte maps to lines.
 */
#include "programmer/ui/core/operations/lock_dialogs.h"

#include <cstring>

#include "platform/messages.h"
#include "programmer/ops/device_operations.h"

namespace zolvek {

namespace {

bool IsSst(uint32_t mfr) {
  // A null manufacturer name counts as not SST.
  const char* name = ManufacturerName(mfr);
  return name && std::strcmp(name, "SST") == 0;
}

}  // namespace

// --- LOCKBITBOX ---

void LockBitDialog::Open() {
  const uint32_t selection = Ops().LockSelection;
  for (int i = 0; i < kBoxes; ++i) {
    // Each box starts as "Lockbit1" to "Lockbit3", enabled, and ticked from bit i of
    // LockSelection.
    boxes_[static_cast<std::size_t>(i)] = {"Lockbit" + std::to_string(i + 1), true, ((selection >> i) & 1) != 0};
  }
  const DeviceTypeRecord* device = Device();
  const uint32_t lockKind = device ? device->lockKind : 0;
  auto off = [&](int i) { boxes_[static_cast<std::size_t>(i)] = {"", false, false}; };
  // Lock kind 1 keeps only box 0, and kind 2 keeps boxes 0 and 1; kind 0 or 3 and above keeps all
  // three.
  if (lockKind == 1) {
    off(1);
    off(2);
  } else if (lockKind == 2) {
    off(2);
  }
  switch (Ops().CurFamily) {
    case 0x0E:
      boxes_[0].label = "MOVC disable";
      boxes_[1].label = "LOCK bit ";
      break;
    case 0x1B:
      boxes_[0].label = "Block1 Lock";
      if (lockKind == 2) {
        boxes_[1].label = "Both Lock";
      } else {
        boxes_[1].label = "Soft Lock";
        boxes_[2].label = "Both Lock";
      }
      break;
    case 0x17: boxes_[0].label = "SB"; break;
    default: break;
  }
  OperationDialog::Open();
}

void LockBitDialog::Click(int box, bool ticked) {
  // Clicks on disabled or out-of-range boxes change nothing.
  if (box < 0 || box >= kBoxes || !boxes_[static_cast<std::size_t>(box)].enabled) return;
  boxes_[static_cast<std::size_t>(box)].ticked = ticked;
  const DeviceTypeRecord* device = Device();
  // SST parts and family 0x01 get no chaining: each box changes alone.
  if (IsSst(Ops().SelectedMfr) || Ops().CurFamily == 0x01) return;
  // Families other than 0x0E, and drivers other than 0x55, also get the rules for the two lower
  // boxes.
  const bool lowerRules = Ops().CurFamily != 0x0E && !(device && device->driverId == 0x55);
  auto set = [&](int i, bool on) {
    if (boxes_[static_cast<std::size_t>(i)].enabled) boxes_[static_cast<std::size_t>(i)].ticked = on;
  };
  // Unticking box 0 clears boxes 1 and 2. Ticking box 1 ticks box 0, and any click on box 1 clears
  // box 2. Ticking box 2 ticks boxes 0 and 1. For example, ticking box 2 leaves all three ticked.
  // The set helper changes only enabled boxes.
  if (box == 0 && !ticked && lowerRules) {
    set(1, false);
    set(2, false);
  } else if (box == 1 && lowerRules) {
    if (ticked) set(0, true);
    set(2, false);
  } else if (box == 2 && ticked) {
    set(0, true);
    set(1, true);
  }
}

// Only bits whose step can run are considered: lockKind 1 gives mask 0b001, 2 gives 0b011, and 3
// or more gives 0b111. For example, lockKind 3 with LockSelection 0b011 makes bit 1 the highest.
// An empty selection makes every bit false.
bool LockBitDialog::Highest(int bit) const {
  const DeviceTypeRecord* device = Device();
  const uint32_t lockKind = device ? device->lockKind : 0;
  // The bits whose step runs for this lock kind.
  uint32_t usable = lockKind >= 1 ? 1u : 0u;
  if (lockKind > 1) usable |= 2;
  if (lockKind >= 3) usable |= 4;
  const uint32_t selected = Ops().LockSelection & usable;
  for (int i = 2; i >= 0; --i)
    if (selected & (1u << i)) return i == bit;
  return false;
}

void LockBitDialog::FailureExit(int& line) {
  // Moves past the "Programming" line, so the error appears on the line below it.
  ++line;
  Fail(line, "Program lockbit error  ");
}

void LockBitDialog::DoRun() {
  for (int n = 0; n < kMessageLines; ++n) message_.Draw(n, Blanks(25));
  uint32_t selection = 0;
  for (int i = 0; i < kBoxes; ++i)
    if (boxes_[static_cast<std::size_t>(i)].ticked) selection |= 1u << i;
  // The selection is stored before the empty check, so an empty selection is saved too.
  Ops().LockSelection = selection;
  if (selection == 0) {
    platform::Messages().Show({"LOCK BIT NO SELECT !!", "", platform::Buttons::Ok, platform::Icon::Question});
    return;
  }
  int line = 0;
  if (IdCheckFails(line, "ID code error !")) return;

  if (Ops().CurFamily == 0x07) {
    message_.Draw(0, Blanks(21));
    message_.Draw(0, "Programming lockbit..");
    // Family 0x07 writes the whole selection as one lock byte; for example, boxes 0 and 2 ticked
    // give 0x05.
    if (ProgramLockByte(e_, static_cast<uint8_t>(selection)) != 0) {
      ++line;
      Fail(line, "Error !              ");
      return;
    }
    message_.Draw(line, "Programmed lockbit OK!!");
    ++line;
    e_.Prog().BeepOk();
    Cmd().EndOperation();
    return;
  }

  bool failed = false;
  // A step returns false only after a non-0x1B failure, which FailureExit has already shown. A
  // family 0x1B failure sets failed instead, so the steps continue.
  if (!LockBit1(line, failed)) return;
  if (!LockBit2(line, failed)) return;
  const DeviceTypeRecord* device = Device();
  // The bit-3 step gives its own beep and ends the operation itself.
  if (device && device->lockKind >= 3 && (selection & 4)) return LockBit3(line, failed);
  if (!failed) {
    e_.Prog().BeepOk();
    Cmd().EndOperation();
  } else {
    e_.Prog().BeepError();
  }
}

bool LockBitDialog::LockBit1(int& line, bool& failed) {
  const DeviceTypeRecord* device = Device();
  const uint32_t family = Ops().CurFamily;
  const uint32_t selection = Ops().LockSelection;
  // The step is skipped when there is no device, when lockKind is 0, or when bit 0 is not
  // selected.
  if (!device || device->lockKind < 1 || !(selection & 1)) return true;
  if (family == 0x1B) {
    // Family 0x1B programs bit 1 only when neither bit 2 nor bit 3 is selected. Together with the
    // later steps, this means only the highest selected bit is programmed.
    if (selection & 6) return true;
    message_.Draw(line, "Programming lockbit1...");
    ++line;
    if (ProgramLockBit1(e_) != 0) {
      Fail(line, "Program lockbit error  ");
      failed = true;
    } else {
      message_.Draw(line, "Programmed lockbit1");
    }
    ++line;
    return true;
  }
  message_.Draw(line, family == 0x0E   ? "MOVC restricting ..."
                      : family == 0x17 ? "Programming SB...   "
                                       : "Programming lockbit1...");
  // For family 0x19, the write is sent only if bit 0 is the highest level selected; otherwise no
  // write is sent, and the success line is still drawn.
  if ((family != 0x19 || Highest(0)) && ProgramLockBit1(e_) != 0) {
    FailureExit(line);
    return false;
  }
  ++line;
  message_.Draw(line, family == 0x0E ? "MOVC restricted" : family == 0x17 ? "Programmed SB OK!  " : "Programmed lockbit1");
  ++line;
  return true;
}

bool LockBitDialog::LockBit2(int& line, bool& failed) {
  const DeviceTypeRecord* device = Device();
  const uint32_t family = Ops().CurFamily;
  const uint32_t selection = Ops().LockSelection;
  // Also skipped after an earlier family 0x1B failure, so nothing more is written once a bit has
  // failed.
  if (!device || device->lockKind <= 1 || !(selection & 2) || failed) return true;
  if (family == 0x1B) {
    if (selection & 4) return true;
    message_.Draw(line, "Programming lockbit2...");
    ++line;
    // On family 0x1B, the second box is written with ProgramLockBit3, and LockBit3 uses
    // ProgramLockBit2.
    if (ProgramLockBit3(e_) != 0) {
      Fail(line, "Program lockbit error  ");
      failed = true;
    } else {
      message_.Draw(line, "Programmed lockbit2");
    }
    ++line;
    return true;
  }
  message_.Draw(line, family == 0x0E ? "Programming lockbit ..." : "Programming lockbit2...");
  if ((family != 0x19 || Highest(1)) && ProgramLockBit2(e_) != 0) {
    FailureExit(line);
    return false;
  }
  ++line;
  message_.Draw(line, family == 0x0E ? "Programmed lockbit " : "Programmed lockbit2");
  ++line;
  return true;
}

void LockBitDialog::LockBit3(int& line, bool failed) {
  // After an earlier failure, only the error beep is given and nothing is written.
  if (failed) {
    e_.Prog().BeepError();
    return;
  }
  const uint32_t family = Ops().CurFamily;
  message_.Draw(line, "Programming lockbit3...");
  int result = 0;
  // Family 0x19 writes only if bit 2 is the highest selected; otherwise result stays 0 and the bit
  // is reported as programmed.
  if (family == 0x1B)
    result = ProgramLockBit2(e_);
  else if (family != 0x19 || Highest(2))
    result = ProgramLockBit3(e_);
  if (result != 0) return FailureExit(line);
  ++line;
  message_.Draw(line, "Programmed lockbit3");
  ++line;
  e_.Prog().BeepOk();
  Cmd().EndOperation();
}

// --- The multi-lock-bit dialog ---

void MultiLockBitDialog::DoRun() {
  message_.Draw(0, Blanks(21));
  counter_.Draw(0, Blanks(21));
  if (IdCheckFails(0, "ID code error !")) return;
  std::string failed;
  bool any = false;
  // Bit i is shown as Lockbit i+1. For example, LockSelection 0b010010 tries Lockbit2 and
  // Lockbit5, and if both fail the message reads "Error at Lockbit2,5 !". ESC before a selected
  // bit ends the run at once, without listing earlier failures.
  for (uint32_t i = 0; i <= kHighestLockBit; ++i) {
    if (!(Ops().LockSelection & (1u << i))) continue;
    if (EscPressed()) {
      Fail(0, "USER Terminated     ");
      return;
    }
    any = true;
    counter_.Draw(0, "Locking lockbit" + std::to_string(i + 1) + " now... ");
    if (ProgramLockBit(e_, &counter_, static_cast<uint8_t>(i)) != 0) {
      Fail(0, "Error !             ");
      failed += (failed.empty() ? "" : ",") + std::to_string(i + 1);
      continue;
    }
    message_.Draw(0, "Lockbit" + std::to_string(i + 1) + " locked");
  }
  if (!failed.empty()) {
    FailureColour();
    message_.Draw(0, "Error at Lockbit" + failed + " !   ");
    return;
  }
  // With nothing selected, the run ends silently: no beep and no end command.
  if (!any) return;
  DefaultBeep();
  Cmd().EndOperation();
}

// --- LOCKBIT_SELECT_BOX ---

LockBitSelect::LockBitSelect(OpsState& ops, Progress& progress) : ops_(ops), progress_(progress) {
  static const char* const k26[kBoxes] = {
      "Lockbit1 ( All sector verify && MOVC : Impossible )", "Lockbit2 ( All sector PGM : Impossible )",
      "Lockbit3 ( SEC0 Verify && MOVC && PGM : Impossible )", "Lockbit4 ( SEC1 Verify && MOVC && PGM : Impossible )",
      "Lockbit5 ( SEC2 Verify && MOVC && PGM : Impossible )", "Lockbit6 ( SEC3 Verify && MOVC && PGM : Impossible )"};
  for (int i = 0; i < kBoxes; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Family 0x26 gets descriptive labels; every other family gets "Lockbit1" to "Lockbit6".
    labels_[k] = ops_.CurFamily == 0x26 ? k26[k] : "Lockbit" + std::to_string(i + 1);
    ticked_[k] = ((ops_.LockSelection >> i) & 1) != 0;
  }
}

void LockBitSelect::Click(int box, bool ticked) {
  if (box < 0 || box >= kBoxes) return;
  ticked_[static_cast<std::size_t>(box)] = ticked;
  // Unticking changes only that box. Ticking box 0 or 1 clears boxes 2 to 5, and ticking any of 2
  // to 5 clears boxes 0 and 1; for example, boxes 2 and 3 ticked, then a tick on box 0, leaves
  // only box 0.
  if (!ticked) return;
  if (box < 2) {
    for (std::size_t i = 2; i < kBoxes; ++i) ticked_[i] = false;
  } else {
    ticked_[0] = ticked_[1] = false;
  }
}

void LockBitSelect::Ok() {
  uint32_t selection = 0;
  for (int i = 0; i < kBoxes; ++i)
    if (ticked_[static_cast<std::size_t>(i)]) selection |= 1u << i;
  // An empty selection is stored too; the multi-lock-bit Run then does nothing.
  ops_.LockSelection = selection;
  progress_.ResetProgress();
}

// Closing without OK stores nothing and only resets the progress.
void LockBitSelect::Close() { progress_.ResetProgress(); }

// --- LOCKBIT_STATUS_BOX ---

void LockStatusDialog::Open() {
  // Until a successful Read, the status lines show only their prefixes.
  status_ = Prefixes();
  OperationDialog::Open();
}

bool LockStatusDialog::StartRead() {
  message_.Draw(0, Blanks(13));
  message_.Draw(1, Blanks(13));
  // Clears both message lines first; true means the ID check passed.
  return !IdCheckFails(0, "ID error !");
}

std::optional<uint8_t> LockStatusDialog::ReadBits(int errorLine) {
  const LockBitsReading reading = ReadLockBits(e_);
  if (reading.answered) return reading.bits;
  // A missing reply is reported as a user abort when the link status is kStatusAborted, otherwise
  // as a read error, and the status lines go back to bare prefixes.
  Fail(errorLine, State().LinkStatus == kStatusAborted ? "USER Terminated" : "Read Error !");
  status_ = Prefixes();
  return std::nullopt;
}

bool LockBitStatusDialog::Serves(uint32_t family) {
  switch (family) {
    case 0x02:
    case 0x03:
    case 0x06:
    case 0x0C:
    case 0x10:
    case 0x14:
    case 0x1D:
    case 0x1E: return true;
    default: return false;
  }
}

// Output bit n set means lock bit n is programmed. For example, family 0x06 with reply 0xF9 gives
// ~0xF9 = 0x06, shifted to 0x0C, so lock bits 2 and 3 are programmed. Family 0x1E reverses the
// order: a clear reply bit 0 gives 8 (bit 3), and a clear bit 2 gives 2 (bit 1).
uint8_t LockBitStatusDialog::Normalise(uint32_t family, uint8_t v) {
  switch (family) {
    case 0x06:
    case 0x10:
    case 0x1D: return static_cast<uint8_t>((~v) << 1);
    case 0x14: return static_cast<uint8_t>(~v);
    case 0x1E: {
      uint8_t n = 0;
      if (!(v & 1)) n += 8;
      if (!(v & 2)) n += 4;
      if (!(v & 4)) n += 2;
      return n;
    }
    default: return v;
  }
}

std::array<std::string, LockStatusDialog::kLines> LockBitStatusDialog::Prefixes() const {
  return {"Lock bit 1 : ", "Lock bit 2 : ", "Lock bit 3 : "};
}

void LockBitStatusDialog::DoRun() {
  if (!StartRead()) return;
  const std::optional<uint8_t> bits = ReadBits(0);
  if (!bits) return;
  message_.Draw(0, "Read ok     ");
  DefaultBeep();
  Cmd().EndOperation();
  // The pass beep and end command come before the lines are filled. Line i takes bit i+1 of the
  // normalised byte.
  const uint8_t v = Normalise(Ops().CurFamily, *bits);
  const auto prefixes = Prefixes();
  for (int i = 0; i < kLines; ++i)
    status_[static_cast<std::size_t>(i)] = StatusLine(prefixes[static_cast<std::size_t>(i)], (v >> (i + 1)) & 1);
}

std::array<std::string, LockStatusDialog::kLines> LockBitSbStatusDialog::Prefixes() const {
  const DeviceTypeRecord* device = Device();
  const uint32_t lockKind = device ? device->lockKind : 0;
  // Lines past the device's lockKind get an empty prefix; family 0x17 names its first line "SB".
  return {Ops().CurFamily == 0x17 ? "SB : " : "Lock bit 1 : ", lockKind > 1 ? "Lock bit 2 : " : "",
          lockKind > 2 ? "Lock bit 3 : " : ""};
}

void LockBitSbStatusDialog::DoRun() {
  if (!StartRead()) return;
  message_.Draw(0, "Reading ....");
  const std::optional<uint8_t> bits = ReadBits(1);
  if (!bits) return;
  message_.Draw(1, "Read ok     ");
  uint8_t v = *bits;
  // For family 0x17, the SB line shows reply bit 1. Other families show reply bit i on line i,
  // without normalising.
  if (Ops().CurFamily == 0x17) v = (v & 2) ? 1 : 0;
  DefaultBeep();
  const auto prefixes = Prefixes();
  for (int i = 0; i < kLines; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Lines with an empty prefix are left as they were.
    if (!prefixes[k].empty()) status_[k] = StatusLine(prefixes[k], (v >> i) & 1);
  }
}

}  // namespace zolvek
