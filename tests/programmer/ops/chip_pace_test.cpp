// Whole devices at the slowest chips' pace on the simulated programmer: an
// EPROM of the default device's kind programs a byte with a 50 ms pulse, a
// serially read chip on a slow clock reads or checks one in 2 ms; on every
// link. On USB a page is 64 KB and a device of 64 KB or less has no page
// handshake, so one reply covers the work on the whole device; its wait must
// fit that work, and a chip slower than any wait allows ends in a time-out,
// not in an address the operation never reached. Where replies pace the work
// (COM and LPT), a programmer that stops answering is still reported within
// their bounds: a page of 256 bytes within 30 s.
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
constexpr Device kDefault{"8751H", 0, 0};  // the program's default device, 4 KB
// On USB a stream of 8 KB ends with bytes the programmer still holds.
constexpr Device k8K{"8 KB", 1, 2};  // 8752
constexpr Device k16K{"16 KB", 1, 11};  // 87C51FB
constexpr Device k64K{"64 KB", 2, 26};  // 87C51RD+
constexpr Device k128K{"128 KB", 30, 1};  // STK6012-5V: two 64 KB pages on USB
constexpr Device kPasses{"MTV012", 12, 0};  // 8 KB, programs in passes
constexpr Device kCycles{"HMS99C52", 21, 23};  // 8 KB, cycles closed by a check pass

// The slowest chips met: an EPROM's 50 ms programming pulse, a serial read
// on a slow clock of 2 ms a byte.
constexpr uint32_t kReadUs = 2000;
constexpr uint32_t kProgramUs = 50000;

// How a programmer takes a stream: byte by byte, a page at a time, or a page
// and the handshake behind it at a time.
enum class Takes { Bytes, Pages, PagesAndHandshakes };

std::unique_ptr<SimRig> MakeRig(int32_t kind, Device d, uint32_t readUs, uint32_t programUs,
                                std::vector<uint32_t> blockStarts = {}, Takes takes = Takes::Bytes) {
  const DeviceTypeRecord* r = FindDeviceType(d.mfr, d.type);
  sim::programmer::EngineConfig c;
  c.streamByPages = takes != Takes::Bytes;
  c.handshakeWithPage = takes == Takes::PagesAndHandshakes;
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
// in the counter and the read-back equal: for a fast chip on each shape of
// unpaced work, and for the slowest chips on the default device (an 8751H
// at an EPROM's 50 ms a byte, 16 pages of 256 on COM and LPT), also with a
// programmer that takes a stream's page before it programs or checks it
// (each page's first byte then waits for the page before; or, where it takes
// the handshake with the page, the answer to that handshake), and on the
// devices that program in passes or in cycles closed by a check pass. On USB
// the shapes are a stream ending with bytes the programmer still holds (8 KB,
// and the 4 KB of the default device), a whole device without page
// handshake (64 KB, 4 KB) and 64 KB pages (128 KB).
TEST_P(ChipPace, EveryWholeDeviceOperationFitsTheSlowestChip) {
  struct Run {
    Device d;
    bool held;
  };
  struct Pace {
    const char* name;
    uint32_t readUs, programUs;
    std::vector<Run> runs;
    Takes takes = Takes::Bytes;
  };
  const std::vector<Run> every = {{k8K, true}, {k8K, false},  {k64K, true},
                                  {k64K, false}, {k128K, true}, {k128K, false}};
  const Pace paces[] = {
      {"a fast chip", 20, 200, every},
      {"the slowest chip", kReadUs, kProgramUs,
       {{kDefault, true}, {kDefault, false}, {kPasses, true}, {kCycles, true}}},
      {"the slowest chip, a stream's page at a time", kReadUs, kProgramUs, {{kDefault, false}}, Takes::Pages},
      {"the slowest chip, a stream's page and its handshake at a time", kReadUs, kProgramUs, {{kDefault, false}},
       Takes::PagesAndHandshakes},
  };
  for (const Pace& pace : paces) {
    for (const Run& run : pace.runs) {
      const Device d = run.d;
      const bool held = run.held;
      SCOPED_TRACE(::testing::Message() << pace.name << ", " << d.name
                                        << (held ? ", programmer-held buffer" : ", PcBuffer"));
      auto rig = MakeRig(GetParam(), d, pace.readUs, pace.programUs, {}, pace.takes);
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
// block can be: the default device in one block at the slowest chip's pace
// passes, and a programmer that falls silent once it took the block fails
// within that work's time (4 KB at 100 ms a byte programmed, 410 s; at 4 ms
// a byte checked, 16.4 s), not later.
TEST_P(ChipPace, ANamedBlockIsAwaitedForItsWork) {
  auto rig = MakeRig(GetParam(), kDefault, kReadUs, kProgramUs, {0});
  constexpr uint32_t kSize = 0x1000;
  rig->HoldBufferInProgrammer();
  for (uint32_t a = 0; a < kSize; ++a) rig->InternalBuffer()[a] = Pattern(a);
  rig->SetZone(0, kSize - 1);
  const LinkTimings& t = rig->state_.Timings;
  const ProgrammerLink& link = *rig->link_;
  struct Case {
    const char* name;
    std::function<int()> run;
    uint32_t boundMs;  // the work of the device, at least a page's wait
  };
  const Case cases[] = {
      {"blank check", [&] { return BlankCheckBlock(*rig->engine_, nullptr, 0); },
       std::max(kSize * t.readByteUs / 1000 + t.wireMs, link.WaitMs(check_wait::kPage))},
      {"program", [&] { return rig->engine_->ProgramBlock(nullptr, 0); },
       std::max(kSize * t.programByteUs / 1000 + t.wireMs, link.WaitMs(program_wait::kPage))},
      {"verify", [&] { return VerifyBlock(*rig->engine_, nullptr, 0); },
       std::max(kSize * t.readByteUs / 1000 + t.wireMs, link.WaitMs(check_wait::kPage))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), 0) << FormatOperationError(rig->state_.LinkStatus, rig->state_.ErrorAddress);
  }
  for (uint32_t a = 0; a < kSize; ++a) ASSERT_EQ(rig->ChipMemory()[a], Pattern(a)) << a;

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
// 4 KB at 4.4 ms a byte takes 18 s, a program at 110 ms 451 s): each whole
// device operation ends in a time-out with the link marked for a drain, and
// the next command gets its own answer. (COM and LPT pace every 256 bytes.)
TEST(ChipPaceUsb, AChipSlowerThanTheWaitIsATimeOutNotAnAddress) {
  const LinkTimings t;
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
    auto rig = MakeRig(kLinkUsb, kDefault, t.readByteUs * 11 / 10, t.programByteUs * 11 / 10);
    rig->HoldBufferInProgrammer();
    rig->state_.ErrorAddress = 0xFFF;  // left by an earlier operation
    rig->SetZone(0, 0xFFF);
    EXPECT_EQ(s.run(*rig), 1);
    EXPECT_EQ(FormatOperationError(rig->state_.LinkStatus, rig->state_.ErrorAddress),
              "Time out !                       ");
    EXPECT_TRUE(rig->link_->Spoiled());
    // The programmer answers no prompt until its work is done (41 s more
    // for the program); then the pack check gets its own answer, not the
    // late status.
    const uint32_t ended = rig->clock_.Tick();
    for (;;) {
      ASSERT_LT(rig->clock_.Tick() - ended, 60000u);
      uint16_t reply = 0;
      if (rig->commands_->Pack(reply) != kStatusOk) continue;
      EXPECT_EQ(reply, 0x101);
      break;
    }
  }
}

// On USB a device of 64 KB or less runs with no page handshake, so one
// reply covers the whole device: a blank check of 64 KB at 260 us a byte
// (17 s) and a verify and read of 16 KB at 2 ms a byte (33 s each), from the
// programmer's buffer and from the PC's, pass and end at the device's end.
TEST(ChipPaceUsb, WithoutPageHandshakesSlowChecksAndReadsOfAWholeDevicePass) {
  struct Case {
    const char* name;
    Device device;
    uint32_t readUs;
    bool held;
    std::function<int(SimRig&)> run;
  };
  const auto blank = [](SimRig& r) { return BlankCheckDevice(*r.engine_, nullptr, &r.counter_); };
  const auto verify = [](SimRig& r) { return VerifyDevice(*r.engine_, nullptr, &r.counter_); };
  const auto read = [](SimRig& r) {
    std::vector<uint8_t>& image = r.ops_.BufferKind.IsPcMemory() ? r.ops_.PcBuffer : r.InternalBuffer();
    std::fill(image.begin(), image.begin() + 0x4000, uint8_t{0});
    return r.engine_->ReadDevice(nullptr, &r.counter_);
  };
  const Case cases[] = {
      {"blank check of 64 KB", k64K, 260, true, blank},
      {"verify of 16 KB, programmer's buffer", k16K, kReadUs, true, verify},
      {"read of 16 KB, programmer's buffer", k16K, kReadUs, true, read},
      {"verify of 16 KB, PcBuffer", k16K, kReadUs, false, verify},
      {"read of 16 KB, PcBuffer", k16K, kReadUs, false, read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rig = MakeRig(kLinkUsb, c.device, c.readUs, kProgramUs);
    const uint32_t end = FindDeviceType(c.device.mfr, c.device.type)->size - 1;
    if (c.held) rig->HoldBufferInProgrammer();
    std::vector<uint8_t>& image = c.held ? rig->InternalBuffer() : rig->ops_.PcBuffer;
    // The chip holds what the buffer holds (blank for the blank check).
    for (uint32_t a = 0; a <= end; ++a) {
      const uint8_t b = c.device.type == k64K.type ? uint8_t{0xFF} : Pattern(a);
      image[a] = b;
      rig->ChipMemory()[a] = b;
    }
    rig->SetZone(0, end);
    const uint32_t start = rig->clock_.Tick();
    EXPECT_EQ(c.run(*rig), 0) << FormatOperationError(rig->state_.LinkStatus, rig->state_.ErrorAddress);
    EXPECT_EQ(rig->state_.ErrorAddress, end);
    EXPECT_GE(rig->clock_.Tick() - start, (uint64_t{end} + 1) * c.readUs / 1000);
    for (uint32_t a = 0; a <= end; ++a) ASSERT_EQ(image[a], rig->ChipMemory()[a]) << a;
  }
}

class Handshakes : public ::testing::TestWithParam<int32_t> {};

// On COM and LPT every 256 bytes (every byte of a COM program) are answered,
// so a programmer that stops answering once it took the operation is
// reported within the bound of the reply it leaves out, whatever the pace
// the waits allow a chip: a page of 256 bytes programmed within 30 s. In
// virtual ms from the operation's start (the pack check included), on the
// default device (16 pages) and on the devices that program in passes or in
// cycles closed by a check pass.
TEST_P(Handshakes, AProgrammerThatStopsAnsweringIsReportedWithinItsReplyBounds) {
  struct Case {
    const char* name;
    Device device;
    bool held;
    std::function<int(SimRig&)> run;
    uint32_t comMs, lptMs;
  };
  const auto program = [](SimRig& r) { return r.engine_->ProgramDevice(nullptr, &r.counter_); };
  const Case cases[] = {
      // The first page (256 bytes at 100 ms, 25.62 s) and a final status's
      // count (55): a page that did not answer leaves no work to wait for.
      {"program from the programmer's buffer", kDefault, true, program, 26180, 26180},
      // The pass's opening answer (55), the first page (25.62 s), the pass
      // status's count and the final status's (55 each).
      {"program in passes", kPasses, true, program, 27300, 27300},
      // The first page (25.62 s), the failure exit's byte (55), and for this
      // device the error address: its quiet (1 s) and a prompt (0.5 s).
      {"program in cycles", kCycles, true, program, 27680, 27680},
      // The first page (256 bytes at 4 ms, 1.04 s); the abort byte, no
      // final status.
      {"read into the programmer's buffer", kDefault, true,
       [](SimRig& r) { return r.engine_->ReadDevice(nullptr, &r.counter_); }, 1050, 1050},
      {"blank check", kDefault, true, [](SimRig& r) { return BlankCheckDevice(*r.engine_, nullptr, &r.counter_); },
       1050, 1050},
      {"verify against the programmer's buffer", kDefault, true,
       [](SimRig& r) { return VerifyDevice(*r.engine_, nullptr, &r.counter_); }, 1050, 1050},
      // COM: the first byte's acknowledge (185) and the final status (55);
      // LPT: the exchange after 256 bytes is awaited until a page's work
      // (25.62 s) from the first of them, which the programmer took at the
      // chip's pace meanwhile, then the final status.
      {"program stream", kDefault, false, program, 2425, 26230},
      // COM: the marker's answer (100); LPT: 256 bytes checked (0.51 s), the
      // first block status (1.04 s) and the final status.
      {"verify stream", kDefault, false, [](SimRig& r) { return VerifyDevice(*r.engine_, nullptr, &r.counter_); },
       1015, 2690},
      // COM: the first byte (55); LPT: the first byte, the rest of the
      // 256 at one pass each, the final status.
      {"read stream", kDefault, false, [](SimRig& r) { return r.engine_->ReadDevice(nullptr, &r.counter_); }, 565,
       3675},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rig = MakeRig(GetParam(), c.device, kReadUs, kProgramUs);
    if (c.held) rig->HoldBufferInProgrammer();
    rig->SetZone(0, FindDeviceType(c.device.mfr, c.device.type)->size - 1);
    std::string error;
    const auto silent = sim::programmer::ParseFaultSpec("P@1:silent", &error);
    ASSERT_TRUE(silent) << error;
    rig->prog_->AddFault(*silent);
    const uint32_t start = rig->clock_.Tick();
    EXPECT_EQ(c.run(*rig), 1);
    const uint32_t took = rig->clock_.Tick() - start;
    const uint32_t bound = GetParam() == kLinkCom ? c.comMs : c.lptMs;
    EXPECT_LE(took, bound);
    EXPECT_GE(took + 100, bound) << "the reply's bound was cut short";
    EXPECT_LE(took, 30000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, Handshakes, ::testing::Values(kLinkCom, kLinkLpt), SimLinkName);

INSTANTIATE_TEST_SUITE_P(Links, ChipPace, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
