/*
 * Drives the configuration dialog for a group of device families through a per-family row table.
 * Each row chooses the template, which controls are disabled, whether Program and Read touch the
 * configuration bytes, and whether the clock box means EDC. OnOpen shapes the controls, fetches
 * the registers and shows the bytes. OK copies the box into ClockModeFlag, copies the fields into
 * the bytes, sends the registers and closes. Program and Read report their steps as numbered lines
 * on the result panel and work on the chip's clock-mode fuse only when ConfigKind is 5.
 * ClockModeFlag lives in OpsState, so other code sees it too.
 */
#include "programmer/ui/core/config/clock_mode_dialog.h"

#include "platform/messages.h"
#include "programmer/link/config_transfers.h"
#include "programmer/link/programmer_link.h"

namespace zolvek {

namespace {

// Each binding ties one hex field to one whole byte: field 0 to byte 0, field 1 to byte 1, field 2
// to byte 2.
constexpr BitBinding kStatusByte{BindKind::Field, ctl::kField0, 0, 0xFF};
constexpr BitBinding kBootVector{BindKind::Field, ctl::kField1, 1, 0xFF};
constexpr BitBinding kBootVector1{BindKind::Field, ctl::kField2, 2, 0xFF};
// The I2C slave address field stays empty and disabled: OK takes it as 0.
constexpr BitBinding kSlaveAddress{BindKind::Field, ctl::kField3, 3, 0xFF, 0, use::kOk};

// The table is a function-local static, built once on first use. The rows therefore live for the
// whole program, and references such as row_ stay valid.
const std::vector<ClockModeFamilyRow>& Rows() {
  static const std::vector<ClockModeFamilyRow> rows = {
      {.family = 0x02, .templateName = "CONFIG_PHILIPS", .staticsDisabled = true, .bindings = {kStatusByte, kBootVector}},
      {.family = 0x03, .templateName = "CONFIG_PHILIPS", .staticsDisabled = true, .bindings = {kStatusByte, kBootVector}},
      {.family = 0x05,
       .templateName = "CONFIG_PHILIPS",
       .staticsDisabled = true,
       .bytesDisabled = true,
       .programsConfig = false,
       .readsConfig = false,
       .bindings = {kStatusByte, kBootVector}},
      {.family = 0x11, .templateName = "CONFIG_PHILIPS", .bindings = {kStatusByte, kBootVector}},
      {.family = 0x12, .templateName = "CONFIG_PHILIPS", .bindings = {kStatusByte, kBootVector}},
      {.family = 0x13,
       .templateName = "CONFIG_PHILIPS",
       .bootVector1 = true,
       .bindings = {kStatusByte, kBootVector, kBootVector1, kSlaveAddress}},
      {.family = 0x18, .templateName = "CONFIG_PHILIPS", .staticsDisabled = true, .bindings = {kStatusByte, kBootVector}},
      // No byte field: both bytes are taken as 0.
      {.family = 0x17,
       .templateName = "CONFIG_BOXD",
       .programsConfig = false,
       .edc = true,
       .bindings = {kStatusByte, kBootVector}},
  };
  return rows;
}

}  // namespace

// The span views the static vector, so it never dangles.
std::span<const ClockModeFamilyRow> ClockModeRows() { return Rows(); }

// Returns null for any family that has no row. ChooseConfigDialog relies on this to try the next
// table.
const ClockModeFamilyRow* FindClockModeRow(uint32_t family) { return FindFamilyRow<ClockModeFamilyRow>(Rows(), family); }

// Both lookups return the same static row. Nothing here checks for null.
ClockModeDialog::ClockModeDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device)
    : ConfigDialog(engine, host, device, FindClockModeRow(device.family)->templateName),
      row_(*FindClockModeRow(device.family)) {}

void ClockModeDialog::OnOpen() {
  // The clock box is usable only for configuration kind 5. Other kinds leave it disabled and never
  // read the fuse.
  Ctl().Enable(ctl::kClockBox, ClockKind());
  if (row_.edc) {
    Ctl().SetCaption(ctl::kClockBox, "EDC    ");
    // An EDC Program button is usable only while the stored flag is 1. Clicks on the box and Read
    // later move it with the box.
    Ctl().Enable(ctl::kProgram, Ops().ClockModeFlag == 1);
  }
  // Enable ignores ids the template lacks, so these ids have no effect when the template has no
  // controls with them.
  if (row_.staticsDisabled)
    for (int id : {1106, 1107, 1108}) Ctl().Enable(id, false);
  if (row_.bytesDisabled)
    for (int id : {ctl::kLabel0, ctl::kLabel1, ctl::kField0, ctl::kField1, ctl::kErase}) Ctl().Enable(id, false);
  // This runs after the EDC caption, so the 12-clock caption wins if a row is both.
  if (TwelveClock()) Ctl().SetCaption(ctl::kClockBox, "12-clock");
  // Rows with two boot vectors turn on the second vector's label and field. The slave-address
  // label and field stay disabled.
  if (row_.bootVector1) {
    Ctl().SetCaption(ctl::kLabel1, "Boot Vector 0 Byte : ");
    Ctl().Enable(1290, true);
    Ctl().Enable(ctl::kField2, true);
    Ctl().Enable(1291, false);
    Ctl().Enable(ctl::kField3, false);
  }
  // The registers are fetched before ShowBytes so that the fields show the chip-side values rather
  // than stale ones.
  FetchRegisters();
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
  if (ClockKind()) Ctl().SetChecked(ctl::kClockBox, Ops().ClockModeFlag == 1);
}

After ClockModeDialog::OnClick(int id) {
  switch (id) {
    case ctl::kOk:
      Ops().ClockModeFlag = Ctl().Checked(ctl::kClockBox) ? 1 : 0;
      // TakeBytes with kOk also takes the slave-address binding, which applies only on OK. The
      // bytes are then shown again as kOpen so the fields match what is sent.
      TakeBytes(row_.bindings, Ctl(), Bytes(), use::kOk, ConfigKind());
      ShowBytes(row_.bindings, Bytes(), Ctl(), use::kOpen);
      SendRegisters();
      CloseFrame(true);
      return CloseAccepted();
    case ctl::kClose: CloseFrame(true); return After::Close;
    case ctl::kClockBox:
      // For EDC rows, the Program button follows the box on every click.
      if (row_.edc) Ctl().Enable(ctl::kProgram, Ctl().Checked(ctl::kClockBox));
      break;
    case ctl::kRead: Read(); break;
    case ctl::kProgram: Program(); break;
    case ctl::kErase: Erase(); break;
    default: break;
  }
  return After::Stay;
}

void ClockModeDialog::Program() {
  // The previous flag is kept so that cancelling the X12 warning can restore it.
  const uint32_t flagBefore = Ops().ClockModeFlag;
  const bool box = Ctl().Checked(ctl::kClockBox);
  Ops().ClockModeFlag = box ? 1 : 0;
  if (TwelveClock() && box) {
    const platform::Answer a = platform::Messages().Show(
        {kX12Warning, kX12Caption, platform::Buttons::OkCancel, platform::Icon::Warning});
    if (a == platform::Answer::Cancel) {
      Ops().ClockModeFlag = flagBefore;
      return;
    }
  }
  // The hourglass stays up until Program returns, including the early returns.
  auto busy = Hourglass();
  TakeBytes(row_.bindings, Ctl(), Bytes(), use::kProgram, ConfigKind());
  // SendRegisters reports success as 0. A failed send is remembered, so the chip is not programmed
  // from registers that were never loaded.
  const bool sent = SendRegisters() == 0;
  if (!BeginChipWork(kResultLines)) return;

  int next = 0;
  bool failed = false;
  if (row_.programsConfig) {
    Draw(0, "Programming...");
    failed = !Outcome(!sent ? 1 : ConfigTransfers(Cmd()).ProgramDeviceConfig(), "Program ok ", "Program error", false);
    Delay(kClockStepPauseMs);
    next = 2;
  } else if (!sent) {
    Fail(0, "Program error");
    failed = true;
  }

  // The fuse step runs only for kind 5, after no failure, and with the flag just taken from the
  // box set to 1.
  if (ClockKind() && !failed && Ops().ClockModeFlag == 1) {
    Draw(next, row_.edc ? "Program EDC.." : "Program 6-clk..");
    // The fuse as read back decides, not the programming's reply.
    ProgramClockMode(engine_);
    if (VerifyClockMode(engine_) != 0) {
      Fail(next + 1, "Program error");
    } else {
      Draw(next + 1, "Program ok");
      Cmd().EndOperation();
    }
  }
}

void ClockModeDialog::Read() {
  auto busy = Hourglass();
  if (!BeginChipWork(kResultLines)) return;
  Draw(0, "Reading ...");
  // Rows that do not read the bytes pass 0 instead of touching the chip.
  const int read = row_.readsConfig ? ReadChipConfig() : 0;
  // If the byte read fails, the method returns before the fuse is read or the fields are shown
  // again.
  if (!Outcome(read, "Read ok", "Read error !", false)) return;
  if (ClockKind()) {
    // BeginOperation opens the operation that the EndOperation at the end of this block closes.
    Cmd().BeginOperation();
    const int mode = VerifyClockMode(engine_);
    if (mode == kClockModeNoReply) {
      // Unread is not "the other mode": the box and the flag stay as they are.
      Fail(2, "Read error !");
      ShowBytes(row_.bindings, Bytes(), Ctl(), use::kRead);
      return;
    }
    const bool set = mode == kClockModeSet;
    // "Set" means a different mode on each kind: 12-clock for the 12-clock driver, EDC on for EDC
    // rows, and 6-clock otherwise.
    if (TwelveClock())
      Draw(2, set ? "It is 12-clk " : "It is 6-clk ");
    else if (row_.edc)
      Draw(2, set ? "It is EDC." : "It isn't EDC.");
    else
      Draw(2, set ? "It is 6-clk " : "It is 12-clk ");
    Ctl().SetChecked(ctl::kClockBox, set);
    Ops().ClockModeFlag = set ? 1 : 0;
    if (row_.edc) Ctl().Enable(ctl::kProgram, set);
    Cmd().EndOperation();
  }
  ShowBytes(row_.bindings, Bytes(), Ctl(), use::kRead);
}

// Erase passes only its progress text on to EraseChip.
void ClockModeDialog::Erase() { EraseChip("Erasing ... "); }

}  // namespace zolvek
