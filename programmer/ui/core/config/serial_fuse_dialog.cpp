/*
 * Handles the serial-fuse dialog's buttons. Enable and Disable only clear or set bit 0 of
 * Ops().SerialFuse. Read fetches the fuse from the programmer and redraws the radio buttons.
 * Program sends Enable or Disable according to that bit.
 */
#include "programmer/ui/core/config/serial_fuse_dialog.h"

#include "programmer/link/config_transfers.h"

namespace zolvek {

SerialFuseDialog::SerialFuseDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device)
    : ConfigDialog(engine, host, device, "SERIAL1_BOX") {}

After SerialFuseDialog::OnClick(int id) {
  switch (id) {
    // Nothing reaches the chip here; the choice takes effect only when Program is clicked.
    case kSerialEnable: Ops().SerialFuse &= 0xFE; break;
    case kSerialDisable: Ops().SerialFuse |= 0x01; break;
    case kSerialRead: Read(); break;
    case kSerialProgram: Program(); break;
    case ctl::kClose: CloseFrame(true); return After::Close;
    default: break;
  }
  return After::Stay;
}

void SerialFuseDialog::ShowFuse() {
  const bool disable = (Ops().SerialFuse & 0x01) != 0;
  Ctl().SetChecked(kSerialDisable, disable);
  Ctl().SetChecked(kSerialEnable, !disable);
}

void SerialFuseDialog::Read() {
  auto busy = Hourglass();
  if (!BeginWork()) return;
  ClearLines(kResultLines);
  Draw(0, "Reading ....");
  // The read starts from the held value, and the result is stored only on success, so a failed
  // read leaves SerialFuse as it was.
  uint8_t fuse = Ops().SerialFuse;
  if (ConfigTransfers(Cmd()).ReadSerialFuse(fuse) != 0) {
    Fail(1, "Read error !");
  } else {
    Ops().SerialFuse = fuse;
    Succeed(1, "Read ok");
  }
  ShowFuse();
}

void SerialFuseDialog::Program() {
  auto busy = Hourglass();
  if (!BeginWork()) return;
  ClearLines(kResultLines);
  Draw(0, "Programming..");
  ConfigTransfers config(Cmd());
  Outcome((Ops().SerialFuse & 0x01) ? config.DisableSerialProgramming() : config.EnableSerialProgramming(),
          "Program ok", "Program error");
}

}  // namespace zolvek
