// The rate search on the wire: the rates tried and their order, and where the
// pauses and purges fall around each probe and rate code.
#include <gtest/gtest.h>

#include <algorithm>

#include "programmer/link/connection.h"
#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

using Event = ScriptedProgrammer::HostEvent;

class RateSearch : public LinkFixture {
protected:
  void SetUp() override { Use(kLinkCom); }
};

TEST_F(RateSearch, TheExpectedRateFirstThenFrom9600Up) {
  struct Case {
    const char* name;
    uint32_t programmerBaud;  // where it listens; 1200: nowhere the host can reach
    int first;
    uint8_t wanted;
    std::vector<uint32_t> prompts;  // the host's rate at each "AT"
    int result;
  };
  const Case cases[] = {
      {"at the expected rate", 38400, 2, 2, {38400, 38400}, 0},
      {"at 9600", 9600, 0, 0, {115200, 9600, 115200}, 0},
      {"between", 57600, 3, 3, {19200, 9600, 38400, 57600, 19200}, 0},
      {"at the fastest", 115200, 4, 1, {9600, 19200, 38400, 57600, 115200, 57600}, 0},
      {"nowhere", 1200, 2, 0, {38400, 9600, 19200, 57600, 115200}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProgrammer dev(clock_);
    ProgrammerLink link(state_, ScriptedOpener(dev));
    ASSERT_EQ(link.Com().ComOpen(1), 1);
    Commands commands(link);
    state_.BaudIndex = c.wanted;
    dev.Rate(c.programmerBaud);
    if (c.result == 0) dev.Command('T').Expect({c.wanted}).Rate(BaudTable[c.wanted]).Command('T').Expect({c.wanted});
    EXPECT_EQ(NegotiateRate(commands, c.first), c.result);
    EXPECT_EQ(dev.PromptRates(), c.prompts);
    EXPECT_TRUE(dev.Errors().empty()) << ::testing::PrintToString(dev.Errors());
    EXPECT_TRUE(dev.Finished());
    // What went out at a rate the programmer does not listen at was noise to it.
    const auto noise =
        std::count_if(dev.Events().begin(), dev.Events().end(), [](const Event& e) { return e.kind == Event::Noise; });
    EXPECT_EQ(static_cast<std::size_t>(noise), 2 * (c.prompts.size() - (c.result == 0 ? 2 : 0)));
  }
}

// Every probe: the rate, 10 ms, the purge, at least 10 ms more (after a
// probe that failed, the line is left to go quiet first), then "AT".
TEST_F(RateSearch, EachProbeSettlesPurgesAndSettlesAgain) {
  state_.BaudIndex = 0;
  dev_.Rate(9600).Command('T').Expect({0}).Rate(115200).Command('T').Expect({0});
  ASSERT_EQ(NegotiateRate(*commands_, 0), 0);
  const auto& ev = dev_.Events();
  int probes = 0;
  for (std::size_t i = 0; i < ev.size(); ++i) {
    if (ev[i].kind != Event::Rate) continue;
    ++probes;
    SCOPED_TRACE(::testing::Message() << "probe " << probes << " at " << ev[i].value);
    ASSERT_LT(i + 1, ev.size());
    EXPECT_EQ(ev[i + 1].kind, Event::Purge);
    EXPECT_EQ(ev[i + 1].at - ev[i].at, 10u);
    const auto prompt = std::find_if(ev.begin() + static_cast<std::ptrdiff_t>(i) + 1, ev.end(), [](const Event& e) {
      return e.kind == Event::Heard || e.kind == Event::Noise || e.kind == Event::Rate;
    });
    ASSERT_NE(prompt, ev.end());
    EXPECT_NE(prompt->kind, Event::Rate);
    EXPECT_EQ(prompt->value, 'A');
    EXPECT_GE(prompt->at - ev[i].at, 20u);
  }
  EXPECT_EQ(probes, 3);  // 115200 unheard, 9600, and the confirmation at 115200
  ExpectScriptDone();
}

// The programmer takes the rate code 100 ms after 'T'; the host moves 10 ms
// after the code, and after the confirming code it pauses 10 ms again.
TEST_F(RateSearch, TheRateCodeFollowsItsModeLetterAfter100Ms) {
  state_.BaudIndex = 0;
  dev_.Rate(9600).Command('T').Expect({0}).Rate(115200).Command('T').Expect({0});
  ASSERT_EQ(NegotiateRate(*commands_, 4), 0);
  const uint32_t end = Now();
  ASSERT_EQ(Hex(dev_.Heard()), "41 54 54 00 41 54 54 00");
  const auto at = dev_.HeardTimes();
  EXPECT_EQ(at[3] - at[2], 100u);
  EXPECT_EQ(at[7] - at[6], 100u);
  EXPECT_EQ(end - at[7], 10u);
  // The switch to 115200 comes 10 ms after the first code.
  const auto& ev = dev_.Events();
  const auto switched =
      std::find_if(ev.begin(), ev.end(), [](const Event& e) { return e.kind == Event::Rate && e.value == 115200; });
  ASSERT_NE(switched, ev.end());
  EXPECT_EQ(switched->at - at[3], 10u);
  ExpectScriptDone();
}

}  // namespace
}  // namespace zolvek::testing
