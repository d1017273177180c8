/*
 * Runs the hardware-byte dialog from a four-row table keyed by family alone. Fields cover bytes 0
 * to 2, and eight boxes cover byte 3; the rows' bindings differ only in the uses given to box
 * 1297. OnOpen fills the controls from the fetched registers, then relabels and disables them. Box
 * clicks go to BoxRules, which keeps the lock-bit boxes consistent and may warn. Read fills the
 * bytes from the chip's configuration and, in every row but 0x0F, its lock bits. Program takes the
 * controls and programs the registers.
 */
#include "programmer/ui/core/config/hardware_byte_dialog.h"

#include <cstring>

#include "platform/messages.h"

namespace zolvek {

namespace {

// Each id is 1290 plus the bit of byte 3 it shows: the lock bits are bits 0 to 2, 1293 is bit 3,
// 1295 bit 5 and 1297 bit 7.
constexpr int kLockBit0 = 1290;
constexpr int kLockBit1 = 1291;
constexpr int kLockBit2 = 1292;
constexpr int kCrystal = 1293;
constexpr int kOscillator = 1295;
constexpr int kTopBox = 1297;

// The fields: OK takes all three, Program byte 1 only above configKind 1
// and byte 2 only above 2.
std::vector<BitBinding> Bindings(uint8_t topBoxUses) {
  // topBoxUses sets the uses of box 1297 alone, so the safe-bit row can pass use::kTake while the
  // other seven boxes get use::kAll.
  std::vector<BitBinding> out = {
      {BindKind::Field, ctl::kField0, 0, 0xFF, 0, use::kShow | use::kTake},
      {BindKind::Field, ctl::kField1, 1, 0xFF, 0, use::kShow | use::kOk},
      {BindKind::Field, ctl::kField1, 1, 0xFF, 0, use::kProgram, 1},
      {BindKind::Field, ctl::kField2, 2, 0xFF, 0, use::kShow | use::kOk},
      {BindKind::Field, ctl::kField2, 2, 0xFF, 0, use::kProgram, 2},
  };
  // Box 1290 + n is bit n of byte 3, checked when the bit is 0.
  for (uint8_t bit = 0; bit < 8; ++bit) {
    // For bit 2 the box is 1292 with mask 0x04 and value 0, so byte 3 = 0xFB checks 1292 and
    // leaves the other seven unchecked.
    out.push_back({BindKind::Check, 1290 + bit, 3, static_cast<uint8_t>(1u << bit), 0,
                   bit == 7 ? topBoxUses : use::kAll});
  }
  return out;
}

const std::vector<HardwareByteFamilyRow>& Rows() {
  static const std::vector<HardwareByteFamilyRow> rows = [] {
    const HardwareByteFamilyRow bootLoader{
        .family = 0x10,
        .templateName = "CONFIG_TEMIC",
        .groupCaption = "Hardware Byte",
        .captions = {{1297, "X2 Mode"},
                     {1296, "Boot Loader Jump Bit"},
                     {1295, "Oscillator Bit"},
                     {1293, "XRAM config bit"},
                     {1292, "Lock Bit2"},
                     {1291, "Lock Bit1"},
                     {1290, "Lock Bit0"}},
        .disabled = {1294},
        .bindings = Bindings(use::kAll),
        .x2ModeAfterRead = true,
        .oscillatorByName = true};
    // Family 0x1D copies the 0x10 row whole and changes only the family.
    HardwareByteFamilyRow family1D = bootLoader;
    family1D.family = 0x1D;
    return std::vector<HardwareByteFamilyRow>{
        {.family = 0x06,
         .templateName = "CONFIG_TEMIC",
         .groupCaption = "Hardware Security Byte (HSB)",
         .captions = {{1297, "Safe Bit"},
                      {1296, "Boot Loader Jump Bit"},
                      {1295, "Boot Loader Lock Bit"},
                      {1292, "Lock Bit2"},
                      {1291, "Lock Bit1"},
                      {1290, "Lock Bit0"}},
         .disabled = {1294, 1293},
         .bindings = Bindings(use::kTake),
         .safeBit = true},
        bootLoader,
        family1D,
        {.family = 0x0F,
         .templateName = "CONFIG_BOXS",
         .groupCaption = "Hardware Byte",
         .captions = {{1294, "Selected oscillator"}, {1293, "Crystal oscillator"}, {1292, ""}, {1291, "WDRC oscillator"},
                      {1290, ""}},
         .bindings = Bindings(use::kOpen | use::kTake),
         .readsLockBits = false,
         .lockBit1Rule = false,
         .crystalWarning = true},
    };
  }();
  return rows;
}

}  // namespace

std::span<const HardwareByteFamilyRow> HardwareByteRows() { return Rows(); }

// No erase or config kind column here; the family alone picks the row.
const HardwareByteFamilyRow* FindHardwareByteRow(uint32_t family) { return FindFamilyRow<HardwareByteFamilyRow>(Rows(), family); }

HardwareByteDialog::HardwareByteDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device)
    : ConfigDialog(engine, host, device, FindHardwareByteRow(device.family)->templateName),
      row_(*FindHardwareByteRow(device.family)) {}

void HardwareByteDialog::OnOpen() {
  FetchRegisters();
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
  Ctl().SetCaption(ctl::kLabel0, row_.groupCaption);
  for (const auto& [id, caption] : row_.captions) Ctl().SetCaption(id, caption);
  for (int id : row_.disabled) Ctl().Enable(id, false);
  // For the boot-loader rows, box 1295 is disabled and blanked unless the device name equals
  // kOscillatorBitDevice; a device without a name counts as not matching.
  if (row_.oscillatorByName && !(Device().name && std::strcmp(Device().name, kOscillatorBitDevice) == 0)) {
    Ctl().Enable(kOscillator, false);
    Ctl().SetCaption(kOscillator, "");
  }
  if (row_.safeBit) {
    if (Control* box = Ctl().Find(kTopBox)) {
      box->fixed = true;
      box->check = CheckState::Indeterminate;
    }
  }
}

// Moves only the boxes; the bytes change when OK or Program takes them. Checking Lock Bit2 checks
// 0 and 1. A click on Lock Bit1 clears Lock Bit2 and, when 1291 ends up checked, checks Lock Bit0.
// A click on Lock Bit0 clears 1 and 2, so with all three checked, unchecking 1291 leaves only 1290
// checked.
void HardwareByteDialog::BoxRules(int id) {
  const bool checked = Ctl().Checked(id);
  if (id == kLockBit2 && checked) {
    Ctl().SetChecked(kLockBit0, true);
    Ctl().SetChecked(kLockBit1, true);
  } else if (id == kLockBit1 && row_.lockBit1Rule) {
    if (checked) Ctl().SetChecked(kLockBit0, true);
    Ctl().SetChecked(kLockBit2, false);
  } else if (id == kLockBit0) {
    Ctl().SetChecked(kLockBit1, false);
    Ctl().SetChecked(kLockBit2, false);
  } else if (id == kCrystal && row_.crystalWarning && checked) {
    platform::Messages().Show({kCrystalWarning, kCrystalCaption, platform::Buttons::Ok, platform::Icon::Warning});
  }
}

After HardwareByteDialog::OnClick(int id) {
  switch (id) {
    case ctl::kOk:
      TakeBytes(row_.bindings, Ctl(), Bytes(), use::kOk, ConfigKind());
      ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
      SendRegisters();
      CloseFrame(true);
      return CloseAccepted();
    case ctl::kClose: CloseFrame(true); return After::Close;
    case ctl::kRead: Read(); break;
    case ctl::kProgram: Program(); break;
    // Every other id goes to BoxRules; an id it has no branch for changes nothing.
    default: BoxRules(id); break;
  }
  return After::Stay;
}

void HardwareByteDialog::Read() {
  auto busy = Hourglass();
  if (!BeginChipWork(2)) return;
  Draw(0, "Reading ....");
  const std::array<uint8_t, 4> before = Bytes();
  bool read = ReadChipConfig() == 0;
  if (read && row_.readsLockBits) {
    // Byte 3 is replaced by the lock-bit reading, and a reading with no answer counts as a failed
    // Read.
    const LockBitsReading lock = ReadLockBits(engine_);
    if (lock.answered)
      Bytes()[3] = lock.bits;
    else
      read = false;
  }
  if (!read) {
    Bytes() = before;
    Fail(1, "Read error !");
    return;
  }
  // The registers get the read bytes before bit 4 is set for the boot-loader rows. For example,
  // lock bits 0xE0 reach the registers as 0xE0 while the bytes and boxes show 0xF0.
  SendRegisters();
  Succeed(1, "Read ok");
  if (row_.x2ModeAfterRead) Bytes()[3] |= 0x10;
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kRead);
}

void HardwareByteDialog::Program() {
  auto busy = Hourglass();
  if (!BeginChipWork(2)) return;
  Draw(0, "Programming..");
  // use::kProgram takes byte 1 only above configKind 1 and byte 2 only above 2; the fields are
  // then redrawn from the bytes before programming.
  TakeBytes(row_.bindings, Ctl(), Bytes(), use::kProgram, ConfigKind());
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
  Outcome(ProgramRegisters(), "Program ok", "Program error");
}

}  // namespace zolvek
