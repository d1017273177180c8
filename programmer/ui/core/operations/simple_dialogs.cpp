#include "programmer/ui/core/operations/simple_dialogs.h"

#include "programmer/link/config_transfers.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/device_operations.h"

namespace zolvek {

namespace {

// The families whose data EEPROM lock byte travels with a read.
bool ReadsLockByte(uint32_t family) { return family == 0x06 || family == 0x10 || family == 0x1D; }

constexpr uint8_t kLockByteRegister = 0x62;
constexpr uint8_t kClockModeConfig = 5;

}  // namespace

void ReadDialog::Failed() {
  // Both texts are padded to 20 characters so they cover "Reading now..." in full.
  Fail(0, State().LinkStatus == kStatusAborted ? "USER Terminated     " : "Read Error !         ");
}

void ReadDialog::DoRun() {
  message_.Draw(0, Blanks(19));
  if (IdCheckFails(0, "ID code error !")) return;
  message_.Draw(0, "Reading now...       ");

  if (ReadsLockByte(Ops().CurFamily)) {
    const LockBitsReading lock = ReadLockBits(e_);
    // A failure before the memory read returns here and leaves the panel checksum as it was.
    if (!lock.answered) return Failed();
    // The lock bits are kept in ConfigBytes[3], then passed on with mode 'U' followed by the
    // register write.
    Ops().ConfigBytes[3] = lock.bits;
    if (Cmd().Mode('U') != kStatusOk || Cmd().SetRegister(kLockByteRegister, Ops().ConfigBytes[3]) != kStatusOk)
      return Failed();
  }
  if (const DeviceTypeRecord* device = Device(); device && device->configKind != 0) {
    // A nonzero result from the config read does not end the Run; it only skips the clock-mode
    // check.
    const int read = ConfigTransfers(Cmd()).ReadDeviceConfig(*device, Ops().CurFamily, Ops().ConfigBytes);
    if (device->configKind == kClockModeConfig && read == 0) {
      const int mode = VerifyClockMode(e_);
      if (mode == kClockModeNoReply) return Failed();
      // Any answer other than kClockModeSet, except no reply, stores 0.
      Ops().ClockModeFlag = mode == kClockModeSet ? 1 : 0;
    }
  }

  if (e_.ReadDevice(nullptr, &counter_) != 0) {
    Failed();
    // Pass puts ErrorAddress on the counter itself; on a failure it is drawn here.
    ShowErrorAddress();
  } else {
    Pass(0, "OK !                           ");
  }
  // Runs after both a passed and a failed memory read.
  BufferServices(Cmd(), Ops(), host_.Panel()).ShowBufferChecksum();
}

void BlankDialog::DoRun() {
  message_.Draw(0, Blanks(19));
  if (IdCheckFails(0, "ID code error !")) return;
  message_.Draw(0, "Blank checking now...");
  if (BlankCheckDevice(e_, nullptr, &counter_) != 0) {
    Fail(0, FormatOperationError(State().LinkStatus, State().ErrorAddress));
    return;
  }
  Pass(0, "OK !                                      ");
}

void VerifyDialog::DoRun() {
  const ByteSelectOne byteSelect(Ops());
  if (IdCheckFails(0, "ID code error !")) return;
  const MarginResult margin =
      MarginVerify(e_, nullptr, &counter_, Ops().CurVerifyProfile, [&](MarginStep step) {
        message_.Draw(0, step == MarginStep::Single ? "Verifying now...           "
                         : step == MarginStep::High ? "Verifying now(VDDmax) ...  "
                                                    : "Verifying now(VDDmin) ...  ");
      });
  if (margin.result != 0) {
    // The line comes from the link status and the error address, which covers a user abort as
    // well.
    Fail(0, FormatOperationError(State().LinkStatus, State().ErrorAddress));
    return;
  }
  Pass(0, "OK !                           ");
}

}  // namespace zolvek
