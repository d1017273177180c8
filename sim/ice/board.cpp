/*
 * Wraps a simulated target and its wire engine behind one mutex so the host side and tests can
 * call in from any thread. The pacing chosen at construction decides how target time passes.
 * Manual runs only through the engine's per-poll budget and Advance. Clocked runs through CatchUp,
 * which each mutating call invokes under the lock. RealTime uses a board thread that runs 1 ms
 * slices and sleeps on the condition variable.
 */
#include "sim/ice/board.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"

namespace sim::ice {

namespace {

EngineConfig EngineConfigFor(const BoardConfig& c) {
  EngineConfig e = c.engine;
  // Only Manual passes its per-poll budget to the engine; the other pacings pass 0.
  e.cyclesPerPoll = c.pacing == Pacing::Manual ? c.cyclesPerPoll : 0;
  return e;
}

}  // namespace

Board::Board(const BoardConfig& config)
    : config_(config),
      log_(config.logCapacity),
      target_(config.stopsAtStart),
      engine_(target_, faults_, log_, EngineConfigFor(config)),
      lastTick_(platform::CurrentClock().Tick()) {
  // The thread starts in the constructor body, after every member, including thread_ itself, has
  // been constructed.
  if (config_.pacing == Pacing::RealTime) thread_ = std::thread([this] { RunLoop(); });
}

Board::~Board() {
  {
    std::lock_guard lock(mutex_);
    // quit_ is set under the lock so the loop's wait predicates see it; the join then finishes
    // before any member is destroyed.
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Board::RunLoop() {
  using Steady = std::chrono::steady_clock;
  // For example, 921600 cycles per second is 0.0009216 cycles per nanosecond, and 46080 cycles at
  // most are owed.
  const double cyclesPerNs = config_.machineCyclesPerSecond / 1e9;
  // A slice never catches up on more than 50 ms, so a stalled process does
  // not make the target race afterwards.
  const double maxOwed = config_.machineCyclesPerSecond / 20.0;
  std::unique_lock lock(mutex_);
  Steady::time_point last = Steady::now();
  double owed = 0;
  while (!quit_) {
    if (!target_.Running()) {
      // While the target is halted, the loop sleeps; after waking, it resets last and owed so the
      // halted time is never paid back as cycles.
      wake_.wait(lock, [&] { return quit_ || target_.Running(); });
      last = Steady::now();
      owed = 0;
      continue;
    }
    const Steady::time_point now = Steady::now();
    owed = std::min(maxOwed, owed + std::chrono::duration<double, std::nano>(now - last).count() * cyclesPerNs);
    last = now;
    // Execute returns the cycles it actually ran, so the fractional part and any unrun cycles
    // carry over to the next slice.
    if (owed >= 1) owed -= static_cast<double>(target_.Execute(static_cast<uint64_t>(owed)));
    // The wait releases the lock for about 1 ms so host calls can run, and it ends early on quit.
    wake_.wait_for(lock, std::chrono::milliseconds(1), [&] { return quit_; });
  }
}

void Board::CatchUp() {
  if (config_.pacing != Pacing::Clocked) return;
  const uint32_t now = platform::CurrentClock().Tick();
  // A test that jumps its clock far ahead does not make the target race
  // through minutes of cycles: five seconds' worth at the most.
  const uint64_t elapsed = std::min<uint32_t>(now - lastTick_, 5000);
  lastTick_ = now;
  if (!target_.Running()) {
    owedMilli_ = 0;
    return;
  }
  // owedMilli_ is in thousandths of a cycle: 3 ticks at 921600 adds 2764800, so 2764 cycles run
  // and 800 thousandths carry over.
  owedMilli_ += elapsed * config_.machineCyclesPerSecond;
  const uint64_t owed = owedMilli_ / 1000;
  if (owed == 0) return;
  const uint64_t used = target_.Execute(owed) * 1000;
  // If the target halted, or ran more than was owed, the remainder is dropped so a later run does
  // not inherit it.
  owedMilli_ = target_.Running() && used < owedMilli_ ? owedMilli_ - used : 0;
}

bool Board::HostWrite(const uint8_t* data, size_t n) {
  bool ok;
  {
    std::lock_guard lock(mutex_);
    CatchUp();
    if (engine_.HungUp()) return false;
    engine_.Receive(data, n, platform::CurrentClock().Tick());
    ok = !engine_.HungUp();
  }
  // The notify comes after the lock is released and wakes a RealTime loop waiting for the target
  // to run.
  wake_.notify_all();  // a run may have started
  return ok;
}

size_t Board::HostRead(uint8_t* out, size_t max) {
  std::lock_guard lock(mutex_);
  CatchUp();
  return engine_.Transmit(out, max, platform::CurrentClock().Tick());
}

std::vector<uint8_t> Board::HostReadAll() {
  // The buffer is sized to the most output the engine can hold, then shrunk to the count actually
  // read.
  std::vector<uint8_t> out(Engine::kMaxPendingOutput);
  out.resize(HostRead(out.data(), out.size()));
  return out;
}

std::optional<uint32_t> Board::MsUntilOutput() const {
  std::lock_guard lock(mutex_);
  return engine_.MsUntilOutput(platform::CurrentClock().Tick());
}

bool Board::HungUp() const {
  std::lock_guard lock(mutex_);
  return engine_.HungUp();
}

void Board::ClearHangUp() {
  std::lock_guard lock(mutex_);
  CatchUp();
  engine_.ClearHangUp();
}

uint64_t Board::Advance(uint64_t maxCycles) {
  std::lock_guard lock(mutex_);
  CatchUp();
  // CatchUp runs first, so the cycles requested here come after any clocked cycles already owed.
  return target_.Execute(maxCycles);
}

bool Board::Running() const {
  std::lock_guard lock(mutex_);
  return target_.Running();
}

HaltReason Board::LastHalt() const {
  std::lock_guard lock(mutex_);
  return target_.LastHalt();
}

void Board::Access(const std::function<void(Memories&, Core8051&)>& fn) {
  std::lock_guard lock(mutex_);
  CatchUp();
  fn(target_.Mem(), target_.Core());
}

void Board::LoadCode(uint16_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  CatchUp();
  // The 16-bit cast wraps addresses: writing 3 bytes at 0xFFFE stores to 0xFFFE, 0xFFFF and
  // 0x0000.
  for (size_t i = 0; i < bytes.size(); ++i) target_.Mem().code[static_cast<uint16_t>(address + i)] = bytes[i];
}

uint16_t Board::Pc() const {
  std::lock_guard lock(mutex_);
  return target_.Core().PC();
}

void Board::SetPc(uint16_t pc) {
  std::lock_guard lock(mutex_);
  CatchUp();
  target_.Core().SetPC(pc);
}

SfrBlock Board::ReadSfrBlock() const {
  std::lock_guard lock(mutex_);
  return target_.ReadSfrBlock();
}

Breakpoint Board::GetBreakpoint(size_t i) const {
  std::lock_guard lock(mutex_);
  return target_.GetBreakpoint(i);
}

void Board::SetBreakpoint(size_t i, const Breakpoint& bp) {
  std::lock_guard lock(mutex_);
  CatchUp();
  target_.SetBreakpoint(i, bp);
}

uint8_t Board::LockBits() const {
  std::lock_guard lock(mutex_);
  return engine_.LockBits();
}

void Board::SetLockBits(uint8_t value) {
  std::lock_guard lock(mutex_);
  CatchUp();
  engine_.SetLockBits(value);
}

void Board::AddFault(const FaultRule& rule) {
  std::lock_guard lock(mutex_);
  CatchUp();
  faults_.Add(rule);
}

void Board::ClearFaults() {
  std::lock_guard lock(mutex_);
  CatchUp();
  faults_.Clear();
}

}  // namespace sim::ice
