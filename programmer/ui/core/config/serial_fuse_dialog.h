// The serial programming fuse dialog (SERIAL1_BOX): reads the chip's fuse
// and programs it to Enable or Disable. SerialFuse bit 0 set means Disable.
// Neither radio button is on until a Read or a click; it polls no start
// key and makes no ID check.
#pragma once

#include "programmer/ui/core/config/config_dialog.h"

namespace zolvek {

inline constexpr int kSerialEnable = 1385;
inline constexpr int kSerialDisable = 1386;
inline constexpr int kSerialRead = 1387;
inline constexpr int kSerialProgram = 1388;

class SerialFuseDialog final : public ConfigDialog {
public:
  SerialFuseDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device);

  void OnOpen() override {}
  bool PollsStartKey() const override { return false; }

private:
  After OnClick(int id) override;
  void ShowFuse();
  void Read();
  void Program();
};

}  // namespace zolvek
