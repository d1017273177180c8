// The hardware-byte configuration dialog (CONFIG_TEMIC, CONFIG_BOXS): three
// boot bytes in hex fields and the hardware byte (configuration byte 3) as
// eight boxes, a box checked when its bit is 0 (programmed). The lock-bit
// boxes stay cumulative as they are clicked. It polls no start key.
//
// Faults mended, and choices where the program's own rules are silent:
// - A Read that fails (the configuration read, or a lock-bit read that gets
//   no answer) leaves ConfigBytes and the programmer's registers as they
//   were, so no later Program or Auto run programs the zeros of a reply
//   that never came.
// - A Program whose bytes did not reach the programmer's registers programs
//   nothing and says "Program error".
#pragma once

#include <span>

#include "programmer/ui/core/config/config_dialog.h"

namespace zolvek {

struct HardwareByteFamilyRow {
  uint32_t family;
  const char* templateName;
  const char* groupCaption;  // group 1288
  std::vector<std::pair<int, const char*>> captions{};
  std::vector<int> disabled{};
  std::vector<BitBinding> bindings{};
  bool safeBit = false;  // 1297 a fixed three-state box that counts as checked
  bool readsLockBits = true;  // Read takes byte 3 from the chip's lock bits
  bool x2ModeAfterRead = false;  // Read shows 1297 and sets bit 4
  bool lockBit1Rule = true;  // the rule of box 1291
  bool crystalWarning = false;  // checking 1293 warns
  bool oscillatorByName = false;  // 1295 only for the "T89C51IC2"
};

const HardwareByteFamilyRow* FindHardwareByteRow(uint32_t family);
std::span<const HardwareByteFamilyRow> HardwareByteRows();

inline constexpr const char* kCrystalWarning = "If XT_SP bit is set,\nno more program or verify operation can be done.";
inline constexpr const char* kCrystalCaption = "T87C5111";
inline constexpr const char* kOscillatorBitDevice = "T89C51IC2";

class HardwareByteDialog final : public ConfigDialog {
public:
  // The device must have a row (FindHardwareByteRow).
  HardwareByteDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device);

  void OnOpen() override;
  bool PollsStartKey() const override { return false; }

private:
  After OnClick(int id) override;
  void BoxRules(int id);
  void Read();
  void Program();

  const HardwareByteFamilyRow& row_;
};

}  // namespace zolvek
