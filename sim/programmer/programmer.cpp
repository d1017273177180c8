/*
 * Wraps a simulated programmer Engine behind one mutex and gives it a time in microseconds on
 * every call. Host bytes enter through HostWrite and leave through HostRead or HostReadAll, while
 * the query methods first Advance the engine to the current time. Stall freezes the engine's time
 * and holds host input. Resume takes the length of the stall off the clock, catches the engine up
 * and delivers the held bytes. Faults, the cable and the start key pass straight to the engine
 * under the same lock.
 */
#include "sim/programmer/programmer.h"

#include <chrono>
#include <memory>

#include "platform/clock.h"

namespace sim::programmer {

namespace {

// The current clock's microseconds since the first reading; a change of
// clock (a test installing its own) never runs time backwards.
Programmer::TimeSource ClockTime() {
  // Shared through a shared_ptr, so every copy of the returned function adds to one total under
  // one mutex.
  struct State {
    bool started = false;
    uint64_t last = 0;
    uint64_t total = 0;
    std::mutex m;
  };
  auto s = std::make_shared<State>();
  return [s]() -> Micros {
    std::lock_guard lock(s->m);
    const uint64_t now = platform::CurrentClock().Micros();
    if (!s->started) {
      s->started = true;
      s->last = now;
    }
    // Only forward steps count. Readings of 100 and 150, then 20 and 30 from a new clock, give
    // totals 0, 50, 50 and 60.
    if (now > s->last) s->total += now - s->last;
    s->last = now;
    return s->total;
  };
}

}  // namespace

Programmer::TimeSource Programmer::SteadyTime() {
  // Microseconds since this call, independent of platform::CurrentClock.
  const auto origin = std::chrono::steady_clock::now();
  return [origin] {
    return static_cast<Micros>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - origin).count());
  };
}

Programmer::Programmer(const EngineConfig& config, TimeSource time)
    : time_(time ? std::move(time) : ClockTime()), engine_(config, faults_, log_) {}

// While stalled, the engine sees the moment of the stall, and stalledFor_ takes off every finished
// stall. Stalled at 1000 with 200 already off, the engine sees 800. Resumed at 1500, stalledFor_
// becomes 700, so 1500 still maps to 800.
Micros Programmer::EngineNow() const { return (stalled_ ? stalledAt_ : time_()) - stalledFor_; }

void Programmer::HostWrite(const uint8_t* data, size_t n, uint32_t hostBaud) {
  std::lock_guard lock(mutex_);
  if (stalled_) {
    // Only the last host baud is kept for all the held bytes.
    heldInput_.insert(heldInput_.end(), data, data + n);
    heldBaud_ = hostBaud;
    return;
  }
  engine_.Receive(data, n, EngineNow(), hostBaud);
}

size_t Programmer::HostRead(uint8_t* out, size_t max, uint32_t hostBaud) {
  std::lock_guard lock(mutex_);
  if (stalled_) return 0;
  return engine_.Transmit(out, max, EngineNow(), hostBaud);
}

std::vector<uint8_t> Programmer::HostReadAll(uint32_t hostBaud) {
  std::lock_guard lock(mutex_);
  if (stalled_) return {};
  const Micros now = EngineNow();
  // Sized to what the engine has ready, then cut to what Transmit gave.
  std::vector<uint8_t> out(engine_.Available(now));
  out.resize(engine_.Transmit(out.data(), out.size(), now, hostBaud));
  return out;
}

size_t Programmer::Available() {
  std::lock_guard lock(mutex_);
  if (stalled_) return 0;
  const Micros now = EngineNow();
  engine_.Advance(now);
  return engine_.Available(now);
}

std::optional<uint8_t> Programmer::Peek() {
  std::lock_guard lock(mutex_);
  if (stalled_) return std::nullopt;
  const Micros now = EngineNow();
  engine_.Advance(now);
  return engine_.Peek(now);
}

bool Programmer::ReadyForInput() {
  std::lock_guard lock(mutex_);
  if (stalled_) return false;
  const Micros now = EngineNow();
  engine_.Advance(now);
  return engine_.ReadyForInput(now);
}

size_t Programmer::InputBacklog() {
  std::lock_guard lock(mutex_);
  // Counts held bytes too, so a stalled programmer still reports its input as not taken.
  return heldInput_.size() + engine_.InputBacklog(EngineNow());
}

std::optional<Micros> Programmer::UsUntilOutput() {
  std::lock_guard lock(mutex_);
  if (stalled_) return std::nullopt;
  const Micros now = EngineNow();
  engine_.Advance(now);
  const auto at = engine_.NextOutputAt();
  if (!at) return std::nullopt;
  // An output time already passed gives 0, never a wrapped difference.
  return *at > now ? *at - now : 0;
}

void Programmer::Advance() {
  std::lock_guard lock(mutex_);
  engine_.Advance(EngineNow());
}

void Programmer::LogUnfinished() {
  std::lock_guard lock(mutex_);
  engine_.LogUnfinished();
}

void Programmer::AddFault(const FaultRule& rule) {
  std::lock_guard lock(mutex_);
  faults_.Add(rule);
}

void Programmer::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.Clear();
  engine_.ClearSilence();
}

void Programmer::PullCable() {
  std::lock_guard lock(mutex_);
  engine_.PullCable();
}

void Programmer::PlugCable() {
  std::lock_guard lock(mutex_);
  engine_.PlugCable();
}

bool Programmer::CablePulled() {
  std::lock_guard lock(mutex_);
  return engine_.CablePulled();
}

void Programmer::Stall() {
  std::lock_guard lock(mutex_);
  if (stalled_) return;
  stalledAt_ = time_();
  stalled_ = true;
}

void Programmer::Resume() {
  std::lock_guard lock(mutex_);
  if (!stalled_) return;
  stalledFor_ += time_() - stalledAt_;
  stalled_ = false;
  const Micros now = EngineNow();
  engine_.Advance(now);
  // Advancing before Receive brings the engine up to now before the held bytes arrive at that
  // time.
  if (heldInput_.empty()) return;
  engine_.Receive(heldInput_.data(), heldInput_.size(), now, heldBaud_);
  heldInput_.clear();
}

bool Programmer::Stalled() {
  std::lock_guard lock(mutex_);
  return stalled_;
}

void Programmer::PressStartKey() {
  std::lock_guard lock(mutex_);
  engine_.PressStartKey();
}

uint32_t Programmer::ListeningBaud() {
  std::lock_guard lock(mutex_);
  return engine_.ListeningBaud();
}

void Programmer::Access(const std::function<void(Engine&)>& fn) {
  std::lock_guard lock(mutex_);
  // fn runs with mutex_ held, so it sees the engine between other calls, never during one.
  fn(engine_);
}

}  // namespace sim::programmer
