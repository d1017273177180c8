// The operations behind 'P' and the chip model's rules, exchange by exchange.
#include <gtest/gtest.h>

#include "tests/sim/programmer/sim_test_util.h"

namespace sim::programmer {
namespace {

using test::Bytes;
using test::SimHost;

constexpr uint8_t kCom = 0x00, kUsb = 0x40, kLpt = 0x80;

EngineConfig ChipOf(uint32_t size, uint8_t family = 0x01, uint8_t driverId = 0x01) {
  EngineConfig c;
  c.chip.size = size;
  c.chip.family = family;
  c.chip.driverId = driverId;
  return c;
}

class Ops : public ::testing::Test {
protected:
  void Start(const EngineConfig& config) {
    host_ = std::make_unique<SimHost>(config);
    host_->LoadDriver();
  }
  SimHost& H() { return *host_; }
  // Fills the internal buffer with a pattern from `at` on.
  void Pattern(uint32_t at, uint32_t n) {
    H().Prog().Access([&](Engine& e) {
      for (uint32_t i = 0; i < n; ++i) e.InternalBuffer()[at + i] = static_cast<uint8_t>(i * 13 + 1);
    });
  }
  uint8_t ChipByte(uint32_t a) {
    uint8_t v = 0;
    H().Prog().Access([&](Engine& e) { v = e.GetChip().Memory()[a]; });
    return v;
  }
  uint32_t StopAddress() {
    uint32_t a = 0;
    H().Prog().Access([&](Engine& e) {
      auto& r = e.Registers();
      a = r[24] << 16 | r[11] << 8 | r[10];
    });
    return a;
  }
  // 'P', the code; then n reply bytes.
  // (Waiting for a reply that is not due would let the firmware give the
  // command up, as a host that went away.)
  Bytes Operate(int code, size_t n = 0) { return H().Command('P', {static_cast<uint8_t>(code)}, n, 20000); }
  // The handshake of a page and its reply.
  Bytes Page(uint8_t hs = 0) { return H().Say({hs}, 1, 5000); }

  std::unique_ptr<SimHost> host_;
};

TEST_F(Ops, ProgramFromBufferOnLptPacesTwoPagesThenDoesTheTail) {
  Start(ChipOf(0x2000));
  Pattern(0x100, 0x120);
  H().SetZone(0x1F0, 0x30F, 0x100);
  Operate('P' + kLpt);
  EXPECT_TRUE(H().Read(1, 0).empty());
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Read(1, 5000), Bytes{0});  // final status after the tail 0x300-0x30F
  EXPECT_EQ(ChipByte(0x1F0), 1);
  EXPECT_EQ(ChipByte(0x30F), static_cast<uint8_t>(0x11F * 13 + 1));
  EXPECT_EQ(ChipByte(0x1EF), 0xFF);
  EXPECT_EQ(ChipByte(0x310), 0xFF);
  EXPECT_EQ(StopAddress(), 0x30Fu);
}

TEST_F(Ops, EachPageTakesTheDevicesTime) {
  Start(ChipOf(0x2000));
  H().SetZone(0, 0xFF);
  Operate('P' + kCom);
  H().Write({0});
  // 256 bytes at 100 us each: the reply is not there before 25.6 ms.
  EXPECT_TRUE(H().Read(1, 25).empty());
  EXPECT_EQ(H().Read(1, 2), Bytes{0});
}

TEST_F(Ops, SmallDeviceOnUsbHasNoPageHandshake) {
  Start(ChipOf(0x10000));
  H().SetZone(0, 0xFFFF);
  EXPECT_EQ(Operate('P' + kUsb, 1), Bytes{0});
  EXPECT_EQ(H().Prog().Log().Records().back().summary.find("0 pages") != std::string::npos, true);
}

TEST_F(Ops, AFailedPageIsFollowedByTheFinalStatusAndTheAddress) {
  Start(ChipOf(0x2000));
  H().Prog().Access([](Engine& e) {
    e.GetChip().Memory()[0x123] = 0x0F;
    e.InternalBuffer()[0x123] = 0xF0;
  });
  H().SetZone(0, 0x2FF);
  Operate('P' + kLpt);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Say({0}, 2, 5000), (Bytes{kStatusFailed, kStatusFailed}));
  EXPECT_EQ(StopAddress(), 0x123u);
  EXPECT_EQ(ChipByte(0x123), 0x00);  // bits only cleared
}

TEST_F(Ops, AWeakCellFailsAtItsAddress) {
  Start(ChipOf(0x2000));
  std::string error;
  H().Prog().AddFault(*ParseFaultSpec("*:failat:0x1234", &error));
  Pattern(0, 0x2000);
  H().SetZone(0x1200, 0x12FF, 0x1200);
  Operate('P' + kCom);
  EXPECT_EQ(H().Say({0}, 2, 5000), (Bytes{kStatusFailed, kStatusFailed}));
  EXPECT_EQ(StopAddress(), 0x1234u);
}

TEST_F(Ops, TheHostsOneAtAHandshakeAbortsWithTheFinalStatus) {
  Start(ChipOf(0x2000));
  H().SetZone(0, 0x3FF);
  Operate('B' + kLpt);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(Page(1), Bytes{kStatusAborted});
  EXPECT_EQ(H().Command('B', {}, 1), Bytes{0x01});  // back at the prompt
}

TEST_F(Ops, BlankCheckReportsTheFirstNonBlankByteOfPageThree) {
  Start(ChipOf(0x2000));
  H().Prog().Access([](Engine& e) { e.GetChip().Memory()[0x2A7] = 0x7F; });
  H().SetZone(0, 0x1FFF);
  Operate('B' + kCom);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Say({0}, 2, 5000), (Bytes{kStatusFailed, kStatusFailed}));
  EXPECT_EQ(H().Command('I', {10}, 1), Bytes{0xA7});
  EXPECT_EQ(H().Command('I', {11}, 1), Bytes{0x02});
  EXPECT_EQ(H().Command('I', {24}, 1), Bytes{0x00});
}

TEST_F(Ops, ReadThenVerifyFromBufferAndALockedChipRefuses) {
  Start(ChipOf(0x1000));
  H().Prog().Access([](Engine& e) {
    for (uint32_t i = 0; i < 0x1000; ++i) e.GetChip().Memory()[i] = static_cast<uint8_t>(i >> 4);
  });
  H().SetZone(0, 0x1FF, 0x4000);
  Operate('R' + kLpt);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Say({0}, 2), (Bytes{0, 0}));
  uint8_t b = 0;
  H().Prog().Access([&](Engine& e) { b = e.InternalBuffer()[0x4000 + 0x1F5]; });
  EXPECT_EQ(b, 0x1F);
  Operate('V' + kLpt);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Say({0}, 2), (Bytes{0, 0}));

  H().Prog().Access([](Engine& e) { e.GetChip().ProgramLockBit(1); });
  Operate('R' + kLpt);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Say({0}, 2), (Bytes{0, kStatusLocked}));
  Operate('V' + kLpt);
  EXPECT_EQ(Page(), Bytes{kStatusLocked});
}

TEST_F(Ops, ProgramStreamOnComAcknowledgesEveryByteAndEveryPage) {
  Start(ChipOf(0x2000));
  H().SetZone(0x0FE, 0x101);
  Operate('p' + kCom);
  EXPECT_EQ(H().Say({0x11}, 1), Bytes{0});
  EXPECT_EQ(H().Say({0x22}, 1), Bytes{0});  // 0x0FF: then the page exchange
  EXPECT_EQ(H().Say({0}, 1), Bytes{0});
  EXPECT_EQ(H().Say({0x33}, 1), Bytes{0});
  EXPECT_EQ(H().Say({0x44}, 2), (Bytes{0, 0}));  // the last byte, then the final status
  EXPECT_EQ(ChipByte(0x0FF), 0x22);
  EXPECT_EQ(ChipByte(0x101), 0x44);
}

TEST_F(Ops, ProgramStreamOnLptReportsAFailureAtTheNextBoundary) {
  Start(ChipOf(0x2000));
  H().Prog().Access([](Engine& e) { e.GetChip().Memory()[0x10] = 0x00; });
  H().SetZone(0, 0x1FF);
  Operate('p' + kLpt);
  Bytes data(256, 0x5A);
  EXPECT_TRUE(H().Say(data, 1, 0).empty());  // unacknowledged
  EXPECT_EQ(H().Say({0}, 2, 100), (Bytes{kStatusFailed, kStatusFailed}));
  EXPECT_EQ(StopAddress(), 0x10u);
}

// A programmer that takes a stream's page before it works on it takes the
// page's 256 bytes whole: none is programmed before the last has come.
TEST_F(Ops, AStreamTakenByPagesWaitsForThePageWhole) {
  EngineConfig c = ChipOf(0x2000);
  c.chip.byteProgramUs = 10000;
  c.streamByPages = true;
  Start(c);
  H().SetZone(0, 0x1FF);
  Operate('p' + kLpt);
  EXPECT_TRUE(H().Say(Bytes(255, 0x5A), 1, 500).empty());
  EXPECT_EQ(ChipByte(0), 0xFF) << "programmed before its page was whole";
  EXPECT_TRUE(H().Say({0x5A}, 1, 3000).empty());
  EXPECT_EQ(ChipByte(0), 0x5A);
  EXPECT_EQ(ChipByte(0xFF), 0x5A);
  EXPECT_EQ(ChipByte(0x100), 0xFF);
}

// One that takes the handshake with the page answers it, an abort with its
// final status, only once the page is programmed.
TEST_F(Ops, AHandshakeTakenWithItsPageIsAnsweredAfterThePagesWork) {
  EngineConfig c = ChipOf(0x2000);
  c.chip.byteProgramUs = 10000;
  c.streamByPages = true;
  c.handshakeWithPage = true;
  Start(c);
  H().SetZone(0, 0x2FF);
  Operate('p' + kLpt);
  EXPECT_TRUE(H().Say(Bytes(255, 0x5A), 1, 500).empty());
  EXPECT_EQ(ChipByte(0), 0xFF) << "programmed before its page was whole";
  EXPECT_TRUE(H().Say({0x5A}, 1, 500).empty());
  EXPECT_EQ(ChipByte(0), 0xFF) << "programmed before the page's handshake came";
  EXPECT_EQ(H().Say({0}, 1, 3000), Bytes{0});
  EXPECT_EQ(ChipByte(0), 0x5A);
  EXPECT_EQ(ChipByte(0xFF), 0x5A);
  EXPECT_EQ(ChipByte(0x100), 0xFF);
  // The next page and an abort: the final status follows the page's work.
  EXPECT_TRUE(H().Say(Bytes(256, 0xA5), 1, 500).empty());
  EXPECT_TRUE(H().Say({1}, 1, 2000).empty()) << "answered before the page it holds was programmed";
  EXPECT_EQ(H().Say({}, 1, 1000), Bytes{kStatusAborted});
  EXPECT_EQ(ChipByte(0x1FF), 0xA5);
  EXPECT_EQ(ChipByte(0x200), 0xFF);
}

TEST_F(Ops, ProgramStreamOnUsbExchangesEvery64KB) {
  Start(ChipOf(0x20000));
  H().SetZone(0, 0x1FFFF);
  Operate('p' + kUsb);
  EXPECT_TRUE(H().Say(Bytes(0x10000, 0xA5), 1, 0).empty());
  EXPECT_EQ(H().Say({0}, 1, 10000), Bytes{0});
  EXPECT_EQ(H().Say(Bytes(0x10000, 0x5A), 1, 0), Bytes{});
  EXPECT_EQ(H().Say({0}, 2, 10000), (Bytes{0, 0}));
  EXPECT_EQ(ChipByte(0x1FFFF), 0x5A);
}

TEST_F(Ops, ReadStreamsOnEachLink) {
  Start(ChipOf(0x2000));
  H().Prog().Access([](Engine& e) {
    for (uint32_t i = 0; i < 0x2000; ++i) e.GetChip().Memory()[i] = static_cast<uint8_t>(i);
  });
  // USB: the bytes come unasked, 0x10 to 0x20 is one block of 17.
  H().SetZone(0x10, 0x20);
  Bytes usb = Operate('r' + kUsb, 18);
  ASSERT_EQ(usb.size(), 18u);
  EXPECT_EQ(usb[0], 0x10);
  EXPECT_EQ(usb[16], 0x20);
  EXPECT_EQ(usb[17], 0);  // final status
  // COM: one request, one byte; ESC at the third address.
  H().SetZone(0x100, 0x1FF);
  Operate('r' + kCom);
  EXPECT_EQ(H().Say({0}, 1), Bytes{0x00});
  EXPECT_EQ(H().Say({0}, 1), Bytes{0x01});
  EXPECT_EQ(H().Say({1}, 1), Bytes{kStatusAborted});
  // LPT: the exchange after 0x1FF.
  H().SetZone(0x1FE, 0x200);
  Operate('r' + kLpt);
  EXPECT_EQ(H().Say({0}, 1), Bytes{0xFE});
  EXPECT_EQ(H().Say({0}, 1), Bytes{0xFF});
  EXPECT_EQ(H().Say({0}, 1), Bytes{0});
  EXPECT_EQ(H().Say({0}, 2), (Bytes{0x00, 0}));
}

TEST_F(Ops, VerifyStreamOnComTakesTheMarkerAndReportsTheMismatch) {
  Start(ChipOf(0x2000));
  H().SetZone(0, 0x1FF);
  EXPECT_EQ(H().Command('P', {'v', 0xFF}, 1), Bytes{0});
  Bytes expected(256, 0xFF);
  expected[0x42] = 0x00;
  EXPECT_TRUE(H().Say(expected, 1, 0).empty());
  EXPECT_EQ(H().Say({0}, 2), (Bytes{kStatusFailed, kStatusFailed}));
  EXPECT_EQ(StopAddress(), 0x42u);
}

TEST_F(Ops, BlockOperationsTakeTheirNumberAfterThePause) {
  EngineConfig c = ChipOf(0x8000);
  c.chip.eraseKind = 3;  // three blocks of 0x8000 / 3
  Start(c);
  H().SetZone(0, 0x7FFF);
  Pattern(0, 0x8000);
  Operate('p' + kLpt);
  H().Clock().Advance(60);
  EXPECT_EQ(H().Say({1}, 1, 10000), Bytes{0});
  uint32_t first = 0, last = 0;
  H().Prog().Access([&](Engine& e) { e.GetChip().BlockRange(1, &first, &last); });
  EXPECT_EQ(ChipByte(first), static_cast<uint8_t>(first * 13 + 1));
  EXPECT_EQ(ChipByte(first - 1), 0xFF);
  Operate('b' + kLpt);
  H().Clock().Advance(60);
  EXPECT_EQ(H().Say({0}, 1, 10000), Bytes{0});
  Operate('b' + kLpt);
  H().Clock().Advance(60);
  EXPECT_EQ(H().Say({1}, 1, 10000), Bytes{kStatusFailed});
  Operate('v' + kLpt);
  H().Clock().Advance(60);
  EXPECT_EQ(H().Say({1}, 1, 10000), Bytes{0});
  Operate('e' + kLpt);
  H().Clock().Advance(60);
  EXPECT_EQ(H().Say({1}, 1, 10000), Bytes{0});
  EXPECT_EQ(ChipByte(first), 0xFF);
  Operate('e' + kLpt);
  H().Clock().Advance(60);
  EXPECT_EQ(H().Say({9}, 1, 10000), Bytes{kStatusBadParameter});
}

TEST_F(Ops, EraseLockBitsIdClockModeAndConfiguration) {
  EngineConfig c = ChipOf(0x2000);
  c.chip.hasClockMode = true;
  c.chip.idBytes = {0x1E, 0x52, 0x06, 0xFF};
  Start(c);
  H().Prog().Access([](Engine& e) { e.GetChip().Memory()[5] = 0; });
  EXPECT_EQ(Operate('E', 1), Bytes{0});
  EXPECT_EQ(ChipByte(5), 0xFF);

  Operate('L' + kLpt);
  H().Clock().Advance(60);
  EXPECT_EQ(H().Say({'1'}, 1), Bytes{0});
  EXPECT_EQ(H().Command('P', {'l' + kLpt, 0}, 2), (Bytes{0x02, 0x00}));
  Operate('L' + kLpt);
  H().Clock().Advance(60);
  EXPECT_EQ(H().Say({7}, 1), Bytes{kStatusBadParameter});

  EXPECT_EQ(Operate('S', 1), Bytes{0});
  EXPECT_EQ(H().Command('I', {22}, 1), Bytes{0x1E});
  EXPECT_EQ(H().Command('I', {31}, 1), Bytes{0x52});
  EXPECT_EQ(H().Command('I', {86}, 1), Bytes{0x06});
  EXPECT_EQ(H().Command('I', {87}, 1), Bytes{0xFF});
  std::string error;
  H().Prog().AddFault(*ParseFaultSpec("*:chipid:1E5106", &error));
  EXPECT_EQ(Operate('S', 1), Bytes{0});
  EXPECT_EQ(H().Command('I', {31}, 1), Bytes{0x51});
  EXPECT_EQ(H().Command('I', {87}, 1), Bytes{0xFF});

  EXPECT_EQ(Operate('t' + kUsb, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Operate('x', 1), Bytes{0});
  EXPECT_EQ(Operate('t' + kUsb, 2), (Bytes{0x80, 0x00}));

  H().SetReg(95, 0xA1);
  H().SetReg(96, 0xB2);
  H().SetReg(97, 0xC3);
  EXPECT_EQ(Operate('W', 1), Bytes{0});  // bare: after 20 ms without '1' or '2'
  H().SetReg(95, 0);
  EXPECT_EQ(Operate('O', 1), Bytes{0});
  EXPECT_EQ(H().Command('I', {95}, 1), Bytes{0xA1});
  EXPECT_EQ(H().Command('P', {'W' + kLpt, '1'}, 1), Bytes{0});
  EXPECT_EQ(H().Command('P', {'W', '2'}, 1), Bytes{0});
  EXPECT_NE(H().Last().summary.find("fuse 2"), std::string::npos);
  // The serial fuse: bit 0 set means serial programming is disabled.
  EXPECT_EQ(Operate('D', 1), Bytes{0});
  EXPECT_EQ(Operate('G', 1), Bytes{0});
  EXPECT_EQ(H().Command('I', {2}, 1), Bytes{0x01});
  EXPECT_EQ(Operate('s', 1), Bytes{0});
  EXPECT_EQ(Operate('G', 1), Bytes{0});
  EXPECT_EQ(H().Command('I', {2}, 1), Bytes{0x00});
}

TEST_F(Ops, PassProgrammedDeviceNeedsItsPasses) {
  EngineConfig c = ChipOf(0x2000, 0x01, 36);
  c.chip.passesNeeded = 3;
  Start(c);
  H().SetZone(0, 0x1FF);
  Operate('P' + kCom);
  for (uint8_t want : {1, 1, 0}) {
    EXPECT_EQ(H().Say({0}, 1), Bytes{0});  // pass start
    EXPECT_EQ(Page(), Bytes{0});
    EXPECT_EQ(Page(), Bytes{0});
    EXPECT_EQ(H().Say({0}, 1), Bytes{want});  // pass status
  }
  EXPECT_EQ(H().Say({1}, 1), Bytes{0});
}

TEST_F(Ops, ProgramWithCheckPassesForFamily08) {
  Start(ChipOf(0x2000, 0x08));
  Pattern(0, 0x200);
  H().SetZone(0, 0x1FF);
  Operate('P' + kCom);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Read(1), Bytes{0xAA});
  H().Write({'U'});
  EXPECT_EQ(Page(), Bytes{0});  // check pass
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(Page(), Bytes{0});  // closing check pass
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Read(1), Bytes{0xAA});
  EXPECT_EQ(H().Say({'U'}, 1), Bytes{0});
}

// The zone past the last page is programmed, at the chip's pace, before
// the pass reply.
TEST_F(Ops, ThePassReplyOfTheCyclesFollowsTheZonePastTheLastPage) {
  EngineConfig c = ChipOf(0x2000, 0x26);
  c.chip.byteProgramUs = 10000;
  Start(c);
  Pattern(0, 0x280);
  H().SetZone(0, 0x27F);
  Operate('P' + kCom);
  EXPECT_EQ(H().Say({0}, 1, 3000), Bytes{0});
  EXPECT_EQ(H().Say({0}, 1, 3000), Bytes{0});
  // 128 bytes at 10 ms.
  EXPECT_TRUE(H().Read(1, 1270).empty());
  EXPECT_EQ(H().Read(1, 20), Bytes{0xAA});
  EXPECT_EQ(ChipByte(0x27F), static_cast<uint8_t>(0x27F * 13 + 1));
}

// A check that fails ends the cycle; the abort byte at a check's handshake
// fails it too. Before the fourth cycle the programmer then awaits the next
// cycle's first handshake (the abort byte there brings its final status);
// the fourth failed check ends it with its final status at once.
TEST_F(Ops, TheFourthFailedCheckEndsTheCyclesAtOnce) {
  Start(ChipOf(0x2000, 0x26));
  Pattern(0, 0x200);
  H().Prog().AddFault(*ParseFaultSpec("*:failat:0x120", nullptr));
  H().SetZone(0, 0x1FF);
  Operate('P' + kCom);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    EXPECT_EQ(Page(), Bytes{0});
    EXPECT_EQ(Page(), Bytes{0});
    EXPECT_EQ(H().Read(1), Bytes{0xAA});
    H().Write({'U'});
    EXPECT_EQ(Page(), Bytes{0});
    EXPECT_EQ(Page(), Bytes{kStatusFailed});  // 0x120
  }
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Read(1), Bytes{0xAA});
  H().Write({'U'});
  EXPECT_EQ(H().Say({1}, 1), Bytes{kStatusFailed});
  EXPECT_EQ(StopAddress(), 0x120u);
  EXPECT_EQ(H().Prog().Log().ComplaintText(), "");
  // Before the fourth: the abort byte at the check, then at the next
  // cycle's first page.
  H().Prog().ClearFaults();
  Operate('P' + kCom);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Read(1), Bytes{0xAA});
  H().Write({'U'});
  EXPECT_TRUE(H().Say({1}, 1, 100).empty());
  EXPECT_EQ(H().Say({1}, 1), Bytes{kStatusAborted});
  EXPECT_EQ(H().Prog().Log().ComplaintText(), "");
}

TEST_F(Ops, APageTimeOutLeavesTheOperationAndThePromptStillWorks) {
  Start(ChipOf(0x2000));
  std::string error;
  H().Prog().AddFault(*ParseFaultSpec("P#2:pagetimeout", &error));
  H().SetZone(0, 0x3FF);
  Operate('B' + kLpt);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_TRUE(H().Say({0}, 1, 3000).empty());
  H().Write({1});  // the host stops it
  EXPECT_EQ(H().Command('B', {}, 1), Bytes{0x01});
}

TEST_F(Ops, AMarginVerifyFailsAWeakCellAtTheLowSupplyOnly) {
  EngineConfig c = ChipOf(0x2000);
  c.chip.weakAtLowSupply = 0x80;
  Start(c);
  H().Prog().Access([](Engine& e) {
    e.GetChip().Memory()[0x80] = 0x12;
    e.InternalBuffer()[0x80] = 0x12;
  });
  H().SetZone(0, 0xFF);
  for (auto [level, status] : {std::pair<uint8_t, uint8_t>{0xA0, 0}, {0x40, kStatusFailed}}) {
    H().Command('W', {0x63, level});
    Operate('V' + kLpt);
    const Bytes want = status ? Bytes{status, status} : Bytes{0, 0};
    EXPECT_EQ(H().Say({0}, 2), want) << int(level);
  }
}

TEST_F(Ops, AnUnknownOperationCodeIsIgnored) {
  // A verify of even or odd bytes from the programmer-held buffer sends no
  // code: its first page handshake, 0, is taken for one.
  Start(ChipOf(0x2000));
  H().SetZone(0, 0x1FF);
  EXPECT_TRUE(Operate(0x00, 1).empty());
  EXPECT_NE(H().Last().summary.find("unknown operation 00"), std::string::npos);
  EXPECT_EQ(H().Command('B', {}, 1), Bytes{0x01});
}

TEST_F(Ops, WithoutADriverEveryOperationAnswersNoDriver) {
  SimHost h;
  EXPECT_EQ(h.Command('P', {'P'}, 1), Bytes{kStatusNoDriver});
  EXPECT_EQ(h.Command('B', {}, 1), Bytes{0x01});
}

// A programmer at work takes no command: a host that sends one before the
// work's status, or answers a page's reply before it came (or with a command
// byte), is complained of; the firmware still takes the bytes as they come.
// Data a stream lets the host send ahead is not.
TEST_F(Ops, BytesSentWhileTheProgrammerWorksAreComplainedOf) {
  EngineConfig c = ChipOf(0x2000);
  c.chip.byteProgramUs = 10000;  // 2.56 s a page
  Start(c);
  H().SetZone(0, 0x1FF);
  H().Prog().Log().Clear();
  // USB, no handshake: the host gives up and asks the start key at once.
  Operate('P' + kUsb);
  EXPECT_TRUE(H().Read(1, 100).empty());
  H().Write({'A', 'T'});
  EXPECT_EQ(H().Read(2, 10000), (Bytes{0, 'O'}));  // the status, then the prompt answer
  H().Write({'V'});
  auto complaints = H().Prog().Log().Complaints();
  ASSERT_EQ(complaints.size(), 1u) << H().Prog().Log().ComplaintText();
  EXPECT_NE(complaints[0].text.find("byte 41 arrived while the programmer was at work"), std::string::npos)
      << complaints[0].text;

  // COM pages: the handshake for page 2 sent before page 1 answered, and a
  // command byte where the answer to the reply is due.
  H().Prog().Log().Clear();
  Operate('P' + kCom);
  H().Write({0, 0});
  EXPECT_EQ(H().Read(3, 10000), (Bytes{0, 0, 0}));
  complaints = H().Prog().Log().Complaints();
  ASSERT_EQ(complaints.size(), 1u) << H().Prog().Log().ComplaintText();
  EXPECT_NE(complaints[0].text.find("before the reply it answers"), std::string::npos) << complaints[0].text;
  H().Prog().Log().Clear();
  Operate('P' + kCom);
  EXPECT_EQ(Page(), Bytes{0});
  EXPECT_EQ(H().Say({'A'}, 1, 100), Bytes{kStatusAborted});
  EXPECT_NE(H().Prog().Log().ComplaintText().find("byte 41 arrived where the answer (0 or 1) to a reply was due"),
            std::string::npos)
      << H().Prog().Log().ComplaintText();
  // One abort byte too many: the programmer is done with the first, and
  // the second reaches it at its prompt.
  H().Prog().Log().Clear();
  Operate('P' + kCom);
  EXPECT_EQ(H().Say({1, 1}, 1, 100), Bytes{kStatusAborted});
  complaints = H().Prog().Log().Complaints();
  ASSERT_EQ(complaints.size(), 1u) << H().Prog().Log().ComplaintText();
  EXPECT_NE(complaints[0].text.find("byte 01 reached the programmer at its prompt"), std::string::npos)
      << complaints[0].text;

  // A stream's data sent ahead of the programming, and a host that waits for
  // each status before its next command: no complaint.
  H().Prog().Log().Clear();
  H().Command('P', {'p' + kUsb});
  H().Write(Bytes(0x200, 0x5A));
  EXPECT_EQ(H().Read(1, 10000), Bytes{0});
  EXPECT_EQ(H().Command('B', {}, 1), Bytes{0x01});
  EXPECT_EQ(H().Prog().Log().ComplaintText(), "");
}

}  // namespace
}  // namespace sim::programmer
