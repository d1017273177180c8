// The parallel-port streams keep pace with the programmer: when the
// programmer needs 50 us for each byte, a stream takes about that per byte,
// not a sleep's millisecond, on virtual time.
#include <gtest/gtest.h>

#include <functional>

#include "programmer/ops/check_workers.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {
namespace {

constexpr uint32_t kBytes = 0x4000;
constexpr uint32_t kByteUs = 50;

uint8_t Pattern(uint32_t i) { return static_cast<uint8_t>(i * 7 + 3); }

TEST(LptStreamPace, EachByteCostsWhatTheProgrammerNeedsForIt) {
  struct Case {
    const char* name;
    std::function<int(OperationEngine&)> run;
  };
  const Case cases[] = {
      {"program", [](OperationEngine& e) { return e.ProgramDevice(nullptr, nullptr); }},
      {"verify", [](OperationEngine& e) { return VerifyDevice(e, nullptr, nullptr); }},
      {"read", [](OperationEngine& e) { return e.ReadDevice(nullptr, nullptr); }},
  };
  sim::programmer::ChipParams chip;
  chip.size = kBytes;
  chip.byteProgramUs = kByteUs;
  chip.byteReadUs = kByteUs;
  SimRig rig;
  rig.UseWithDriver(kLinkLpt, chip);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.SetZone(0, kBytes - 1);
  for (uint32_t i = 0; i < kBytes; ++i) rig.ops_.PcBuffer[i] = Pattern(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t start = rig.clock_.Micros();
    ASSERT_EQ(c.run(*rig.engine_), 0);
    const uint64_t took = rig.clock_.Micros() - start;
    EXPECT_GE(took, uint64_t{kBytes} * kByteUs);
    EXPECT_LE(took, uint64_t{kBytes} * kByteUs * 11 / 10) << "us per byte: " << took / kBytes;
  }
  for (uint32_t i = 0; i < kBytes; ++i) ASSERT_EQ(rig.ChipMemory()[i], Pattern(i));
}

}  // namespace
}  // namespace zolvek::testing
