// A debugger on a board whose target runs by the clock, for tests of what
// the IDE shows after run control: the target's reset, a reply spoiled on
// purpose, what the board holds and sent, and the halted state checked
// against the board's.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/ide/ui/core/debugger_fixture.h"

namespace vx930::testing {

class ClockedBoardFixture : public DebuggerFixture {
protected:
  using Names = std::vector<std::string>;

  explicit ClockedBoardFixture(sim::ice::BoardConfig config) : DebuggerFixture(std::move(config)) {}

  // Whatever the last case left on the line has passed; the target is reset
  // with its RAM cleared.
  void ResetTarget() {
    board_.ClearFaults();
    clock_.Advance(3000);
    board_.HostReadAll();
    board_.Access([](sim::ice::Memories& m, sim::ice::Core8051& core) {
      core.Reset();
      m.iram.fill(0);
    });
  }

  // The nth frame of `command` goes astray as `kind` says.
  void Spoil(sim::ice::FaultKind kind, std::optional<uint32_t> arg, uint8_t command, uint32_t nth) {
    sim::ice::FaultRule rule;
    rule.kind = kind;
    rule.command = command;
    rule.first = nth;
    rule.count = 1;
    rule.arg = arg;
    board_.AddFault(rule);
  }

  uint8_t Iram(uint8_t address) {
    uint8_t value = 0;
    board_.Access([&](sim::ice::Memories& m, sim::ice::Core8051&) { value = m.iram[address]; });
    return value;
  }

  static int Count(const Names& sent, const char* name) {
    return static_cast<int>(std::count(sent.begin(), sent.end(), name));
  }

  // Halted where the board is, the program-counter line there, the user's
  // breakpoints (user_) back.
  void ExpectHaltedAt(uint32_t pc) {
    EXPECT_EQ(board_.Pc(), pc);
    EXPECT_FALSE(board_.Running());
    EXPECT_EQ(state_.GetPC(), pc);
    EXPECT_EQ(source_->pc, pc) << "the program-counter line";
    EXPECT_EQ(state_.Stopped, 1);
    EXPECT_FALSE(timer_.enabled);
    EXPECT_EQ(controls_.state, "stopped");
    EXPECT_EQ(state_.SrcStepInto, 0);
    EXPECT_EQ(state_.SrcStepOver, 0);
    EXPECT_EQ(state_.BrkParked, 0);
    for (int i = 0; i < BreakPointCount; ++i) {
      EXPECT_EQ(state_.BreakPointTable[i].address, user_[i].address) << i;
      EXPECT_EQ(state_.BreakPointTable[i].enabled, user_[i].enabled) << i;
    }
  }

  // The same, and the IDE said nothing.
  void ExpectHaltedSilentlyAt(uint32_t pc) {
    ExpectHaltedAt(pc);
    EXPECT_TRUE(messages_.Texts().empty()) << messages_.LastText();
  }

  FakeSource* source_ = nullptr;
  std::array<BreakPointRec, BreakPointCount> user_{};
};

}  // namespace vx930::testing
