// The clock-mode configuration dialog (CONFIG_PHILIPS, and CONFIG_BOXD for
// the EDC family): the status and boot-vector bytes, and the chip's
// clock-mode fuse ("6-clock", "12-clock" for driver 0x3B, "EDC") with
// ClockModeFlag, which the Auto sequence reads too.
//
// Faults mended, and choices where the program's own rules are silent:
// - Cancel in the "X12 Mode" warning puts ClockModeFlag back as it was.
// - The clock-mode step's reply is checked: no reply, or a reply other than
//   0, is "Program error" (with the error beep) and nothing is verified.
// - A Program whose bytes did not reach the programmer's registers programs
//   nothing and says "Program error".
// - A Read whose clock-mode check gets no answer says "Read error !" (with
//   the error beep) on the clock-mode line and leaves the box, the flag and
//   the EDC Program button as they were, rather than reporting the other
//   mode.
#pragma once

#include <span>

#include "programmer/ui/core/config/config_dialog.h"

namespace zolvek {

struct ClockModeFamilyRow {
  uint32_t family;
  const char* templateName;
  bool staticsDisabled = false;  // 1106-1108 disabled
  bool bytesDisabled = false;  // labels, fields, Erase and the statics disabled
  bool bootVector1 = false;  // boot vector 0 and 1, and the I2C slave address
  bool programsConfig = true;  // Program programs the bytes
  bool readsConfig = true;  // Read reads the bytes
  bool edc = false;  // the "EDC" box; Program follows it
  std::vector<BitBinding> bindings{};
};

const ClockModeFamilyRow* FindClockModeRow(uint32_t family);
std::span<const ClockModeFamilyRow> ClockModeRows();

inline constexpr const char* kX12Warning = "Once X12 mode was programmed;\n It won't be able to erase back X6 mode.";
inline constexpr const char* kX12Caption = "X12 Mode";
inline constexpr uint32_t kTwelveClockDriver = 0x3B;
inline constexpr uint16_t kClockStepPauseMs = 500;

class ClockModeDialog final : public ConfigDialog {
public:
  // The device must have a row (FindClockModeRow).
  ClockModeDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device);

  void OnOpen() override;

private:
  After OnClick(int id) override;
  bool ClockKind() const { return ConfigKind() == 5; }
  bool TwelveClock() const { return Device().driverId == kTwelveClockDriver; }
  void Read();
  void Program();
  void Erase();

  const ClockModeFamilyRow& row_;
};

}  // namespace zolvek
