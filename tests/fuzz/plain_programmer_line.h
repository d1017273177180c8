// The device programmer at the far end of its link, as the operations fuzz
// target sees it. Written from the command and operation tables alone, apart
// from the workers and from the simulated programmer in sim/programmer, so
// that the target can judge each run by a second, plain reading of the
// exchange.
//
// A run plays one operation's exchange as a script (PlainScript): the bytes a
// host sends in a pass and the programmer's replies, each reply with the
// wait the host gives it. The fuzz input decides how each reply comes: on
// time, anywhere within its wait, on its last tick, one tick past its end,
// with another value, well after its wait, never, or with the line refusing
// the host's bytes from then on, or pulled; or on time, with the host's next
// byte, a stream's, held back to the end of the host's wait for it or a tick
// past. The waits are the model's own
// (Figures), so a reply on a wait's last tick that the host does not take
// shows a wait cut short, and one past the end that it takes a wait grown.
// The first reply that is not a pass's (a fault), or the first host byte
// other than the script's (a deviation: the abort byte after ESC), ends the
// script; from then on the programmer answers what it is sent with bytes
// from the input, or not at all; a programmer left awaiting data longer than
// a host waits for quiet gives its command up (the host's next command finds
// it at its prompt). After the abort byte at a go-on or abort byte of the
// pass its final status follows (after the further abort bytes it waits
// for). A run that had neither fault nor deviation took every reply the
// programmer sent.
//
// With CarryOwed, what the programmer still owes when an operation ends is
// kept into the next: the replies of a wait the host ended, the final status
// after an abort byte, the byte it holds back, and the rest of the pass
// where it waits for the host's byte (its go-on or abort, the end of a pass,
// one it reads when it gets to it), which the next command's settle must go
// on with; elsewhere it awaits data, and gives the command up.
//
// The line: host bytes reach the programmer at once; reply bytes leave in
// order, each after the one before, at the times the input chose; a read
// takes what is due by its end. Time is the platform clock (a VirtualClock
// in the target); the parallel port's and the USB library's polls move it on
// while nothing is due, as a port read does, so that long waits cost few
// polls. The same programmer serves the COM line, the parallel port and the
// USB library.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fake_port_access.h"
#include "programmer/link/com_transport.h"
#include "programmer/link/d2xx.h"
#include "programmer/link/link_state.h"

namespace fuzz::prog {

// What a reply may be in a pass.
enum class ReplyKind : uint8_t {
  Exact,  // this value and no other
  Any,  // any value (the host does not look at it), but it must come
  Data,  // the value is the data the step carries
  Optional,  // read and dropped at the end of an exchange: may be missing
  Branch,  // another value is the programmer's choice of another path (one
           // more programming pass, one more cycle): not a fault, but the
           // script ends there and the run is not judged
};

struct Step {
  bool host = false;  // a byte the host sends; else a reply
  uint8_t value = 0;
  ReplyKind kind = ReplyKind::Exact;
  uint32_t waitMs = 0;  // the host's wait for the reply (a run: for all of it)
  uint32_t run = 1;  // reply bytes sharing one timing (a USB block); the
                     // next run - 1 steps carry the rest
  // When this reply does not come and the operation ends on it: the
  // LinkStatus it leaves (-1: not judged), and the caption of the box a
  // transfer shows (null: none judged).
  int8_t timeoutStatus = -1;
  const char* timeoutBox = nullptr;
  const char* what = "a reply";  // for the judgement's messages
  // A host byte: how long the host waits for the programmer to take it
  // (0: the programmer may not hold it back in this script).
  uint32_t sendMs = 0;
  // A reply to a stream on LPT: a page's work (aheadMs, with the answer's
  // way back) counted from when the host first offered the page's first
  // byte (step pageFrom), but never less than the last byte's (leastMs) nor
  // the count's own wait (countMs); waitMs is the longest of these.
  static constexpr std::size_t kNoPage = ~std::size_t{0};
  std::size_t pageFrom = kNoPage;
  uint32_t aheadMs = 0, leastMs = 0, countMs = 0;
  // A host byte the programmer waits for as its go-on (0) or abort (1): after
  // the abort byte its final status follows within abortMs (on LPT a
  // stream's, as its exchange's reply would: pageFrom..countMs), once it has
  // taken abortMore abort bytes more (at the next handshakes it waits for).
  uint32_t abortMs = 0;
  uint8_t abortMore = 0;
  // A host byte the programmer takes whatever its value (the byte that ends
  // a pass): the abort byte in its place goes on with the pass.
  bool anyValue = false;
  // A host byte the programmer reads only when it gets to it: it may come
  // before the replies before it.
  bool queued = false;
};

// The times the programmer may take, the model's own: the program's
// LinkTimings must say the same (CompareFigures), and each wait the
// script gives a reply is built from these, so that a cut in the program's
// constant or in the code that sizes a wait from it shows.
struct Figures {
  uint32_t promptMs = 500;  // 'O' after "AT": a programmer back from a long upload answers tens of ms late
  uint32_t comPassMs = 10;  // one COM read attempt; a byte takes 1 ms at 9600 baud
  uint32_t lptPassMs = 10;  // one pass of parallel-port pin polling
  uint32_t lptSendMs = 1000;  // ready withheld outside a stream: a programmer between two commands
  uint32_t usbPassMs = 20;  // beyond the 16 ms a USB chip may hold a short answer
  uint32_t usbSendMs = 1000;  // the transmit queue empties outside a stream
  uint32_t usbBlockMs = 2000;  // a block of up to 256 bytes from the programmer's memory comes back whole
  uint32_t readByteUs = 4000;  // twice the 2 ms a serially read chip on a slow clock takes for a byte
  uint32_t programByteUs = 100000;  // twice an EPROM's 50 ms programming pulse
  uint32_t wireMs = 20;  // an answer's way back through a USB chip or a USB-serial adapter
  uint32_t pageBytes = 256;  // what a programmer takes before it works on it: a handshaken page, a stream's block
  uint32_t usbChipBytes = 384;  // the USB chip's receive buffer, all a programmer holds once the queue emptied
  uint32_t usbHeldBytes = 640;  // a stream's bytes still held on USB: the last block (256), the chip's buffer (384)
  uint32_t eraseMs = 20000;  // twice the slowest erase: a quick-erase flash's 1000 pulses of 10 ms
  uint32_t eraseByteUs = 1000;  // programmed to 0 first, sector or byte erases: at most 0.3 ms a byte, with margin
  uint32_t lockMs = 2000;  // one cell programmed or read back: a lock bit, the clock-mode fuse
  uint32_t quietMs = 200;  // the shortest quiet awaited after a spoiled exchange
  uint32_t quietMaxMs = 1000;  // the longest
  uint32_t quietLimitMs = 3000;  // the drain of a line that never goes quiet
};

// The first figure the program's timings hold otherwise; name null when
// they all agree.
struct FigureDifference {
  const char* name = nullptr;
  uint32_t model = 0, program = 0;
};
inline FigureDifference CompareFigures(const Figures& f, const zolvek::LinkTimings& t) {
  const FigureDifference all[] = {{"promptMs", f.promptMs, t.promptMs},
                                  {"comPassMs", f.comPassMs, t.comPassMs},
                                  {"lptPassMs", f.lptPassMs, t.lptPassMs},
                                  {"lptSendMs", f.lptSendMs, t.lptSendMs},
                                  {"usbPassMs", f.usbPassMs, t.usbPassMs},
                                  {"usbSendMs", f.usbSendMs, t.usbSendMs},
                                  {"usbBlockMs", f.usbBlockMs, t.usbBlockMs},
                                  {"readByteUs", f.readByteUs, t.readByteUs},
                                  {"programByteUs", f.programByteUs, t.programByteUs},
                                  {"wireMs", f.wireMs, t.wireMs},
                                  {"pageBytes", f.pageBytes, t.pageBytes},
                                  {"usbChipBytes", f.usbChipBytes, t.usbChipBytes},
                                  {"usbHeldBytes", f.usbHeldBytes, t.usbHeldBytes},
                                  {"eraseMs", f.eraseMs, t.eraseMs},
                                  {"eraseByteUs", f.eraseByteUs, t.eraseByteUs},
                                  {"lockMs", f.lockMs, t.lockMs},
                                  {"quietMs", f.quietMs, t.quietMs},
                                  {"quietMaxMs", f.quietMaxMs, t.quietMaxMs},
                                  {"quietLimitMs", f.quietLimitMs, t.quietLimitMs}};
  for (const FigureDifference& d : all)
    if (d.model != d.program) return d;
  return {};
}

// The links' times the script needs.
struct LineTimes {
  int32_t link = zolvek::kLinkCom;
  Figures t;
  uint32_t PassMs() const {
    return link == zolvek::kLinkUsb ? t.usbPassMs : link == zolvek::kLinkLpt ? t.lptPassMs : t.comPassMs;
  }
  // A reply wait of `count` passes plus one.
  uint32_t WaitMs(uint32_t count) const { return (count + 1) * PassMs(); }
  // The prompt answer's wait, on every link.
  uint32_t PromptMs() const { return t.promptMs; }
  // `ms` rounded up to whole passes of the link, at least one.
  uint32_t InPasses(uint64_t ms) const {
    const uint64_t passes = std::max<uint64_t>(1, (ms + PassMs() - 1) / PassMs());
    return static_cast<uint32_t>(passes * PassMs());
  }
  // The wait for a reply that follows `bytes` of work the programmer does
  // unpaced, at usPerByte (the slowest chip's time to read or check a byte,
  // or to program one), with the answer's way back: at least the count's
  // own, in whole passes.
  uint32_t WorkMs(uint32_t count, uint64_t bytes, uint32_t usPerByte) const {
    return std::max(WaitMs(count), InPasses((bytes * usPerByte + 999) / 1000 + t.wireMs));
  }
  // An erase's status: the erase pulses and eraseByteUs for every byte of
  // the device (one named block may be all of it), in whole passes.
  uint32_t EraseMs(uint64_t deviceBytes) const {
    return InPasses(t.eraseMs + (deviceBytes * t.eraseByteUs + 999) / 1000);
  }
  // The status of one cell programmed or read back (a numbered lock bit, the
  // clock mode).
  uint32_t CellMs() const { return InPasses(t.lockMs); }
  // A reply to a stream to the programmer, `since` bytes after its last
  // exchange, follows the work on the bytes it may not have worked through
  // yet: none where it acknowledges every byte (a COM program); all of them
  // where the host writes ahead of its check (a COM verify); on LPT a page,
  // since a programmer may take the page and the handshake behind it before
  // it works on it (the longest: PlainScript::StreamReply counts the work
  // from the page's first byte); on USB what the USB chip holds once the
  // transmit queue emptied (an exchange), and for the final status the last
  // block written too.
  uint32_t StreamReplyMs(uint32_t count, bool acknowledged, uint64_t since, bool final, uint32_t usPerByte) const {
    uint64_t ahead = since;
    if (link == zolvek::kLinkCom && acknowledged) ahead = 0;
    if (link == zolvek::kLinkLpt) ahead = std::min<uint64_t>(since, t.pageBytes);
    if (link == zolvek::kLinkUsb) ahead = std::min<uint64_t>(since, final ? t.usbHeldBytes : t.usbChipBytes);
    return WorkMs(count, ahead, usPerByte);
  }
  uint32_t SendMs() const { return link == zolvek::kLinkUsb ? t.usbSendMs : t.lptSendMs; }
  // The host's wait for the programmer to take a stream's byte (on USB its
  // block) or the handshake after it: the link's own and a page's work at
  // usPerByte, for a programmer that takes a page before it works on it, in
  // whole passes. A COM send does not wait.
  uint32_t StreamSendMs(uint32_t usPerByte) const {
    if (link == zolvek::kLinkCom) return 0;
    return InPasses(uint64_t{SendMs()} + (uint64_t{t.pageBytes} * usPerByte + 999) / 1000);
  }
};

// A pass of one operation, built from the command and operation tables, and
// the time it may take.
class PlainScript {
public:
  explicit PlainScript(const LineTimes& times) : times_(times) {}

  const std::vector<Step>& Steps() const { return steps_; }
  const LineTimes& Times() const { return times_; }
  // The longest time the host may spend on the pass's exchanges, each reply
  // awaited in full and every command after a spoiled one waiting for quiet.
  uint64_t BoundMs() const { return boundMs_; }
  // The longest wait for the programmer to take a host byte (0: none held).
  uint32_t LongestSendMs() const { return longestSendMs_; }

  void Host(uint8_t b) { steps_.push_back({true, b}); }
  // A host byte the programmer may hold back for sendMs (a stream's). Only
  // the one right after a reply is (Replies), and that wait is bounded.
  void HostHeld(uint8_t b, uint32_t sendMs) {
    const bool afterReply = !steps_.empty() && !steps_.back().host;
    Host(b);
    steps_.back().sendMs = steps_.back().waitMs = sendMs;
    steps_.back().what = "a stream's byte held back";
    if (afterReply) boundMs_ += sendMs;
    longestSendMs_ = std::max(longestSendMs_, sendMs);
  }
  void Host(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Host(b);
  }
  // One reply; wait is a ReceiveByte count. The bound gives the wait a
  // tenth more, for polls that end a pass a little after its time.
  void Reply(uint8_t value, uint32_t wait, ReplyKind kind = ReplyKind::Exact) {
    ReplyWithin(value, times_.WaitMs(wait), kind);
  }
  void ReplyWithin(uint8_t value, uint32_t ms, ReplyKind kind = ReplyKind::Exact) {
    steps_.push_back({false, value, kind, ms, 1});
    boundMs_ += ms + ms / 10 + 2 * times_.PassMs();
  }
  // Data bytes sent as one block (USB), read whole within the block time
  // and workMs more where the programmer reads them from the chip first.
  void ReplyRun(const std::vector<uint8_t>& data, uint32_t workMs = 0) {
    const uint32_t ms = times_.InPasses(uint64_t{times_.t.usbBlockMs} + workMs);
    for (std::size_t i = 0; i < data.size(); ++i)
      steps_.push_back(
          {false, data[i], ReplyKind::Data, ms, i == 0 ? uint32_t(data.size()) : 0, -1, nullptr, "a USB block"});
    boundMs_ += ms + ms / 10 + 2 * times_.PassMs();
  }
  // A reply to a stream to the programmer (StreamReplyMs); on LPT its wait
  // is the page's work less the time since the host first offered the
  // page's first byte, step pageFrom.
  void StreamReply(uint8_t value, uint32_t count, bool acknowledged, uint64_t since, bool final, uint32_t usPerByte,
                   std::size_t pageFrom) {
    ReplyWithin(value, times_.StreamReplyMs(count, acknowledged, since, final, usPerByte));
    FromPage(count, since, usPerByte, pageFrom);
  }
  // The host byte just added is the programmer's go-on or abort byte: after
  // an abort its final status follows within ms, or, on LPT in a stream,
  // like a reply to the stream after the page from step pageFrom, of `since`
  // bytes (StreamReply), within the count's wait.
  void AbortAnswered(uint32_t ms, uint8_t more = 0) {
    steps_.back().abortMs = std::max<uint32_t>(ms, 1);
    steps_.back().abortMore = more;
  }
  // The host byte just added is taken whatever its value (AnyValue), or
  // read only when the programmer gets to it (Queued).
  void AnyValue() { steps_.back().anyValue = true; }
  void Queued() { steps_.back().queued = true; }
  void AbortAnsweredAfterStream(uint32_t count, bool acknowledged, uint64_t since, uint32_t usPerByte,
                                std::size_t pageFrom) {
    AbortAnswered(times_.StreamReplyMs(count, acknowledged, since, false, usPerByte));
    FromPage(count, since, usPerByte, pageFrom);
  }
  // On LPT the last step's wait runs from the page's first byte (step
  // pageFrom): the page's work, at least the last byte's, or the count.
  void FromPage(uint32_t count, uint64_t since, uint32_t usPerByte, std::size_t pageFrom) {
    if (times_.link != zolvek::kLinkLpt || since == 0) return;
    Step& s = steps_.back();
    s.pageFrom = pageFrom;
    s.aheadMs = static_cast<uint32_t>((std::min<uint64_t>(since, times_.t.pageBytes) * usPerByte + 999) / 1000 +
                                      times_.t.wireMs);
    s.leastMs = (usPerByte + 999) / 1000 + times_.t.wireMs;
    s.countMs = times_.WaitMs(count);
  }
  // What the last reply (all of its run) is, and what its time-out leaves.
  void OnTimeout(int8_t status, const char* what) {
    LastReply().timeoutStatus = status;
    LastReply().what = what;
  }
  // Every reply from `from` on shows this box when it does not come.
  void BoxOnTimeout(std::size_t from, const char* caption) {
    for (std::size_t i = from; i < steps_.size(); ++i)
      if (!steps_[i].host) steps_[i].timeoutBox = caption;
  }
  std::size_t Size() const { return steps_.size(); }

  // "AT", 'O', the letter, its parameters.
  void Command(uint8_t letter, std::initializer_list<uint8_t> params = {}) {
    Host({'A', 'T'});
    steps_.push_back({false, 'O', ReplyKind::Exact, times_.PromptMs(), 1, -1, nullptr, "the prompt answer"});
    promptAt_ = steps_.size() - 1;
    Host(letter);
    Host(params);
    // The prompt's wait, the wait for quiet after a spoiled exchange, pauses.
    boundMs_ += times_.PromptMs() + times_.t.quietMaxMs + 2 * times_.PassMs() + 200;
  }
  // A prompt that does not come ends the pack check and the operate
  // command with its framing status.
  void Pack() {
    Command('B');
    steps_[promptAt_].timeoutStatus = zolvek::kStatusNoPrompt;
    Reply(1, 130);
    OnTimeout(zolvek::kStatusNoPack, "the pack reply");
  }
  void Operate(uint8_t code) {
    Command('P', {code});
    steps_[promptAt_].timeoutStatus = zolvek::kStatusNoPrompt;
  }
  // Allowance for a pause the host makes on its side.
  void Pause(uint32_t ms) { boundMs_ += ms; }

  // The three-level count of n, and the one from a last offset m.
  static std::array<uint8_t, 3> Count3(uint32_t n) {
    const uint8_t l0 = n & 0xFF, mid = (n >> 8) & 0xFF, high = (n >> 16) & 0xFF;
    return {l0, uint8_t(mid + (l0 != 0)), uint8_t(high == 0 ? 1 : high + (mid != 0))};
  }
  static std::array<uint8_t, 3> Count3FromLast(uint32_t m) {
    return {uint8_t((m + 1) & 0xFF), uint8_t(((m >> 8) & 0xFF) + 1), uint8_t(((m >> 16) & 0xFF) + 1)};
  }
  // The range registers: device start, the (transfer or buffer) address, the count.
  void RangeRegisters(uint32_t deviceStart, uint32_t address, const std::array<uint8_t, 3>& count) {
    const uint8_t regs[9] = {8, 9, 23, 12, 13, 25, 16, 17, 27};
    const uint8_t values[9] = {uint8_t(deviceStart),
                               uint8_t(deviceStart >> 8),
                               uint8_t(deviceStart >> 16),
                               uint8_t(address),
                               uint8_t(address >> 8),
                               uint8_t(address >> 16),
                               count[0],
                               count[1],
                               count[2]};
    for (int i = 0; i < 9; ++i) Command('W', {regs[i], values[i]});
  }
  void SetTransferRange(uint32_t deviceStart, uint32_t address, uint32_t n) {
    RangeRegisters(deviceStart, address, Count3(n));
  }
  void RestoreDeviceRange(uint32_t deviceStart, uint32_t deviceEnd, uint32_t bufferStart) {
    Command('T', {0x55});
    RangeRegisters(deviceStart, bufferStart, Count3FromLast(deviceEnd - deviceStart));
  }

private:
  Step& LastReply() {
    std::size_t i = steps_.size();
    while (i > 0 && steps_[i - 1].host) --i;
    // The first step of a run carries its timing.
    while (i > 1 && !steps_[i - 2].host && steps_[i - 1].run == 0) --i;
    return steps_[i - 1];
  }

  LineTimes times_;
  std::vector<Step> steps_;
  std::size_t promptAt_ = 0;
  uint64_t boundMs_ = 0;
  uint32_t longestSendMs_ = 0;
};

class PlainProgrammer {
public:
  PlainProgrammer(const uint8_t* input, std::size_t size) : in_(input), size_(size) {}

  // A new operation on a quiet line: what is still on its way is dropped
  // and the line takes bytes again; a pulled cable stays pulled.
  void Begin(const PlainScript& script) {
    if (carry_) {
      // What the programmer still owes from a wait the host ended: the
      // replies of the script placed within their waits, the byte it holds
      // back, and the rest of the pass where it waits for the host's next
      // byte as its go-on or abort, or as the end of a pass (Owed). The rest
      // is dropped: where it awaits data it gives the command up.
      std::deque<Byte> owed;
      for (Byte b : rx_)
        if (Awaited(b)) {
          b.script = false;
          b.owed = true;
          owed.push_back(b);
        } else if (b.owed) {
          owed.push_back(b);
        }
      rx_ = owed;
      // One left from before (a settle the host ended) stands.
      if (!owed_.active && !garbage_ && pos_ < steps_.size() && Settled(steps_[pos_]))
        owed_ = {true, steps_, offeredAt_, pos_};
      if (hold_.active && hold_.begun) busyUntilUs_ = std::max(busyUntilUs_, hold_.endUs);
      settling_ = true;
    } else {
      rx_.clear();
      owed_ = {};
      chain_ = {};
      busyUntilUs_ = 0;
    }
    steps_ = script.Steps();
    offeredAt_.assign(steps_.size(), Offer{});
    pos_ = 0;
    cursor_ = Now();
    deviation_ = refusing_ = otherPath_ = false;
    timedOut_ = nullptr;
    fault_ = garbage_ = pulled_;
    scheduled_ = taken_ = dropped_ = 0;
    refused_ = 0;
    hold_ = {};
  }

  // --- Judgement ---
  bool Fault() const { return fault_; }
  // The reply whose time-out was the run's first fault (null: none).
  const Step* TimedOut() const { return timedOut_; }
  // The programmer took a path the script does not follow (a Branch).
  bool OtherPath() const { return otherPath_; }
  bool Deviation() const { return deviation_; }
  // The host sent every byte of the script and took every reply.
  bool Complete() const {
    if (trace_)
      std::fprintf(stderr, "  complete? garbage %d pos %zu of %zu taken %u of %u dropped %u\n", garbage_, pos_,
                   steps_.size(), taken_, scheduled_, dropped_);
    return !garbage_ && pos_ == steps_.size() && taken_ == scheduled_ && dropped_ == 0;
  }
  // The script position reached (host bytes and replies).
  std::size_t Position() const { return pos_; }
  // Bytes the host sent where the programmer could not take them (at work
  // on what a wait the host ended left it, or waiting for its go-on or
  // abort byte), each said in a line.
  const std::vector<std::string>& Complaints() const { return complaints_; }
  // From the next Begin on, what a wait the host ended left owed is kept
  // across the next operation's start (the host settles it first).
  void CarryOwed(bool on) { carry_ = on; }
  // A programmer that awaits data gives the command up once the host has
  // been silent this long (0: never): as long as the quiet a host waits for
  // after a wait it ended.
  void GiveUpAfter(uint32_t ms) { giveUpMs_ = ms; }
  // Host bytes refused so far in this run.
  uint32_t Refused() const { return refused_; }
  bool Pulled() const { return pulled_; }

  // --- The line, host side ---
  // A host byte, now. False when refused (the line does not take it).
  // Prints each byte either way, for reading a finding.
  void Trace(bool on) { trace_ = on; }

  bool Take(uint8_t b) {
    const bool held = Holding();
    const uint32_t lastHost = lastHostTick_;
    lastHostTick_ = Now();
    if (trace_) std::fprintf(stderr, "  %u host %02X%s\n", Now(), b, pulled_ || refusing_ || held ? " refused" : "");
    if (pulled_) return false;
    if (carry_) {
      if (const char* work = AtWork(TakesQueued())) Complain(b, work);
      if (chain_.left > 0) {
        if (b == 1) {
          if (--chain_.left == 0) FinalStatusWithin(chain_.ms);
          return true;
        }
        Complain(b, "where the programmer waited for its go-on or abort byte");
        chain_ = {};
      } else {
        if (owed_.active && TakeOwed(b)) return true;
        if (settling_ && b == 1) return true;  // an abort byte no pass answers
      }
      settling_ = false;
      if (!garbage_ && pos_ < steps_.size() && steps_[pos_].host && steps_[pos_].abortMs && b == 1 &&
          steps_[pos_].value != 1) {
        // The abort byte: the final status follows the work in hand.
        Abort(steps_[pos_], AbortMs(steps_[pos_], offeredAt_));
        deviation_ = garbage_ = true;
        return true;
      }
    }
    if (held) {
      Refuse();  // written while the programmer holds it back
      return false;
    }
    if (refusing_) {
      Refuse();
      return false;
    }
    if (garbage_) {
      Junk();
      return true;
    }
    if (GaveUp(lastHost)) {
      // Left awaiting data longer than it waits for them, it gave the
      // command up and is back at its prompt: the host's byte starts its
      // next command of the pass, if there is one.
      deviation_ = true;
      pos_ = NextCommand();
    }
    Offered();
    if (pos_ >= steps_.size() || !steps_[pos_].host || steps_[pos_].value != b) {
      deviation_ = true;
      garbage_ = true;
      Junk();
      return true;
    }
    ++pos_;
    Replies();
    return true;
  }
  // Reply bytes due by `t` (their times never go back).
  std::size_t DueBy(uint32_t t) const {
    const auto end = std::partition_point(rx_.begin(), rx_.end(), [&](const Byte& b) { return Before(b.due, t); });
    return static_cast<std::size_t>(end - rx_.begin());
  }
  std::size_t Due() const { return DueBy(Now()); }
  // Why a run was not Complete, for the judgement's message.
  std::string Missed() const {
    const Byte* b = dropped_ ? &firstDropped_ : nullptr;
    for (const Byte& r : rx_)
      if (!b && r.script) b = &r;
    char text[256];
    if (b) {
      const Step& s = steps_[b->step];
      std::snprintf(text, sizeof text, "%s %02X (script step %zu), awaited %u ms, came %u ms after its wait began: %s",
                    s.what, b->value, b->step, s.waitMs, b->due - b->cue, dropped_ ? "dropped" : "never taken");
    } else {
      std::snprintf(text, sizeof text, "the host left the script at step %zu of %zu", pos_, steps_.size());
    }
    return text;
  }
  uint8_t Peek() const { return rx_.front().value; }
  uint32_t FrontDue() const { return rx_.front().due; }
  bool Empty() const { return rx_.empty(); }
  // Takes the front byte (it must be due).
  uint8_t Pop() {
    const Byte b = rx_.front();
    rx_.pop_front();
    if (b.script) ++taken_;
    return b.value;
  }
  // Drops the bytes that have arrived.
  void PurgeArrived() {
    const uint32_t now = Now();
    while (!rx_.empty() && Before(rx_.front().due, now)) {
      if (rx_.front().script) {
        if (dropped_++ == 0) firstDropped_ = rx_.front();
      }
      rx_.pop_front();
    }
  }
  bool Refusing() const { return refusing_ || pulled_; }
  // Still at work on a byte it held back when the host ended its wait:
  // not ready (LPT), the byte still queued (USB). Time moves on as Idle does.
  bool Busy() {
    if (busyUntilUs_ <= platform::CurrentClock().Micros()) return false;
    platform::CurrentClock().SleepMicros(
        static_cast<uint32_t>(std::min<uint64_t>(passUs_, busyUntilUs_ - platform::CurrentClock().Micros())));
    return busyUntilUs_ > platform::CurrentClock().Micros();
  }
  // Whether the programmer still holds back the host's next byte (a
  // stream's, placed F6-F7): the first ask starts the host's wait for it,
  // each later one moves time on as Idle does.
  bool HoldsSend() {
    Offered();
    const bool was = hold_.active;
    bool held = Holding();
    if (held && !hold_.begun) {
      hold_.begun = true;
      hold_.endUs = platform::CurrentClock().Micros() + uint64_t{hold_.ms} * 1000;
      if (trace_) std::fprintf(stderr, "  %u holds the host's byte %u ms\n", Now(), hold_.ms);
    } else if (held) {
      Idle();
      held = Holding();
    }
    holdEnded_ = was && !held;
    return held;
  }
  // The last HoldsSend found the hold over.
  bool HoldEnded() const { return holdEnded_; }
  // The host found the line not taking its byte.
  void Refuse() {
    ++refused_;
    if (!garbage_) Fail();
  }
  // Moves time on while the host polls for what is not there yet: to the
  // next byte's time, at most one pass of the link's receive (SetPass). A
  // pass then takes one poll and ends on its time, so that a wait of minutes
  // costs thousands of polls, not millions.
  void SetPass(uint32_t ms) { passUs_ = uint64_t{ms} * 1000; }
  void Idle() {
    platform::Clock& clock = platform::CurrentClock();
    uint64_t step = passUs_;
    if (hold_.active && hold_.begun && hold_.endUs > clock.Micros())
      step = std::min(step, hold_.endUs - clock.Micros());
    if (!rx_.empty()) {
      const uint64_t due = uint64_t{rx_.front().due} * 1000, now = clock.Micros();
      if (due > now) step = std::min(step, due - now);
    }
    clock.SleepMicros(static_cast<uint32_t>(std::max<uint64_t>(step, 1)));
  }

  static bool Before(uint32_t a, uint32_t b) { return static_cast<int32_t>(b - a) >= 0; }
  static uint32_t Now() { return platform::CurrentClock().Tick(); }

private:
  struct Byte {
    uint8_t value;
    uint32_t due;
    bool script;  // a reply of the script, which a pass must take
    std::size_t step = 0;
    uint32_t cue = 0;  // when its wait began
    bool late = false;  // placed past its wait
    bool owed = false;  // left owed by a wait the host ended, or a final status after an abort
  };

  uint8_t Next() { return at_ < size_ ? in_[at_++] : 0; }

  // Why the programmer cannot take a byte now (null: it can): it holds a
  // byte back, or owes a reply still to come (which a byte it reads only
  // when it gets to it, `queued`, may come before).
  const char* AtWork(bool queued) const {
    if (busyUntilUs_ > platform::CurrentClock().Micros()) return "while the programmer still worked on a byte it held";
    if (queued) return nullptr;
    // Replies leave in order: only those at the back are still to come.
    for (auto r = rx_.rbegin(); r != rx_.rend() && !Before(r->due, Now()); ++r)
      if (r->owed || Awaited(*r)) return "before a reply the programmer owed came";
    return nullptr;
  }
  // The host's next byte is one the programmer reads only when it gets to it.
  bool TakesQueued() const {
    if (chain_.left > 0) return false;
    if (owed_.active) return owed_.steps[owed_.pos].queued;
    return !garbage_ && pos_ < steps_.size() && steps_[pos_].host && steps_[pos_].queued;
  }
  // A host step a settle's abort byte goes to: the go-on or abort byte, the
  // end of a pass, or one the programmer reads when it gets to it.
  static bool Settled(const Step& s) { return s.host && (s.abortMs || s.anyValue || s.queued); }
  // The abort byte at host step s, whose final status follows within ms:
  // after abortMore abort bytes more, if it waits for them.
  void Abort(const Step& s, uint32_t ms) {
    if (s.abortMore)
      chain_ = {s.abortMore, ms};
    else
      FinalStatusWithin(ms);
  }
  // A byte of the settle of the pass a wait the host ended left (owed_):
  // true when the programmer takes it. The abort byte at its go-on or abort
  // byte ends it; the byte the step names, or the abort byte in place of the
  // end of a pass, goes on with it, and the replies that follow come as the
  // input places them within their waits. Any other byte where it waits for
  // one of those is a fault; elsewhere it awaits data, and gives the command
  // up.
  bool TakeOwed(uint8_t b) {
    const Step& s = owed_.steps[owed_.pos];
    if (b == 1 && s.abortMs && s.value != 1) {
      owed_.active = false;
      Abort(s, AbortMs(s, owed_.offeredAt));
      return true;
    }
    if (b == s.value || (s.anyValue && b == 1)) {
      ++owed_.pos;
      while (owed_.pos < owed_.steps.size() && !owed_.steps[owed_.pos].host) {
        const Step& r = owed_.steps[owed_.pos];
        const uint8_t f = Next();
        const uint32_t delay = f < 0x80 ? static_cast<uint32_t>((uint64_t{f & 0x3Fu} + 1) * r.waitMs / 64) : r.waitMs;
        const std::size_t end = std::min(owed_.steps.size(), owed_.pos + std::max<uint32_t>(r.run, 1));
        for (std::size_t i = owed_.pos; i < end; ++i) {
          Send(owed_.steps[i].value, i == owed_.pos ? delay : 0, false);
          rx_.back().owed = true;
        }
        owed_.pos = end;
      }
      owed_.active = owed_.pos < owed_.steps.size() && Settled(owed_.steps[owed_.pos]);
      return true;
    }
    if (s.abortMs || s.anyValue)
      Complain(b, s.anyValue ? "where the programmer waited for the byte that ends its pass"
                             : "where the programmer waited for its go-on or abort byte");
    owed_.active = false;
    return false;
  }
  // A reply of the pass the host must still await: placed within its wait,
  // in a run without a fault, and not one it may do without.
  bool Awaited(const Byte& r) const {
    return r.script && !r.late && !fault_ && r.step < steps_.size() && steps_[r.step].kind != ReplyKind::Optional;
  }
  void Complain(uint8_t b, const char* why) {
    char text[160];
    std::snprintf(text, sizeof text, "%u: byte %02X %s", Now(), b, why);
    if (trace_) std::fprintf(stderr, "  complaint: %s\n", text);
    complaints_.push_back(text);
  }
  // The wait for the final status after an abort byte at host step s of a
  // pass whose bytes were first offered at `offered`.
  struct Offer {
    bool seen = false;
    uint32_t tick = 0;
  };
  uint32_t AbortMs(const Step& s, const std::vector<Offer>& offered) const {
    if (s.pageFrom == Step::kNoPage || !offered[s.pageFrom].seen) return s.abortMs;
    return PageWaitMs(s, offered);
  }
  uint32_t PageWaitMs(const Step& s, const std::vector<Offer>& offered) const {
    // The page's work since its first byte was offered, in whole passes.
    const uint32_t spent = Now() - offered[s.pageFrom].tick;
    const uint32_t ms = std::max(s.leastMs, s.aheadMs > spent ? s.aheadMs - spent : 0);
    const uint32_t pass = static_cast<uint32_t>(std::max<uint64_t>(1, passUs_ / 1000));
    return std::max(s.countMs, std::max<uint32_t>(1, (ms + pass - 1) / pass) * pass);
  }
  // The final status (0) after an abort byte, owed within ms: as the input
  // places it, 00-7F within the wait, 80-FF on its last tick.
  void FinalStatusWithin(uint32_t ms) {
    const uint8_t f = Next();
    const uint32_t delay = f < 0x80 ? static_cast<uint32_t>((uint64_t{f & 0x3Fu} + 1) * ms / 64) : ms;
    Send(0, delay, false);
    rx_.back().owed = true;
  }

  // The host's byte comes where the programmer awaits data (not a handshake,
  // nor a stream's byte it may hold back while at work, nor the start of a
  // command) after a silence of giveUpMs_ since the host's last byte and its
  // own last reply.
  bool GaveUp(uint32_t lastHost) const {
    if (giveUpMs_ == 0 || pos_ == 0 || pos_ >= steps_.size() || !steps_[pos_].host || Settled(steps_[pos_]) ||
        steps_[pos_].sendMs > 0)
      return false;
    const uint32_t last = Before(lastHost, cursor_) ? cursor_ : lastHost;
    return Before(last + giveUpMs_, Now()) && NextCommand() != pos_;
  }
  // The script step that starts the next command ("AT" answered 'O') from
  // the current one on; the end when none does.
  std::size_t NextCommand() const {
    for (std::size_t k = pos_; k + 2 < steps_.size(); ++k)
      if (steps_[k].host && steps_[k].value == 'A' && steps_[k + 1].host && steps_[k + 1].value == 'T' &&
          !steps_[k + 2].host && steps_[k + 2].value == 'O')
        return k;
    return steps_.size();
  }

  // When the host first offered the script's next byte: asked whether the
  // line takes it, or sent it.
  void Offered() {
    if (pos_ < offeredAt_.size() && !offeredAt_[pos_].seen) offeredAt_[pos_] = {true, Now()};
  }

  // The host's next byte held back: until the end of its wait, or a tick past.
  struct Hold {
    bool active = false, begun = false;
    std::size_t step = 0;
    uint32_t ms = 0;
    uint64_t endUs = 0;
  };
  bool Holding() {
    if (!hold_.active) return false;
    if (pos_ != hold_.step || (hold_.begun && platform::CurrentClock().Micros() >= hold_.endUs)) hold_.active = false;
    return hold_.active;
  }

  void Fail() {
    if (trace_ && !garbage_) std::fprintf(stderr, "  fault at step %zu\n", pos_);
    fault_ = true;
    garbage_ = true;
  }

  void Send(uint8_t value, uint32_t delay, bool script, std::size_t step = 0, bool late = false) {
    const uint32_t now = Now();
    if (Before(cursor_, now)) cursor_ = now;
    const uint32_t cue = cursor_;
    cursor_ += delay;
    rx_.push_back({value, cursor_, script, step, cue, late});
    if (trace_) std::fprintf(stderr, "  %u reply %02X due %u%s\n", now, value, cursor_, script ? "" : " (junk)");
    if (script) ++scheduled_;
  }

  // After a fault or a deviation: an answer from the input to each byte, or none.
  void Junk() {
    const uint8_t g = Next();
    if (g & 0x80) return;
    Send(Next(), g & 0x1F, false);
  }

  // The replies that follow the host byte just taken, each as the input says:
  //   00-3F on time (0 to 3 ms), 40-7F within the wait (a 64th to all of it),
  //   80-9F on its last tick, A0-BF one tick past its end, C0-CF up to 15 ms
  //   before its end, D0-DF another value (the next input byte), E0-E7 well
  //   after the wait, E8-EF never, F0-F7 the line refuses host bytes from
  //   then on, F8-FF the cable is pulled. Where the host's next byte is a
  //   stream's that the programmer may hold back (sendMs), F6 and F7 instead
  //   send the reply on time and hold that byte back to the end of the
  //   host's wait for it (F6, to be taken) or a tick past it (F7, a fault:
  //   the host must give up).
  // A reply's wait begins when the host byte it answers is taken, or when
  // the reply before it came.
  void Replies() {
    while (!garbage_ && pos_ < steps_.size() && !steps_[pos_].host) {
      Step& s = steps_[pos_];
      const std::size_t first = pos_;
      if (s.pageFrom != Step::kNoPage) s.waitMs = PageWaitMs(s, offeredAt_);
      const uint32_t run = std::max<uint32_t>(s.run, 1);
      const std::size_t at = at_;
      const uint8_t f = Next();
      uint32_t delay = 0;
      bool late = false, silent = false, wrong = false, branch = false, heldLate = false;
      uint8_t other = 0;
      if (f < 0x40) {
        delay = f & 3;
      } else if (f < 0x80) {
        delay = static_cast<uint32_t>((uint64_t{f & 0x3Fu} + 1) * s.waitMs / 64);
      } else if (f < 0xA0) {
        delay = s.waitMs;
      } else if (f < 0xC0) {
        late = true;
        delay = s.waitMs + 1;
      } else if (f < 0xD0) {
        delay = s.waitMs - std::min<uint32_t>(s.waitMs, f & 0x0F);
      } else if (f < 0xE0) {
        other = Next();
        wrong = s.kind == ReplyKind::Exact && other != s.value;
        branch = s.kind == ReplyKind::Branch && other != s.value;
        if (s.kind == ReplyKind::Data) other = s.value;
      } else if (f < 0xE8) {
        late = true;  // well after the wait, whatever the pass times
        delay = 2 * s.waitMs + 1000 + (f & 7) * 100;
      } else if (f < 0xF0) {
        silent = true;
      } else if (f < 0xF8) {
        const std::size_t next = first + run;
        if (f >= 0xF6 && next < steps_.size() && steps_[next].host && steps_[next].sendMs > 0) {
          hold_ = {true, false, next, steps_[next].sendMs + (f == 0xF7 ? 1u : 0u), 0};
          heldLate = f == 0xF7;
        } else {
          refusing_ = true;  // a fault once a host byte is refused
        }
      } else {
        pulled_ = true;
      }
      if (trace_)
        std::fprintf(stderr, "  step %zu: reply %02X, wait %u ms, placed by script byte %zu (%02X)\n", first, s.value,
                     s.waitMs, at, f);
      const bool optional = s.kind == ReplyKind::Optional;
      for (uint32_t i = 0; i < run && pos_ < steps_.size(); ++i, ++pos_) {
        const Step& b = steps_[pos_];
        if (silent) continue;
        const uint8_t value = f >= 0xD0 && f < 0xE0 && run == 1 ? other : b.value;
        Send(value, i == 0 ? delay : 0, !(optional && late), first, late);
      }
      if (heldLate && !fault_) {
        // The run is a fault, but the script goes on: a host that waits
        // past its send's end takes the pass and shows.
        fault_ = true;
        timedOut_ = &steps_[first + run];
      }
      if (((late || silent) && !optional) || wrong || pulled_) {
        if ((late || silent) && !wrong && !pulled_ && !fault_) timedOut_ = &steps_[first];
        Fail();
      } else if (branch) {
        if (trace_) std::fprintf(stderr, "  another path at step %zu\n", pos_);
        otherPath_ = true;
        garbage_ = true;
      }
    }
  }

  const uint8_t* in_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::vector<Step> steps_;
  std::size_t pos_ = 0;
  std::deque<Byte> rx_;
  uint32_t cursor_ = 0;
  const Step* timedOut_ = nullptr;
  Byte firstDropped_{};
  bool fault_ = false, deviation_ = false, garbage_ = true, otherPath_ = false;
  bool refusing_ = false, pulled_ = false;
  bool trace_ = false;
  uint64_t passUs_ = 1000;
  uint32_t scheduled_ = 0, taken_ = 0, dropped_ = 0, refused_ = 0;
  Hold hold_;
  bool holdEnded_ = false;
  std::vector<Offer> offeredAt_;
  bool carry_ = false, settling_ = false;
  uint32_t giveUpMs_ = 0;
  uint32_t lastHostTick_ = 0;
  // The pass a wait the host ended left, from its host step `pos`: the
  // next command's settle goes on with it.
  struct Owed {
    bool active = false;
    std::vector<Step> steps;
    std::vector<Offer> offeredAt;
    std::size_t pos = 0;
  } owed_;
  // Abort bytes the programmer still takes before its final status, which
  // follows the last within ms.
  struct Chain {
    uint8_t left = 0;
    uint32_t ms = 0;
  } chain_;
  uint64_t busyUntilUs_ = 0;  // at work on a byte it held back until then
  std::vector<std::string> complaints_;
};

// The COM line onto the plain programmer.
class PlainSerialLine final : public zolvek::SerialLine {
public:
  explicit PlainSerialLine(PlainProgrammer& p) : p_(p) {}
  bool Write(const uint8_t* data, std::size_t n, std::size_t& written) override {
    written = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!p_.Take(data[i])) return false;
      ++written;
    }
    return true;
  }
  bool Read(uint8_t* out, std::size_t n, uint32_t timeoutMs, std::size_t& received) override {
    received = 0;
    if (p_.Pulled()) return false;
    const uint32_t now = PlainProgrammer::Now();
    const uint32_t deadline = now + timeoutMs;
    uint32_t last = now;
    while (received < n && !p_.Empty() && PlainProgrammer::Before(p_.FrontDue(), deadline)) {
      if (PlainProgrammer::Before(last, p_.FrontDue())) last = p_.FrontDue();
      out[received++] = p_.Pop();
    }
    const uint32_t end = received == n ? last : deadline;
    if (end != now) platform::CurrentClock().Sleep(end - now);
    return true;
  }
  void PurgeRx() override { p_.PurgeArrived(); }
  void PurgeTx() override {}
  bool Close() override { return true; }
  bool SetBaud(uint32_t) override { return true; }

private:
  PlainProgrammer& p_;
};

// The programmer's end of the parallel cable: pin 15 high while it takes
// bytes, a byte taken on the strobe's rising edge; pin 13 high while a reply
// is due, the byte on the data lines, gone when pin 14 rises again.
class PlainLptDevice final : public platform::FakePortAccess::Device {
public:
  explicit PlainLptDevice(PlainProgrammer& p) : p_(p) {}
  bool InputPin(int pin) override {
    if (pin == 15) {  // polled only by a host that has a byte to send
      if (p_.HoldsSend() || p_.Busy()) return false;
      if (!p_.Refusing()) return true;
      p_.Refuse();
      p_.Idle();
      return false;
    }
    if (pin == 13) {
      if (p_.Pulled()) return false;
      if (p_.Due() > 0) return true;
      // The poll's time passes; a byte due by its end is seen by it.
      p_.Idle();
      return p_.Due() > 0;
    }
    return false;
  }
  uint8_t DataLines() override { return !p_.Pulled() && p_.Due() > 0 ? p_.Peek() : 0; }
  void PinChanged(int pin, bool high) override {
    if (pin == 1) {
      if (!high) strobeLow_ = true;
      if (high && strobeLow_) {
        strobeLow_ = false;
        p_.Take(latch_);
      }
    }
    if (pin == 14) {
      if (!high) ackLow_ = true;
      if (high && ackLow_) {
        ackLow_ = false;
        if (!p_.Pulled() && p_.Due() > 0) p_.Pop();
      }
    }
  }
  void DataWritten(uint8_t value) override { latch_ = value; }

private:
  PlainProgrammer& p_;
  uint8_t latch_ = 0;
  bool strobeLow_ = false, ackLow_ = false;
};

// The USB library onto the plain programmer (one at a time).
class PlainUsb {
public:
  static constexpr zolvek::FT_STATUS kIoError = 4;

  explicit PlainUsb(PlainProgrammer& p) : p_(p) {
    current_ = this;
    api_.FT_Write = &Write;
    api_.FT_Read = &Read;
    api_.FT_Open = [](int, zolvek::FT_HANDLE* h) {
      *h = reinterpret_cast<zolvek::FT_HANDLE>(1);
      return zolvek::FT_OK;
    };
    api_.FT_ListDevices = [](void*, void*, zolvek::FT_DWORD) { return kIoError; };
    api_.FT_Close = [](zolvek::FT_HANDLE) { return zolvek::FT_OK; };
    api_.FT_ResetDevice = [](zolvek::FT_HANDLE) { return zolvek::FT_OK; };
    api_.FT_Purge = &Purge;
    api_.FT_SetTimeouts = [](zolvek::FT_HANDLE, uint32_t, uint32_t) { return zolvek::FT_OK; };
    api_.FT_GetQueueStatus = &QueueStatus;
    api_.FT_GetStatus = &Status;
  }
  ~PlainUsb() { current_ = nullptr; }
  PlainUsb(const PlainUsb&) = delete;
  PlainUsb& operator=(const PlainUsb&) = delete;
  const zolvek::D2xxApi& Api() const { return api_; }

private:
  static PlainProgrammer& P() { return current_->p_; }
  static zolvek::FT_STATUS Write(zolvek::FT_HANDLE, void* buffer, zolvek::FT_DWORD n, zolvek::FT_DWORD* written) {
    current_->statusAgain_ = false;
    *written = 0;
    if (P().Pulled()) return kIoError;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (zolvek::FT_DWORD i = 0; i < n && P().Take(bytes[i]); ++i) ++*written;
    return zolvek::FT_OK;
  }
  static zolvek::FT_STATUS Read(zolvek::FT_HANDLE, void* buffer, zolvek::FT_DWORD n, zolvek::FT_DWORD* got) {
    current_->statusAgain_ = false;
    *got = 0;
    if (P().Pulled()) return kIoError;
    auto* out = static_cast<uint8_t*>(buffer);
    const std::size_t due = P().Due();
    while (*got < n && *got < due) out[(*got)++] = P().Pop();
    return zolvek::FT_OK;
  }
  static zolvek::FT_STATUS Purge(zolvek::FT_HANDLE, uint32_t mask) {
    current_->statusAgain_ = false;
    if (P().Pulled()) return kIoError;
    if (mask & zolvek::FT_PURGE_RX) P().PurgeArrived();
    return zolvek::FT_OK;
  }
  static zolvek::FT_STATUS QueueStatus(zolvek::FT_HANDLE, zolvek::FT_DWORD* rx) {
    current_->statusAgain_ = false;
    if (P().Pulled()) return kIoError;
    *rx = static_cast<zolvek::FT_DWORD>(P().Due());
    if (*rx == 0) {
      P().Idle();
      *rx = static_cast<zolvek::FT_DWORD>(P().Due());
    }
    return zolvek::FT_OK;
  }
  static zolvek::FT_STATUS Status(zolvek::FT_HANDLE, zolvek::FT_DWORD* rx, zolvek::FT_DWORD* tx,
                                  zolvek::FT_DWORD* events) {
    if (P().Pulled()) return kIoError;
    // A line that does not take bytes shows at the write (none written); a
    // byte held back, as a transmit queue that does not empty.
    *events = 0;
    const bool held = P().HoldsSend() || P().Busy();
    *rx = static_cast<zolvek::FT_DWORD>(P().Due());
    *tx = held ? 1 : 0;
    if (held || P().HoldEnded()) {
      current_->statusAgain_ = false;
      return zolvek::FT_OK;
    }
    // Asked again with nothing done between: the host waits for more bytes
    // than are due (a block), and time moves on as for QueueStatus.
    if (current_->statusAgain_) {
      P().Idle();
      *rx = static_cast<zolvek::FT_DWORD>(P().Due());
    }
    current_->statusAgain_ = true;
    return zolvek::FT_OK;
  }

  static inline PlainUsb* current_ = nullptr;
  PlainProgrammer& p_;
  zolvek::D2xxApi api_;
  bool statusAgain_ = false;
};

}  // namespace fuzz::prog
