// ESC and the start of an operation, with the key state the programs use:
// a press latched before an operation (one that closed a message box, or one
// an earlier run never looked at) aborts nothing; a press during the run
// aborts it; and an operation made of several runs counts a press made
// between them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/key_state.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/compare.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {
namespace {

using platform::Key;

// The counter field of the dialog; the user presses ESC as the operation
// draws its first address.
class PressingCounter final : public CounterField {
public:
  explicit PressingCounter(platform::LatchingKeyState& keys) : keys_(keys) {}
  void DrawText(const std::string&) override {
    if (armed && draws++ == 0) keys_.Press(Key::Escape);
  }
  bool armed = false;
  int draws = 0;

private:
  platform::LatchingKeyState& keys_;
};

struct OpCase {
  const char* name;
  std::function<int(OperationEngine&, CounterField*, CompareContext&)> run;
};

const std::vector<OpCase>& Operations() {
  static const std::vector<OpCase> ops = {
      {"blank check",
       [](OperationEngine& e, CounterField* dc, CompareContext&) { return BlankCheckDevice(e, nullptr, dc); }},
      {"program", [](OperationEngine& e, CounterField* dc, CompareContext&) { return e.ProgramDevice(nullptr, dc); }},
      {"verify", [](OperationEngine& e, CounterField* dc, CompareContext&) { return VerifyDevice(e, nullptr, dc); }},
      {"margin verify",
       [](OperationEngine& e, CounterField* dc, CompareContext&) { return MarginVerify(e, nullptr, dc, 1).result; }},
      {"read", [](OperationEngine& e, CounterField* dc, CompareContext&) { return e.ReadDevice(nullptr, dc); }},
      {"compare",
       [](OperationEngine& e, CounterField* dc, CompareContext& c) { return CompareDevice(e, nullptr, dc, c); }},
  };
  return ops;
}

class EscLatch : public SimOpsEveryLink {
protected:
  void SetUp() override {
    // USB streams and pages look at ESC once every 64 KB: a device of two.
    sim::programmer::ChipParams chip;
    chip.size = GetParam() == kLinkUsb ? 0x20000 : 0x2000;
    chip.byteProgramUs = 1;
    chip.byteReadUs = 1;
    UseWithDriver(GetParam(), chip);
    ASSERT_NO_FATAL_FAILURE(SetZone(0, chip.size - 1));
    for (uint32_t i = 0; i < chip.size; ++i) ops_.PcBuffer[i] = static_cast<uint8_t>(i * 13 + 1);
    engine_ = std::make_unique<OperationEngine>(*commands_, ops_, progress_, latch_);
  }

  platform::LatchingKeyState latch_;
  PressingCounter pressing_{latch_};
  CompareContext compare_;
};

TEST_P(EscLatch, AnEscLatchedBeforeAnOperationDoesNotAbortIt) {
  for (const OpCase& op : Operations()) {
    SCOPED_TRACE(op.name);
    latch_.Press(Key::Escape);
    EXPECT_EQ(op.run(*engine_, &pressing_, compare_), 0);
    EXPECT_EQ(state_.LinkStatus, kStatusOk);
    EXPECT_EQ(ops_.OperationBusy, 0);
  }
}

TEST_P(EscLatch, AnEscPressedDuringAnOperationAbortsIt) {
  for (const OpCase& op : Operations()) {
    SCOPED_TRACE(op.name);
    latch_.Press(Key::Escape);  // from before: dropped at the start
    pressing_.armed = true;
    pressing_.draws = 0;
    EXPECT_EQ(op.run(*engine_, &pressing_, compare_), 1);
    EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), "USER Terminated                    ");
  }
}

TEST_P(EscLatch, AMarginVerifyCountsAnEscPressedBetweenItsTwoVerifies) {
  ASSERT_EQ(engine_->ProgramDevice(nullptr, nullptr), 0);
  const MarginResult r = MarginVerify(*engine_, nullptr, nullptr, 1, [&](MarginStep step) {
    if (step == MarginStep::Low) latch_.Press(Key::Escape);
  });
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.failed, MarginStep::Low);
  EXPECT_EQ(state_.LinkStatus, kStatusAborted);
}

INSTANTIATE_TEST_SUITE_P(Links, EscLatch, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
