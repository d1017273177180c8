/*
 * Runs the Auto dialog on the whole device for the families that AutoProcedureFor sends to Config
 * (0x04, 0x06 and 0x0D). kConfigBits gives box 1346, captioned Config, bit 7, and that bit drives
 * the configuration step. Boxes 1342 and 1343 are never offered. RunSteps goes through ID check,
 * erase, blank check, program with the serial number, verify, configuration and lock bit 1, in
 * that order.
 */
#include "programmer/link/config_transfers.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/device_operations.h"
#include "programmer/ui/core/auto/auto_box_procs.h"

namespace zolvek {

namespace {

// Boxes in the template's order: 1221, 1340, 1341, 1343, 1344, 1345, 1342,
// 1346, 1347, 1348, 1349.
constexpr int kConfigBits[11] = {0, 1, 2, 4, 5, 6, 3, 7, 8, 9, 10};

}  // namespace

void AutoBoxConfigProc::SetUpBoxes() {
  using namespace autobox;
  ResetBoxes(kConfigBits);
  if (!device_) return;
  const DeviceTypeRecord& d = *device_;
  CheckFromSteps();
  if (d.idCheck != 1)
    Unavailable(kIdCheck);
  else
    SetCaption(kIdCheck, "ID check");
  if (d.eraseKind == 0) Unavailable(kErase);
  // Box 1342 holds bit 3 here and is always unavailable, so the configuration can only be chosen
  // through box 1346.
  Unavailable(kConfig);
  Unavailable(kEncryption);
  SetCaption(kLockBox, "Config");
  if (d.lockKind == 0) Unavailable(kLock1);
  Unavailable(kLock2);
  Unavailable(kLock3);
}

void AutoBoxConfigProc::RunSteps() {
  if (!device_) return;
  const DeviceTypeRecord& d = *device_;

  IdCheckStep();
  if (Selected(1) && d.eraseKind != 0)
    Step({"Erasing now...   ", "Erase OK!              ", "Erase error           ", "USER Terminated       ", true},
         [&] { return EraseDevice(e_, &address_); });
  if (Selected(2))
    Step({"Blank checking...        ", "Blank check OK!          ", "Error at %06lX! ", "USER Terminated          ",
          true},
         [&] { return BlankCheckDevice(e_, nullptr, &address_); });
  // A serial number that cannot be written fails the step with 1 before ProgramDevice is called,
  // so the chip is never programmed without it.
  if (Selected(5))
    Step({"Programming now...   ", "Program OK!            ", "Error at %06lX!    ", "USER Terminated          ", true,
          true},
         [&] { return WriteSerial() != 0 ? 1 : e_.ProgramDevice(nullptr, &address_); });
  if (Selected(6))
    Step({"Verifying now...        ", "Verify OK !              ", "Error at %06lX!", "USER Terminated         ", true,
          true},
         [&] { return VerifyDevice(e_, nullptr, &address_); });
  if (Selected(7))
    Step({"Programming config...", "Program config OK !    ", "Program error          ", "USER Terminated        "},
         [&] { return ConfigTransfers(e_.Cmd()).ProgramDeviceConfig(); });
  if (Selected(8))
    Step({"Programming lockbit1...", "Program lockbit1 OK!   ", "Program lockbit error  ", "USER Terminated   "},
         [&] { return ProgramLockBit1(e_); });
}

}  // namespace zolvek
