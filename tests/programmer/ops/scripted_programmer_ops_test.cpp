// Operations against a scripted programmer, for exchanges the simulated one
// does not make: a programmer that stops taking bytes in the middle of a
// stream, one that leaves out a reply and goes on.
#include <gtest/gtest.h>

#include <functional>

#include "platform/fake_key_state.h"
#include "programmer/link/progress.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/operation_engine.h"
#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

class ScriptedOps : public LinkFixture {};

TEST_F(ScriptedOps, AStreamEndsAtTheFirstByteTheProgrammerDoesNotTake) {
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
    // One send's wait and the final status's, not one wait per byte left. A
    // send of a program or verify stream may wait for a page's work too.
    const uint32_t usPerByte = c.code == 'p' ? state.Timings.programByteUs : state.Timings.readByteUs;
    const uint32_t pageMs = c.read ? 0 : 256 * usPerByte / 1000;
    EXPECT_LT(Now() - start, 3000u + pageMs);
    EXPECT_TRUE(dev.Errors().empty()) << ::testing::PrintToString(dev.Errors());
  }
}

TEST_F(ScriptedOps, AMissingPassStatusIsNotTakenForAllBytesHold) {
  Use(kLinkCom);
  state_.NoDriver = 0;
  state_.OpCodeOffset = 0;
  OpsState ops;
  ops.SelectedMfr = 12;
  ops.SelectedType[12] = 0;  // MTV012: programs in passes
  ops.CurDriverId = ops.CurrentDevice()->driverId;
  ops.BufferKind = {1, 1};
  ops.DeviceEnd = ops.BufferEnd = 0x10;  // no whole page
  Progress progress(state_);
  platform::FakeKeyState keys;
  OperationEngine engine(*commands_, ops, progress, keys);
  // The pass opening is answered, the pass status never comes; the
  // programmer still ends the exchange with a final status of 0.
  dev_.Command('B').Reply({1}).Command('P', {'P'}).Expect({0}).Reply({0}).Expect({0}).Expect({1}).Reply({0});
  EXPECT_EQ(engine.ProgramDevice(nullptr, nullptr), 1);
  ExpectScriptDone();
}

}  // namespace
}  // namespace zolvek::testing
