/*
 * Sends the short device commands (erase, lock bits, the ID read, clock mode, encryption) and
 * derives block masks and reply waits for them. Most of them go through Exchange: the engine opens
 * the operation code, an optional parameter byte follows a pause, and one status reply is read.
 * The public wrappers run these exchanges inside RunFrame with Short steps, which carry the status
 * text and skip full progress. Erase waits grow with the device's size through LinkTimings.
 * ReadIdCodes stores the four codes in OpsState.IdCodes, and IdCodesMatch compares them with the
 * device record.
 */
#include "programmer/ops/device_operations.h"

#include <algorithm>
#include <cstring>

#include "programmer/link/connection.h"
#include "programmer/ops/worker_steps.h"

namespace zolvek {

namespace {

// The code, then (when withParam) the 60 ms pause and the parameter byte,
// then the status: its byte, or 1 without a reply or when not sent.
int Exchange(OperationEngine& e, uint8_t code, bool offset, bool withParam, uint8_t param, uint32_t wait) {
  // When Open fails, LinkStatus is left as Open set it.
  if (e.Open(code, offset) != 0) return 1;
  if (withParam) {
    e.Link().Delay(kParameterPauseMs);
    // An unsent parameter marks the link spoiled, so no status is waited for.
    if (!e.Link().SendByte(param)) {
      e.State().LinkStatus = kStatusNotSent;
      e.Link().MarkSpoiled();
      return 1;
    }
  }
  const uint16_t status = e.Link().ReceiveByte(wait);
  // An arrived reply carries 0x100, so 0 means silence; otherwise the low byte is returned, and
  // 0x100 gives 0, success.
  if (status == 0) return 1;
  return status & 0xFF;
}

FrameSteps Short(const char* text, bool checkDriver) {
  FrameSteps s;
  s.checkDriver = checkDriver;
  s.statusText = text;
  s.fullProgress = false;
  s.zone = FrameSteps::Zone::Order;
  return s;
}

}  // namespace

// Gives each erase kind its mask of valid blocks; for kinds 3 and 9 the mask depends on size, e.g.
// kind 3 at 0x4000 gives 0x03.
void SetBlockMask(OpsState& ops, const DeviceTypeRecord& device) {
  uint16_t valid = 0;
  switch (device.eraseKind) {
    case 2: valid = 0x1F; break;
    case 3:
      valid = device.size == 0x1000 || device.size == 0x2000 ? 0x01
              : device.size == 0x4000                        ? 0x03
              : device.size == 0x8000                        ? 0x07
              : device.size == 0x10000                       ? 0x1F
                                                             : 0;
      break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 11: valid = 0x03; break;
    case 8: valid = 0xFFF; break;
    case 9:
      valid = device.size == 0x2000    ? 0x03
              : device.size == 0x4000  ? 0x0F
              : device.size == 0x8000  ? 0xFF
              : device.size == 0x10000 ? 0xFFFF
                                       : 0;
      break;
    case 10: valid = 0x0F; break;
    case 12: valid = 0x07; break;
    default: break;
  }
  // An unlisted kind or size gives 0 and leaves both ValidBlocks and SelectedBlocks as they were.
  if (valid == 0) return;
  ops.ValidBlocks = valid;
  // A selection outside the mask is dropped, e.g. 0x1F selected with valid 0x03 leaves 0x03.
  ops.SelectedBlocks &= valid;
}

// Family 0x02 counts blocks from one (block 0 sends 1); family 0x03 renumbers blocks 1 and 4 to 6
// and 7; every other block passes unchanged.
uint8_t BlockByte(uint32_t family, uint32_t block) {
  if (family == 0x02) return static_cast<uint8_t>(block + 1);
  if (family == 0x03 && block == 1) return 6;
  if (family == 0x03 && block == 4) return 7;
  return static_cast<uint8_t>(block);
}

uint32_t EraseWait(OperationEngine& e) {
  const LinkTimings& t = e.State().Timings;
  // A fixed erase time plus a per-byte time over the device's bytes, turned into a reply count by
  // WaitCovering.
  return e.Link().WaitCovering(t.eraseMs + LinkTimings::ByteMs(DeviceBytes(e), t.eraseByteUs));
}

uint32_t CellWait(OperationEngine& e) { return e.Link().WaitCovering(e.State().Timings.lockMs); }

int EraseDeviceOp(OperationEngine& e) { return Exchange(e, OP_ERASE, false, false, 0, EraseWait(e)); }

int EraseDevice(OperationEngine& e, CounterField*) {
  return e.RunFrame(Short("Erasing now!", true), nullptr, [&] { return EraseDeviceOp(e); });
}

int EraseBlockOp(OperationEngine& e, uint8_t blockByte) {
  return Exchange(e, OP_ERASE_BLOCK, true, true, blockByte, EraseWait(e));
}

int EraseBlock(OperationEngine& e, CounterField*, uint8_t blockByte) {
  return e.RunFrame(Short("Erasing now!", true), nullptr, [&] { return EraseBlockOp(e, blockByte); });
}

// Runs without a frame, so it checks the pack and the driver itself before sending 'F' as the
// block parameter.
int EraseDeviceFull(OperationEngine& e) {
  if (CheckPack(e.Cmd()) != 0) return 1;
  if (e.State().NoDriver == 1) return 1;
  return Exchange(e, OP_ERASE_BLOCK, true, true, 'F', EraseWait(e));
}

// The three fixed lock bits send the characters '0', '1' and '2' and use a fixed wait.
int LockBit1Op(OperationEngine& e) { return Exchange(e, OP_LOCK, true, true, '0', device_wait::kLockFixed); }
int LockBit2Op(OperationEngine& e) { return Exchange(e, OP_LOCK, true, true, '1', device_wait::kLockFixed); }
int LockBit3Op(OperationEngine& e) { return Exchange(e, OP_LOCK, true, true, '2', device_wait::kLockFixed); }

int ProgramLockBit1(OperationEngine& e) {
  return e.RunFrame(Short("Programming lockbit(s) now!", false), nullptr, [&] { return LockBit1Op(e); });
}
int ProgramLockBit2(OperationEngine& e) {
  return e.RunFrame(Short("Programming lockbit(s) now!", false), nullptr, [&] { return LockBit2Op(e); });
}
int ProgramLockBit3(OperationEngine& e) {
  return e.RunFrame(Short("Programming lockbit(s) now!", false), nullptr, [&] { return LockBit3Op(e); });
}

int LockBitOp(OperationEngine& e, uint8_t n) {
  // An n above kHighestLockBit is refused before anything is sent; otherwise n itself goes out as
  // the raw parameter byte.
  if (n > kHighestLockBit) {
    e.State().LinkStatus = kStatusRefused;
    return 1;
  }
  return Exchange(e, OP_LOCK, true, true, n, CellWait(e));
}

int ProgramLockBit(OperationEngine& e, CounterField*, uint8_t n) {
  // The same bound is checked before the frame, so a refused n never opens one.
  if (n > kHighestLockBit) {
    e.State().LinkStatus = kStatusRefused;
    return 1;
  }
  return e.RunFrame(Short("Programming lockbit(s) now!", true), nullptr, [&] { return LockBitOp(e, n); });
}

int ProgramLockByte(OperationEngine& e, uint8_t value) {
  return Exchange(e, OP_LOCK, true, true, value, device_wait::kLockByte);
}

LockBitsReading ReadLockBits(OperationEngine& e) {
  LockBitsReading reading;
  if (e.Open(OP_READ_LOCK, true) != 0) return reading;
  // A 0 byte follows the code; without it the programmer sends no bits.
  if (!e.Link().SendByte(0)) {
    e.State().LinkStatus = kStatusNotSent;
    e.Link().MarkSpoiled();
    return reading;
  }
  // The first reply holds the bits, and ThenStatus says that a second reply follows; that second
  // byte is read only so the link stays in step.
  const uint16_t bits = e.Link().ReceiveByte(
      device_wait::kLockRead, AfterReply::ThenStatus(e.Link().WaitMs(device_wait::kLockReadSecond)));
  const uint16_t second = e.Link().ReceiveByte(device_wait::kLockReadSecond);
  reading.bits = bits & 0xFF;
  (void)second;
  // ESC that ended the wait for the second byte ends the reading as the
  // user's, as anywhere else.
  reading.answered = bits != 0 && e.State().LinkStatus != kStatusAborted;
  return reading;
}

int ReadIdCodes(OperationEngine& e) {
  LinkState& st = e.State();
  // Cleared first so IdCheckFailureLine can tell a mismatch (status still OK) from a link failure.
  st.LinkStatus = kStatusOk;
  if (e.Open(OP_READ_ID, false) != 0) return 1;
  if (e.Link().ReceiveByte(device_wait::kIdRead) == 0) return 1;
  // Codes are stored as they arrive, so a failure partway leaves the earlier ones in IdCodes; a
  // framing error is copied into LinkStatus, while a silent reply returns 1 without one.
  for (size_t i = 0; i < 4; ++i) {
    uint16_t reply = 0;
    const int framed = e.Cmd().GetRegister(reg::kIdCodes[i], reply);
    if (framed != 0) {
      st.LinkStatus = framed;
      return 1;
    }
    if (reply == 0) return 1;
    e.Ops().IdCodes[i] = reply & 0xFF;
  }
  return 0;
}

bool IdCodesMatch(const DeviceTypeRecord& device, const std::array<uint8_t, 4>& codes) {
  const auto& want = device.idBytes;
  if (codes[0] != want[0] || codes[1] != want[1]) return false;
  if (device.idByteCount < 3) return true;
  const uint32_t family = static_cast<uint32_t>(device.family);
  // For family 0x05 only the named device checks the third byte, which may equal either want[2] or
  // want[3]; family 0x12 accepts either for every device, and the other families need an exact
  // match.
  if (family == 0x05) {
    if (device.name && std::strcmp(device.name, "89C58Bx") == 0 && codes[2] != want[2] && codes[2] != want[3])
      return false;
  } else if (family == 0x12) {
    if (codes[2] != want[2] && codes[2] != want[3]) return false;
  } else if (codes[2] != want[2]) {
    return false;
  }
  if (device.idByteCount == 4 && codes[3] != want[3]) return false;
  return true;
}

int CompareIdCodes(OperationEngine& e) {
  if (ReadIdCodes(e) != 0) return 1;
  const DeviceTypeRecord* device = e.Ops().CurrentDevice();
  if (!device) return 1;
  return IdCodesMatch(*device, e.Ops().IdCodes) ? 0 : 1;
}

std::string IdCheckFailureLine(const LinkState& state, const std::string& mismatch) {
  return state.LinkStatus == kStatusOk ? mismatch : FormatOperationError(state.LinkStatus, state.ErrorAddress);
}

std::string IdCheckFailureMessage(const LinkState& state, const std::string& mismatch) {
  std::string text = IdCheckFailureLine(state, mismatch);
  // Trailing spaces are trimmed; a line of spaces only becomes empty, because npos + 1 wraps to 0.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int CheckIdCodes(OperationEngine& e, CounterField*) {
  FrameSteps s;
  s.checkDriver = false;
  s.resetProgress = false;
  s.fullProgress = false;
  s.zone = FrameSteps::Zone::Order;
  return e.RunFrame(s, nullptr, [&] { return CompareIdCodes(e); });
}

uint16_t ProgramClockMode(OperationEngine& e) {
  FrameSteps s = Short("Programming clock mode now!", true);
  s.resetProgress = false;
  // Stays kClockModeNotSent when the frame stops before the exchange, so callers can tell that
  // case from silence (0).
  uint16_t reply = kClockModeNotSent;
  e.RunFrame(s, nullptr, [&] {
    if (e.Open(OP_CLOCK_MODE, false) != 0) return 1;
    e.Prog().ResetProgress();
    reply = e.Link().ReceiveByte(CellWait(e));
    // 0x100 is an arrived byte of value 0.
    return reply == 0x100 ? 0 : 1;
  });
  return reply;
}

int ProgramClockModeUnchecked(OperationEngine& e) {
  const uint16_t reply = ProgramClockMode(e);
  // Any answer will do, but one must come: silence is a link failure.
  return reply == kClockModeNotSent || reply == 0 ? 1 : 0;
}

int VerifyClockMode(OperationEngine& e) {
  FrameSteps s = Short("Verifying clock mode now!", true);
  s.resetProgress = false;
  // Stays "no reply" unless the first reply byte comes: a frame that stops
  // before asking says nothing about the fuse either.
  int mode = kClockModeNoReply;
  e.RunFrame(s, nullptr, [&] {
    if (e.Open(OP_VERIFY_CLOCK_MODE, true) != 0) return 1;
    const uint16_t first = e.Link().ReceiveByte(CellWait(e), AfterReply::ThenStatus(e.Link().WaitMs(CellWait(e))));
    e.Link().ReceiveByte(CellWait(e));
    // ESC that ended the wait for the second byte ends the reading as the
    // user's, as in ReadLockBits.
    const bool userEnded = e.State().LinkStatus == kStatusAborted;
    e.Prog().ResetProgress();
    // Only a low byte of 0x80 counts as set; any other arrived byte is not set.
    if (first != 0 && !userEnded) mode = (first & 0xFF) == 0x80 ? kClockModeSet : kClockModeNotSet;
    return mode == kClockModeSet ? 0 : 1;
  });
  return mode;
}

uint32_t EncrWait(OperationEngine& e) {
  const DeviceTypeRecord* device = e.Ops().CurrentDevice();
  const uint32_t tableBytes = device ? device->securityTableSize : 0;
  // The table's bytes are timed at the program rate on top of the fixed encryption wait.
  uint32_t wait = WorkWait(e, device_wait::kEncr, tableBytes, e.State().Timings.programByteUs);
  // 'E' to an erasable device without a table erases it.
  if (device && device->eraseKind != 0 && tableBytes == 0) wait = std::max(wait, EraseWait(e));
  return wait;
}

int ProgramEncrOp(OperationEngine& e) {
  const DeviceTypeRecord* device = e.Ops().CurrentDevice();
  // The table operation needs both a table and an erasable device; otherwise OP_ERASE is sent.
  const bool table = device && device->securityTableSize != 0 && device->eraseKind != 0;
  return Exchange(e, table ? OP_PROGRAM_ENCR : OP_ERASE, false, false, 0, EncrWait(e));
}

int ProgramDeviceEncr(OperationEngine& e) {
  FrameSteps s;
  s.checkDriver = false;
  s.resetProgress = false;
  s.fullProgress = false;
  s.zone = FrameSteps::Zone::Order;
  return e.RunFrame(s, nullptr, [&] { return ProgramEncrOp(e); });
}

}  // namespace zolvek
