// A 64 KB device read into PcBuffer over the parallel port, in real time, from
// the simulated programmer on the in-process port-access layer; the chip
// needs 50 us for each byte it reads.
//
// Over the parallel port the PC asks for each byte and waits for it pin by
// pin; a pin read costs a microsecond or two, so nothing but the waiting
// itself stands between the read and the programmer's own time. The limit is
// that time, 64K x 50 us (about 3.3 s); the counters give the read's time,
// the limit and their ratio, and the microseconds per byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "bench/bench_rig.h"
#include "platform/key_state.h"
#include "programmer/link/commands.h"
#include "programmer/link/progress.h"
#include "programmer/ops/operation_engine.h"
#include "sim/programmer/lpt_port.h"
#include "sim/programmer/programmer.h"

namespace {

using namespace zolvek;

constexpr uint32_t kMfr = 2, kType = 26;  // a 64 KB device
constexpr uint32_t kSize = 0x10000;
constexpr uint32_t kByteReadUs = 50;

uint8_t Pattern(uint32_t a) { return static_cast<uint8_t>((a * 29 + 5) ^ (a >> 8)); }

void BM_Read64KOverLpt(benchmark::State& state) {
  sim::programmer::EngineConfig config;
  const DeviceTypeRecord* device = FindDeviceType(kMfr, kType);
  config.chip.size = device->size;
  config.chip.family = static_cast<uint8_t>(device->family);
  config.chip.driverId = static_cast<uint8_t>(device->driverId);
  config.chip.byteReadUs = kByteReadUs;
  sim::programmer::Programmer programmer(config, sim::programmer::Programmer::SteadyTime());
  programmer.Access([](sim::programmer::Engine& e) {
    for (uint32_t a = 0; a < kSize; ++a) e.GetChip().Program(a, Pattern(a));
  });
  sim::programmer::LptPort port(programmer);

  LinkState link_state;
  link_state.LinkKind = kLinkLpt;
  link_state.OpCodeOffset = OpCodeOffsetFor(kLinkLpt);
  ProgrammerLink link(link_state);
  link.Lpt().SetPort(&port);
  Commands commands(link);
  auto finish = [&](const char* why) {
    if (why) state.SkipWithError(why);
    link.CloseAll();
  };
  if (!link.Lpt().LptOpenLink()) return finish("cannot open the port");
  if (!bench::LoadDummyDriver(commands, link_state)) return finish("driver download failed");

  OpsState ops;
  bench::SelectDevice(ops, kMfr, kType, *device);
  ops.DeviceStart = 0;
  ops.DeviceEnd = kSize - 1;
  if (commands.RestoreDeviceRange(TargetZone{0, kSize - 1, 0}) != 0) return finish("range not set");
  Progress progress(link_state);
  platform::LatchingKeyState keys;
  OperationEngine engine(commands, ops, progress, keys);

  double readS = 0;
  uint64_t runs = 0;
  for (auto _ : state) {
    std::fill(ops.PcBuffer.begin(), ops.PcBuffer.begin() + kSize, 0);
    const auto t0 = std::chrono::steady_clock::now();
    if (engine.ReadDevice(nullptr, nullptr) != 0) return finish("read failed");
    readS += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (uint32_t a = 0; a < kSize; ++a)
      if (ops.PcBuffer[a] != Pattern(a)) return finish("read back differs");
    ++runs;
  }
  if (runs) {
    const double s = readS / static_cast<double>(runs);
    const double limit = kSize * kByteReadUs / 1e6;
    auto& c = state.counters;
    c["read_s"] = s;
    c["limit_s"] = limit;
    c["ratio"] = s / limit;
    c["us_per_byte"] = s * 1e6 / kSize;
    std::printf("LPT read of 64 KB at %u us a byte: %.3f s, limit %.3f s, ratio %.3f\n", kByteReadUs, s, limit,
                s / limit);
  }
  finish(nullptr);
}

BENCHMARK(BM_Read64KOverLpt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
