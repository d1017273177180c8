// Fuzzes the programmer's operations (program, read, blank check, verify,
// compare, erase, lock bits, ID codes, clock mode, the configuration, the
// block operations and the buffer transfers) on COM, LPT and USB against a
// programmer whose replies and their timing come from the input (tests/fuzz/
// plain_programmer_line.h). Each operation's pass is scripted from the
// command and operation tables, apart from the workers.
//
// Oracles, per operation:
//  - it ends within the time its pass may take, each reply awaited in full
//    (virtual time), plus a few refused sends;
//  - it never writes outside its buffer: PcBuffer outside the bytes a read
//    selects, the transfer window past the block, stay as they were;
//  - with every reply a pass's and no ESC, the host sends exactly the pass's
//    bytes, takes every reply and reports success, with the data of the pass
//    (the bytes read, the compare's lines, the window, the ID codes);
//  - after any other reply, or a line that refused a byte or was pulled, it
//    reports failure; a host that leaves the pass without such a reason has
//    seen ESC, and says so (LinkStatus 5);
//  - each wait has the model's length (its Figures, which the program's
//    LinkTimings must match): a reply on its last tick is taken, one a tick
//    past its end is a time-out, said with the status of that wait (the
//    prompt's, the pack check's, a blank-check page's, a page worker's
//    "Time out !") or, in a transfer, its box; a stream's byte held back to
//    the end of the host's wait for it (a page's work on LPT and USB) is
//    sent, a tick past it the host gives up;
//  - an operation the Target Zone or the buffer cannot hold is refused
//    before anything follows the pack check.
// Not judged for success or failure: a run in which the programmer asked for
// another programming pass or cycle than the script's (its choice). What the
// programmer still owes when an operation ends (the final status after an
// abort byte, what a wait the host ended left) stays owed into the next:
//  - nothing reaches the programmer while it still works on what it was
//    left (a reply it owes, a byte it holds back), and where it waits for
//    its go-on or abort byte, or for the byte that ends a pass, only the
//    abort byte does (the plain programmer's complaints stay empty).
//
// Input: byte 0 the link (bits 0-1) and the device (bits 2-4); bytes 1-3
// three operations; bytes 4-7 the zone's start and length; byte 8 the buffer
// and ByteSelect; byte 9 the ESC poll (0 none); then the programmer's script.
// With byte 9 kEscInWaits, ESC is pressed inside waits instead: byte 10 the
// pass of the first operation's waits at which it is pressed (the abort
// points see it from then on; BetweenPasses says false once it has stood the
// front end's grace), byte 11 the same for the second operation (0: not
// pressed), whose first command settles what the first left owed; the
// script follows from byte 12. Then:
//  - an operation in which ESC ended a wait fails as the user's (LinkStatus
//    5, "USER Terminated"; a transfer whose range was put back after it, in
//    its box);
//  - the settle goes on with the pass the ended wait left where the
//    programmer waits for the host's byte: it must send the abort bytes and
//    take the replies that follow, as many as come (one too few shows when a
//    late one comes after the settle's quiet);
//  - a poll (TrySettle) after it never waits;
//  - the next operation without ESC is judged as any other: a pass passes,
//    with its data.
// With PROGRAMMER_OPS_TRACE set, every byte either way is printed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fake_port_access.h"
#include "platform/key_state.h"
#include "platform/messages.h"
#include "programmer/link/buffer_transfers.h"
#include "programmer/link/commands.h"
#include "programmer/link/config_transfers.h"
#include "programmer/link/programmer_link.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/compare.h"
#include "programmer/ops/device_operations.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ui/core/shell/help_hook.h"
#include "tests/fuzz/plain_programmer_line.h"

namespace {

using namespace zolvek;
using fuzz::prog::PlainProgrammer;
using fuzz::prog::PlainScript;
using fuzz::prog::ReplyKind;

void Require(bool condition, const char* what, const std::string& detail = {}) {
  if (!condition) {
    std::fprintf(stderr, "oracle: %s\n", what);
    if (!detail.empty()) std::fprintf(stderr, "oracle: %s\n", detail.c_str());
    std::abort();
  }
}

// ESC reported at the n-th poll (0: never), and while it stands (down).
class EscAt final : public platform::KeyState {
public:
  EscAt(unsigned n, const bool& down) : n_(n), down_(down) {}
  bool TakePressed(platform::Key key) override {
    if (key != platform::Key::Escape) return false;
    return ++polls_ == n_ || down_;
  }
  void Clear(platform::Key) override {}  // a press comes only at its poll

private:
  unsigned n_;
  unsigned polls_ = 0;
  const bool& down_;
};

// Byte 9's value for ESC pressed inside waits (bytes 10 and 11, below).
constexpr uint8_t kEscInWaits = 0xE5;

struct Device {
  uint32_t mfr, type;
};
// Plain page programming (8 KB, 64 KB, 0x21000 bytes), programming passes,
// cycles closed by a check pass.
constexpr Device kDevices[] = {{1, 2}, {2, 26}, {9, 25}, {12, 0}, {21, 23}};

enum class Op {
  Program,
  Read,
  BlankCheck,
  Verify,
  Compare,
  Erase,
  EraseBlock,
  LockBit,
  ReadLock,
  CheckId,
  ClockMode,
  VerifyClock,
  Block,
  Download,
  Upload,
  EraseFull,
  Count
};

uint8_t Mix(uint32_t i) { return static_cast<uint8_t>((i * 0x9E3779B1u) >> 24); }
// What the device holds at an address, and the programmer-held buffer.
uint8_t DeviceByte(uint32_t a) { return static_cast<uint8_t>(Mix(a) ^ (a % 5 == 0 ? 0x5A : 0)); }
uint8_t HeldByte(uint32_t a) { return static_cast<uint8_t>(Mix(a + 0x777) ^ 0xC3); }

struct Run {
  // The parts of a link.
  platform::VirtualClock clock{1000};
  platform::ScopedClock useClock{clock};
  platform::RecordingMessages messages;
  platform::ScopedMessages useMessages{messages};
  LinkState state;
  PlainProgrammer prog;
  std::unique_ptr<ProgrammerLink> link;
  std::unique_ptr<Commands> commands;
  platform::FakePortAccess port{{0x378}};
  fuzz::prog::PlainLptDevice lpt{prog};
  std::unique_ptr<fuzz::prog::PlainUsb> usb;
  OpsState ops;
  Progress progress{state};
  std::unique_ptr<EscAt> keys;
  std::unique_ptr<OperationEngine> engine;
  std::unique_ptr<BufferTransfers> transfers;

  Run(const uint8_t* script, std::size_t n) : prog(script, n) {
    prog.Trace(std::getenv("PROGRAMMER_OPS_TRACE") != nullptr);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const bool escInWaits = data[9] == kEscInWaits;
  if (escInWaits && size < 12) return 0;
  const std::size_t head = escInWaits ? 12 : 10;
  auto run = std::make_unique<Run>(data + head, size - head);
  Run& r = *run;
  const int32_t link = data[0] & 3;
  if (link > kLinkUsb) return 0;
  const Device device = kDevices[(data[0] >> 2) % std::size(kDevices)];

  // The link.
  r.state.LinkKind = link;
  r.state.OpCodeOffset = OpCodeOffsetFor(link);
  r.state.NoDriver = 0;
  r.state.NoMonitor = 0;
  r.link = std::make_unique<ProgrammerLink>(r.state, [&r](int n) -> std::unique_ptr<SerialLine> {
    if (n != 1) return nullptr;
    return std::make_unique<fuzz::prog::PlainSerialLine>(r.prog);
  });
  r.commands = std::make_unique<Commands>(*r.link);
  switch (link) {
    case kLinkCom: Require(r.link->Com().ComOpen(1) == 1, "COM opens"); break;
    case kLinkLpt:
      r.port.Attach(&r.lpt);
      r.link->Lpt().SetPort(&r.port);
      Require(r.link->Lpt().LptOpenLink(), "LPT opens");
      break;
    default:
      r.usb = std::make_unique<fuzz::prog::PlainUsb>(r.prog);
      r.link->Usb().SetApi(&r.usb->Api());
      r.state.UsbOpen = true;
      r.state.UsbHandle = reinterpret_cast<FT_HANDLE>(1);
      break;
  }
  // The waits are the model's; a program that sizes them otherwise is told
  // by name before any run is judged.
  const fuzz::prog::LineTimes times{link, fuzz::prog::Figures{}};
  if (const auto d = fuzz::prog::CompareFigures(times.t, r.state.Timings); d.name) {
    std::fprintf(stderr,
                 "oracle: the program's wait figure %s is %u, the model's %u (tests/fuzz/plain_programmer_line.h, "
                 "Figures): update the model if the change is meant\n",
                 d.name, d.program, d.model);
    std::abort();
  }
  r.prog.SetPass(times.PassMs());

  // The device and the buffer.
  OpsState& ops = r.ops;
  ops.SelectedMfr = device.mfr;
  ops.SelectedType[device.mfr] = device.type;
  const DeviceTypeRecord* record = ops.CurrentDevice();
  ops.CurFamily = static_cast<uint32_t>(record->family);
  ops.CurDriverId = record->driverId;
  const uint8_t mode = data[8];
  ops.BufferSizeKB = 256;  // the card's size
  ops.BufferSizeBytes = 256 * 1024;
  // PcBuffer as large as the zones of the run need (it is copied per operation).
  ops.PcBuffer.assign((mode & 0x10) ? 0x48000 : 0x4000, 0);
  for (std::size_t i = 0; i < ops.PcBuffer.size(); ++i) ops.PcBuffer[i] = DeviceByte(static_cast<uint32_t>(i) ^ 0x40);
  switch (mode & 3) {
    case 1: ops.BufferKind = {1, 1}; break;
    case 2: ops.BufferKind = {1, 0}; break;
    default: ops.BufferKind = {0, 0}; break;
  }
  static constexpr uint32_t kSelects[4] = {1, 2, 4, 1};
  ops.ByteSelect = ops.BufferKind.IsPcMemory() ? kSelects[(mode >> 2) & 3] : 1;
  // Streams byte by byte stay small on COM and LPT; the rest may span 64 KB pages.
  const bool streams = ops.BufferKind.IsPcMemory() || ops.BufferKind.IsSramCard();
  const bool large = (mode & 0x10) && (link == kLinkUsb || !streams);
  const uint32_t start = (data[4] | data[5] << 8) & (large ? 0xFFFF : 0x1FFF);
  const uint32_t length = 1 + ((data[6] | data[7] << 8) & (large ? 0x1FFFF : 0x7FF));
  ops.DeviceStart = start;
  ops.DeviceEnd = start + length - 1;
  // Mostly a buffer range that fits; now and then one past the buffer's end.
  const uint32_t bufferBytes =
      static_cast<uint32_t>(ops.BufferKind.IsPcMemory() ? ops.PcBuffer.size() : ops.HeldBufferBytes());
  ops.BufferStart = (mode & 0x20) ? bufferBytes - (mode & 0xC0) - 1 : (mode & 0xC0) << 4;
  ops.BufferEnd = ops.BufferStart + length - 1;

  // What a wait the host ended (or an abort byte) leaves the programmer owing
  // is owed across the next operation's start, whatever the mode.
  r.prog.CarryOwed(true);
  // A programmer left awaiting data gives its command up within the quiet
  // a host waits for after a wait it ended.
  r.prog.GiveUpAfter(times.t.quietMaxMs);
  // ESC inside waits: pressed at the chosen pass of the operation's waits,
  // seen at once at the abort points; a wait ends only once the press has
  // stood the front end's grace, as its BetweenPasses says.
  bool escDown = false;
  uint32_t passes = 0, escFrom = 0;
  std::optional<uint32_t> pressedAt;
  if (escInWaits) {
    r.state.BetweenPasses = [&] {
      ++passes;
      const uint32_t now = r.clock.Tick();
      if (escFrom != 0 && passes >= escFrom && !pressedAt) {
        pressedAt = now;
        escDown = true;
      }
      return !(pressedAt && now - *pressedAt >= HelpHookProc::kEscGraceMs);
    };
  }
  uint64_t carriedMs = 0;  // what the operation before left owed, settled first
  r.keys = std::make_unique<EscAt>(escInWaits ? 0 : data[9], escDown);
  r.engine = std::make_unique<OperationEngine>(*r.commands, ops, r.progress, *r.keys);
  r.transfers = std::make_unique<BufferTransfers>(*r.commands);
  OperationEngine& e = *r.engine;
  ConfigTransfers config(*r.commands);

  const uint8_t off = r.state.OpCodeOffset;
  auto code = [&](uint8_t c) { return static_cast<uint8_t>(c + off); };
  const bool usbPages = link == kLinkUsb;
  auto pages = [&] {
    const uint64_t s = ops.DeviceStart, end = ops.DeviceEnd;
    if (usbPages) {
      const uint64_t p = ((end + 1) >> 16) - (s >> 16);
      return static_cast<uint32_t>(record->size <= 0x10000 && p == 1 ? 0 : p);
    }
    return static_cast<uint32_t>(((end + 1) >> 8) - (s >> 8));
  };
  auto smallPages = [&] {
    return static_cast<uint32_t>(((uint64_t{ops.DeviceEnd} + 1) >> 8) - (ops.DeviceStart >> 8));
  };
  // PcBuffer index of device address DeviceStart + k.
  auto index = [&](uint32_t k) -> uint64_t {
    return uint64_t{ops.BufferStart} + (ops.ByteSelect == 4 ? 1 : 0) + uint64_t{k} * (ops.ByteSelect == 1 ? 1 : 2);
  };
  // The selected bytes of the zone lie in the buffer in use.
  auto zoneHeld = [&] {
    if (ops.BufferKind.IsPcMemory()) return index(length - 1) < ops.PcBuffer.size();
    return uint64_t{ops.BufferStart} + length - 1 < ops.HeldBufferBytes();
  };

  // The read streams: COM asks for each byte; LPT too, with an exchange after
  // every 256 addresses; USB gets the bytes unasked up to each 256-address
  // boundary and exchanges after every 64 KB.
  auto readStream = [&](PlainScript& s, bool usbRun) {
    if (link == kLinkUsb && usbRun) {
      for (uint64_t a = ops.DeviceStart; a <= ops.DeviceEnd;) {
        const uint64_t endRun = std::min<uint64_t>((a | 0xFF), ops.DeviceEnd);
        std::vector<uint8_t> bytes;
        for (uint64_t b = a; b <= endRun; ++b) bytes.push_back(DeviceByte(static_cast<uint32_t>(b)));
        // The programmer reads the block from the chip before it comes.
        s.ReplyRun(bytes, static_cast<uint32_t>((bytes.size() * times.t.readByteUs + 999) / 1000));
        if ((endRun & 0xFFFF) == 0xFFFF) {
          s.Host(0);
          s.Reply(0, 55, ReplyKind::Any);
          s.OnTimeout(-1, "a read stream's exchange");
        }
        a = endRun + 1;
      }
      return;
    }
    for (uint64_t a = ops.DeviceStart; a <= ops.DeviceEnd; ++a) {
      s.Host(0);
      s.Reply(DeviceByte(static_cast<uint32_t>(a)), 55, ReplyKind::Data);
      s.OnTimeout(-1, "a byte read");
      if (link == kLinkLpt && (a & 0xFF) == 0xFF) {
        s.Host(0);
        s.Reply(0, 55, ReplyKind::Any);
        s.OnTimeout(-1, "a read stream's exchange");
      }
    }
  };
  // The bytes streamed to the programmer, with the exchange after every 256
  // addresses (64 KB on USB); COM acknowledges every byte of a program
  // (ackWait). The programmer works on them at usPerByte: it may hold a
  // byte (a USB block) or the exchange back for a page's work, and the
  // exchange's reply follows the bytes it has not worked through.
  // The script step of the first byte after the stream's last exchange.
  std::size_t pageFrom = 0;
  auto writeStream = [&](PlainScript& s, uint32_t ackWait, uint32_t exchangeWait, uint32_t usPerByte) {
    const uint32_t mask = link == kLinkUsb ? 0xFFFF : 0xFF;
    const uint32_t sendMs = times.StreamSendMs(usPerByte);
    const bool acknowledged = link == kLinkCom && ackWait;
    uint64_t since = 0;
    for (uint64_t a = ops.DeviceStart; a <= ops.DeviceEnd; ++a) {
      const uint32_t k = static_cast<uint32_t>(a - ops.DeviceStart);
      if (since == 0) pageFrom = s.Size();
      s.HostHeld(ops.PcBuffer[index(k)], sendMs);
      ++since;
      if (acknowledged) {
        s.ReplyWithin(0, times.WorkMs(ackWait, 1, usPerByte));
        s.OnTimeout(-1, "a streamed byte's acknowledge");
      }
      if ((a & mask) == mask) {
        s.HostHeld(0, sendMs);
        s.AbortAnsweredAfterStream(55, acknowledged, since, usPerByte, pageFrom);
        s.StreamReply(0, exchangeWait, acknowledged, since, false, usPerByte, pageFrom);
        s.OnTimeout(-1, "a stream's exchange");
        since = 0;
      }
    }
  };
  // The bytes of a stream to the programmer after its last exchange.
  auto streamTail = [&]() -> uint64_t {
    const uint64_t mask = link == kLinkUsb ? 0xFFFF : 0xFF;
    const uint64_t last = ops.DeviceEnd, first = ops.DeviceStart;
    if ((last & mask) == mask) return 0;
    return last - std::max(first, last & ~mask) + 1;
  };
  // Bytes of the zone the programmer works through before the reply to
  // page i of n (pages of 1 << shift addresses), or, i == n, before the reply
  // after the last page: the whole zone without pages.
  auto pageWork = [&](uint32_t i, uint32_t n, uint32_t shift) -> uint64_t {
    const uint64_t first = ops.DeviceStart, last = ops.DeviceEnd;
    const uint64_t from = i == 0 ? first : ((first >> shift) + i) << shift;
    const uint64_t to = i < n ? std::min<uint64_t>(last, (((first >> shift) + i + 1) << shift) - 1) : last;
    return to >= from ? to - from + 1 : 0;
  };
  // The pages of a programmer-buffer worker and its final status 0. Each
  // reply follows the programmer's work on the device since the one before,
  // unpaced (a page; after the last page the rest of the zone; without pages
  // the whole zone), and is awaited for that work's time at usPerByte when
  // it is longer than the reply's own wait.
  // A page without reply leaves pageTimeout (-1: the worker goes on to its
  // status); a status that does not come reads as a time-out.
  auto workPages = [&](PlainScript& s, uint32_t wait, uint32_t usPerByte, int8_t pageTimeout,
                       ReplyKind kind = ReplyKind::Exact) {
    const uint32_t n = pages();
    const uint32_t shift = usbPages ? 16 : 8;
    for (uint32_t i = 0; i < n; ++i) {
      s.Host(0);
      s.AbortAnswered(times.WaitMs(wait));
      s.ReplyWithin(0, times.WorkMs(wait, pageWork(i, n, shift), usPerByte), kind);
      s.OnTimeout(pageTimeout, "a page's reply");
    }
    s.ReplyWithin(0, times.WorkMs(wait, pageWork(n, n, shift), usPerByte));
    s.OnTimeout(kStatusNoPack, "the status after the pages");
  };
  // The replies of the pass and cycle workers' 256-byte pages (on every
  // link), each after its page's work at usPerByte; the reply after the
  // last page (pass status, pass reply) after the zone past it. Returns the
  // longest wait. abortMs: where the page's handshake is a go-on or abort
  // byte, the final status's wait after the abort byte and `more` abort
  // bytes after it.
  auto smallPageReplies = [&](PlainScript& s, uint32_t wait, uint32_t usPerByte, ReplyKind kind, uint32_t abortMs = 0,
                              uint8_t more = 0) {
    const uint32_t n = smallPages();
    uint32_t longest = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t ms = times.WorkMs(wait, pageWork(i, n, 8), usPerByte);
      s.Host(0);
      if (abortMs) s.AbortAnswered(abortMs, more);
      s.ReplyWithin(0, ms, kind);
      s.OnTimeout(-1, "a page's reply");
      longest = std::max(longest, ms);
    }
    return longest;
  };
  auto afterPagesMs = [&](uint32_t wait, uint32_t usPerByte) {
    return times.WorkMs(wait, pageWork(smallPages(), smallPages(), 8), usPerByte);
  };

  // The transfers: the range registers, the command and its data, the
  // Target Zone written back.
  const bool usbBlocks = link == kLinkUsb;
  auto downloadScript = [&](PlainScript& s, uint32_t address, uint32_t n) {
    const bool card = ops.BufferKind.IsSramCard();
    s.SetTransferRange(ops.DeviceStart, address, n);
    const auto count = PlainScript::Count3(n);
    if (card)
      s.Command('g', {0, 0xF1, uint8_t(address >> 16), uint8_t(address), uint8_t(address >> 8), count[0], count[1],
                      count[2]});
    else
      s.Command('D');
    s.Pause(20);
    if (usbBlocks && !card) {
      for (uint32_t i = 0; i < n; i += 256) {
        std::vector<uint8_t> bytes;
        for (uint32_t j = 0; j < std::min<uint32_t>(256, n - i); ++j) {
          s.Host(0);
          bytes.push_back(HeldByte(address + i + j));
        }
        s.ReplyRun(bytes);
      }
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        s.Host(0);
        s.Reply(HeldByte(address + i), 100, ReplyKind::Data);
      }
    }
    s.RestoreDeviceRange(ops.DeviceStart, ops.DeviceEnd, ops.BufferStart);
  };
  auto uploadScript = [&](PlainScript& s, uint32_t address, const std::vector<uint8_t>& bytes, bool single) {
    const bool card = ops.BufferKind.IsSramCard();
    const auto n = static_cast<uint32_t>(bytes.size());
    s.SetTransferRange(ops.DeviceStart, address, n);
    const auto count = PlainScript::Count3(n);
    if (card)
      s.Command('g', {0, 0xF2, uint8_t(address >> 16), uint8_t(address), uint8_t(address >> 8), count[0], count[1],
                      count[2]});
    else
      s.Command(single ? 'u' : 'U');
    s.Pause(20);
    for (uint8_t b : bytes) s.Host(b);
    if (!single) s.Host(0);  // the closing byte
    s.RestoreDeviceRange(ops.DeviceStart, ops.DeviceEnd, ops.BufferStart);
  };

  for (int step = 0; step < 3; ++step) {
    const uint8_t pick = data[1 + step];
    const Op op = static_cast<Op>(pick % static_cast<uint8_t>(Op::Count));
    const uint8_t variant = pick / static_cast<uint8_t>(Op::Count);
    PlainScript s(times);
    // What a pass gives and what the worker must leave.
    enum class Judge { Zero, Raw100, LockRead } judge = Judge::Zero;
    bool refused = false;  // nothing may follow the pack check
    bool endsAtDeviceEnd = false;
    bool readsInto = false, compares = false;
    int idCodes = 0;  // the ID codes compared
    uint8_t lockValue = 0;
    uint32_t tAddress = 0, tCount = 0;
    bool tWindow = false;
    bool sram = ops.BufferKind.IsSramCard();
    std::function<int()> call;
    std::vector<std::string> lines;
    struct Lines final : DifferenceList {
      std::vector<std::string>* out;
      void AddLine(const std::string& l) override { out->push_back(l); }
    } list;
    list.out = &lines;
    CompareContext compare;
    compare.list = &list;
    std::vector<uint8_t> compareCopy;

    switch (op) {
      case Op::Program: {
        s.Pack();
        call = [&] { return e.ProgramDevice(nullptr, nullptr); };
        if (!zoneHeld()) {
          refused = true;
          break;
        }
        endsAtDeviceEnd = true;
        if (ops.BufferKind.IsPcMemory()) {
          s.Operate(link == kLinkCom ? 'p' : code('p'));
          writeStream(s, 185, 185, times.t.programByteUs);
          s.StreamReply(0, 55, link == kLinkCom, streamTail(), true, times.t.programByteUs, pageFrom);
          s.OnTimeout(kStatusOk, "the program stream's final status");
        } else if (ops.CurDriverId == 36 || ops.CurDriverId == 63 || ops.CurDriverId == 68) {
          // Passes until the programmer's pass status says every byte holds
          // (0), at most ten; status 1 asks for another.
          const uint32_t passes = 1 + variant % 10;
          s.Operate(code('P'));
          // Each page and the pass status follow their programming.
          const uint32_t statusMs = afterPagesMs(500, times.t.programByteUs);
          uint32_t longest = statusMs;
          // The programmer takes the byte that starts a pass as its go-on or
          // abort, a page's handshake too (its abort is the byte 1 twice),
          // and any byte as the end of the pass; the byte after a pass
          // status it reads when it gets to it. After an abort its final
          // status comes within 55 passes.
          const uint32_t abortMs = times.WaitMs(55);
          for (uint32_t pass = 1; pass <= passes; ++pass) {
            s.Host(0);
            s.AbortAnswered(abortMs);
            if (pass > 1) s.Queued();
            s.Reply(0, 55, ReplyKind::Any);
            longest = std::max(longest, smallPageReplies(s, 155, times.t.programByteUs, ReplyKind::Exact, abortMs, 1));
            s.Host(0);
            s.AnyValue();
            const bool done = pass == passes && passes < 10;
            s.ReplyWithin(done ? 0 : 1, statusMs, ReplyKind::Branch);
            s.OnTimeout(-1, "a pass status");
            if (done || pass == 10) {
              s.Host(1);
              s.Queued();
            }
          }
          s.Reply(0, 55);
          // Another path may take all ten passes.
          s.Pause(uint64_t{10 - passes} * (smallPages() + 2) * (longest + longest / 10 + 2 * times.PassMs()));
        } else if (ops.CurFamily == 0x08 || ops.CurFamily == 0x26) {
          // Cycles of a program pass and a check pass until a check pass
          // finds every page (at most four), then a closing check pass.
          // The program pass's pages and pass reply follow their
          // programming, the check pass's their check.
          const uint32_t cycles = smallPages() == 0 ? 1 : 1 + variant % 3;
          const uint32_t prog = times.t.programByteUs, check = times.t.readByteUs;
          uint32_t longest = afterPagesMs(155, prog);
          s.Operate(code('P'));
          // The programmer takes any byte as the 'U' that ends a pass, and
          // reads the closing one when it gets to it. A check page's
          // handshake is a go-on or abort byte: the abort ends the check,
          // which fails the cycle, and the next cycle's first handshake
          // (before the fourth) takes the abort byte too; the final status
          // then comes within 555 passes.
          const uint32_t abortMs = times.WaitMs(555);
          for (uint32_t cycle = 1; cycle <= cycles; ++cycle) {
            longest = std::max(longest, smallPageReplies(s, 155, prog, ReplyKind::Any));
            s.ReplyWithin(0xAA, afterPagesMs(155, prog));
            s.OnTimeout(-1, "a program pass's reply");
            s.Host('U');
            s.AnyValue();
            if (cycle < cycles) {
              s.Host(0);
              s.AbortAnswered(abortMs, 1);
              // A page failed its check: another cycle.
              s.ReplyWithin(1, times.WorkMs(155, pageWork(0, smallPages(), 8), check), ReplyKind::Branch);
            } else {
              smallPageReplies(s, 155, check, ReplyKind::Branch, abortMs, 1);
            }
          }
          smallPageReplies(s, 155, check, ReplyKind::Exact);  // the closing check pass
          s.ReplyWithin(0xAA, afterPagesMs(155, check));
          s.OnTimeout(-1, "a check pass's reply");
          s.Host('U');
          s.AnyValue();
          s.Queued();
          s.Reply(0, 555);
          s.Pause(uint64_t{4 - cycles} * (2 * smallPages() + 2) * (longest + longest / 10 + 2 * times.PassMs()));
        } else {
          s.Operate(code('P'));
          workPages(s, 555, times.t.programByteUs, -1);
        }
        break;
      }
      case Op::Read:
      case Op::Compare: {
        s.Pack();
        const bool cmp = op == Op::Compare;
        if (cmp) {
          call = [&] { return CompareDevice(e, nullptr, nullptr, compare); };
          // The compare reads its buffer range whatever ByteSelect says.
          if (uint64_t{ops.BufferStart} + length - 1 >= ops.PcBuffer.size()) {
            refused = true;
            break;
          }
          compares = true;
          if (ops.BufferKind.IsInternal()) {
            // The device read into the programmer's buffer, that buffer
            // copied into PcBuffer block by block, and compared with the
            // dialog's copy of the buffer from before.
            compareCopy.resize(ops.PcBuffer.size());
            for (std::size_t i = 0; i < compareCopy.size(); ++i)
              compareCopy[i] = static_cast<uint8_t>(HeldByte(static_cast<uint32_t>(i)) ^ (i % 7 == 0));
            compare.compareCopy = &compareCopy;
            compare.transfers = RangeTransfersFor(*r.transfers, ops);
            const uint32_t held = 128 * 1024, block = link == kLinkUsb ? 0x8000 : 0x200;
            const uint64_t bufferEnd = uint64_t{ops.BufferStart} + length - 1;
            if (bufferEnd >= held) {  // the programmer's buffer does not hold it
              refused = true;
              break;
            }
            endsAtDeviceEnd = true;
            s.Operate(code('R'));
            workPages(s, 55, times.t.readByteUs, kStatusOk, ReplyKind::Any);
            for (uint32_t a = ops.BufferStart; a <= bufferEnd; a += block) {
              const uint32_t n = std::min(block, held - a);
              downloadScript(s, a, n);
              if (std::min<uint64_t>(n, bufferEnd - a + 1) < block) break;
            }
            break;
          }
        } else {
          call = [&] { return e.ReadDevice(nullptr, nullptr); };
          if (!zoneHeld()) {
            refused = true;
            break;
          }
          readsInto = ops.BufferKind.IsPcMemory();
        }
        endsAtDeviceEnd = true;
        if (!cmp && !ops.BufferKind.IsPcMemory()) {
          s.Operate(code('R'));
          workPages(s, 55, times.t.readByteUs, kStatusOk, ReplyKind::Any);
        } else {
          const bool com = link == kLinkCom || (cmp && sram);
          s.Operate(com ? 'r' : code('r'));
          if (cmp && sram && link != kLinkCom) {
            // The card's compare runs the COM stream on whatever link.
            for (uint64_t a = ops.DeviceStart; a <= ops.DeviceEnd; ++a) {
              s.Host(0);
              s.Reply(DeviceByte(static_cast<uint32_t>(a)), 55, ReplyKind::Data);
            }
          } else {
            readStream(s, true);
          }
          s.Reply(0, 55);
          s.OnTimeout(kStatusOk, "the read stream's final status");
        }
        break;
      }
      case Op::BlankCheck:
        s.Pack();
        call = [&] { return BlankCheckDevice(e, nullptr, nullptr); };
        endsAtDeviceEnd = true;
        s.Operate(code('B'));
        workPages(s, 55, times.t.readByteUs, kStatusNotSent);
        break;
      case Op::Verify:
        s.Pack();
        call = [&] { return VerifyDevice(e, nullptr, nullptr); };
        if (!zoneHeld()) {
          refused = true;
          break;
        }
        endsAtDeviceEnd = true;
        if (!ops.BufferKind.IsPcMemory()) {
          s.Operate(code('V'));
          workPages(s, 55, times.t.readByteUs, kStatusOk);
          break;
        }
        if (link == kLinkCom) {
          s.Operate('v');
          s.Host(0xFF);
          s.Reply(0, 100, ReplyKind::Any);
        } else {
          s.Operate(code('v'));
        }
        writeStream(s, 0, 155, times.t.readByteUs);
        s.StreamReply(0, 55, false, streamTail(), true, times.t.readByteUs, pageFrom);
        s.OnTimeout(kStatusOk, "the verify stream's final status");
        break;
      case Op::Erase:
        s.Pack();
        call = [&] { return EraseDevice(e, nullptr); };
        s.Operate('E');
        s.ReplyWithin(0, times.EraseMs(record->size));
        s.OnTimeout(kStatusOk, "the erase status");
        break;
      case Op::EraseBlock:
      case Op::Block:
      case Op::EraseFull: {
        s.Pack();
        const uint8_t block = variant % 16;
        uint8_t c = 'e';
        // An erase, and the work of a named block: at most the whole device.
        uint32_t waitMs = times.EraseMs(record->size);
        if (op == Op::EraseBlock) {
          call = [&, block] { return EraseBlock(e, nullptr, block); };
        } else if (op == Op::EraseFull) {
          call = [&] { return EraseDeviceFull(e); };
        } else if (variant % 3 == 0) {
          c = 'b';
          call = [&, block] { return BlankCheckBlock(e, nullptr, block); };
          waitMs = times.WorkMs(55, record->size, times.t.readByteUs);
        } else if (variant % 3 == 1) {
          c = 'v';
          call = [&, block] { return VerifyBlock(e, nullptr, block); };
          waitMs = times.WorkMs(55, record->size, times.t.readByteUs);
        } else {
          c = 'p';
          call = [&, block] { return e.ProgramBlock(nullptr, block); };
          waitMs = times.WorkMs(555, record->size, times.t.programByteUs);
        }
        s.Operate(code(c));
        s.Pause(kParameterPauseMs);
        s.Host(op == Op::EraseFull ? 'F' : block);
        s.ReplyWithin(0, waitMs);
        s.OnTimeout(kStatusOk, "a named block's status");
        break;
      }
      case Op::LockBit: {
        s.Pack();
        const uint8_t n = variant % 9;
        if (n < 3) {
          call = [&, n] { return n == 0 ? ProgramLockBit1(e) : n == 1 ? ProgramLockBit2(e) : ProgramLockBit3(e); };
          s.Operate(code('L'));
          s.Host(static_cast<uint8_t>('0' + n));
          s.Reply(0, 100);
          s.OnTimeout(kStatusOk, "a fixed lock bit's status");
        } else {
          call = [&, n] { return ProgramLockBit(e, nullptr, static_cast<uint8_t>(n - 3)); };
          s.Operate(code('L'));
          s.Host(static_cast<uint8_t>(n - 3));
          s.ReplyWithin(0, times.CellMs());
          s.OnTimeout(kStatusOk, "a numbered lock bit's status");
        }
        s.Pause(kParameterPauseMs);
        break;
      }
      case Op::ReadLock:
        judge = Judge::LockRead;
        lockValue = Mix(variant);
        call = [&] {
          const LockBitsReading reading = ReadLockBits(e);
          return reading.answered ? (reading.bits == lockValue ? 0 : 2) : 1;
        };
        s.Operate(code('l'));
        s.Host(0);
        s.Reply(lockValue, 100, ReplyKind::Data);
        s.Reply(0, 50, ReplyKind::Optional);
        break;
      case Op::CheckId: {
        s.Pack();
        call = [&] { return CheckIdCodes(e, nullptr); };
        s.Operate('S');
        s.Reply(0, 50, ReplyKind::Any);
        const uint8_t regs[4] = {22, 31, 86, 87};
        for (int i = 0; i < 4; ++i) {
          s.Command('I', {regs[i]});
          const bool compared = i < 2 || (i == 2 && record->idByteCount >= 3) || (i == 3 && record->idByteCount == 4);
          s.Reply(record->idBytes[i], 15, compared ? ReplyKind::Exact : ReplyKind::Any);
          if (compared) idCodes = i + 1;
        }
        break;
      }
      case Op::ClockMode:
        s.Pack();
        if (variant & 8) {
          // The configuration bytes programmed: the device's status byte.
          call = [&] { return config.ProgramDeviceConfig(); };
          s.Operate('W');
          s.Reply(0, 5000);
          s.OnTimeout(kStatusOk, "the configuration's status");
          break;
        }
        judge = Judge::Raw100;
        call = [&] { return static_cast<int>(ProgramClockMode(e)); };
        s.Operate('x');
        s.ReplyWithin(0, times.CellMs());
        s.OnTimeout(kStatusOk, "the clock mode's status");
        break;
      case Op::VerifyClock:
        s.Pack();
        call = [&] { return VerifyClockMode(e); };
        s.Operate(code('t'));
        s.ReplyWithin(0x80, times.CellMs());
        s.OnTimeout(kStatusOk, "the clock mode read back");
        s.ReplyWithin(0, times.CellMs(), ReplyKind::Optional);
        break;
      case Op::Download:
      case Op::Upload: {
        // Transfers of the programmer-held buffer: the internal one unless
        // the card is in use; a block or the window, a block or one byte.
        tAddress = (variant * 0x1357u + start) & 0x3FFFF;
        tCount = 1 + (length & 0x3FF);
        if (variant & 1) tCount = length;  // now and then more than a window
        tWindow = (variant & 2) != 0;
        const uint32_t held = sram ? ops.BufferSizeBytes : 128 * 1024;
        TransferContext ctx;
        ctx.Kind = sram ? TransferBuffer::SramCard : TransferBuffer::Internal;
        ctx.Zone = {ops.DeviceStart, ops.DeviceEnd, ops.BufferStart};
        ctx.BufferBytes = held;
        if (op == Op::Upload && tWindow) tCount = 1;
        const bool sound = tCount <= TransferWindowSize && tAddress < held && tCount <= held - tAddress;
        if (op == Op::Download && tWindow)
          call = [&, ctx] { return r.transfers->DownloadWindow(ctx, tAddress, tCount); };
        else if (op == Op::Download)
          call = [&, ctx] { return r.transfers->DownloadBlock(ctx, tAddress, tCount); };
        else if (tWindow)
          call = [&, ctx] { return r.transfers->UploadByte(ctx, tAddress); };
        else
          call = [&, ctx] { return r.transfers->UploadBlock(ctx, tAddress, tCount); };
        if (!sound) {
          refused = true;
          break;
        }
        // A transfer that misses a reply anywhere says so in its box.
        const std::size_t from = s.Size();
        if (op == Op::Download) {
          downloadScript(s, tAddress, tCount);
        } else if (tWindow) {
          const uint8_t b = HeldByte(tAddress * 3);
          r.transfers->TransferWindow()[tAddress % TransferWindowSize] = b;
          uploadScript(s, tAddress, {b}, true);
        } else {
          std::vector<uint8_t> bytes(tCount);
          for (uint32_t i = 0; i < tCount; ++i)
            r.transfers->TransferWindow()[i] = bytes[i] = HeldByte(tAddress + i * 3);
          uploadScript(s, tAddress, bytes, false);
        }
        s.BoxOnTimeout(from, op == Op::Download ? "DOWNLOAD" : sram && tWindow ? "Upload data error!" : "UPLOAD");
        break;
      }
      case Op::Count: break;
    }
    if (!call) continue;
    if (refused) {
      // The pack check, and nothing after it.
      PlainScript pack(times);
      if (op != Op::Download && op != Op::Upload) pack.Pack();
      s = pack;
    }

    const std::vector<uint8_t> before = ops.PcBuffer;
    const TransferWindowBytes windowBefore = r.transfers->TransferWindow();
    r.messages.Clear();
    r.prog.Begin(s);
    passes = 0;
    escDown = false;
    pressedAt.reset();
    escFrom = !escInWaits ? 0 : step == 0 ? data[10] : step == 1 ? data[11] : 0;
    const uint32_t userEndsBefore = r.link->UserEnds();
    const uint32_t t0 = r.clock.Tick();
    const int result = call();
    const uint64_t took = r.clock.Tick() - t0;
    const bool userEnded = r.link->UserEnds() != userEndsBefore;
    escDown = false;
    pressedAt.reset();

    // Within the time the pass may take, a few sends the line refused, the
    // error address after a failure and the wait for quiet before the first
    // command.
    const uint64_t command = times.PromptMs() + times.t.quietMaxMs + times.WaitMs(15) + 200;
    // A refused send waits its bound; on USB a stream's send that ESC ended
    // leaves the programmer the bytes it may hold to work through.
    const uint64_t send = std::max(times.SendMs(), s.LongestSendMs());
    const uint64_t held =
        s.LongestSendMs() && link == kLinkUsb
            ? times.t.usbSendMs + (uint64_t{times.t.usbHeldBytes} * times.t.programByteUs + 999) / 1000
            : 0;
    const uint64_t bound = s.BoundMs() + times.t.quietLimitMs + 6 * send + held + 3 * command + 4000 + carriedMs;
    Require(took <= bound, "the operation ends within its bound", std::to_string(took) + " > " + std::to_string(bound));
    // An operation ESC ended in its first command's settle leaves the debt
    // it found standing, with its own.
    const uint64_t stillCarried = carriedMs;
    carriedMs = 0;
    if (!r.prog.Complaints().empty()) {
      std::string all;
      for (const std::string& c : r.prog.Complaints()) all += c + "; ";
      Require(false, "nothing reaches a programmer still at work, nor where it waits for its go-on or abort", all);
    }
    if (escInWaits) {
      if (userEnded) {
        // The settle of what it left owed is the next command's.
        carriedMs = stillCarried + s.BoundMs() + 2 * times.t.quietLimitMs + held + 2 * send;
        const uint32_t polled = r.clock.Tick();
        r.link->TrySettle();
        Require(r.clock.Tick() - polled <= 3 * times.PassMs(), "a poll after a wait the user ended never waits");
        Require(r.prog.Complaints().empty(), "a poll sends nothing to a programmer still at work");
      }
    }

    if (std::getenv("PROGRAMMER_OPS_TRACE"))
      std::fprintf(stderr,
                   "link %d op %d: result %d, status %d, fault %d, deviation %d, complete %d, %llu of %llu ms\n", link,
                   static_cast<int>(op), result, r.state.LinkStatus, r.prog.Fault(), r.prog.Deviation(),
                   r.prog.Complete(), static_cast<unsigned long long>(took), static_cast<unsigned long long>(bound));
    const bool fault = r.prog.Fault();
    const bool deviated = r.prog.Deviation();
    const bool pass = !fault && !deviated && !r.prog.OtherPath();
    const bool success = judge == Judge::Raw100 ? result == 0x100 : result == 0;
    if (userEnded) {
      Require(!success, "an operation ESC ended fails");
      // A transfer whose range was put back after the ended wait (once the
      // programmer had given its command up) says it in its box.
      const bool transfer = op == Op::Download || op == Op::Upload;
      if (!transfer || r.state.LinkStatus == kStatusAborted || r.messages.Shown().empty()) {
        Require(r.state.LinkStatus == kStatusAborted, "an operation ESC ended is the user's", r.prog.Missed());
        Require(FormatOperationError(r.state.LinkStatus, r.state.ErrorAddress).rfind("USER Terminated", 0) == 0,
                "an operation ESC ended says so");
      }
    } else if (refused && pass) {
      Require(r.prog.Complete(), "a refused operation stops after the pack check");
      Require(result != 0, "a refused operation fails");
    } else if (pass) {
      Require(r.prog.Complete(), "a pass is followed byte for byte and every reply taken", r.prog.Missed());
      Require(success, "a pass is a success");
      if (endsAtDeviceEnd) Require(r.state.ErrorAddress == ops.DeviceEnd, "a pass ends at DeviceEnd");
      if (readsInto)
        for (uint32_t k = 0; k < length; ++k)
          Require(ops.PcBuffer[index(k)] == DeviceByte(ops.DeviceStart + k), "the bytes read are the device's");
      if (compares) {
        std::vector<std::string> want;
        for (uint32_t k = 0; k < length; ++k) {
          const uint32_t a = ops.DeviceStart + k, b = ops.BufferStart + k;
          // The device's bytes, against the buffer (or, read through the
          // programmer's buffer, against the dialog's copy).
          const uint8_t device = compare.compareCopy ? HeldByte(b) : DeviceByte(a);
          const uint8_t buffer = compare.compareCopy ? compareCopy[b] : ops.PcBuffer[b];
          if (compare.compareCopy) Require(ops.PcBuffer[b] == device, "the programmer's buffer is copied to PcBuffer");
          if (device != buffer) want.push_back(DifferenceLine(a, device, b, buffer));
        }
        Require(lines == want, "the compare lists every difference and no other");
      }
      for (int i = 0; i < idCodes; ++i) Require(ops.IdCodes[i] == record->idBytes[i], "the ID codes are the device's");
      if (op == Op::Download)
        for (uint32_t i = 0; i < tCount; ++i)
          Require(r.transfers->TransferWindow()[tWindow ? (tAddress + i) % TransferWindowSize : i] ==
                      HeldByte(tAddress + i),
                  "the window holds the bytes sent");
    } else if (r.prog.OtherPath() && !fault && !deviated) {
      // Another path than the script's: only the bound and the buffers count.
    } else {
      std::string late;
      if (const fuzz::prog::Step* missed = r.prog.TimedOut()) {
        char text[200];
        std::snprintf(text, sizeof text, "%s %02X came after its wait of %u ms and was taken", missed->what,
                      missed->value, missed->waitMs);
        late = text;
      }
      Require(!success, "a run off the pass fails", late);
      if (!fault)
        Require(r.state.LinkStatus == kStatusAborted, "leaving the pass without a fault is an abort", r.prog.Missed());
      // A reply that did not come within its wait (without ESC) is said as
      // its wait's failure.
      if (const fuzz::prog::Step* missed = r.prog.TimedOut(); missed && data[9] == 0) {
        if (missed->timeoutStatus >= 0 && r.state.LinkStatus != missed->timeoutStatus) {
          std::fprintf(stderr, "oracle: %s %02X did not come in %u ms: LinkStatus %d (\"%s\"), expected %d (\"%s\")\n",
                       missed->what, missed->value, missed->waitMs, r.state.LinkStatus,
                       FormatOperationError(r.state.LinkStatus, r.state.ErrorAddress).c_str(), missed->timeoutStatus,
                       FormatOperationError(missed->timeoutStatus, r.state.ErrorAddress).c_str());
          Require(false, "a reply that does not come leaves its wait's status");
        }
        if (missed->timeoutBox) {
          const auto shown = r.messages.Shown();
          std::string seen;
          for (const auto& m : shown) seen += "[" + m.caption + ": " + m.text + "] ";
          Require(shown.size() == 1 && shown[0].caption == missed->timeoutBox,
                  "a transfer that misses a reply shows its box",
                  std::string("expected ") + missed->timeoutBox + ", shown " + seen);
        }
      }
    }
    // Never outside its buffer: PcBuffer changes only where a read selects.
    if (ops.PcBuffer != before) {
      std::vector<bool> selected(before.size());
      if (op == Op::Read && ops.BufferKind.IsPcMemory())
        for (uint32_t k = 0; k < length && index(k) < selected.size(); ++k) selected[index(k)] = true;
      // The internal buffer's compare copies its range into PcBuffer.
      if (op == Op::Compare && compare.compareCopy)
        for (uint32_t k = 0; k < length && ops.BufferStart + k < selected.size(); ++k)
          selected[ops.BufferStart + k] = true;
      for (std::size_t i = 0; i < before.size(); ++i)
        Require(ops.PcBuffer[i] == before[i] || selected[i], "PcBuffer changes only at the bytes a read selects");
    }
    if (op == Op::Download)
      for (std::size_t i = 0; i < windowBefore.size(); ++i) {
        const std::size_t place =
            tWindow ? (i + TransferWindowSize - tAddress % TransferWindowSize) % TransferWindowSize : i;
        Require(place < tCount || r.transfers->TransferWindow()[i] == windowBefore[i],
                "a download stays inside its places in the window");
      }
    if (r.state.LinkStatus != kStatusAborted) Require(ops.OperationBusy == 0, "the busy flag is cleared");
    ops.OperationBusy = 0;  // as the ESC hook does after an abort
  }
  return 0;
}
