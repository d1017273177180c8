#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint32_t SystemClock::Tick() { return static_cast<uint32_t>(Micros() / 1000); }

void SystemClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t SystemClock::Micros() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::SleepMicros(uint32_t us) {
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void VirtualClock::Pass(uint64_t us, bool yield) {
  sleptUs_.fetch_add(us);
  nowUs_.fetch_add(us);
  // Let real threads that wait on virtual time make progress; a spin's turn
  // gives nothing up, as on the system clock.
  if (yield) std::this_thread::yield();
}

void VirtualClock::Sleep(uint32_t ms) { Pass(uint64_t{ms} * 1000, true); }

void VirtualClock::SleepMicros(uint32_t us) { Pass(us == 0 ? 1 : us, us != 0); }

namespace {
SystemClock g_systemClock;
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

Clock& CurrentClock() {
  Clock* c = g_clock.load();
  return c ? *c : g_systemClock;
}

Clock* SetClock(Clock* clock) { return g_clock.exchange(clock); }

}  // namespace platform
