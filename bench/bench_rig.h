// What the programmer benchmarks share once their link is open: a dummy
// driver in the programmer, and the operations' state for one device.
#pragma once

#include <cstdint>
#include <vector>

#include "programmer/link/commands.h"
#include "programmer/ops/ops_state.h"

namespace zolvek::bench {

// A 64-byte dummy driver downloaded and taken as loaded; false when the
// programmer refused it.
inline bool LoadDummyDriver(Commands& commands, LinkState& state) {
  std::vector<uint8_t> driver(64, 0x5A);
  if (commands.LoadDriverHeader(static_cast<uint32_t>(driver.size())) != 0 ||
      commands.EchoedDownload(driver) != EchoResult::Ok)
    return false;
  state.NoDriver = 0;
  return true;
}

// The device selected, with its PC buffer.
inline void SelectDevice(OpsState& ops, uint32_t mfr, uint32_t type, const DeviceTypeRecord& device) {
  ops.SelectedMfr = mfr;
  ops.SelectedType[mfr] = type;
  ops.CurFamily = static_cast<uint32_t>(device.family);
  ops.CurDriverId = device.driverId;
  ops.AllocatePcBuffer();
}

}  // namespace zolvek::bench
