// Whole devices at the slowest chips' pace on the simulated programmer: a
// chip that reads or checks a byte in 250 us and programs one in 2.5 ms, on
// every link. On USB a page is 64 KB and a device of 64 KB or less has no
// page handshake, so one reply covers the work on the whole device; its wait
// must fit that work, and a chip slower than any wait allows ends in a
// time-out, not in an address the operation never reached. Where replies
// pace the work (COM and LPT), a programmer that stops answering is still
// reported within their counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "programmer/ops/check_workers.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ops/program_workers.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {
namespace {

struct Device {
  const char* name;
  uint32_t mfr, type;
};
// On USB a stream of 8 KB ends with bytes the programmer still holds.
constexpr Device k8K{"8 KB", 1, 2};  // 8752
constexpr Device k64K{"64 KB", 2, 26};  // 87C51RD+
constexpr Device k128K{"128 KB", 30, 1};  // STK6012-5V: two 64 KB pages on USB

// The slowest chips met.
constexpr uint32_t kReadUs = 250;
constexpr uint32_t kProgramUs = 2500;

std::unique_ptr<SimRig> MakeRig(int32_t kind, Device d, uint32_t readUs, uint32_t programUs,
                                std::vector<uint32_t> blockStarts = {}) {
  const DeviceTypeRecord* r = FindDeviceType(d.mfr, d.type);
  sim::programmer::EngineConfig c;
  c.chip.blockStarts = std::move(blockStarts);
  c.chip.size = r->size;
  c.chip.family = static_cast<uint8_t>(r->family);
  c.chip.driverId = static_cast<uint8_t>(r->driverId);
  c.chip.byteReadUs = readUs;
  c.chip.byteProgramUs = programUs;
  auto rig = std::make_unique<SimRig>(kind, c);
  rig->LoadDriver();
  rig->ops_.SelectedMfr = d.mfr;
  rig->ops_.SelectedType[d.mfr] = d.type;
  rig->ops_.CurFamily = static_cast<uint32_t>(r->family);
  rig->ops_.CurDriverId = r->driverId;
  return rig;
}

uint8_t Pattern(uint32_t i) { return static_cast<uint8_t>((i * 29 + 5) ^ (i >> 8) ^ (i >> 16)); }

std::string Drawn(uint32_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", address);
  return text;
}

class ChipPace : public ::testing::TestWithParam<int32_t> {};

// Blank check, program, verify and read of the whole device, from the
// programmer's buffer and from the PC's, each ending with the device's end
// in the counter: for a fast chip on every device, and for the slowest chips
// on each shape of unpaced work. On USB that is a stream ending with bytes
// the programmer still holds (8 KB), a whole device without page handshake
// (64 KB) and 64 KB pages (128 KB); COM and LPT pace every 256 bytes.
TEST_P(ChipPace, EveryWholeDeviceOperationFitsTheSlowestChip) {
  struct Run {
    Device d;
    bool held;
  };
  struct Pace {
    const char* name;
    uint32_t readUs, programUs;
    std::vector<Run> runs;
  };
  const bool usb = GetParam() == kLinkUsb;
  const std::vector<Run> every = {{k8K, true}, {k8K, false},  {k64K, true},
                                  {k64K, false}, {k128K, true}, {k128K, false}};
  const Pace paces[] = {
      {"a fast chip", 20, 200, every},
      {"the slowest chip", kReadUs, kProgramUs,
       usb ? std::vector<Run>{{k8K, true}, {k8K, false}, {k64K, true}, {k128K, true}}
           : std::vector<Run>{{k8K, true}, {k8K, false}}},
  };
  for (const Pace& pace : paces) {
    for (const Run& run : pace.runs) {
      const Device d = run.d;
      const bool held = run.held;
      SCOPED_TRACE(::testing::Message() << pace.name << ", " << d.name
                                        << (held ? ", programmer-held buffer" : ", PcBuffer"));
      auto rig = MakeRig(GetParam(), d, pace.readUs, pace.programUs);
      const uint32_t end = FindDeviceType(d.mfr, d.type)->size - 1;
      if (held) rig->HoldBufferInProgrammer();
      std::vector<uint8_t>& image = held ? rig->InternalBuffer() : rig->ops_.PcBuffer;
      for (uint32_t a = 0; a <= end; ++a) image[a] = Pattern(a);
      rig->SetZone(0, end);
      const uint32_t start = rig->clock_.Tick();
      struct Step {
        const char* name;
        std::function<int()> run;
      };
      const Step steps[] = {
          {"blank check", [&] { return BlankCheckDevice(*rig->engine_, nullptr, &rig->counter_); }},
          {"program", [&] { return rig->engine_->ProgramDevice(nullptr, &rig->counter_); }},
          {"verify", [&] { return VerifyDevice(*rig->engine_, nullptr, &rig->counter_); }},
          {"read",
           [&] {
             std::fill(image.begin(), image.begin() + end + 1, uint8_t{0});
             return rig->engine_->ReadDevice(nullptr, &rig->counter_);
           }},
      };
      for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        rig->counter_.drawn.clear();
        EXPECT_EQ(s.run(), 0) << FormatOperationError(rig->state_.LinkStatus, rig->state_.ErrorAddress);
        EXPECT_EQ(rig->state_.ErrorAddress, end);
        ASSERT_FALSE(rig->counter_.drawn.empty());
        EXPECT_EQ(rig->counter_.drawn.back(), Drawn(end));
      }
      for (uint32_t a = 0; a <= end; ++a) ASSERT_EQ(image[a], Pattern(a)) << a;
      // The chip's own time, at least: the waits did not cut anything short.
      const uint64_t size = uint64_t{end} + 1;
      EXPECT_GE(rig->clock_.Tick() - start, size * (3 * pace.readUs + pace.programUs) / 1000);
    }
  }
}

// One named block is awaited as work over the whole device, the most a
// block can be: a 64 KB device in one block at a real chip's pace passes,
// and a programmer that falls silent once it took the block fails within
// that work's time, not after minutes.
TEST_P(ChipPace, ANamedBlockIsAwaitedForItsWork) {
  auto rig = MakeRig(GetParam(), k64K, kReadUs, kProgramUs, {0});
  rig->HoldBufferInProgrammer();
  for (uint32_t a = 0; a <= 0xFFFF; ++a) rig->InternalBuffer()[a] = Pattern(a);
  rig->SetZone(0, 0xFFFF);
  const LinkTimings& t = rig->state_.Timings;
  const ProgrammerLink& link = *rig->link_;
  struct Case {
    const char* name;
    std::function<int()> run;
    uint32_t boundMs;  // the work of 64 KB, at least a page's wait
  };
  const Case cases[] = {
      {"blank check", [&] { return BlankCheckBlock(*rig->engine_, nullptr, 0); },
       std::max(0x10000 * t.readByteUs / 1000 + t.wireMs, link.WaitMs(check_wait::kPage))},
      {"program", [&] { return rig->engine_->ProgramBlock(nullptr, 0); },
       std::max(0x10000 * t.programByteUs / 1000 + t.wireMs, link.WaitMs(program_wait::kPage))},
      {"verify", [&] { return VerifyBlock(*rig->engine_, nullptr, 0); },
       std::max(0x10000 * t.readByteUs / 1000 + t.wireMs, link.WaitMs(check_wait::kPage))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), 0) << FormatOperationError(rig->state_.LinkStatus, rig->state_.ErrorAddress);
  }
  for (uint32_t a = 0; a <= 0xFFFF; ++a) ASSERT_EQ(rig->ChipMemory()[a], Pattern(a)) << a;

  std::string error;
  const auto silent = sim::programmer::ParseFaultSpec("P@1:silent", &error);
  ASSERT_TRUE(silent) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig->prog_->AddFault(*silent);
    const uint32_t start = rig->clock_.Tick();
    EXPECT_EQ(c.run(), 1);
    const uint32_t took = rig->clock_.Tick() - start;
    EXPECT_GE(took, c.boundMs);
    EXPECT_LE(took, c.boundMs + 500);
    rig->prog_->ClearFaults();
    rig->Engine([](sim::programmer::Engine& e) { e.ClearSilence(); });
    uint16_t reply = 0;
    ASSERT_EQ(rig->commands_->Pack(reply), kStatusOk);
  }
}

// A chip a tenth slower than the slowest the waits allow for (a read of
// 64 KB at 275 us a byte takes 18 s, a program at 2.75 ms 180 s): each whole
// device operation ends in a time-out with the link marked for a drain, and
// the next command gets its own answer. (COM and LPT pace every 256 bytes.)
TEST(ChipPaceUsb, AChipSlowerThanTheWaitIsATimeOutNotAnAddress) {
  struct Step {
    const char* name;
    std::function<int(SimRig&)> run;
  };
  const Step steps[] = {
      {"blank check", [](SimRig& r) { return BlankCheckDevice(*r.engine_, nullptr, &r.counter_); }},
      {"program", [](SimRig& r) { return r.engine_->ProgramDevice(nullptr, &r.counter_); }},
      {"verify", [](SimRig& r) { return VerifyDevice(*r.engine_, nullptr, &r.counter_); }},
      {"read", [](SimRig& r) { return r.engine_->ReadDevice(nullptr, &r.counter_); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    auto rig = MakeRig(kLinkUsb, k64K, kReadUs * 11 / 10, kProgramUs * 11 / 10);
    rig->HoldBufferInProgrammer();
    rig->state_.ErrorAddress = 0xFFFF;  // left by an earlier operation
    rig->SetZone(0, 0xFFFF);
    EXPECT_EQ(s.run(*rig), 1);
    EXPECT_EQ(FormatOperationError(rig->state_.LinkStatus, rig->state_.ErrorAddress),
              "Time out !                       ");
    EXPECT_TRUE(rig->link_->Spoiled());
    // The programmer answers no prompt until its work is done; then the
    // pack check gets its own answer, not the late status.
    for (int tries = 0;; ++tries) {
      ASSERT_LT(tries, 20);
      uint16_t reply = 0;
      if (rig->commands_->Pack(reply) != kStatusOk) continue;
      EXPECT_EQ(reply, 0x101);
      break;
    }
  }
}

class Handshakes : public ::testing::TestWithParam<int32_t> {};

// On COM and LPT every 256 bytes (every byte of a COM program) are answered,
// so a programmer that stops answering once it took the operation is
// reported within the counts of the replies it leaves out, whatever the
// pace the waits allow a chip: the ones of an 8 KB device, in virtual ms
// from the operation's start (the pack check included).
TEST_P(Handshakes, AProgrammerThatStopsAnsweringIsReportedWithinItsReplyCounts) {
  struct Case {
    const char* name;
    bool held;
    std::function<int(SimRig&)> run;
    uint32_t comMs, lptMs;
  };
  const Case cases[] = {
      // The first page (555 passes) and the final status (555).
      {"program from the programmer's buffer", true,
       [](SimRig& r) { return r.engine_->ProgramDevice(nullptr, &r.counter_); }, 11125, 11125},
      {"read into the programmer's buffer", true,
       [](SimRig& r) { return r.engine_->ReadDevice(nullptr, &r.counter_); }, 565, 565},
      {"blank check", true, [](SimRig& r) { return BlankCheckDevice(*r.engine_, nullptr, &r.counter_); }, 565, 565},
      {"verify against the programmer's buffer", true,
       [](SimRig& r) { return VerifyDevice(*r.engine_, nullptr, &r.counter_); }, 565, 565},
      // COM: the first byte's acknowledge (185) and the final status (55);
      // LPT: 256 bytes taken at the chip's pace (0.64 s), the exchange after
      // them (185) and the final status.
      {"program stream", false, [](SimRig& r) { return r.engine_->ProgramDevice(nullptr, &r.counter_); }, 2425,
       3065},
      // COM: the marker's answer (100); LPT: 256 bytes checked (64 ms), the
      // first block status (155) and the final status.
      {"verify stream", false, [](SimRig& r) { return VerifyDevice(*r.engine_, nullptr, &r.counter_); }, 1015, 2190},
      // COM: the first byte (55); LPT: the first byte, the rest of the
      // 256 at one pass each, the final status.
      {"read stream", false, [](SimRig& r) { return r.engine_->ReadDevice(nullptr, &r.counter_); }, 565, 3675},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rig = MakeRig(GetParam(), k8K, kReadUs, kProgramUs);
    if (c.held) rig->HoldBufferInProgrammer();
    rig->SetZone(0, 0x1FFF);
    std::string error;
    const auto silent = sim::programmer::ParseFaultSpec("P@1:silent", &error);
    ASSERT_TRUE(silent) << error;
    rig->prog_->AddFault(*silent);
    const uint32_t start = rig->clock_.Tick();
    EXPECT_EQ(c.run(*rig), 1);
    const uint32_t took = rig->clock_.Tick() - start;
    EXPECT_LE(took, GetParam() == kLinkCom ? c.comMs : c.lptMs);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, Handshakes, ::testing::Values(kLinkCom, kLinkLpt), SimLinkName);

INSTANTIATE_TEST_SUITE_P(Links, ChipPace, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
