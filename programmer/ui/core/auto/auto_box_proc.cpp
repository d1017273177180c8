/*
 * Picks the procedure for a device family, builds it, and implements the General procedure used
 * for every other family. Opening captions and offers the boxes by family, lock kind and
 * manufacturer, and clicks on the lock boxes keep their ticks nested. RunSteps goes through ID
 * check, erase, blank check, encryption or EEPROM, program with the serial number, plain or margin
 * verify, and configuration, then the lock-box and lock-bit steps. Which lock-bit worker runs
 * depends on the family and on AutoSteps bits 7 to 10.
 */
#include "programmer/link/config_transfers.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/device_operations.h"
#include "programmer/ui/core/auto/auto_box_procs.h"

namespace zolvek {

namespace {

constexpr int kGeneralBits[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The manufacturer whose box 1346 is the configuration, and the one without
// the lock-box rules.
constexpr uint32_t kConfigBoxMfr = 9;
// Manufacturer 10 keeps the plain Lockbit captions on family 0x01 even when the device has a lock
// kind.
constexpr uint32_t kMovcMfr = 10;
constexpr uint32_t kFreeLockMfr = 14;

}  // namespace

AutoProcedure AutoProcedureFor(uint32_t family) {
  switch (family) {
    case 0x04:
    case 0x06:
    case 0x0D: return AutoProcedure::Config;
    case 0x0A:
    case 0x17: return AutoProcedure::Block;
    default: return AutoProcedure::General;
  }
}

// General is also the fallback after the switch, so any procedure value yields some AutoBox.
std::unique_ptr<AutoBox> MakeAutoBox(AutoProcedure procedure, OperationEngine& engine, BufferTransfers& transfers,
                                     AutoBoxHost& host) {
  switch (procedure) {
    case AutoProcedure::Config: return std::make_unique<AutoBoxConfigProc>(engine, transfers, host);
    case AutoProcedure::Block: return std::make_unique<AutoBoxBlockProc>(engine, transfers, host);
    case AutoProcedure::General: break;
  }
  return std::make_unique<AutoBoxProc>(engine, transfers, host);
}

void AutoBoxProc::SetUpBoxes() {
  using namespace autobox;
  ResetBoxes(kGeneralBits);
  if (!device_) return;
  const DeviceTypeRecord& d = *device_;
  const uint32_t family = d.family;
  const uint32_t mfr = e_.Ops().SelectedMfr;

  // Captions are set before the availability rules, and a box those rules make unavailable loses
  // its caption again.
  if (family == 0x1B) {
    SetCaption(kLock1, "Block1 Lock");
    SetCaption(kLock2, d.lockKind == 2 ? "Both Lock" : "Soft Lock");
    SetCaption(kLock3, "Both Lock");
  } else if (family == 0x01 && d.lockKind != 0 && mfr != kMovcMfr) {
    SetCaption(kLock1, "MOVC disable");
    SetCaption(kLock2, "LOCK bit ");
  } else {
    SetCaption(kLock1, "Lockbit1 ");
    SetCaption(kLock2, "Lockbit2 ");
  }

  CheckFromSteps();
  if (d.idCheck != 1)
    Unavailable(kIdCheck);
  else
    SetCaption(kIdCheck, "ID check");
  if (d.eraseKind == 0) Unavailable(kErase);
  if (d.securityTableSize == 0) Unavailable(kEncryption);
  // Manufacturer 9 never gets box 1342; its configuration moves to box 1346 further down.
  if (d.configKind == 0 || mfr == kConfigBoxMfr || family == 0x1E) Unavailable(kConfig);
  // Lock kind 1 offers only box 1346, kinds 2 and 3 offer 1347 onward (kind 2 without 1349), kind
  // 6 offers 1346 with the setup button, and any other kind offers no lock box.
  switch (d.lockKind) {
    case 1:
      Unavailable(kLock1);
      Unavailable(kLock2);
      Unavailable(kLock3);
      SetCaption(kLockBox, "Lockbit");
      break;
    case 2:
      Unavailable(kLockBox);
      Unavailable(kLock3);
      break;
    case 3: Unavailable(kLockBox); break;
    case 6:
      Unavailable(kLock1);
      Unavailable(kLock2);
      Unavailable(kLock3);
      SetCaption(kLockBox, "Lockbit(s)");
      EnableButton(kBlockSetup, true, "Lockbit(s) Setup");
      break;
    default:
      Unavailable(kLockBox);
      Unavailable(kLock1);
      Unavailable(kLock2);
      Unavailable(kLock3);
      break;
  }
  // This runs after the switch, so it brings 1346 back even where the lock kind removed it, ticked
  // from bit 7.
  if (mfr == kConfigBoxMfr && d.configKind != 0) {
    Available(kLockBox);
    SetCaption(kLockBox, "Config");
    SetCheck(kLockBox, Selected(7));
  }
  if (family == 0x0E) {
    SetCaption(kLock1, "MOVC disable");
    SetCaption(kLock2, "LOCK bit ");
  }
  // Family 0x26 enables button 1098 from the lock box's tick at opening; BoxClicked follows later
  // clicks.
  if (family == 0x26) EnableButton(kBlockSetup, Box(kLockBox)->checked);
  if ((family == 0x10 || family == 0x1D) && d.securityTableSize != 0) SetCaption(kEncryption, "EEPROM");
  if (family == 0x3C) EnableButton(kSerialSetup, false);
}

void AutoBoxProc::BoxClicked(int id, bool checked) {
  using namespace autobox;
  if (!device_) return;
  if (device_->family == 0x26 && id == kLockBox) EnableButton(kBlockSetup, checked);
  // Family 0x0E and manufacturer 14 get only the 0x26 button rule.
  if (device_->family == 0x0E || e_.Ops().SelectedMfr == kFreeLockMfr) return;
  // From nested ticks, each click keeps 1349 only with 1348 and 1348 only with 1347. Example:
  // ticking 1349 ticks 1347 and 1348, and unticking 1348 also clears 1349.
  if (id == kLock1 && !checked) {
    SetCheck(kLock2, false);
    SetCheck(kLock3, false);
  } else if (id == kLock2 && checked) {
    SetCheck(kLock1, true);
    SetCheck(kLock3, false);
  } else if (id == kLock2) {
    SetCheck(kLock3, false);
  } else if (id == kLock3 && checked) {
    SetCheck(kLock1, true);
    SetCheck(kLock2, true);
  }
}

void AutoBoxProc::BlockButtonClicked() { host_.RunLockBitSelect(); }

void AutoBoxProc::RunSteps() {
  if (!device_) return;
  const DeviceTypeRecord& d = *device_;
  const uint32_t family = d.family;
  OpsState& ops = e_.Ops();
  Commands& c = e_.Cmd();
  ConfigTransfers config(c);

  IdCheckStep();

  if (Selected(1) && d.eraseKind != 0)
    Step({"Erasing now...   ", "Erase OK!              ", "Erase error           ", "USER Terminated       ", true},
         [&] {
           // The current range is saved and put back after the erase even when setting the
           // whole-device range or the erase failed, so later steps keep the earlier range.
           const TargetZone zone = TargetZoneOf(ops);
           int result = c.SetWholeDeviceRange(d.size);
           if (result == 0) result = EraseDevice(e_, &address_);
           c.RestoreDeviceRange(zone);
           // The full configuration erase runs only after the first erase succeeded. Its progress
           // text overwrites the step's line, and a failure there fails the whole step.
           const bool configErase = family == 0x11 || family == 0x12 || family == 0x13 || d.driverId == 0x3B;
           if (result == 0 && configErase) {
             DrawProgress("Erasing Config now...   ");
             result = EraseDeviceFull(e_);
           }
           return result;
         });

  if (Selected(2))
    Step({"Blank checking...        ", "Blank check OK!          ", "Error at %06lX! ", "USER Terminated          ",
          true},
         [&] { return BlankCheckDevice(e_, nullptr, &address_); });

  // Family 0x07 skips bit 3 without drawing any line.
  if (Selected(3) && family != 0x07) {
    const bool eeprom = (family == 0x10 || family == 0x1D) && d.securityTableSize != 0;
    Step({eeprom ? "Programming EEPROM..." : "Programming encryption...",
          eeprom ? "Program EEPROM OK!       " : "Program encryption OK!   ", "Program error !",
          "USER Terminated          ", true},
         [&] { return ProgramDeviceEncr(e_); });
  }

  if (Selected(4))
    Step({"Programming now...   ", "Program OK!            ", "Error at %06lX!    ", "USER Terminated         ", true,
          true},
         [&] { return WriteSerial() != 0 ? 1 : e_.ProgramDevice(nullptr, &address_); });

  if (Selected(5)) {
    // Profile 0 means a single verify. Any other profile runs MarginVerify with it, and its Low
    // step redraws the progress line as VDDmin.
    const uint32_t profile = ops.CurVerifyProfile;
    if (profile == 0)
      Step({"Verifying now...        ", "Verify OK !              ", "Error at %06lX!", "USER Terminated        ", true,
            true},
           [&] {
             return family == 0x07 ? VerifyDeviceFromBuffer(e_, nullptr, &address_)
                                   : VerifyDevice(e_, nullptr, &address_);
           });
    else
      Step({"Verifying now(VDDmax).. ", "Verify OK !              ", "Error at %06lX!", "USER Terminated         ",
            true, true},
           [&] {
             return MarginVerify(e_, nullptr, &address_, profile,
                                 [&](MarginStep step) {
                                   if (step == MarginStep::Low) DrawProgress("Verifying now(VDDmin).. ");
                                 })
                 .result;
           });
  }

  if (Selected(6))
    Step({"Program config...", "Program config OK !", "Program error          ", "USER Terminated        "}, [&] {
      // Family 0x09 sends the fuse bytes from ConfigBytes, 0x0A takes the FamilyAConfig path, and
      // all other families call ProgramDeviceConfig.
      int result = family == 0x09   ? config.ProgramConfigFuses(ops.ConfigBytes)
                   : family == 0x0A ? FamilyAConfig()
                                    : config.ProgramDeviceConfig();
      if (result == 0 && d.configKind == 5 && ops.ClockModeFlag == 1) {
        // The fuse as read back decides, not the programming's reply.
        ProgramClockMode(e_);
        result = VerifyClockMode(e_);
      }
      return result;
    });

  // Bit 7 gates only the lock-box step; LockBitSteps always runs and tests bits 8 to 10 itself.
  if (Selected(7)) LockBoxStep();
  LockBitSteps();
}

void AutoBoxProc::LockBoxStep() {
  const DeviceTypeRecord& d = *device_;
  OpsState& ops = e_.Ops();
  if (e_.Ops().SelectedMfr == kConfigBoxMfr && d.configKind != 0) {
    // Returning here keeps ShowErrorAddress from redrawing the address field after an earlier
    // failure, since Step alone skips only the operation.
    if (Failed()) return;
    Step({"Program config...", "Program config OK !", "Program error          ", "USER Terminated        "},
         [&] { return ConfigTransfers(e_.Cmd()).ProgramDeviceConfig(); });
    // The address field shows ErrorAddress and a space whether the step passed or failed.
    ShowErrorAddress(" ");
  } else if (d.family == 0x26) {
    // Each lock bit below lockKind that LockSelection holds is programmed in turn until one fails,
    // and its abort text is the failure text. Example: lockKind 3 with LockSelection 0b101
    // programs indexes 0 and 2, shown as Lockbit1 and Lockbit3.
    for (uint32_t n = 0; n < d.lockKind && !Failed(); ++n) {
      if (!((ops.LockSelection >> n) & 1)) continue;
      const std::string number = std::to_string(n + 1);
      const std::string failure = "Lockbit" + number + " Error !     ";
      Step({"Lockbit" + number + " now...", "Lockbit" + number + " OK !        ", failure, failure},
           [&] { return ProgramLockBit(e_, &address_, static_cast<uint8_t>(n)); });
    }
  } else {
    Step({"Programming lockbit..", "Program lockbit OK!   ", "Program lockbit error", "USER Terminated   "},
         [&] { return ProgramLockBit1(e_); });
  }
}

void AutoBoxProc::LockBitSteps() {
  const uint32_t family = device_->family;
  const uint32_t steps = e_.Ops().AutoSteps;
  const char* failure = "Program Error          ";
  const char* aborted = "USER Terminated         ";

  // With bit 8 ticked, family 0x07 sends one lock byte made from AutoSteps bits 7 to 9 and then
  // returns, so no other lock step runs. Example: bits 7 and 8 ticked give 3.
  if (family == 0x07 && Selected(8)) {
    Step({"Programming lockbit..", "Program lockbit OK ! ", "Error !            ", "Error !            "},
         [&] { return ProgramLockByte(e_, static_cast<uint8_t>((steps >> 7) & 7)); });
    return;
  }
  // Family 0x1B runs at most one step, for the highest ticked of bits 10, 9 and 8.
  if (family == 0x1B) {
    const char* shortAbort = "USER Terminated        ";
    if (Selected(10))
      Step({"Programming lockbit1...", "Program lockbit1 OK!   ", failure, shortAbort},
           [&] { return ProgramLockBit2(e_); });
    else if (Selected(9))
      Step({"Programming lockbit2...", "Program lockbit2 OK!   ", failure, shortAbort},
           [&] { return ProgramLockBit3(e_); });
    else if (Selected(8))
      Step({"Programming lockbit3... ", "Program lockbit3 OK!   ", failure, aborted, false, true},
           [&] { return ProgramLockBit1(e_); });
    return;
  }

  // Family 0x19 programs the one lock bit its selection names; the other
  // selected steps show their success line.
  const uint32_t selection = (steps >> 8) & 7;
  // Example for family 0x19: bits 8 and 9 ticked give a selection of 3, so step 8 shows its
  // success line without a command and step 9 programs lock bit 2.
  const bool only19 = family == 0x19;
  const bool movc = family == 0x0E;
  if (Selected(8) && family != 0x07)
    Step({movc ? "MOVC restricting..." : "Programming lockbit1... ",
          movc ? "MOVC restricted          " : "Program lockbit1 OK!   ", failure, aborted, false, true},
         [&] { return only19 && selection != 1 ? 0 : ProgramLockBit1(e_); });
  if (Selected(9))
    Step({movc ? "Programming Lockbit ... " : "Programming lockbit2... ",
          movc ? "Program lockbit OK!    " : "Program lockbit2 OK!   ", failure, aborted, false, true},
         [&] { return only19 && selection != 3 ? 0 : ProgramLockBit2(e_); });
  if (Selected(10))
    Step({"Programming lockbit3... ", "Program lockbit3 OK!   ", failure, aborted, false, true},
         [&] { return only19 && selection != 7 ? 0 : ProgramLockBit3(e_); });
}

}  // namespace zolvek
