// A COM line onto the simulated programmer, in process and on virtual time.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "programmer/link/com_transport.h"
#include "sim/programmer/programmer.h"

namespace zolvek::testing {

// A COM line whose far end is the simulated programmer. A read short of its
// bytes moves virtual time on to the millisecond the next reply byte is due,
// or to the end of its wait, so long waits cost nothing. A pulled cable fails
// the line.
class SimSerialLine final : public SerialLine {
public:
  SimSerialLine(sim::programmer::Programmer& p, platform::VirtualClock& clock) : p_(p), clock_(clock) {}
  bool Write(const uint8_t* data, std::size_t n, std::size_t& written) override {
    written = 0;
    if (p_.CablePulled()) return false;
    p_.HostWrite(data, n);
    written = n;
    return true;
  }
  bool Read(uint8_t* data, std::size_t n, uint32_t timeoutMs, std::size_t& received) override {
    received = 0;
    for (uint32_t waited = 0;;) {
      if (p_.CablePulled()) return false;
      received += p_.HostRead(data + received, n - received);
      if (received == n || waited >= timeoutMs) return true;
      uint32_t step = timeoutMs - waited;
      if (const auto due = p_.UsUntilOutput())
        step = static_cast<uint32_t>(std::min<uint64_t>(step, std::max<uint64_t>(1, (*due + 999) / 1000)));
      clock_.Advance(step);
      waited += step;
    }
  }
  void PurgeRx() override { p_.HostReadAll(); }
  void PurgeTx() override {}
  bool Close() override { return true; }
  bool SetBaud(uint32_t) override { return true; }

private:
  sim::programmer::Programmer& p_;
  platform::VirtualClock& clock_;
};

}  // namespace zolvek::testing
