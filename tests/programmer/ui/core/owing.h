// A programmer left owing what an ESC-ended wait was for, as the windows
// meet it: a full erase of the chip in the socket whose wait the user ended
// with ESC. The programmer is live (it answers once the chip's erase time is
// up), stalled (it hangs before the ESC and answers only once resumed, at
// once if its work was done), or silent from the erase on (it never sends
// what it owed; the next command's settle runs out the erase's bound).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "programmer/ops/device_operations.h"
#include "programmer/ops/operation_engine.h"
#include "sim/programmer/faults.h"
#include "sim/programmer/programmer.h"
#include "tests/programmer/ui/core/hooked_user.h"

namespace zolvek::testing {

enum class Owing { Live, Stalled, Silent };

// What "at once" leaves room for: no wait of the link, not even a pass.
inline constexpr uint32_t kAtOnceMs = 20;
// An ESC in a link wait ends it within the grace and one pass.
inline constexpr uint32_t kEscEndsWithinMs = HelpHookProc::kEscGraceMs + 100;

// The full erase, ended by ESC escAtMs in; a stalled programmer stops
// stallAtMs in. The press is over (the handler back in its loop) after.
inline void LeaveOwing(OperationEngine& e, sim::programmer::Programmer& prog, HookedUser& user, Owing how,
                       uint32_t escAtMs, uint32_t stallAtMs = 0) {
  if (how == Owing::Silent) {
    std::string error;
    const auto rule = sim::programmer::ParseFaultSpec("P:silent", &error);
    ASSERT_TRUE(rule) << error;
    prog.AddFault(*rule);
  }
  const uint32_t start = platform::CurrentClock().Tick();
  if (how == Owing::Stalled) user.At(start + stallAtMs, [&prog] { prog.Stall(); });
  user.PressAt(start + escAtMs);
  {
    const OperationEngine::OperationScope scope(e);
    EraseDeviceFull(e);
  }
  ASSERT_TRUE(user.Pressed());
  ASSERT_EQ(e.State().LinkStatus, kStatusAborted);
  ASSERT_TRUE(e.Link().Owes());
  user.Idle();
  e.Ops().OperationBusy = 0;
}

}  // namespace zolvek::testing
