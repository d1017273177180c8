// The length of each wait, pinned on every link against a scripted
// programmer on virtual time: the reply that comes at the end of the wait is
// taken, the one a millisecond later is not. The lengths are written out in
// milliseconds, so that a wait made shorter or longer shows here.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/fake_key_state.h"
#include "platform/fake_port_access.h"
#include "platform/messages.h"
#include "programmer/link/progress.h"
#include "programmer/ops/check_workers.h"
#include "programmer/ops/device_operations.h"
#include "programmer/ops/operation_engine.h"
#include "programmer/ops/program_workers.h"
#include "programmer/ops/read_workers.h"
#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

// A link of one kind onto a fresh scripted programmer, with the operation
// engine on it: a 64 KB device (87C51RD+) whose Target Zone is all of it,
// the buffer in the programmer.
struct Bench {
  Bench(platform::VirtualClock& clock, int32_t kind) : dev(clock), lpt(dev, &port) {
    state.LinkKind = kind;
    state.OpCodeOffset = OpCodeOffsetFor(kind);
    state.NoDriver = 0;
    link = std::make_unique<ProgrammerLink>(state, ScriptedOpener(dev, 1));
    commands = std::make_unique<Commands>(*link);
    switch (kind) {
      case kLinkCom: EXPECT_EQ(link->Com().ComOpen(1), 1); break;
      case kLinkLpt:
        port.Attach(&lpt);
        link->Lpt().SetPort(&port);
        EXPECT_TRUE(link->Lpt().LptOpenLink());
        break;
      default:
        usb = std::make_unique<FakeD2xx>(&dev);
        link->Usb().SetApi(&usb->Api());
        FindUsbProgrammer(state, &usb->Api());
        EXPECT_EQ(state.UsbNotFound, 0);
        EXPECT_TRUE(link->Usb().UsbReset());
        break;
    }
    ops.SelectedMfr = 2;
    ops.SelectedType[2] = 26;
    ops.CurFamily = static_cast<uint32_t>(ops.CurrentDevice()->family);
    ops.CurDriverId = ops.CurrentDevice()->driverId;
    ops.AllocatePcBuffer();
    ops.BufferKind = {1, 1};
    ops.DeviceStart = ops.BufferStart = 0;
    ops.DeviceEnd = ops.BufferEnd = 0xFFFF;
    engine = std::make_unique<OperationEngine>(*commands, ops, progress, keys);
  }
  uint8_t Code(char c) const { return static_cast<uint8_t>(c + state.OpCodeOffset); }
  // Another device of the catalogue, with the Target Zone 0..end.
  void UseDevice(uint32_t mfr, uint32_t type, uint32_t end) {
    ops.SelectedMfr = mfr;
    ops.SelectedType[mfr] = type;
    ops.CurFamily = static_cast<uint32_t>(ops.CurrentDevice()->family);
    ops.CurDriverId = ops.CurrentDevice()->driverId;
    ops.DeviceEnd = ops.BufferEnd = end;
  }

  ScriptedProgrammer dev;
  platform::FakePortAccess port{{0x378}};
  ScriptedLptDevice lpt;
  std::unique_ptr<FakeD2xx> usb;
  LinkState state;
  std::unique_ptr<ProgrammerLink> link;
  std::unique_ptr<Commands> commands;
  OpsState ops;
  Progress progress{state};
  platform::FakeKeyState keys;
  std::unique_ptr<OperationEngine> engine;
};

class WaitBounds : public ::testing::TestWithParam<int32_t> {
protected:
  platform::VirtualClock clock_{1000};
  platform::ScopedClock scoped_{clock_};
  platform::RecordingMessages shown_;
  platform::ScopedMessages messages_{shown_};
};

// The pack check's reply wait on each link (130 passes), from which the
// quiet after it is timed.
uint32_t PackMs(int32_t kind) { return kind == kLinkUsb ? 2620 : 1310; }

TEST_P(WaitBounds, EachWaitTakesTheLastReplyWithinItAndNotTheNext) {
  const int32_t kind = GetParam();
  struct Case {
    const char* name;
    // The wait on COM, LPT and USB in ms; 0 where the link has no such wait.
    uint32_t comMs, lptMs, usbMs;
    // The script, with the reply (or the stray byte) `late` ms after the
    // wait began.
    std::function<void(Bench&, uint32_t late)> script;
    // True when the exchange succeeded.
    std::function<bool(Bench&)> run;
  };
  const Case cases[] = {
      {"pack reply (130 passes)", 1310, 1310, 2620, [](Bench& b, uint32_t late) { b.dev.Command('B').Reply({1}, late); },
       [](Bench& b) {
         uint16_t reply = 0;
         return b.commands->Pack(reply) == kStatusOk && reply == 0x101;
       }},
      {"checksum, low byte (1000 passes)", 10010, 10010, 20020,
       [](Bench& b, uint32_t late) {
         b.dev.Command('S', {0, 0, 0, 0, 1, 1}).Reply({0x34}, late).Expect({0}).Reply({0x12});
       },
       [](Bench& b) {
         uint16_t sum = 0;
         return b.commands->Checksum(0, 0x100, sum) == kStatusOk && sum == 0x1234;
       }},
      {"quiet after a failed exchange", 200, 200, 200,
       [](Bench& b, uint32_t late) { b.dev.Reply({0x55}, late).Command('T', {0x55}); },
       [](Bench& b) {
         b.link->MarkSpoiled();
         return b.commands->Mode(0x55) == kStatusOk;
       }},
      // Timed from the end of the pack wait that failed.
      {"quiet after a long wait that failed", 1000, 1000, 1000,
       [kind](Bench& b, uint32_t late) {
         b.dev.Command('B').Reply({1}, PackMs(kind) + late).Command('T', {0x55});
       },
       [](Bench& b) {
         uint16_t reply = 0;
         return b.commands->Pack(reply) == kStatusOk && reply == 0 && b.commands->Mode(0x55) == kStatusOk;
       }},
      // 20 s and 1 ms a byte of the 64 KB device.
      {"erase", 85540, 85540, 85540,
       [](Bench& b, uint32_t late) { b.dev.Command('P', {'E'}).Reply({0}, late); },
       [](Bench& b) { return EraseDeviceOp(*b.engine) == 0; }},
      {"numbered lock bit", 2000, 2000, 2000,
       [](Bench& b, uint32_t late) { b.dev.Command('P', {b.Code('L')}).Expect({4}).Reply({0}, late); },
       [](Bench& b) { return LockBitOp(*b.engine, 4) == 0; }},
      {"clock mode", 2000, 2000, 2000,
       [](Bench& b, uint32_t late) { b.dev.Command('B').Reply({1}).Command('P', {'x'}).Reply({0}, late); },
       [](Bench& b) { return ProgramClockMode(*b.engine) == 0x100; }},
      // The device's 64 KB at 4 ms a byte read or checked, and 20 ms for
      // the answer; programmed at 100 ms a byte, of a 1 KB device
      // (AT89C1051).
      {"blank check of a named block", 262170, 262170, 262180,
       [](Bench& b, uint32_t late) { b.dev.Command('P', {b.Code('b')}).Expect({0}).Reply({0}, late); },
       [](Bench& b) { return BlankCheckBlockOp(*b.engine, 0) == 0; }},
      {"programming of a named block", 102420, 102420, 102420,
       [](Bench& b, uint32_t late) { b.dev.Command('P', {b.Code('p')}).Expect({0}).Reply({0}, late); },
       [](Bench& b) {
         b.UseDevice(5, 5, 0x3FF);
         return ProgramBlockOp(*b.engine, 0) == 0;
       }},
      // USB runs a device of 64 KB or less with no page handshake.
      {"read of the whole device", 0, 0, 262180,
       [](Bench& b, uint32_t late) { b.dev.Command('P', {b.Code('R')}).Reply({0}, late); },
       [](Bench& b) { return ReadToBuffer(*b.engine, nullptr, nullptr) == 0; }},
      {"programming of the whole device", 0, 0, 102420,
       [](Bench& b, uint32_t late) { b.dev.Command('P', {b.Code('P')}).Reply({0}, late); },
       [](Bench& b) {
         b.UseDevice(5, 5, 0x3FF);
         return ProgramFromBuffer(*b.engine, nullptr, nullptr) == 0;
       }},
      // The 2 KB data EEPROM of an AT89C51ED2 at 100 ms a byte programmed.
      {"data EEPROM", 204820, 204820, 204820,
       [](Bench& b, uint32_t late) { b.dev.Command('P', {'N'}).Reply({0}, late); },
       [](Bench& b) {
         b.UseDevice(5, 31, 0xFFFF);
         return ProgramEncrOp(*b.engine) == 0;
       }},
      // A page of 256 bytes handshaken on COM and LPT: programmed at 100 ms
      // a byte, checked at 4 ms, and the answer's way back (20 ms).
      {"program page", 25620, 25620, 0,
       [](Bench& b, uint32_t late) {
         b.dev.Command('P', {b.Code('P')}).Expect({0}).Reply({0}, late).Reply({0});
       },
       [](Bench& b) {
         b.UseDevice(5, 5, 0xFF);
         return ProgramFromBuffer(*b.engine, nullptr, nullptr) == 0;
       }},
      {"blank check page", 1050, 1050, 0,
       [](Bench& b, uint32_t late) {
         b.dev.Command('P', {b.Code('B')}).Expect({0}).Reply({0}, late).Reply({0});
       },
       [](Bench& b) {
         b.UseDevice(5, 5, 0xFF);
         return BlankCheckPages(*b.engine, nullptr, nullptr) == 0;
       }},
      // On LPT the exchange after a stream's page covers the page's work
      // from its first byte (a programmer may take the handshake with the
      // page): here the bytes go out at once, so 256 bytes at 100 ms and the
      // answer's way back.
      {"exchange after a page of an LPT program stream", 0, 25620, 0,
       [](Bench& b, uint32_t late) {
         b.dev.Command('P', {b.Code('p')});
         for (uint32_t a = 0; a <= 0xFF; ++a) b.dev.Expect({b.ops.PcBuffer[a]});
         b.dev.Expect({0}).Reply({0}, late).Reply({0});
       },
       [](Bench& b) {
         b.ops.BufferKind = {0, 0};
         b.ops.DeviceEnd = b.ops.BufferEnd = 0xFF;
         return ProgramStreamLpt(*b.engine, nullptr, nullptr) == 0;
       }},
      // A COM verify stream of 255 bytes is written ahead of the
      // programmer's check: its status follows 255 bytes at 4 ms.
      {"final status of a COM verify stream", 1040, 0, 0,
       [](Bench& b, uint32_t late) {
         b.dev.Command('P', {'v', 0xFF}).Reply({0});
         for (uint32_t a = 0; a < 0xFF; ++a) b.dev.Expect({b.ops.PcBuffer[a]});
         b.dev.Reply({0}, late);
       },
       [](Bench& b) {
         b.ops.BufferKind = {0, 0};
         b.ops.DeviceEnd = b.ops.BufferEnd = 0xFE;
         return VerifyStreamCom(*b.engine, nullptr, nullptr) == 0;
       }},
      // The pass status of a device programmed in passes follows the zone
      // past its last page: 128 bytes at 100 ms (MTV012, zone 0..0x17F).
      {"pass status", 12820, 0, 0,
       [](Bench& b, uint32_t late) {
         b.dev.Command('P', {'P'}).Expect({0}).Reply({0}).Expect({0}).Reply({0}).Expect({0}).Reply({0}, late);
         b.dev.Expect({1}).Reply({0});
       },
       [](Bench& b) {
         b.UseDevice(12, 0, 0x17F);
         return ProgramFromBufferPasses(*b.engine, nullptr, nullptr) == 0;
       }},
      // After 64 KB of a program stream the exchange follows the 384 bytes
      // the USB chip may hold, at 100 ms a byte programmed.
      {"exchange after 64 KB of a program stream", 0, 0, 38420,
       [](Bench& b, uint32_t late) {
         b.dev.Command('P', {b.Code('p')});
         for (uint32_t a = 0; a <= 0xFFFF; ++a) b.dev.Expect({b.ops.PcBuffer[a]});
         b.dev.Expect({0}).Reply({0}, late).Reply({0});
       },
       [](Bench& b) {
         b.ops.BufferKind = {0, 0};
         return ProgramStreamUsb(*b.engine, nullptr, nullptr) == 0;
       }},
      // A block of a USB read stream comes as the chip is read: 2 s and
      // 256 bytes at 4 ms.
      {"block of a USB read stream", 0, 0, 3040,
       [](Bench& b, uint32_t late) {
         b.dev.Command('P', {b.Code('r')}).Reply(Bytes(256, 0x5A), late).Reply({0});
       },
       [](Bench& b) {
         b.ops.BufferKind = {0, 0};
         b.ops.DeviceEnd = b.ops.BufferEnd = 0xFF;
         return ReadStreamUsb(*b.engine, nullptr, nullptr) == 0;
       }},
      // An 8 KB stream: the programmer may still hold 640 of its bytes, at
      // 100 ms a byte programmed.
      {"final status of a program stream", 0, 0, 64020,
       [](Bench& b, uint32_t late) {
         b.dev.Command('P', {b.Code('p')});
         for (uint32_t a = 0; a < 0x2000; ++a) b.dev.Expect({b.ops.PcBuffer[a]});
         b.dev.Reply({0}, late);
       },
       [](Bench& b) {
         b.ops.BufferKind = {0, 0};
         b.ops.DeviceEnd = b.ops.BufferEnd = 0x1FFF;
         return ProgramStreamUsb(*b.engine, nullptr, nullptr) == 0;
       }},
  };
  for (const Case& c : cases) {
    const uint32_t ms = kind == kLinkCom ? c.comMs : kind == kLinkLpt ? c.lptMs : c.usbMs;
    if (ms == 0) continue;
    SCOPED_TRACE(c.name);
    for (const uint32_t late : {ms, ms + 1}) {
      SCOPED_TRACE(late);
      Bench bench(clock_, kind);
      c.script(bench, late);
      EXPECT_EQ(c.run(bench), late == ms);
      if (late == ms) {
        EXPECT_TRUE(bench.dev.Errors().empty()) << ::testing::PrintToString(bench.dev.Errors());
      }
    }
  }
}

// A USB stream's send the user ended (the programmer holds the transmit
// queue back): the next command first waits for what the programmer and its
// USB chip may still hold, 640 bytes at the pace of the operation that was
// ended, and the send's second. A program works them at 100 ms a byte, a
// verify checks them at 4 ms.
TEST_F(WaitBounds, AStreamSendTheUserEndedIsSettledAtTheOperationsOwnPace) {
  struct Case {
    const char* name;
    char code;
    std::function<int(Bench&)> run;
    uint32_t settleMs;
  };
  const Case cases[] = {
      {"program", 'p', [](Bench& b) { return ProgramStreamUsb(*b.engine, nullptr, nullptr); }, 1000 + 64000 + 20},
      {"verify", 'v', [](Bench& b) { return VerifyStreamUsb(*b.engine, nullptr, nullptr); }, 1000 + 2560 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(clock_, kLinkUsb);
    b.ops.BufferKind = {0, 0};
    b.ops.DeviceEnd = b.ops.BufferEnd = 0x1FF;
    // It takes the command, then holds the first block in the queue.
    b.dev.Command('P', {b.Code(c.code)}).StopTaking();
    int passes = 0;
    b.state.BetweenPasses = [&] { return ++passes < 2; };
    const uint32_t began = clock_.Tick();
    EXPECT_EQ(c.run(b), 1);
    EXPECT_EQ(b.state.LinkStatus, kStatusAborted);
    ASSERT_TRUE(b.link->Owes());
    b.state.BetweenPasses = nullptr;
    b.link->SendCommand('V');
    const uint32_t settled = clock_.Tick() - began;
    EXPECT_GE(settled, c.settleMs);
    // Then the quiet and a prompt that cannot go out.
    const LinkTimings& t = b.state.Timings;
    EXPECT_LE(settled, c.settleMs + t.quietLimitMs + t.usbSendMs + 200);
  }
}

// The abort byte at a USB stream's 64 KB exchange held back, and the wait
// for it ended by the user: the next command first waits for what the
// programmer and its USB chip may hold, 640 bytes at the pace of the read
// or the check (4 ms a byte), and the send's second: about 3.6 s, where the
// programming pace would hold it over a minute. A 128 KB device
// (STK6012-5V), whole.
TEST_F(WaitBounds, TheAbortByteAtA64KBExchangeIsSettledAtTheStreamsPace) {
  struct Case {
    const char* name;
    std::function<void(Bench&)> script;
    std::function<int(Bench&)> run;
  };
  const Case cases[] = {
      {"verify",
       [](Bench& b) {
         b.dev.Command('P', {b.Code('v')});
         b.dev.Expect(Bytes(b.ops.PcBuffer.begin(), b.ops.PcBuffer.begin() + 0x10000));
       },
       [](Bench& b) { return VerifyStreamUsb(*b.engine, nullptr, nullptr); }},
      {"read", [](Bench& b) { b.dev.Command('P', {b.Code('r')}).Reply(Bytes(0x10000, 0x5A)); },
       [](Bench& b) { return ReadStreamUsb(*b.engine, nullptr, nullptr); }},
  };
  const uint32_t settleMs = 1000 + 640 * 4 + 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(clock_, kLinkUsb);
    b.UseDevice(30, 1, 0x1FFFF);
    b.ops.BufferKind = {0, 0};
    // It takes the stream's first 64 KB, then holds the exchange's byte.
    c.script(b);
    b.dev.StopTaking();
    // ESC, seen at the exchange, ends every wait from then on.
    b.keys.PressAtPoll(platform::Key::Escape, 1);
    b.state.BetweenPasses = [&] { return b.keys.Polls(platform::Key::Escape) == 0; };
    EXPECT_EQ(c.run(b), 1);
    EXPECT_EQ(b.state.LinkStatus, kStatusAborted);
    EXPECT_EQ(b.ops.DeviceEnd, 0x1FFFFu);
    ASSERT_TRUE(b.link->Owes());
    b.state.BetweenPasses = nullptr;
    const uint32_t began = clock_.Tick();
    b.link->SendCommand('V');
    const uint32_t settled = clock_.Tick() - began;
    // The send's wait began a pass or two before the operation ended.
    EXPECT_GE(settled, settleMs - 100);
    // Then the quiet and a prompt that cannot go out.
    const LinkTimings& t = b.state.Timings;
    EXPECT_LE(settled, settleMs + t.quietLimitMs + t.usbSendMs + 200);
    EXPECT_TRUE(b.dev.Errors().empty()) << ::testing::PrintToString(b.dev.Errors());
  }
}

INSTANTIATE_TEST_SUITE_P(Links, WaitBounds, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), LinkName);

}  // namespace
}  // namespace zolvek::testing
