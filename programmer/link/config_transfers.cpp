/*
 * Reads and writes the programmer's small device settings through Commands: configuration bytes,
 * serial fuse, voltages, verify levels and the encryption table. Block-configured devices move a
 * 3-byte block with 'X'/'Y' and a 5-byte header, while the others go register by register with
 * 'I'/'W'. Each framing result is stored in LinkStatus. Device operations first pass CheckPack in
 * StartOperation, then send 'P' and read one reply byte. Reads fill a local copy and hand it to
 * the caller only when every byte came.
 */
#include "programmer/link/config_transfers.h"

#include <algorithm>
#include <vector>

#include "platform/messages.h"
#include "programmer/link/connection.h"
#include "programmer/link/count_encoding.h"

namespace zolvek {

namespace {

// The header depends only on whether the family is 5; both forms are followed by the 3
// configuration bytes that ReadConfigBlock and SetConfigRegisters move.
std::array<uint8_t, 5> ConfigBlockHeader(const DeviceTypeRecord& device) {
  if (device.family == 5) return {0, 0x00, 0xFD, 3, 1};
  return {0, 0xF8, 0xFF, 3, 1};
}

// The first n configuration registers (95 ...).
std::span<const uint8_t> ConfigRegisters(int n) {
  // n comes from ConfigRegisterCount or DeviceConfigRegisterCount, so it is 3 or 4, within the
  // four registers of kConfigBytes.
  return std::span(reg::kConfigBytes).first(static_cast<std::size_t>(n));
}

void ShowTableError(const char* caption) {
  platform::Messages().Show({"ERROR", caption, platform::Buttons::Ok, platform::Icon::Error});
}

}  // namespace

// A plain linear search over 13 driver ids; any id not listed is treated as a register device.
bool IsBlockConfigDevice(uint32_t driverId) {
  static constexpr uint32_t kIds[] = {4, 7, 19, 25, 26, 27, 34, 39, 42, 52, 125, 139, 219};
  return std::find(std::begin(kIds), std::end(kIds), driverId) != std::end(kIds);
}

int ConfigRegisterCount(uint32_t curFamily) {
  switch (curFamily) {
    case 0x06:
    case 0x0F:
    case 0x10:
    case 0x1D:
    case 0x13: return 4;
    default: return 3;
  }
}

int DeviceConfigRegisterCount(uint32_t curFamily) { return curFamily == 0x13 ? 4 : 3; }

// Example: size 0x1FF sets bytes to 0x1FF with a TwoLevelCount of it in the header, while sizes 0
// to 256 all move 256 bytes under the fixed header.
std::array<uint8_t, 5> EncrTableHeader(uint32_t securityTableSize, uint32_t& bytes) {
  if (securityTableSize > 256) {
    bytes = securityTableSize;
    const auto count = TwoLevelCount(securityTableSize);
    return {1, 0x00, 0x00, count[0], count[1]};
  }
  bytes = 256;
  return {1, 0x00, 0xFF, 0, 1};
}

// LinkStatus holds only the 'X' framing result; a byte that does not come returns 1 with
// LinkStatus still 0. The fourth configuration byte is never touched.
int ConfigTransfers::ReadConfigBlock(const DeviceTypeRecord& device, std::array<uint8_t, 4>& configBytes) {
  LinkState& st = commands_.State();
  st.LinkStatus = commands_.GetBlock(ConfigBlockHeader(device));
  if (st.LinkStatus != kStatusOk) return 1;
  uint8_t bytes[3] = {};
  // byte by byte even on USB (usbBlocks false), and into a local so configBytes changes only when
  // all 3 bytes came.
  if (commands_.ReadThenAnswer(bytes, 3, reply_wait::kBlockByte, false) != 0) return 1;
  std::copy(bytes, bytes + 3, configBytes.begin());
  return 0;
}

// Bit 0x100 of a reply marks a byte that came, so 0x142 stores 0x42, while a bare 0 fails the
// read. The loop is bounded by both spans, so at most 4 registers are read.
int ConfigTransfers::ReadRegisters(std::span<const uint8_t> numbers, std::array<uint8_t, 4>& values) {
  LinkState& st = commands_.State();
  std::array<uint8_t, 4> read = values;
  for (std::size_t i = 0; i < numbers.size() && i < read.size(); ++i) {
    uint16_t reply = 0;
    st.LinkStatus = commands_.GetRegister(numbers[i], reply);
    if (st.LinkStatus != kStatusOk) return 1;
    // No reply is not a register that holds 0.
    if (!(reply & 0x100)) return 1;
    read[i] = static_cast<uint8_t>(reply);
  }
  values = read;
  return 0;
}

int ConfigTransfers::GetConfigRegisters(const DeviceTypeRecord& device, uint32_t curFamily,
                                        std::array<uint8_t, 4>& configBytes) {
  if (IsBlockConfigDevice(device.driverId)) return ReadConfigBlock(device, configBytes);
  return ReadRegisters(ConfigRegisters(ConfigRegisterCount(curFamily)), configBytes);
}

int ConfigTransfers::SetConfigRegisters(const DeviceTypeRecord& device, uint32_t curFamily,
                                        const std::array<uint8_t, 4>& configBytes) {
  LinkState& st = commands_.State();
  if (IsBlockConfigDevice(device.driverId)) {
    const auto header = ConfigBlockHeader(device);
    st.LinkStatus = commands_.SetBlock(header);
    if (st.LinkStatus != kStatusOk) return 1;
    // A failed byte send returns 1 while LinkStatus stays at the 'Y' result.
    return commands_.WriteBytes(configBytes.data(), 3, false) != 0 ? 1 : 0;
  }
  // Register writes are preceded by 'T' 0x55. LinkStatus keeps the 'T' result unless a later 'W'
  // fails and overwrites it.
  st.LinkStatus = commands_.Mode(kModeRegisterRun);
  if (st.LinkStatus != kStatusOk) return 1;
  const int n = ConfigRegisterCount(curFamily);
  for (int i = 0; i < n; ++i) {
    const int status = commands_.SetRegister(reg::kConfigBytes[i], configBytes[i]);
    if (status != kStatusOk) {
      st.LinkStatus = status;
      return 1;
    }
  }
  return 0;
}

int ConfigTransfers::StartOperation(uint8_t code) {
  LinkState& st = commands_.State();
  if (CheckPack(commands_) != 0) return 1;
  st.LinkStatus = kStatusOk;
  st.LinkStatus = commands_.Operate(code);
  return st.LinkStatus != kStatusOk ? 1 : 0;
}

int ConfigTransfers::ReadDeviceConfig(const DeviceTypeRecord& device, uint32_t curFamily,
                                      std::array<uint8_t, 4>& configBytes) {
  LinkState& st = commands_.State();
  if (IsBlockConfigDevice(device.driverId)) {
    // A block device must answer the operation before its block is read; the register path below
    // reads the reply but goes on whether or not it came.
    if (StartOperation(kOpReadConfig) != 0) return 1;
    if (!(commands_.Reply(reply_wait::kConfigOperation) & 0x100)) return 1;
    return ReadConfigBlock(device, configBytes);
  }
  st.LinkStatus = commands_.Operate(kOpReadConfig);
  if (st.LinkStatus != kStatusOk) return 1;
  commands_.Reply(reply_wait::kConfigOperation);  // its value is not looked at
  return ReadRegisters(ConfigRegisters(DeviceConfigRegisterCount(curFamily)), configBytes);
}

int ConfigTransfers::ProgramDeviceConfig() {
  if (StartOperation(kOpWriteConfig) != 0) return 1;
  // The result is the device's byte: reply 0x100 gives 0 (ok), 0x105 gives 5, and silence gives 1.
  const uint16_t r = commands_.Reply(reply_wait::kProgramConfig);
  return r & 0x100 ? (r & 0xFF) : 1;
}

int ConfigTransfers::ProgramConfigFuses(const std::array<uint8_t, 4>& configBytes) {
  LinkState& st = commands_.State();
  if (CheckPack(commands_) != 0) return 1;
  st.LinkStatus = kStatusOk;
  int r = 0;
  // Each fuse is its own 'P' (kOpWriteConfig shifted by OpCodeOffset) plus the fuse letter. A
  // failed SendByte returns 1 without changing LinkStatus.
  auto fuse = [&](uint8_t which) {
    st.LinkStatus = commands_.Operate(static_cast<uint8_t>(kOpWriteConfig + st.OpCodeOffset));
    if (st.LinkStatus != kStatusOk) return 1;
    if (!commands_.Link().SendByte(which)) return 1;
    const uint16_t reply = commands_.Reply(reply_wait::kProgramFuse);
    return reply & 0x100 ? (reply & 0xFF) : 1;
  };
  // Bit 0 programs fuse '1'; bit 1 programs '2' only after '1' returned 0. With configBytes[0] =
  // 0, only the pack check runs and the result is 0.
  if (configBytes[0] & 0x01) r = fuse('1');
  if ((configBytes[0] & 0x02) && r == 0) r = fuse('2');
  return r;
}

int ConfigTransfers::SerialProgramming(uint8_t code) {
  if (StartOperation(code) != 0) return 1;
  const uint16_t r = commands_.Reply(reply_wait::kConfigOperation);
  return r & 0x100 ? (r & 0xFF) : 1;
}

int ConfigTransfers::ReadSerialFuse(uint8_t& serialFuse) {
  LinkState& st = commands_.State();
  if (StartOperation(kOpReadSerialFuse) != 0) return 1;
  if (!(commands_.Reply(reply_wait::kConfigOperation) & 0x100)) return 1;
  uint16_t reply = 0;
  // The fuse is read from register 2 only after the 'G' operation answered; serialFuse changes
  // only on a reply with bit 0x100.
  st.LinkStatus = commands_.GetRegister(reg::kSerialFuse, reply);
  if (st.LinkStatus != kStatusOk) return 1;
  if (!(reply & 0x100)) return 1;
  serialFuse = static_cast<uint8_t>(reply);
  return 0;
}

int ConfigTransfers::ReadVoltages(std::array<uint32_t, 4>& voltageSettings) {
  std::array<uint8_t, 4> bytes{};
  if (ReadRegisters(reg::kVoltages, bytes) != 0) return 1;
  // The bytes are widened only after all four voltage registers answered, so a failed read leaves
  // voltageSettings unchanged.
  for (std::size_t i = 0; i < 4; ++i) voltageSettings[i] = bytes[i];
  return 0;
}

int ConfigTransfers::WriteVoltages(const std::array<uint32_t, 4>& voltageSettings) {
  LinkState& st = commands_.State();
  for (int i = 0; i < 4; ++i) {
    // Only the low 8 bits are written: a setting of 300 goes out as 44.
    st.LinkStatus = commands_.SetRegister(reg::kVoltages[i], static_cast<uint8_t>(voltageSettings[i]));
    if (st.LinkStatus != kStatusOk) return 1;
  }
  return 0;
}

void ConfigTransfers::SetVerifyLevels(uint8_t a, uint8_t b, uint8_t c) {
  LinkState& st = commands_.State();
  const uint8_t values[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    st.LinkStatus = commands_.SetRegister(reg::kVerifyLevels[i], values[i]);
    if (st.LinkStatus != kStatusOk) return;
  }
}

int ConfigTransfers::ReadEncrTable(const DeviceTypeRecord& device, std::span<uint8_t> encrBuffer) {
  LinkState& st = commands_.State();
  uint32_t s = 0;
  const auto header = EncrTableHeader(device.securityTableSize, s);
  // The size check comes before 'X', so an oversized table sends nothing and leaves LinkStatus
  // untouched.
  if (s > encrBuffer.size()) return 1;
  st.LinkStatus = commands_.GetBlock(header);
  if (st.LinkStatus != kStatusOk) return 1;
  if (commands_.Link().IsUsb()) {
    if (commands_.ReadAnswered(encrBuffer.data(), s, reply_wait::kBlockByte, true) != 0) {
      ShowTableError("DOWNLOAD");
      return 1;
    }
    return 0;
  }
  // Over COM and LPT the table is read byte by byte and a failure shows no message.
  return commands_.ReadThenAnswer(encrBuffer.data(), s, reply_wait::kBlockByte, false) != 0 ? 1 : 0;
}

int ConfigTransfers::WriteEncrTable(const DeviceTypeRecord& device, std::span<const uint8_t> encrBuffer) {
  LinkState& st = commands_.State();
  uint32_t s = 0;
  const auto header = EncrTableHeader(device.securityTableSize, s);
  if (s > encrBuffer.size()) return 1;
  st.LinkStatus = commands_.SetBlock(header);
  if (st.LinkStatus != kStatusOk) return 1;
  if (commands_.Link().IsUsb()) {
    if (commands_.WriteBytes(encrBuffer.data(), s, true) != 0) {
      ShowTableError("UPLOAD");
      return 1;
    }
    return 0;
  }
  const uint32_t table = device.securityTableSize;
  // On COM and LPT, a table of 1 to 15 bytes has s = 256, so its bytes are sent cyclically to fill
  // the block; for example, a 4-byte table goes out 64 times over.
  const bool repeat = table >= 1 && table <= 15;
  for (uint32_t i = 0; i < s; ++i)
    if (!commands_.Link().SendByte(encrBuffer[repeat ? i % table : i])) return 1;
  return 0;
}

}  // namespace zolvek
