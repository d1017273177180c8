// A programmer that stops taking bytes in the middle of a stream: the
// stream ends at the first byte that does not go out, rather than waiting
// for each of the rest in turn.
#include <gtest/gtest.h>

#include <functional>

#include "platform/fake_key_state.h"
#include "programmer/link/progress.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/operation_engine.h"
#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

class DeadLine : public LinkFixture {};

TEST_F(DeadLine, AStreamEndsAtTheFirstByteTheProgrammerDoesNotTake) {
  struct Case {
    const char* what;
    uint8_t code;
    bool read;
    std::function<int(OperationEngine&)> run;
  };
  const Case cases[] = {
      {"program", 'p', false, [](OperationEngine& e) { return e.ProgramDevice(nullptr, nullptr); }},
      {"verify", 'v', false, [](OperationEngine& e) { return VerifyDevice(e, nullptr, nullptr); }},
      {"read", 'r', true, [](OperationEngine& e) { return e.ReadDevice(nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedProgrammer dev(clock_);
    ScriptedLptDevice lpt(dev);
    platform::FakePortAccess port({0x378});
    LinkState state;
    state.LinkKind = kLinkLpt;
    state.OpCodeOffset = 0x80;
    state.NoDriver = 0;
    ProgrammerLink link(state);
    port.Attach(&lpt);
    link.Lpt().SetPort(&port);
    ASSERT_TRUE(link.Lpt().LptOpenLink());
    Commands commands(link);
    OpsState ops;
    ops.SelectedMfr = 1;
    ops.SelectedType[1] = 2;  // 8752
    ops.AllocatePcBuffer();
    ops.DeviceStart = ops.BufferStart = 0;
    ops.DeviceEnd = ops.BufferEnd = 0x1FF;
    Progress progress(state);
    platform::FakeKeyState keys;
    OperationEngine engine(commands, ops, progress, keys);

    dev.Command('B').Reply({1}).Command('P', {static_cast<uint8_t>(c.code + 0x80)});
    for (int i = 0; i < 16; ++i) {
      dev.Expect({c.read ? uint8_t{0} : ops.PcBuffer[i]});
      if (c.read) dev.Reply({0x33});
    }
    dev.StopTaking();
    const uint32_t start = Now();
    EXPECT_EQ(c.run(engine), 1);
    // One send's wait and the final status's, not one wait per byte left.
    EXPECT_LT(Now() - start, 3000u);
    EXPECT_TRUE(dev.Errors().empty()) << ::testing::PrintToString(dev.Errors());
  }
}

}  // namespace
}  // namespace zolvek::testing
