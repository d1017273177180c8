// The workers' failure paths against a scripted programmer: a reply, a page
// or a block that never comes, a page that fails in the passes, a check pass
// that is not closed with 0xAA, a clock mode that does not read back. The
// script holds every byte the programmer takes, so each test also shows what
// the worker sends after the failure, and that it stops where it should.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/fake_key_state.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/device_operations.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ops/program_workers.h"
#include "programmer/ops/read_workers.h"
#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

class Counter final : public CounterField {
public:
  void DrawText(const std::string& text) override { drawn.push_back(text); }
  std::vector<std::string> drawn;
};

// The first catalogue device that matches.
std::pair<uint32_t, uint32_t> FindDevice(const std::function<bool(const DeviceTypeRecord&)>& want) {
  for (uint32_t m = 0; m < ManufacturerCount; ++m)
    for (uint32_t t = 0; t < TypeCount(m); ++t)
      if (want(*FindDeviceType(m, t))) return {m, t};
  ADD_FAILURE() << "no such device in the catalogue";
  return {0, 0};
}

const auto kPlain = [](const DeviceTypeRecord& d) { return d.family == 0 && d.size == 0x2000; };
const auto kLarge = [](const DeviceTypeRecord& d) { return d.size > 0x10000; };
const auto kPasses = [](const DeviceTypeRecord& d) { return d.driverId == 36; };
const auto kChecked = [](const DeviceTypeRecord& d) { return d.family == 0x26; };

constexpr BufferKindFlags kPcMemory{0, 0};
constexpr BufferKindFlags kSramCard{1, 0};

class ScriptedOpsBase : public LinkFixture {
protected:
  // The link of the kind, a driver in the programmer, the device and the
  // Target Zone in force.
  void Start(int32_t kind, const std::function<bool(const DeviceTypeRecord&)>& device, uint32_t start, uint32_t end,
             BufferKindFlags buffer) {
    Use(kind);
    state_.OpCodeOffset = OpCodeOffsetFor(kind);
    state_.NoDriver = 0;
    const auto [mfr, type] = FindDevice(device);
    ops_.SelectedMfr = mfr;
    ops_.SelectedType[mfr] = type;
    ops_.CurFamily = FindDeviceType(mfr, type)->family;
    ops_.CurDriverId = FindDeviceType(mfr, type)->driverId;
    ops_.BufferKind = buffer;
    ops_.AllocatePcBuffer();
    ops_.DeviceStart = start;
    ops_.DeviceEnd = end;
    ops_.BufferStart = 0;
    ops_.BufferEnd = end - start;
    engine_ = std::make_unique<OperationEngine>(*commands_, ops_, progress_, keys_);
  }
  uint8_t Code(uint8_t base) const { return static_cast<uint8_t>(base + state_.OpCodeOffset); }
  // The pack check and the operate command with the code.
  void Opens(uint8_t code) { dev_.Command('B').Reply({1}).Command('P', {code}); }
  // Milliseconds from the last byte the programmer heard to now.
  uint32_t SinceLastByte() { return Now() - dev_.HeardTimes().back(); }

  OpsState ops_;
  Progress progress_{state_};
  platform::FakeKeyState keys_;
  std::unique_ptr<OperationEngine> engine_;
  Counter counter_;
};

class ScriptedOps : public ScriptedOpsBase, public ::testing::WithParamInterface<int32_t> {
protected:
  void Start(const std::function<bool(const DeviceTypeRecord&)>& device, uint32_t start, uint32_t end,
             BufferKindFlags buffer) {
    ScriptedOpsBase::Start(GetParam(), device, start, end, buffer);
  }
};

// A page without reply: the worker stops the programmer with 1 and returns
// at once, without the final status; the blank check says so with status 3,
// which the dialog shows as the general error line.
TEST_P(ScriptedOps, APageWithoutReplyEndsTheCheckAtOnce) {
  const bool usb = GetParam() == kLinkUsb;
  const uint32_t page = usb ? 0x10000 : 0x100;
  Start(kLarge, 0, 3 * page - 1, kSramCard);
  struct Case {
    const char* name;
    uint8_t code;
    std::function<int()> run;
    int32_t status;
    std::string line;
  };
  const Case cases[] = {
      {"blank check", 'B', [&] { return BlankCheckDevice(*engine_, nullptr, &counter_); }, kStatusNotSent,
       "Error !                           "},
      {"verify", 'V', [&] { return VerifyDevice(*engine_, nullptr, &counter_); }, kStatusOk,
       usb ? "Error at 010000 !                   " : "Error at 000100 !                   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opens(Code(c.code));
    dev_.Expect({0}).Reply({0}).Expect({0}).Expect({1});  // page 1 never answers
    EXPECT_EQ(c.run(), 1);
    EXPECT_EQ(SinceLastByte(), 0u);
    EXPECT_EQ(state_.LinkStatus, c.status);
    EXPECT_EQ(FormatOperationError(state_.LinkStatus, state_.ErrorAddress), c.line);
    EXPECT_EQ(ops_.OperationBusy, 0);
    ExpectScriptDone();
  }
}

// A read byte that never comes: COM stops the programmer at once; LPT notes
// it, goes on to the next exchange point, sends 1 there and takes the final
// status; USB leaves at the block that did not come whole. The bytes that
// came stay in the buffer, the others are untouched.
TEST_P(ScriptedOps, AReadByteOrBlockThatNeverComes) {
  Start(kPlain, 0xF0, 0x1FF, kPcMemory);
  std::fill(ops_.PcBuffer.begin(), ops_.PcBuffer.begin() + 0x200, 0xEE);
  auto byteOf = [](uint32_t a) { return static_cast<uint8_t>(a ^ 0x5A); };
  Opens(Code('r'));
  uint32_t reached = 0;
  std::vector<uint32_t> stored;
  switch (GetParam()) {
    case kLinkCom:
      for (uint32_t a = 0xF0; a < 0xF5; ++a) dev_.Expect({0}).Reply({byteOf(a)});
      dev_.Expect({0}).Expect({1});
      reached = 0xF5;
      stored = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4};
      break;
    case kLinkLpt:
      for (uint32_t a = 0xF0; a <= 0xFF; ++a) {
        dev_.Expect({0});
        if (a != 0xF5) dev_.Reply({byteOf(a)});
        if (a != 0xF5) stored.push_back(a);
      }
      dev_.Expect({1}).Reply({0});  // the abort at the exchange point, then the final status
      reached = 0xFF;
      break;
    default:
      dev_.Reply(Bytes(0x0F, 0xA5));  // 0x10 asked for
      reached = 0xF0;
      break;
  }
  const uint32_t start = Now();
  EXPECT_EQ(engine_->ReadDevice(nullptr, &counter_), 1);
  EXPECT_LT(Now() - start, 10000u);
  if (GetParam() == kLinkCom) {
    EXPECT_EQ(SinceLastByte(), 0u);  // no final status
  }
  EXPECT_EQ(state_.ErrorAddress, reached);
  for (uint32_t a = 0xF0; a <= 0x1FF; ++a) {
    const bool came = std::find(stored.begin(), stored.end(), a) != stored.end();
    ASSERT_EQ(ops_.PcBuffer[a - 0xF0], came ? byteOf(a) : 0xEE) << std::hex << a;
  }
  ExpectScriptDone();
  // What was left on the line is not taken for the next command's answers.
  dev_.Command('V');
  EXPECT_EQ(link_->SendCommand('V'), kStatusOk);
  ExpectScriptDone();
}

// The passes end a page loop at its first failed page, and keep ending every
// later pass after its first page; after the tenth pass no 1 follows.
TEST_P(ScriptedOps, APageFailureInThePassesMarksEveryLaterPass) {
  Start(kPasses, 0, 0x2FF, kSramCard);
  Opens(Code('P'));
  dev_.Expect({0}).Reply({0x33});  // pass 1
  dev_.Expect({0}).Reply({0}).Expect({0}).Reply({7});  // page 1 fails
  dev_.Expect({0}).Reply({1});  // the pass status: another pass
  for (int pass = 2; pass <= 10; ++pass) {
    dev_.Expect({0}).Reply({0x33});
    dev_.Expect({0}).Reply({0});  // the first page only
    dev_.Expect({0}).Reply({1});
  }
  dev_.Reply({0});  // the final status
  EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
  EXPECT_EQ(state_.LinkStatus, kStatusOk);
  EXPECT_EQ(state_.ErrorAddress, 0u);
  EXPECT_EQ(counter_.drawn.back(), "000000");
  ExpectScriptDone();
}

// The programmer closes each pass of the checked cycles with 0xAA; anything
// else is answered with 'U' once read, and ends the run there.
TEST_P(ScriptedOps, APassNotClosedWith0xAAEndsTheCheckedCycles) {
  Start(kChecked, 0, 0x1FF, kSramCard);
  auto pages = [&] { dev_.Expect({0}).Reply({0}).Expect({0}).Reply({0}); };
  struct Case {
    const char* name;
    std::function<void()> script;
  };
  const Case cases[] = {
      {"after the program pass",
       [&] {
         pages();
         dev_.Reply({0x55}).ExpectOnceRead({'U'});
       }},
      {"after the closing check pass",
       [&] {
         pages();
         dev_.Reply({0xAA}).ExpectOnceRead({'U'});
         pages();  // the check pass
         pages();  // the closing one
         dev_.Reply({0x54}).ExpectOnceRead({'U'});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opens(Code('P'));
    c.script();
    EXPECT_EQ(engine_->ProgramDevice(nullptr, &counter_), 1);
    EXPECT_EQ(SinceLastByte(), 0u);  // nothing more is read
    EXPECT_EQ(state_.LinkStatus, kStatusOk);
    ExpectScriptDone();
  }
}

// The clock mode is set when the first of the two replies is 0x80; without
// a first reply it is neither set nor not set.
TEST_P(ScriptedOps, VerifyClockModeWantsTheFirstReply0x80) {
  Start(kPlain, 0, 0x1FFF, kPcMemory);
  struct Case {
    Bytes replies;
    int result;
  };
  const Case cases[] = {{{0x80, 0x00}, kClockModeSet},
                        {{0x81, 0x80}, kClockModeNotSet},
                        {{0x00, 0x80}, kClockModeNotSet},
                        {{}, kClockModeNoReply}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.replies));
    // Silence costs two whole waits of polling; the worker is the same on
    // every link, so once is enough.
    if (c.replies.empty() && GetParam() != kLinkCom) continue;
    Opens(Code('t'));
    if (!c.replies.empty()) dev_.Reply(c.replies);
    EXPECT_EQ(VerifyClockMode(*engine_), c.result);
    ExpectScriptDone();
  }
}

INSTANTIATE_TEST_SUITE_P(Links, ScriptedOps, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), LinkName);

// A COM verify stream whose block status never comes stops the programmer
// with 1 and ends at once, without the final status.
class ComVerify : public ScriptedOpsBase {};

TEST_F(ComVerify, ABlockStatusThatNeverComesEndsTheStream) {
  Start(kLinkCom, kPlain, 0xF0, 0x1FF, kPcMemory);
  for (uint32_t i = 0; i < 0x110; ++i) ops_.PcBuffer[i] = static_cast<uint8_t>(i * 3);
  Opens('v');
  dev_.Expect({0xFF}).Reply({0});
  dev_.Expect(Bytes(ops_.PcBuffer.begin(), ops_.PcBuffer.begin() + 0x10));
  dev_.Expect({0}).Expect({1});  // the handshake after 0xFF, no status, the abort
  EXPECT_EQ(VerifyDevice(*engine_, nullptr, &counter_), 1);
  EXPECT_EQ(SinceLastByte(), 0u);
  EXPECT_EQ(state_.ErrorAddress, 0xFFu);
  ExpectScriptDone();
}

// A USB stream block that cannot be written (the transmit queue never
// empties) ends the program or verify stream within its bound (the queue may
// take a page's work to empty: 256 bytes at 100 ms programmed, 4 ms
// checked); nothing of the data reached the programmer.
class UsbWrite : public ScriptedOpsBase, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(UsbWrite, ABlockThatCannotBeWrittenEndsTheStream) {
  Start(kLinkUsb, kPlain, 0, 0x2FF, kPcMemory);
  Opens(Code(GetParam()));
  dev_.StopTaking();
  const uint32_t start = Now();
  EXPECT_EQ(GetParam() == 'p' ? engine_->ProgramDevice(nullptr, &counter_) : VerifyDevice(*engine_, nullptr, &counter_),
            1);
  const LinkTimings& t = state_.Timings;
  EXPECT_LT(Now() - start, 10000u + 256 * (GetParam() == 'p' ? t.programByteUs : t.readByteUs) / 1000);
  EXPECT_EQ(dev_.Heard().size(), 7u);  // "AT" 'B', "AT" 'P' and the code
  EXPECT_EQ(state_.ErrorAddress, 0xFEu);  // the stream ended with its first block
  ExpectScriptDone();
}

INSTANTIATE_TEST_SUITE_P(Streams, UsbWrite, ::testing::Values(uint8_t{'p'}, uint8_t{'v'}),
                         [](const auto& info) { return info.param == 'p' ? "Program" : "Verify"; });

}  // namespace
}  // namespace zolvek::testing
