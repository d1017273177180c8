/*
 * Simulates the programmer's serial side as one coroutine on a virtual clock. Receive queues host
 * bytes with arrival times, and Pump resumes the suspended coroutine whenever it can take a byte
 * or its deadline has passed. Main waits for "AT", answers 'O', reads a letter and runs the
 * matching handler, which reads parameters through In and replies through Send into a timed output
 * queue that Transmit drains. deviceTime_ is shared by all of these: arrivals, pacing, timeouts
 * and Late faults move it forward. Fault rules matched per prompt and per command shape Send, and
 * every command ends as one record in the CommandLog.
 */
#include "sim/programmer/engine.h"

#include <algorithm>
#include <utility>

#include "sim/programmer/counts.h"
#include "sim/programmer/hex_text.h"

namespace sim::programmer {

// Codes 0 to 4 index the table; any larger code falls back to 9600.
uint32_t RateOfCode(uint8_t code) {
  static constexpr uint32_t kRates[] = {115200, 57600, 38400, 19200, 9600};
  return code < 5 ? kRates[code] : 9600;
}

Engine::Engine(const EngineConfig& config, FaultSet& faults, CommandLog& log)
    : config_(config),
      faults_(faults),
      log_(log),
      chip_(config.chip),
      internal_(kInternalBufferSize, 0xFF),
      sram_(size_t{config.sramCardKB} * 1024, 0xFF),
      mem_(0x10000, 0x00),
      space0_(0x10000, 0xFF),
      space1_(0x10000, 0xFF),
      rateCode_(config.powerUpRateCode <= 4 ? config.powerUpRateCode : 4),
      main_(Main()) {
  // Up to five characters of the firmware version go into mem_ from 0x012E, where a G command can
  // read them.
  for (size_t i = 0; i < 5 && i < config.firmwareVersion.size(); ++i)
    mem_[0x012E + i] = static_cast<uint8_t>(config.firmwareVersion[i]);
  main_.Start();
}

Engine::~Engine() = default;

// ---------------------------------------------------------------------------
// Time and bytes

uint32_t Engine::ByteUs() const { return (10u * 1000000u + ListeningBaud() - 1) / ListeningBaud(); }

// A byte counts as ready only if it arrives no later than the deadline; a queued byte due after
// the deadline is treated as absent.
bool Engine::InAwaiter::await_ready() const {
  return !e->input_.empty() && (!deadline || e->input_.front().at <= *deadline);
}

// Only one waiter is held at a time; Pump is what resumes it.
void Engine::InAwaiter::await_suspend(std::coroutine_handle<> h) {
  e->waiter_ = h;
  e->waitDeadline_ = deadline;
}

// Either takes the front byte, moving the clock up to its arrival and noting when it was taken for
// InputBacklog, or handles a timeout. Bytes after the letter are appended to the record's input.
std::optional<uint8_t> Engine::InAwaiter::await_resume() {
  e->waitDeadline_.reset();
  if (!e->input_.empty() && (!deadline || e->input_.front().at <= *deadline)) {
    const Pending p = e->input_.front();
    e->input_.pop_front();
    e->deviceTime_ = std::max(e->deviceTime_, p.at);
    e->takenAhead_.push_back(e->deviceTime_);
    e->lastArrival_ = p.at;
    if (e->inCommand_ && e->cur_.letter != 0) e->cur_.in.push_back(p.byte);
    // from is when the programmer began waiting; a byte at 4200 µs against a prompt reached at
    // 5000 µs was sent while it was still busy.
    if (early == Early::AtPrompt && p.at < from)
      e->Complain(p.at, "byte " + Hex2(p.byte) + " arrived while the programmer was at work, before it was back at " +
                            "its prompt (" + Seconds(from) + ")");
    if (early == Early::AtAnswer && p.at < from)
      e->Complain(p.at, "byte " + Hex2(p.byte) + " arrived before the reply it answers (" + Seconds(from) + ")");
    // A handshake answer must be 0 or 1, so any larger byte is complained of, even one that
    // arrived on time.
    if (early == Early::AtAnswer && p.byte > 1)
      e->Complain(p.at, "byte " + Hex2(p.byte) + " arrived where the answer (0 or 1) to a reply was due");
    return p.byte;
  }
  // Reached only with a deadline, since Pump resumes a waiter without one only when a byte is
  // there; the clock jumps to the deadline.
  e->deviceTime_ = std::max(e->deviceTime_, *deadline);
  // Abandoned unwinds through the handler coroutines to Main's catch, which marks the record
  // abandoned.
  if (throwOnTimeout) throw Abandoned{};
  return std::nullopt;
}

Engine::ByteAwaiter Engine::In() {
  ByteAwaiter a{};
  a.e = this;
  // abandonMs 0 means no deadline, so the wait is unbounded; abandonMs 500 at 1,000,000 µs gives a
  // deadline of 1,500,000 µs.
  if (config_.abandonMs) a.deadline = deviceTime_ + Micros{config_.abandonMs} * 1000;
  a.throwOnTimeout = true;
  return a;
}

Engine::ByteAwaiter Engine::InAnswer() {
  ByteAwaiter a = In();
  a.early = Early::AtAnswer;
  // Anchors the early check at the current time, before any reply byte that follows this call is
  // counted.
  a.from = deviceTime_;
  return a;
}

// Unlike In, a timeout here yields nullopt instead of abandoning the command.
Engine::InAwaiter Engine::InWithin(uint32_t ms) { return InAwaiter{this, deviceTime_ + Micros{ms} * 1000, false}; }

// Entries in takenAhead_ whose take time the host clock has reached are forgotten first; pumping_
// keeps a nested Pump from resuming the coroutine inside its own resume.
void Engine::Pump(Micros now) {
  while (!takenAhead_.empty() && takenAhead_.front() <= now) takenAhead_.pop_front();
  if (pumping_) return;
  pumping_ = true;
  // Each resume runs the coroutine to its next await, which installs a new waiter, so the loop
  // goes on while queued bytes can still be taken.
  while (waiter_) {
    const bool have = !input_.empty() && (!waitDeadline_ || input_.front().at <= *waitDeadline_);
    // A wait times out when now has passed the deadline, or when the next queued byte arrives
    // after it and so can never be taken in time.
    const bool timedOut =
        waitDeadline_ && (*waitDeadline_ <= now || (!input_.empty() && input_.front().at > *waitDeadline_));
    if (!have && !timedOut) break;
    // waiter_ is cleared before resuming so that the coroutine's next suspension can install a
    // fresh handle.
    std::exchange(waiter_, nullptr).resume();
  }
  pumping_ = false;
}

void Engine::Receive(const uint8_t* data, size_t n, Micros now, uint32_t hostBaud) {
  Pump(now);
  for (size_t i = 0; i < n; ++i) {
    // hostBaud 0 skips the rate check; otherwise bytes sent at another rate, or after the cable is
    // pulled, are counted as lost.
    if (cablePulled_ || (hostBaud != 0 && hostBaud != ListeningBaud())) {
      ++lostBytes_;
      continue;
    }
    Micros at = now;
    // With pacing, each byte occupies the line for ByteUs (ten bits): at 9600 baud that is
    // (10,000,000 + 9599) / 9600 = 1042 µs, so back-to-back bytes arrive 1042 µs apart.
    if (config_.pace) {
      at = std::max(now, lastInEnd_) + ByteUs();
      lastInEnd_ = at;
    }
    input_.push_back({data[i], at});
    // Pumping after each byte lets a rate change made by a T command apply to the bytes after it
    // in the same chunk.
    Pump(now);
  }
}

void Engine::Advance(Micros now) { Pump(now); }

size_t Engine::Transmit(uint8_t* out, size_t max, Micros now, uint32_t hostBaud) {
  Pump(now);
  size_t n = 0;
  // Only bytes already due are handed over; at a mismatched rate they still leave the queue but
  // count as lost.
  while (n < max && !output_.empty() && output_.front().at <= now) {
    if (hostBaud != 0 && hostBaud != ListeningBaud()) {
      ++lostBytes_;
    } else {
      out[n++] = output_.front().byte;
    }
    output_.pop_front();
  }
  return n;
}

// Counting stops at the first byte not yet due.
size_t Engine::Available(Micros now) const {
  size_t n = 0;
  for (const auto& p : output_) {
    if (p.at > now) break;
    ++n;
  }
  return n;
}

std::optional<uint8_t> Engine::Peek(Micros now) const {
  if (output_.empty() || output_.front().at > now) return std::nullopt;
  return output_.front().byte;
}

std::optional<Micros> Engine::NextOutputAt() const {
  if (output_.empty()) return std::nullopt;
  return output_.front().at;
}

// takenAhead_ holds bytes the programmer has taken at a device time the host clock has not
// reached, so they still count as in flight.
size_t Engine::InputBacklog(Micros now) {
  Pump(now);
  return input_.size() + takenAhead_.size();
}

bool Engine::ReadyForInput(Micros now) const {
  // Ready means the coroutine is waiting, nothing is queued, and the programmer's clock is no
  // longer ahead of the host.
  return !cablePulled_ && waiter_ && input_.empty() && deviceTime_ <= now;
}

// Both queues are dropped; while cablePulled_ is set, Receive and Send discard every byte.
void Engine::PullCable() {
  cablePulled_ = true;
  output_.clear();
  input_.clear();
}

void Engine::Send(uint8_t b) {
  // Replies are numbered per command from 0, the 'O' prompt answer, and fault rules pick a byte by
  // that index. Late delays it by arg ms, and BadEcho flips its low bit, e.g. 0x41 goes out as
  // 0x40. Other kinds are neither applied nor logged here.
  const uint32_t index = replyIndex_++;
  bool drop = false;
  for (const FaultRule& r : cmdFaults_) {
    if (r.byteIndex != index) continue;
    switch (r.kind) {
      case FaultKind::Drop: drop = true; break;
      case FaultKind::Late: deviceTime_ += Micros{r.arg.value_or(0)} * 1000; break;
      case FaultKind::BadEcho: b ^= 0x01; break;
      default: continue;
    }
    if (inCommand_) cur_.faults.push_back(FormatFaultRule(r));
  }
  // A dropped or muted byte still used up its index, so rules aimed at later bytes keep their
  // targets.
  if (drop || silent_ || cablePulled_) return;
  // Index 0, the 'O', is left out of the record's output, as the record defines it.
  if (inCommand_ && index > 0) cur_.out.push_back(b);
  // Output beyond kMaxPendingOutput is counted as lost rather than queued.
  if (output_.size() >= kMaxPendingOutput) {
    ++lostBytes_;
    return;
  }
  Micros at = deviceTime_;
  // With pacing, sending also advances deviceTime_, so the programmer's clock includes the time
  // its own reply takes on the line.
  if (config_.pace) {
    at = std::max(at, lastOutEnd_) + ByteUs();
    lastOutEnd_ = at;
    deviceTime_ = at;
  }
  output_.push_back({b, at});
}

void Engine::LogUnfinished() {
  if (!inCommand_) return;
  // Logs a copy and leaves cur_ and inCommand_ as they are.
  CommandRecord r = cur_;
  r.unfinished = true;
  log_.Append(std::move(r));
}

void Engine::Complain(Micros at, const std::string& s) { log_.Complain({at, Seconds(at) + ": " + s}); }

void Engine::Note(const std::string& s) {
  if (!inCommand_) return;
  // Summary pieces are joined with "; "; a Note made outside a command is dropped.
  if (!cur_.summary.empty()) cur_.summary += "; ";
  cur_.summary += s;
}

// ---------------------------------------------------------------------------
// Prompt and commands

Task<void> Engine::Main() {
  for (;;) {
    const Micros back = deviceTime_;
    // back is when the programmer returned to its prompt, so the awaiter itself complains of a
    // byte sent before then.
    const uint8_t a = *co_await InAwaiter{this, std::nullopt, false, Early::AtPrompt, back};
    if (a != 'A') {
      // (One that came while it was at work is complained of as such.)
      if (lastArrival_ >= back)
        Complain(lastArrival_, "byte " + Hex2(a) + " reached the programmer at its prompt, where no command takes it");
      continue;
    }
    uint8_t t = 'A';
    while (t == 'A') t = *co_await InAwaiter{this, std::nullopt, false};
    if (t != 'T') continue;

    // Only a complete "AT" counts, which gives the 1-based prompt number.
    ++prompts_;
    cmdFaults_ = faults_.MatchPrompt();
    for (const FaultRule& r : cmdFaults_) {
      // A Cable fault pulls the cable at once, so the prompt gets no 'O' and no record; a Silent
      // fault mutes every later Send, 'O' included.
      if (r.kind == FaultKind::Cable) PullCable();
      if (r.kind == FaultKind::Silent) silent_ = true;
    }
    if (cablePulled_) continue;

    cur_ = CommandRecord{};
    cur_.startUs = deviceTime_;
    cur_.prompt = prompts_;
    for (const FaultRule& r : cmdFaults_) {
      if (r.kind == FaultKind::Silent) cur_.faults.push_back(FormatFaultRule(r));
    }
    inCommand_ = true;
    // Restarting the reply numbering makes the 'O' index 0 for fault rules.
    replyIndex_ = 0;
    Send('O');
    try {
      // The letter is read with the abandon deadline; a timeout here still logs a record with
      // letter 0.
      const uint8_t letter = co_await In();
      cur_.letter = letter;
      // A Silent rule matched by the letter takes effect only after the 'O' has already gone out.
      for (const FaultRule& r : faults_.MatchCommand(letter)) {
        if (r.kind == FaultKind::Silent) {
          silent_ = true;
          cur_.faults.push_back(FormatFaultRule(r));
        }
        cmdFaults_.push_back(r);
      }
      co_await Command(letter);
    } catch (const Abandoned&) {
      cur_.abandoned = true;
    }
    inCommand_ = false;
    // Exactly one record per opened prompt, whether the command finished or was abandoned.
    log_.Append(std::move(cur_));
    cmdFaults_.clear();
  }
}

Task<void> Engine::Command(uint8_t c) {
  switch (c) {
    case 'B': {
      std::optional<uint8_t> value;
      // Rules are checked in order: the first NoPack sends nothing and ends the command, while
      // each Pack before it overrides the code (default 2), the last one winning.
      for (const FaultRule& r : cmdFaults_) {
        if (r.kind == FaultKind::NoPack) {
          cur_.faults.push_back(FormatFaultRule(r));
          Note("pack: no answer");
          co_return;
        }
        if (r.kind == FaultKind::Pack) {
          cur_.faults.push_back(FormatFaultRule(r));
          value = static_cast<uint8_t>(r.arg.value_or(2));
        }
      }
      Send(value.value_or(config_.packCode));
      Note("pack " + Hex2(value.value_or(config_.packCode)));
      break;
    }
    case 'D': co_await BufferDownload(); break;
    case 'F': Note("pass"); break;
    case 'G': co_await GetMemory(); break;
    case 'H': co_await Setup(); break;
    case 'I': {
      const uint8_t r = co_await In();
      Send(regs_[r]);
      Note("r" + std::to_string(r) + " -> " + Hex2(regs_[r]));
      break;
    }
    case 'J': {
      // The latched key is consumed by this query; the answer is 0 when pressed and 1 when up.
      bool pressed = keyLatch_;
      for (const FaultRule& r : cmdFaults_) {
        if (r.kind == FaultKind::Key) {
          pressed = true;
          cur_.faults.push_back(FormatFaultRule(r));
        }
      }
      keyLatch_ = false;
      Send(pressed ? 0 : 1);
      Note(pressed ? "start key pressed" : "start key up");
      break;
    }
    case 'L': co_await Download(false); break;
    case 'N': {
      const uint8_t p0 = co_await In();
      const uint8_t p1 = co_await In();
      // A nonzero second byte starts auto mode and zero ends it; the first byte is only logged.
      autoMode_ = p1 != 0;
      Note("auto " + Hex2(p0) + " " + Hex2(p1) + (autoMode_ ? " (start)" : " (end)"));
      break;
    }
    case 'P': co_await Operate(); break;
    case 'Q': Note("quit"); break;
    case 'S': co_await Checksum(); break;
    case 'T': {
      const uint8_t m = co_await In();
      // Codes 0 to 4 change the listening rate for the bytes that follow, e.g. 2 selects 38400;
      // larger codes are only logged.
      if (m <= 4) {
        rateCode_ = m;
        Note("mode " + Hex2(m) + ": rate " + std::to_string(ListeningBaud()));
      } else {
        Note("mode " + Hex2(m));
      }
      break;
    }
    case 'U': co_await BufferUpload(false); break;
    case 'V': Note("idle"); break;
    case 'W': {
      const uint8_t r = co_await In();
      const uint8_t v = co_await In();
      // Sets the register without any reply byte.
      regs_[r] = v;
      Note("r" + std::to_string(r) + "=" + Hex2(v));
      break;
    }
    case 'X': co_await GetBlock(); break;
    case 'Y': co_await SetBlock(); break;
    case 'g': co_await Sram(); break;
    case 'h': co_await Map(); break;
    case 'i': {
      const uint8_t p0 = co_await In();
      const uint8_t p1 = co_await In();
      Note("sram query " + Hex2(p0) + " " + Hex2(p1));
      break;
    }
    case 'l': co_await Download(true); break;
    case 'u': co_await BufferUpload(true); break;
    case 'v': co_await Fill(); break;
    default: Note("unknown command " + Hex2(c) + ", ignored"); break;
  }
}

// The loaded flag is cleared before the count is read, so an abandoned download leaves no image
// marked as loaded. Each image byte is echoed as it arrives.
Task<void> Engine::Download(bool monitor) {
  if (monitor) {
    const uint8_t p0 = co_await In();
    const uint8_t p1 = co_await In();
    Note("header " + Hex2(p0) + " " + Hex2(p1));
    monitorLoaded_ = false;
  } else {
    driverLoaded_ = false;
  }
  const uint8_t lo = co_await In();
  const uint8_t hi = co_await In();
  const uint32_t n = DecodeCount2(lo, hi);
  std::vector<uint8_t> image;
  image.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t b = co_await In();
    image.push_back(b);
    // The driver is also mirrored into mem_ from 0x8000, but only its first 0x8000 bytes fit below
    // 0x10000.
    if (!monitor && 0x8000 + i < 0x10000) mem_[0x8000 + i] = b;
    Send(b);
  }
  Note(std::string(monitor ? "monitor " : "driver ") + std::to_string(n) + " bytes (count " + Hex2(lo) + " " +
       Hex2(hi) + ")");
  if (monitor) {
    monitor_ = std::move(image);
    monitorLoaded_ = true;
  } else {
    driver_ = std::move(image);
    driverLoaded_ = true;
  }
}

Task<void> Engine::GetMemory() {
  const uint8_t lo = co_await In();
  const uint8_t hi = co_await In();
  const uint8_t clo = co_await In();
  const uint8_t chi = co_await In();
  // The address comes low byte first; each byte sent then waits for one host byte of any value
  // before the next.
  const uint32_t address = static_cast<uint32_t>(hi) << 8 | lo;
  const uint32_t n = DecodeCount2(clo, chi);
  Note("memory " + Hex6(address) + " x" + std::to_string(n));
  for (uint32_t i = 0; i < n; ++i) {
    // The address wraps at 64 KB, so reading on from 0xFFFF continues at 0x0000.
    Send(mem_[(address + i) & 0xFFFF]);
    co_await In();
  }
}

Task<void> Engine::Setup() {
  const uint8_t a = co_await In();
  const uint8_t b = co_await In();
  const uint8_t c = co_await In();
  const std::string params = Hex2(a) + " " + Hex2(b) + " " + Hex2(c);
  // The size code is k when sramCardKB equals 128 << k (128 to 4096 KB), otherwise 15: 512 KB
  // gives 2, and no card gives 15.
  if (a == 'z' && b == 0 && c == 0xF0) {
    uint8_t code = 15;
    for (uint8_t k = 0; k <= 5; ++k) {
      if (config_.sramCardKB == (128u << k)) code = k;
    }
    Send(code);
    Note("card size query: " + Hex2(code));
  } else if (a == 'C' && b == 0 && c == 0xF0) {
    // 0x03 means no card and 0x04 a write-protected card; the same codes come back from card fill.
    const uint8_t status =
        static_cast<uint8_t>((sram_.empty() ? 0x03 : 0x00) | (config_.sramWriteProtect && !sram_.empty() ? 0x04 : 0));
    Send(status);
    Note("card status query: " + Hex2(status));
  } else {
    Note("set-up " + params);
  }
}

// Each zone value is 24 bits assembled from three registers, low, middle and high: 8, 9 and 23 for
// the start.
uint32_t Engine::ZoneStart() const { return regs_[8] | regs_[9] << 8 | regs_[23] << 16; }
uint32_t Engine::ZoneBuffer() const { return regs_[12] | regs_[13] << 8 | regs_[25] << 16; }
uint32_t Engine::ZoneCount() const { return DecodeCount3(regs_[16], regs_[17], regs_[27]); }

Task<void> Engine::BufferDownload() {
  const uint32_t address = ZoneBuffer();
  const uint32_t n = ZoneCount();
  Note("internal " + Hex6(address) + " x" + std::to_string(n));
  // The host sends one byte before each reply byte, so it sets the pace of the transfer.
  for (uint32_t i = 0; i < n; ++i) {
    co_await In();
    Send(BufferAt(internal_, address + i));
  }
}

Task<void> Engine::BufferUpload(bool single) {
  const uint32_t address = ZoneBuffer();
  // A single upload stores one byte at the zone buffer address; a block upload stores ZoneCount
  // bytes and then reads one closing byte.
  if (single) {
    const uint8_t b = co_await In();
    BufferAt(internal_, address) = b;
    Note("internal " + Hex6(address) + " := " + Hex2(b));
    co_return;
  }
  const uint32_t n = ZoneCount();
  for (uint32_t i = 0; i < n; ++i) BufferAt(internal_, address + i) = co_await In();
  const uint8_t closing = co_await In();
  Note("internal " + Hex6(address) + " x" + std::to_string(n) + (closing ? ", closing byte " + Hex2(closing) : ""));
}

Task<void> Engine::Checksum() {
  const uint8_t bank = co_await In();
  const uint8_t lo = co_await In();
  const uint8_t mid = co_await In();
  const uint8_t l0 = co_await In();
  const uint8_t l1 = co_await In();
  const uint8_t l2 = co_await In();
  // A nonzero bank adds 0x10000, giving a 17-bit start; three bytes of 0xFF sum to 0x2FD, so FD is
  // sent, the host answers, and then 02 is sent.
  const uint32_t start = (bank ? 0x10000u : 0u) | static_cast<uint32_t>(mid) << 8 | lo;
  const uint32_t n = DecodeCount3(l0, l1, l2);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += BufferAt(internal_, start + i);
  Spend(n);
  Note("checksum " + Hex6(start) + " x" + std::to_string(n) + " = " + Hex2(sum >> 8 & 0xFF) + Hex2(sum & 0xFF));
  Send(static_cast<uint8_t>(sum));
  co_await In();
  Send(static_cast<uint8_t>(sum >> 8));
}

Task<void> Engine::Fill() {
  const uint8_t value = co_await In();
  const uint32_t address = ZoneBuffer();
  const uint32_t n = ZoneCount();
  for (uint32_t i = 0; i < n; ++i) BufferAt(internal_, address + i) = value;
  Spend(n);
  Note("fill " + Hex6(address) + " x" + std::to_string(n) + " with " + Hex2(value));
  // The fill is always acknowledged with 0.
  Send(0);
}

namespace {

// Space 0 addresses that are the configuration bytes 0-2.
int ConfigIndex(uint32_t address) {
  // Two windows of three addresses each map to configuration bytes 0 to 2, e.g. 0xFD01 gives 1.
  if (address >= 0xFFF8 && address <= 0xFFFA) return static_cast<int>(address - 0xFFF8);
  if (address >= 0xFD00 && address <= 0xFD02) return static_cast<int>(address - 0xFD00);
  return -1;
}

}  // namespace

Task<Engine::SpaceBlock> Engine::SpaceBlockHeader() {
  SpaceBlock block;
  block.space = co_await In();
  const uint8_t alo = co_await In();
  const uint8_t ahi = co_await In();
  const uint8_t clo = co_await In();
  const uint8_t chi = co_await In();
  // The header arrives as space, then address low and high, then a two-byte count.
  block.address = static_cast<uint32_t>(ahi) << 8 | alo;
  block.count = DecodeCount2(clo, chi);
  Note("space " + std::to_string(block.space) + " " + Hex6(block.address) + " x" + std::to_string(block.count));
  co_return block;
}

uint8_t* Engine::SpaceCell(uint8_t space, uint32_t address) {
  if (space == 0) {
    const int k = ConfigIndex(address);
    // Configuration addresses in space 0 are redirected to registers 95 to 97, so a Y block there
    // has the same effect as W on those registers; spaces above 1 get no cell.
    return k >= 0 ? &regs_[95 + k] : &space0_[address];
  }
  if (space == 1) return &space1_[address];
  return nullptr;
}

Task<void> Engine::GetBlock() {
  const SpaceBlock block = co_await SpaceBlockHeader();
  for (uint32_t i = 0; i < block.count; ++i) {
    const uint8_t* cell = SpaceCell(block.space, (block.address + i) & 0xFFFF);
    // Cells in an unknown space read as 0xFF, and each byte waits for one host byte before the
    // next.
    Send(cell ? *cell : 0xFF);
    co_await In();
  }
}

Task<void> Engine::SetBlock() {
  const SpaceBlock block = co_await SpaceBlockHeader();
  for (uint32_t i = 0; i < block.count; ++i) {
    const uint8_t b = co_await In();
    // Bytes for an unknown space are still read, so the protocol stays in step, and then
    // discarded.
    if (uint8_t* cell = SpaceCell(block.space, (block.address + i) & 0xFFFF)) *cell = b;
  }
}

Task<void> Engine::Sram() {
  const uint8_t zero = co_await In();
  const uint8_t function = co_await In();
  const uint8_t a16 = co_await In();
  const uint8_t a0 = co_await In();
  const uint8_t a8 = co_await In();
  const uint8_t l0 = co_await In();
  const uint8_t l1 = co_await In();
  const uint8_t l2 = co_await In();
  // The address comes high byte first, then low, then middle.
  const uint32_t address = static_cast<uint32_t>(a16) << 16 | static_cast<uint32_t>(a8) << 8 | a0;
  const uint32_t n = DecodeCount3(l0, l1, l2);
  const bool card = !sram_.empty();
  const bool writable = card && !config_.sramWriteProtect;
  std::string what = "card " + Hex2(function) + " " + Hex6(address) + " x" + std::to_string(n);
  if (zero != 0) what += " (first byte " + Hex2(zero) + ")";
  Note(what);
  switch (function) {
    case 0xF1:
      for (uint32_t i = 0; i < n; ++i) {
        co_await In();
        // Read: one host byte before each reply byte; without a card every byte reads 0xFF.
        Send(card ? BufferAt(sram_, address + i) : 0xFF);
      }
      break;
    case 0xF2: {
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t b = co_await In();
        if (writable) BufferAt(sram_, address + i) = b;
      }
      // A closing byte follows only when more than one byte was written; bytes sent to a protected
      // card are read and discarded.
      if (n != 1) co_await In();
      if (card && !writable) Note("write protected: nothing written");
      break;
    }
    case 0xF3: {
      uint32_t sum = 0;
      // Without a card the sum stays 0, and it is sent low byte first with a host byte between.
      for (uint32_t i = 0; i < n && card; ++i) sum += BufferAt(sram_, address + i);
      Spend(n);
      Send(static_cast<uint8_t>(sum));
      co_await In();
      Send(static_cast<uint8_t>(sum >> 8));
      break;
    }
    case 0xF4: {
      const uint8_t value = co_await In();
      if (writable) {
        for (uint32_t i = 0; i < n; ++i) BufferAt(sram_, address + i) = value;
      }
      Spend(n);
      // 3 for no card, 4 for write-protected, 0 when the fill was done.
      Send(!card ? 3 : writable ? 0 : 4);
      break;
    }
    default: Note("unknown card function"); break;
  }
}

Task<void> Engine::Map() {
  const uint8_t a = co_await In();
  const uint8_t b = co_await In();
  const uint8_t c = co_await In();
  // A middle byte of E6 maps the card and F8 the internal buffer; any other value leaves the
  // mapping as it was.
  if (b == 0xE6) mapCard_ = true;
  if (b == 0xF8) mapCard_ = false;
  Note("map " + Hex2(a) + " " + Hex2(b) + " " + Hex2(c) + (mapCard_ ? ": card" : ": internal"));
}

}  // namespace sim::programmer
