// ESC in a long wait for the programmer, on every link, against the
// simulated programmer: the wait ends as the user's ("USER Terminated", not
// an address nor a time-out), nothing reaches the programmer while it still
// works on what it was given (it would complain), and the next operation,
// started at once, first settles what the programmer still owes and then
// passes. The settling wait is bounded and ESC ends it too; a poll never
// waits for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "programmer/ops/check_workers.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ops/program_workers.h"
#include "programmer/ops/read_workers.h"
#include "programmer/ops/worker_steps.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {
namespace {

using platform::Key;

constexpr uint32_t kGraceMs = 2000;  // the front end's: ESC must outlast it in a wait
const std::string kUserTerminated = "USER Terminated                    ";

// The user as the front end sees him: ESC pressed at a tick latches the key
// (the operation's abort points see it) and, once it has stood kGraceMs,
// ends every wait of the link until the handler is back in its loop
// (Release).
class EscUser {
public:
  EscUser(LinkState& state, platform::FakeKeyState& keys) : keys_(keys) {
    state.BetweenPasses = [this] { return Between(); };
  }
  void PressAt(uint32_t tick) {
    pressAt_ = tick;
    pressedAt_.reset();
  }
  void Release() {
    pressAt_.reset();
    pressedAt_.reset();
    keys_.Clear(Key::Escape);
  }
  bool Pressed() const { return pressedAt_.has_value(); }
  // The queue is pumped (a wait's pass, a progress point): a press due by
  // now is delivered.
  void Pump() {
    const uint32_t now = platform::CurrentClock().Tick();
    if (!pressedAt_ && pressAt_ && static_cast<int32_t>(now - *pressAt_) >= 0) {
      pressedAt_ = now;
      keys_.Press(Key::Escape);
    }
  }

private:
  bool Between() {
    Pump();
    const uint32_t now = platform::CurrentClock().Tick();
    return !(pressedAt_ && now - *pressedAt_ >= kGraceMs);
  }

  platform::FakeKeyState& keys_;
  std::optional<uint32_t> pressAt_, pressedAt_;
};

struct Device {
  uint32_t mfr, type;
};
constexpr Device kEprom{0, 0};  // 8751H, the default device: 4 KB
constexpr Device k8K{1, 2};  // 8752: one device without page handshake on USB
constexpr Device k128K{30, 1};  // STK6012-5V: two 64 KB pages on USB
constexpr Device kPasses{12, 0};  // MTV012: programs in passes
constexpr Device kCycles{21, 23};  // HMS99C52: cycles closed by a check pass

// A shape of long wait: the device and zone, the chip's pace, and when ESC
// comes (ms into the operation).
struct Shape {
  const char* name;
  int32_t link;
  Device device;
  uint32_t zoneEnd;
  uint32_t readUs, programUs;
  uint32_t escMs;  // into the program; into a check or read: half of it
  bool lastPage;  // ESC in the reply to the zone's last page
  bool defaultTimings = false;  // the link's own figures, not fitted to the pace
};

std::string ShapeName(const ::testing::TestParamInfo<Shape>& info) { return info.param.name; }

// COM and LPT: 256-byte pages, an EPROM's 50 ms a byte programmed (12.8 s a
// page) and 20 ms a byte read. USB: 64 KB pages (200 us and 100 us a byte),
// and a device of 8 KB that runs with no handshake (2 ms and 1 ms a byte).
const Shape kShapes[] = {
    {"COM_FirstPage", kLinkCom, k8K, 0x1FF, 20000, 50000, 4000, false},
    {"COM_LastPage", kLinkCom, k8K, 0x1FF, 20000, 50000, 16000, true},
    {"LPT_FirstPage", kLinkLpt, k8K, 0x1FF, 20000, 50000, 4000, false},
    {"LPT_LastPage", kLinkLpt, k8K, 0x1FF, 20000, 50000, 16000, true},
    {"USB_FirstPage", kLinkUsb, k128K, 0x1FFFF, 100, 200, 4000, false},
    {"USB_LastPage", kLinkUsb, k128K, 0x1FFFF, 100, 200, 16000, true},
    {"USB_NoHandshake", kLinkUsb, k8K, 0x1FFF, 1000, 2000, 4000, false},
    // The default device at an EPROM's pace with the link's own figures: a
    // page's reply is awaited 25.6 s, the whole of 512 bytes on USB 51.2 s.
    {"COM_EpromFirstPage", kLinkCom, kEprom, 0x1FF, 2000, 50000, 4000, false, true},
    {"LPT_EpromLastPage", kLinkLpt, kEprom, 0x1FF, 2000, 50000, 16000, true, true},
    {"USB_EpromNoHandshake", kLinkUsb, kEprom, 0x1FF, 2000, 50000, 4000, false, true},
    // The last page of a device that programs in passes (its pass status and
    // final status follow) or in cycles (the pass reply, then the check).
    {"COM_PassesLastPage", kLinkCom, kPasses, 0x1FF, 20000, 50000, 16000, true},
    {"LPT_PassesLastPage", kLinkLpt, kPasses, 0x1FF, 20000, 50000, 16000, true},
    {"COM_CyclesLastPage", kLinkCom, kCycles, 0x1FF, 20000, 50000, 16000, true},
    {"LPT_CyclesLastPage", kLinkLpt, kCycles, 0x1FF, 20000, 50000, 16000, true},
    // The zone past the last page (255 bytes, 12.75 s) is programmed before
    // the pass reply: the settle waits for that reply at the programming
    // pace, and only then answers the 'U' and the check.
    {"COM_CyclesLastPageThenTail", kLinkCom, kCycles, 0x2FE, 20000, 50000, 16000, true},
    {"LPT_CyclesLastPageThenTail", kLinkLpt, kCycles, 0x2FE, 20000, 50000, 16000, true},
};

bool Is(const Device& a, const Device& b) { return a.mfr == b.mfr && a.type == b.type; }

class EscSettle : public SimOps, public ::testing::WithParamInterface<Shape> {
protected:
  void SetUp() override {
    const Shape& s = GetParam();
    const DeviceTypeRecord* r = FindDeviceType(s.device.mfr, s.device.type);
    ASSERT_NE(r, nullptr);
    sim::programmer::EngineConfig c;
    c.chip.size = r->size;
    c.chip.family = static_cast<uint8_t>(r->family);
    c.chip.driverId = static_cast<uint8_t>(r->driverId);
    c.chip.byteReadUs = s.readUs;
    c.chip.byteProgramUs = s.programUs;
    ASSERT_NO_FATAL_FAILURE(Use(s.link, c));
    ASSERT_NO_FATAL_FAILURE(LoadDriver());
    // The link's waits cover the chip's pace, whatever their defaults.
    if (!s.defaultTimings) {
      state_.Timings.readByteUs = s.readUs * 5 / 4;
      state_.Timings.programByteUs = s.programUs * 5 / 4;
    }
    ops_.SelectedMfr = s.device.mfr;
    ops_.SelectedType[s.device.mfr] = s.device.type;
    ops_.CurFamily = static_cast<uint32_t>(r->family);
    ops_.CurDriverId = r->driverId;
    HoldBufferInProgrammer();
    ASSERT_NO_FATAL_FAILURE(SetZone(0, s.zoneEnd));
    for (uint32_t i = 0; i <= s.zoneEnd; ++i) InternalBuffer()[i] = static_cast<uint8_t>(i * 7 + 1);
  }

  struct Op {
    const char* name;
    std::function<int()> run;
    uint32_t escMs;
  };
  std::vector<Op> Ops() {
    const Shape& s = GetParam();
    // With the link's own figures only the program's wait is long enough to
    // hold ESC and its grace: a page checked at the 2 ms the chip takes is
    // awaited 1 s.
    if (s.defaultTimings)
      return {{"program", [this] { return engine_->ProgramDevice(nullptr, &counter_); }, s.escMs}};
    return {
        {"blank check", [this] { return BlankCheckDevice(*engine_, nullptr, &counter_); }, s.escMs / 2},
        {"program", [this] { return engine_->ProgramDevice(nullptr, &counter_); }, s.escMs},
        {"verify", [this] { return VerifyDevice(*engine_, nullptr, &counter_); }, s.escMs / 2},
        {"read", [this] { return engine_->ReadDevice(nullptr, &counter_); }, s.escMs / 2},
    };
  }

  std::string Complaints() { return prog_->Log().ComplaintText(); }

  EscUser user_{state_, keys_};
};

TEST_P(EscSettle, EscEndsTheWaitAsTheUsersAndTheNextOperationPasses) {
  for (const Op& op : Ops()) {
    SCOPED_TRACE(op.name);
    const uint32_t start = clock_.Tick();
    user_.PressAt(start + op.escMs);
    EXPECT_EQ(op.run(), 1);
    const uint32_t took = clock_.Tick() - start;
    EXPECT_EQ(state_.LinkStatus, kStatusAborted);
    EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), kUserTerminated);
    EXPECT_TRUE(user_.Pressed());
    // The wait outlasted the abort points: it ended kGraceMs after the press.
    EXPECT_GE(took, op.escMs + kGraceMs);
    EXPECT_LE(took, op.escMs + kGraceMs + 100);
    EXPECT_TRUE(link_->Owes());
    EXPECT_EQ(ops_.OperationBusy, 1);  // until the hook hands the dialog back
    ops_.OperationBusy = 0;

    // Started at once, the same operation settles and passes.
    user_.Release();
    EXPECT_EQ(op.run(), 0);
    EXPECT_EQ(state_.LinkStatus, kStatusOk);
    EXPECT_EQ(state_.ErrorAddress, GetParam().zoneEnd);
    EXPECT_FALSE(link_->Owes());
    EXPECT_EQ(Complaints(), "");
  }
  // The aborted program left the device programmed where the programmer got
  // to; the one after it programmed all of it.
  for (uint32_t i = 0; i <= GetParam().zoneEnd; ++i)
    ASSERT_EQ(ChipMemory()[i], static_cast<uint8_t>(i * 7 + 1)) << i;
}

// Where the abandoned wait was a page's reply before the last, the programmer
// then waits for the PC's go-on/abort byte: the settle answers it with the
// abort byte, and the programmer ends its operation with its final status.
TEST_P(EscSettle, TheSettleAnswersAHandshakeWithTheAbortByte) {
  const Shape& s = GetParam();
  if (s.lastPage || (s.link == kLinkUsb && FindDeviceType(s.device.mfr, s.device.type)->size <= 0x10000))
    GTEST_SKIP() << "no handshake after the reply";
  user_.PressAt(clock_.Tick() + s.escMs);
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
  user_.Release();
  prog_->Log().Clear();
  EXPECT_EQ(commands_->BeginOperation(), 0);
  // The aborted operation ended during the settle, then came 'V'.
  EXPECT_EQ(Letters(), "PV");
  const auto op = Records('P').at(0);
  ASSERT_FALSE(op.in.empty());
  EXPECT_EQ(op.in.back(), 1) << "the abort byte";
  ASSERT_FALSE(op.out.empty());
  EXPECT_EQ(op.out.back(), sim::programmer::kStatusAborted) << "its final status";
  EXPECT_FALSE(op.abandoned);
  EXPECT_EQ(Complaints(), "");
}

// ESC in the settling wait ends it as the user's too; what the programmer
// owes stays owed, and the operation after that settles and passes.
TEST_P(EscSettle, EscEndsTheSettlingWaitAndTheDebtStays) {
  const Shape& s = GetParam();
  user_.PressAt(clock_.Tick() + s.escMs);
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
  user_.Release();
  ops_.OperationBusy = 0;
  const uint32_t start = clock_.Tick();
  user_.PressAt(start + 1000);
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
  const uint32_t took = clock_.Tick() - start;
  EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), kUserTerminated);
  EXPECT_GE(took, 1000 + kGraceMs);
  EXPECT_LE(took, 1000 + kGraceMs + 100);
  EXPECT_TRUE(link_->Owes());
  user_.Release();
  ops_.OperationBusy = 0;
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 0);
  EXPECT_EQ(Complaints(), "");
}

// A programmer that dies after ESC: the next command waits no longer than
// the rest of the abandoned wait (and the quiet and prompt after it), and
// fails as a dead link does.
TEST_P(EscSettle, ADeadProgrammerAfterEscDoesNotHoldTheNextCommandForEver) {
  const Device d = GetParam().device;
  if (Is(d, kPasses) || Is(d, kCycles)) GTEST_SKIP() << "the first wait is not a page's reply";
  sim::programmer::FaultRule silent;
  silent.kind = sim::programmer::FaultKind::Silent;
  silent.letter = 'P';
  prog_->AddFault(silent);
  // It never answers the first page: ESC comes in that wait.
  const uint32_t escMs = 4000;
  const uint32_t start = clock_.Tick();
  user_.PressAt(start + escMs);
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
  EXPECT_EQ(state_.LinkStatus, kStatusAborted);
  user_.Release();
  ops_.OperationBusy = 0;
  // The abandoned wait was the first page's reply (the whole device's status
  // on USB without handshake): the settle waits for it to its end, which
  // began after the pack check and the operate command, and no longer.
  const uint32_t waitMs = link_->WaitMs(WorkWait(*engine_, program_wait::kPage,
                                                 PageWorkBytes(*engine_, 0, engine_->PageCount()),
                                                 state_.Timings.programByteUs));
  ASSERT_GT(waitMs, escMs + kGraceMs);
  EXPECT_EQ(commands_->BeginOperation(), 1);
  EXPECT_FALSE(link_->Owes());
  EXPECT_GE(clock_.Tick() - start, waitMs);
  EXPECT_LE(clock_.Tick() - start, waitMs + 500 + state_.Timings.quietMaxMs + state_.Timings.promptMs);
  const uint32_t settled = clock_.Tick();
  // Nothing is owed now: the next command fails at once, as on a dead link.
  EXPECT_EQ(commands_->BeginOperation(), 1);
  EXPECT_LE(clock_.Tick() - settled, state_.Timings.quietMaxMs + state_.Timings.promptMs + 100);
}

// A periodic poll (the dialogs' start-key timer) while the programmer still
// owes: it takes only what has come and sends nothing else, so it never
// holds the window; once the debt is settled and the line quiet, it polls.
TEST_P(EscSettle, APollSettlesOnlyWhatHasComeAndSendsNothingMeanwhile) {
  const Shape& s = GetParam();
  user_.PressAt(clock_.Tick() + s.escMs);
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
  user_.Release();
  ops_.OperationBusy = 0;
  prog_->Log().Clear();
  prog_->PressStartKey();
  int polls = 0;
  int pressed = 0;
  while (pressed == 0 && polls < 2000) {
    const uint32_t before = clock_.Tick();
    pressed = commands_->PollStartKey();
    ++polls;
    if (link_->Owes()) {
      EXPECT_LE(clock_.Tick() - before, 100u) << "a poll waited, at poll " << polls;
      EXPECT_EQ(state_.LinkStatus, kStatusOk);
      EXPECT_EQ(Records('J').size(), 0u);
    }
    clock_.Advance(300);
  }
  EXPECT_EQ(pressed, 1);
  EXPECT_GT(polls, 1);
  EXPECT_FALSE(link_->Owes());
  EXPECT_EQ(Complaints(), "");
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 0);
  EXPECT_EQ(Complaints(), "");
}

// ESC in the last page of a device programmed in passes: the programmer
// then takes the end of the pass, sends its pass status, takes the PC's
// byte after it and sends its final status. Here it spends 1.5 s on its work
// before that status, past the quiet the settle would wait after the pass
// status: the settle awaits both statuses, so the final one is still taken
// and the next command reaches a programmer back at its prompt.
TEST_P(EscSettle, APassProgrammersFinalStatusAfterTheQuietIsStillTaken) {
  const Shape& s = GetParam();
  if (!Is(s.device, kPasses) || !s.lastPage) GTEST_SKIP() << "programs in passes, ESC in the last page";
  // Its replies: the pass's start, two pages, the pass status, the final status.
  prog_->AddFault(*sim::programmer::ParseFaultSpec("P@1#5:late:1500", nullptr));
  user_.PressAt(clock_.Tick() + s.escMs);
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
  EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), kUserTerminated);
  user_.Release();
  ops_.OperationBusy = 0;
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 0);
  EXPECT_EQ(Complaints(), "");
  const auto ops = Records('P');
  ASSERT_EQ(ops.size(), 2u);
  const uint8_t code = static_cast<uint8_t>('P' + state_.OpCodeOffset);
  EXPECT_EQ(Hex(ops[0].in), Hex({code, 0, 0, 0, 1, 1})) << "the pass, its end and the PC's byte after it";
  // One pass held every byte: pass status 0, and the final status.
  EXPECT_EQ(Hex(ops[0].out), Hex({0, 0, 0, 0, 0}));
}

// ESC in the fourth cycle of a device whose check fails every cycle (a weak
// cell at 0x120), which ends its cycles at that check: in the wait for the
// last program page's reply the settle takes that reply and the pass reply,
// then answers the 'U' and the check's first handshake; in the wait for the
// first check page's reply, it answers the second page's handshake. One abort
// byte more would reach a programmer that is done, at its prompt.
TEST_P(EscSettle, InTheFourthCycleTheSettleEndsTheFailedCheck) {
  const Shape& s = GetParam();
  if (!Is(s.device, kCycles) || !s.lastPage) GTEST_SKIP() << "programs in cycles";
  // Presses ESC as a counter text is drawn for the fourth time.
  class EscAtFourth final : public CounterField {
  public:
    EscAtFourth(EscUser& user, std::string text) : user_(user), text_(std::move(text)) {}
    void DrawText(const std::string& text) override {
      if (text == text_ && ++seen_ == 4) user_.PressAt(platform::CurrentClock().Tick());
    }

  private:
    EscUser& user_;
    std::string text_;
    int seen_ = 0;
  };
  auto Last = [](const Bytes& b, std::size_t n) {
    return Bytes(b.end() - static_cast<std::ptrdiff_t>(std::min(n, b.size())), b.end());
  };
  char lastPage[16];
  std::snprintf(lastPage, sizeof lastPage, "%06X", ((s.zoneEnd + 1) / 0x100 - 1) * 0x100);
  struct Case {
    const char* name;
    std::string drawn;  // the page whose reply ESC comes in (12.8 s; a check page 5.12 s)
    Bytes in, out;  // the last bytes each way of the operation ESC ended
  };
  const Case cases[] = {
      {"last program page", lastPage, {0, 1, 1}, {0, 0xAA, sim::programmer::kStatusFailed}},
      {"first check page", "000000  ", {'U', 0, 1}, {0xAA, 0, sim::programmer::kStatusFailed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prog_->Log().Clear();
    // The weak cell does not take its byte (what the program before left
    // there is erased).
    ChipMemory()[0x120] = 0xFF;
    prog_->AddFault(*sim::programmer::ParseFaultSpec("*:failat:0x120", nullptr));
    EscAtFourth counter(user_, c.drawn);
    EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter), 1);
    EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), kUserTerminated);
    EXPECT_TRUE(link_->Owes());
    user_.Release();
    ops_.OperationBusy = 0;
    prog_->ClearFaults();
    EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 0);
    EXPECT_EQ(state_.ErrorAddress, s.zoneEnd);
    EXPECT_EQ(Complaints(), "");
    const auto ops = Records('P');
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(Hex(Last(ops[0].in, c.in.size())), Hex(c.in));
    EXPECT_EQ(Hex(Last(ops[0].out, c.out.size())), Hex(c.out));
    EXPECT_EQ(ChipMemory()[0x120], InternalBuffer()[0x120]);
  }
}

// A zone of cycles within one page (255 bytes, 12.75 s programmed): ESC in
// the wait for the pass reply. The check then has no page and passes, the
// closing check checks the zone and sends its pass reply, and the closing
// 'U' brings the final status: the settle sends two abort bytes for the two
// 'U's and takes both replies, and none reaches the programmer at its prompt.
// (On LPT the second would wait for the zone's check, longer than a settle's
// abort byte is given to go out.)
TEST_P(EscSettle, CyclesWithoutPagesAreSettledAtTheClosingU) {
  const Shape& s = GetParam();
  if (!Is(s.device, kCycles) || s.zoneEnd != 0x1FF || s.link == kLinkLpt) GTEST_SKIP() << "programs in cycles, COM";
  ASSERT_NO_FATAL_FAILURE(SetZone(0, 0xFE));
  user_.PressAt(clock_.Tick() + 2000);
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
  EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), kUserTerminated);
  EXPECT_TRUE(link_->Owes());
  user_.Release();
  ops_.OperationBusy = 0;
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 0);
  EXPECT_EQ(state_.ErrorAddress, 0xFEu);
  EXPECT_EQ(Complaints(), "");
  const auto ops = Records('P');
  ASSERT_EQ(ops.size(), 2u);
  const uint8_t code = static_cast<uint8_t>('P' + state_.OpCodeOffset);
  EXPECT_EQ(Hex(ops[0].in), Hex({code, 1, 1}));
  EXPECT_EQ(Hex(ops[0].out), Hex({0xAA, 0xAA, 0}));
}

INSTANTIATE_TEST_SUITE_P(Shapes, EscSettle, ::testing::ValuesIn(kShapes), ShapeName);


// The streams from and to the PC's buffer (8 KB, 32 KB on USB) at a pace the
// streams' waits cover: a wait the user ends in the middle of one is his too (the
// programmer is then left awaiting data, and gives the command up), and the
// operation after it passes.
class EscInStream : public SimOpsEveryLink {};

// The counter field, drawn at the streams' progress points, where the
// windows repaint and a press is delivered too.
class PumpingCounter final : public CounterField {
public:
  explicit PumpingCounter(EscUser& user) : user_(user) {}
  void DrawText(const std::string&) override { user_.Pump(); }

private:
  EscUser& user_;
};

// A stream operation, by name.
struct StreamOp {
  const char* name;
  std::function<int()> run;
};

TEST_P(EscInStream, EscInAStreamIsTheUsersAndTheNextOperationPasses) {
  sim::programmer::ChipParams chip;
  chip.size = GetParam() == kLinkUsb ? 0x8000 : 0x2000;
  // Slow enough that each wait runs in several passes, where ESC is seen.
  chip.byteProgramUs = GetParam() == kLinkUsb ? 500 : 20000;
  chip.byteReadUs = GetParam() == kLinkUsb ? 200 : 5000;
  ASSERT_NO_FATAL_FAILURE(UseWithDriver(GetParam(), chip));
  const uint32_t end = chip.size - 1;
  ASSERT_NO_FATAL_FAILURE(SetZone(0, end));
  for (uint32_t i = 0; i <= end; ++i) ops_.PcBuffer[i] = static_cast<uint8_t>(i * 7 + 1);
  EscUser user(state_, keys_);
  PumpingCounter counter(user);
  const StreamOp streams[] = {
      {"program", [&] { return engine_->ProgramDevice(nullptr, &counter); }},
      {"verify", [&] { return VerifyDevice(*engine_, nullptr, &counter); }},
      {"read", [&] { return engine_->ReadDevice(nullptr, &counter); }},
  };
  for (const StreamOp& op : streams) {
    SCOPED_TRACE(op.name);
    const uint32_t start = clock_.Tick();
    user.PressAt(start + 3000);
    EXPECT_EQ(op.run(), 1);
    EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), kUserTerminated);
    EXPECT_LE(clock_.Tick() - start, 3000 + kGraceMs + 2000);
    ops_.OperationBusy = 0;
    user.Release();
    EXPECT_EQ(op.run(), 0);
    EXPECT_EQ(state_.LinkStatus, kStatusOk);
    EXPECT_EQ(prog_->Log().ComplaintText(), "");
  }
  EXPECT_EQ(ChipMemory()[end], ops_.PcBuffer[end]);
}

// A programmer that takes a stream's page before it programs it holds the
// next byte back for the page's work (an EPROM's 12.8 s): ESC in that send
// is the user's, the next command waits until the programmer is done with
// what it took, and the program after it passes.
TEST_P(EscInStream, EscInASendHeldBackForAPagesWorkIsTheUsersAndTheNextProgramPasses) {
  if (GetParam() == kLinkCom) GTEST_SKIP() << "a COM send does not wait";
  sim::programmer::EngineConfig config;
  config.chip.size = 0x1000;
  config.chip.byteProgramUs = 50000;
  config.streamByPages = true;
  ASSERT_NO_FATAL_FAILURE(Use(GetParam(), config));
  ASSERT_NO_FATAL_FAILURE(LoadDriver());
  ASSERT_NO_FATAL_FAILURE(SetZone(0, 0xFFF));
  for (uint32_t i = 0; i <= 0xFFF; ++i) ops_.PcBuffer[i] = static_cast<uint8_t>(i * 7 + 1);
  EscUser user(state_, keys_);
  PumpingCounter counter(user);
  const uint32_t start = clock_.Tick();
  user.PressAt(start + 3000);
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter), 1);
  EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), kUserTerminated);
  EXPECT_LE(clock_.Tick() - start, 3000 + kGraceMs + 100);
  ops_.OperationBusy = 0;
  user.Release();
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter), 0);
  EXPECT_EQ(state_.LinkStatus, kStatusOk);
  EXPECT_EQ(prog_->Log().ComplaintText(), "");
  EXPECT_EQ(ChipMemory()[0xFFF], ops_.PcBuffer[0xFFF]);
}

// ESC 2 s into a stream whose programmer takes a page and the handshake
// behind it before it works on the page: the abort byte goes out at the next
// exchange and the programmer sends its final status only once it has worked
// through the page it holds. The aborted operation takes that status, so the
// programmer is back at its prompt, and the operations started at once after
// it pass, with the link's own figures. On COM and LPT a small chip (an
// AT89C2051, 2 KB, 5 ms a byte programmed, 1.5 ms read); on USB, whose
// exchange comes after 64 KB, a 128 KB device at 20 us a byte and ESC 1 s
// into it.
TEST_P(EscInStream, TheFinalStatusAfterAnAbortFollowsThePageTheProgrammerHolds) {
  const bool usb = GetParam() == kLinkUsb;
  const Device device = usb ? k128K : Device{5, 4};
  const DeviceTypeRecord* r = FindDeviceType(device.mfr, device.type);
  ASSERT_NE(r, nullptr);
  sim::programmer::EngineConfig config;
  config.chip.size = r->size;
  config.chip.family = static_cast<uint8_t>(r->family);
  config.chip.driverId = static_cast<uint8_t>(r->driverId);
  config.chip.byteProgramUs = usb ? 20 : 5000;
  config.chip.byteReadUs = usb ? 20 : 1500;
  config.streamByPages = true;
  config.handshakeWithPage = true;
  ASSERT_NO_FATAL_FAILURE(Use(GetParam(), config));
  ASSERT_NO_FATAL_FAILURE(LoadDriver());
  ops_.SelectedMfr = device.mfr;
  ops_.SelectedType[device.mfr] = device.type;
  ops_.CurFamily = static_cast<uint32_t>(r->family);
  ops_.CurDriverId = r->driverId;
  const uint32_t end = r->size - 1;
  ASSERT_NO_FATAL_FAILURE(SetZone(0, end));
  for (uint32_t i = 0; i <= end; ++i) ops_.PcBuffer[i] = static_cast<uint8_t>(i * 7 + 1);
  EscUser user(state_, keys_);
  PumpingCounter counter(user);
  const StreamOp program{"program", [&] { return engine_->ProgramDevice(nullptr, &counter); }};
  const StreamOp verify{"verify", [&] { return VerifyDevice(*engine_, nullptr, &counter); }};
  const StreamOp read{"read", [&] { return engine_->ReadDevice(nullptr, &counter); }};
  const StreamOp* const pairs[][2] = {{&program, &program}, {&program, &verify}, {&verify, &verify},
                                      {&read, &read}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(::testing::Message() << pair[0]->name << ", then " << pair[1]->name);
    prog_->Log().Clear();
    user.PressAt(clock_.Tick() + (usb ? 1000 : 2000));
    EXPECT_EQ(pair[0]->run(), 1);
    EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), kUserTerminated);
    EXPECT_FALSE(link_->Owes()) << "the final status was left to the next command";
    const auto op = LastOperate();
    ASSERT_FALSE(op.out.empty());
    EXPECT_EQ(op.out.back(), sim::programmer::kStatusAborted);
    ops_.OperationBusy = 0;
    user.Release();
    EXPECT_EQ(pair[1]->run(), 0) << FormatOperationError(state_.LinkStatus, state_.ErrorAddress);
    EXPECT_EQ(state_.ErrorAddress, end);
    EXPECT_EQ(prog_->Log().ComplaintText(), "");
  }
  for (uint32_t i = 0; i <= end; ++i) ASSERT_EQ(ChipMemory()[i], ops_.PcBuffer[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Links, EscInStream, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
