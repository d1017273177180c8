// Fault injection: each kind's effect on the wire and its trace in the log.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock.h"
#include "sim/ice/board.h"
#include "tests/sim/ice/board_test_util.h"

namespace sim::ice {
namespace {

using test::Bytes;
using test::Exchange;
using test::Frame;

// Builds a FaultRule with the defaults the spec parser gives a rule without an "@" selector: first
// matching frame 1 and count 0. The BusyForAFewPollsOrForEver test shows that count 0 means the
// rule never runs out. An empty command matches every command.
FaultRule Rule(FaultKind kind, std::optional<uint8_t> command = std::nullopt, uint32_t first = 1, uint32_t count = 0,
               std::optional<uint32_t> arg = std::nullopt) {
  return FaultRule{kind, command, first, count, arg};
}

// Keeps only the board-to-host entries of the frame log. A reply that never reached the wire, such
// as a lost one, is still logged here with its bytes and its fault.
std::vector<FrameLogEntry> Replies(Board& b) {
  std::vector<FrameLogEntry> out;
  for (auto& e : b.Log().Entries()) {
    if (e.direction == Direction::BoardToHost) out.push_back(e);
  }
  return out;
}

bool Has(const std::vector<FaultKind>& kinds, FaultKind k) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// The table shows how a selector is read. "@N" sets first to N and count to 1; without it first is
// 1 and count is 0. The command may be written with or without 0x and in either case. For busy,
// the argument ("0c:busy:3") also becomes the count.
TEST(BoardFaultSpec, ParsesSelectorKindAndArgument) {
  struct Case {
    const char* spec;
    FaultKind kind;
    std::optional<uint8_t> command;
    uint32_t first, count;
    std::optional<uint32_t> arg;
  };
  // Each row gives the spec and then the kind, command, first, count and argument it must parse
  // to.
  const Case cases[] = {
      {"05:badsum", FaultKind::BadChecksum, 0x05, 1, 0, std::nullopt},
      {"0x0C:busy", FaultKind::Busy, 0x0C, 1, 0, std::nullopt},
      {"0c:busy:3", FaultKind::Busy, 0x0C, 1, 3, 3},
      {"*@7:late:300", FaultKind::Late, std::nullopt, 7, 1, 300},
      {"01@5:failblock:0x0E", FaultKind::FailBlock, 0x01, 5, 1, 14},
      {"*:none", FaultKind::NoReply, std::nullopt, 1, 0, std::nullopt},
      {"02@1:lost", FaultKind::LostReply, 0x02, 1, 1, std::nullopt},
      {"22:short:10", FaultKind::ShortReply, 0x22, 1, 0, 10},
      {"02:wrongcode:0x03", FaultKind::WrongCode, 0x02, 1, 0, 3},
      {"*@2:stray", FaultKind::StrayByte, std::nullopt, 2, 1, std::nullopt},
      {"*@10:hangup", FaultKind::HangUp, std::nullopt, 10, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    std::string error;
    auto rule = ParseFaultSpec(c.spec, &error);
    ASSERT_TRUE(rule) << error;
    EXPECT_EQ(rule->kind, c.kind);
    EXPECT_EQ(rule->command, c.command);
    EXPECT_EQ(rule->first, c.first);
    EXPECT_EQ(rule->count, c.count);
    EXPECT_EQ(rule->arg, c.arg);
  }
  // Each bad spec must be refused and must leave a message. This covers a missing kind or
  // argument, an unknown kind, a command over one byte, frame number 0, a stray byte over 255 and
  // trailing units.
  for (const char* bad : {"", "05", "05:", "05:bogus", "zz:none", "0x100:none", "03:none", "*@0:none", "*@x:none",
                          "05:late", "05:stray:256", "05:late:", "05:late:1ms"}) {
    std::string error;
    EXPECT_FALSE(ParseFaultSpec(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// The rule matches only the second icReset. The first reset still answers, and the Pc check after
// the ignored one shows it was not carried out.
TEST(BoardFaults, NoReplyIgnoresTheChosenFrameOnly) {
  Board board;
  board.AddFault(Rule(FaultKind::NoReply, icReset, 2, 1));
  EXPECT_EQ(Exchange(board, Frame(icReset)).size(), 5u);
  board.SetPc(0x1234);
  EXPECT_TRUE(Exchange(board, Frame(icReset)).empty());
  EXPECT_EQ(board.Pc(), 0x1234);  // not carried out either
  EXPECT_EQ(Exchange(board, Frame(icRxVersion)).size(), 5u);  // other codes do not count
  EXPECT_EQ(Exchange(board, Frame(icReset)).size(), 5u);
  EXPECT_EQ(board.Pc(), 0);

  // Seven entries: reset and its reply, the ignored reset (no reply, so its fault sits on the
  // request entry), version and reply, reset and reply.
  const auto log = board.Log().Entries();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_TRUE(Has(log[2].faults, FaultKind::NoReply));
  EXPECT_EQ(log[3].direction, Direction::HostToBoard);  // no reply entry in between
}

// A lost reply: the board did the work, only its answer never arrives.
TEST(BoardFaults, LostReplyCarriesTheFrameOutAndSendsNothing) {
  // Pc is set away from 0 first, so the later Pc of 0 proves the lost reset was really carried
  // out.
  Board board;
  board.SetPc(0x1234);
  board.AddFault(Rule(FaultKind::LostReply, icReset, 1, 1));
  EXPECT_TRUE(Exchange(board, Frame(icReset)).empty());
  EXPECT_FALSE(board.MsUntilOutput()) << "nothing is held back either";
  EXPECT_EQ(board.Pc(), 0) << "carried out";
  EXPECT_EQ(Exchange(board, Frame(icRxVersion)).size(), 5u) << "the next reply is not delayed by it";

  const auto replies = Replies(board);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(Has(replies[0].faults, FaultKind::LostReply));
  EXPECT_EQ(replies[0].bytes.size(), 5u);
  EXPECT_EQ(replies[0].bytes[3], icReset);
  EXPECT_FALSE(Has(replies[1].faults, FaultKind::LostReply));
}

// With no command given, each well-formed request counts toward frame 3. Here these are reset,
// busy check and version, so the version gets no reply.
TEST(BoardFaults, NthFrameCountsEveryWellFormedRequest) {
  Board board;
  board.AddFault(Rule(FaultKind::NoReply, std::nullopt, 3, 1));
  // Flipping the last byte spoils the frame's checksum, and the board refuses the frame.
  Bytes garbled = Frame(icRun);
  garbled.back() ^= 0xFF;
  EXPECT_EQ(Exchange(board, Frame(icReset)).size(), 5u);
  EXPECT_TRUE(Exchange(board, garbled).empty());  // refused frames are not counted
  EXPECT_EQ(Exchange(board, Frame(icBusyCheck)).size(), 5u);
  EXPECT_TRUE(Exchange(board, Frame(icRxVersion)).empty());
  EXPECT_EQ(Exchange(board, Frame(icRxVersion)).size(), 5u);
}

// Time comes from the scoped virtual clock. The late reply is queued for 200 ms after the request
// and stays unreadable until the clock reaches it.
TEST(BoardFaults, LateReplyIsReadableOnlyOnceTheClockPassedIt) {
  platform::VirtualClock clock(5000);
  platform::ScopedClock scoped(clock);
  Board board;
  board.AddFault(Rule(FaultKind::Late, icRun, 1, 1, 200));
  board.HostWrite(Frame(icRun));
  EXPECT_EQ(board.MsUntilOutput(), 200u);
  EXPECT_TRUE(board.HostReadAll().empty());
  clock.Advance(199);
  EXPECT_TRUE(board.HostReadAll().empty());
  EXPECT_EQ(board.MsUntilOutput(), 1u);
  clock.Advance(1);
  const Bytes run = board.HostReadAll();
  ASSERT_EQ(run.size(), 5u);
  EXPECT_EQ(run[3], icRun);
  EXPECT_FALSE(board.MsUntilOutput());

  const auto replies = Replies(board);
  ASSERT_EQ(replies.size(), 1u);
  // The reply is logged at the time it became readable, 5000 + 200, while the request entry keeps
  // 5000.
  EXPECT_EQ(replies[0].time, 5200u);
  EXPECT_TRUE(Has(replies[0].faults, FaultKind::Late));
  EXPECT_EQ(board.Log().Entries().at(0).time, 5000u);
}

// A board that is late with one answer gets to the requests sent meanwhile
// afterwards, one at a time: their replies trickle out behind the late one,
// each after the one before is on the line (5 bytes at 57600 baud: 1 ms) and
// the board turned to the next request (1 ms). A host that purges at the
// moment the late reply arrives still meets the others afterwards.
TEST(BoardFaults, RepliesQueuedBehindALateOneFollowOneByOne) {
  // The run's reply is due at 1000 + 300 = 1300. The stop and version requests, sent at 1100 and
  // 1200, wait behind it.
  platform::VirtualClock clock(1000);
  platform::ScopedClock scoped(clock);
  Board board;
  board.AddFault(Rule(FaultKind::Late, icRun, 1, 1, 300));
  board.HostWrite(Frame(icRun));
  clock.Advance(100);
  board.HostWrite(Frame(icStop));
  clock.Advance(100);
  board.HostWrite(Frame(icRxVersion));
  clock.Advance(100);
  EXPECT_EQ(board.HostReadAll(), (Bytes{0x00, 0x00, 0x00, icRun, 0xFE}));
  // One ms for the run reply on the line plus 1 ms for the board to turn to the stop request.
  EXPECT_EQ(board.MsUntilOutput(), 2u);
  clock.Advance(1);
  EXPECT_TRUE(board.HostReadAll().empty());
  clock.Advance(1);
  EXPECT_EQ(board.HostReadAll(), (Bytes{0x00, 0x00, 0x00, icStop, 0xFC}));
  clock.Advance(2);
  EXPECT_EQ(board.HostReadAll().at(3), icRxVersion);
  EXPECT_FALSE(board.MsUntilOutput());

  // With nothing held back, replies go out at once again.
  EXPECT_EQ(Exchange(board, Frame(icReset)).size(), 5u);
  // A 69-byte reply takes 12 ms on the line before the next can follow.
  board.AddFault(Rule(FaultKind::Late, icRxROM, 1, 1, 50));
  board.HostWrite(Frame(icRxROM));
  board.HostWrite(Frame(icReset));
  clock.Advance(50);
  EXPECT_EQ(board.HostReadAll().size(), 69u);
  // 12 ms on the line plus the 1 ms turn gives 13 ms until the queued reset's reply.
  EXPECT_EQ(board.MsUntilOutput(), 13u);

  const auto replies = Replies(board);
  ASSERT_GE(replies.size(), 3u);
  // The three replies of the first part come out at 1300, then 2 ms apart: 1302 and 1304.
  EXPECT_EQ(replies[0].time, 1300u);
  EXPECT_EQ(replies[1].time, 1302u);
  EXPECT_EQ(replies[2].time, 1304u);
}

// In every good reply the five bytes add up to 0 modulo 256. For example, 00+02+10+38 = 4A and
// 4A+B6 = 100.
TEST(BoardFaults, RepliesSpoiledAsAsked) {
  struct Case {
    const char* name;
    FaultRule rule;
    Bytes expected;  // the reply to icRxVersion, firmware 0x0210
  };
  // Wrong code recomputes the checksum (B5 for 39, E2 for 0C), so only the code is wrong. Bad
  // checksum leaves B7, which breaks the sum. Short keeps 4 bytes, or as many as the argument
  // gives. Stray puts 0xFF, or the given byte, in front.
  const Case cases[] = {
      {"bad checksum", Rule(FaultKind::BadChecksum, icRxVersion), {0x00, 0x02, 0x10, 0x38, 0xB7}},
      {"wrong code", Rule(FaultKind::WrongCode, icRxVersion), {0x00, 0x02, 0x10, 0x39, 0xB5}},
      {"wrong code given", Rule(FaultKind::WrongCode, icRxVersion, 1, 0, 0x0C), {0x00, 0x02, 0x10, 0x0C, 0xE2}},
      {"short", Rule(FaultKind::ShortReply, icRxVersion), {0x00, 0x02, 0x10, 0x38}},
      {"short to 2", Rule(FaultKind::ShortReply, icRxVersion, 1, 0, 2), {0x00, 0x02}},
      {"stray byte", Rule(FaultKind::StrayByte, icRxVersion), {0xFF, 0x00, 0x02, 0x10, 0x38, 0xB6}},
      {"stray byte given", Rule(FaultKind::StrayByte, icRxVersion, 1, 0, 0x55), {0x55, 0x00, 0x02, 0x10, 0x38, 0xB6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.AddFault(c.rule);
    EXPECT_EQ(Exchange(board, Frame(icRxVersion)), c.expected);
    const auto replies = Replies(board);
    ASSERT_FALSE(replies.empty());
    EXPECT_TRUE(Has(replies.front().faults, c.rule.kind));
    // Other commands are untouched.
    EXPECT_EQ(Exchange(board, Frame(icReset)), (Bytes{0x00, 0x00, 0x00, 0x05, 0xFB}));
  }
}

// The icReqSFR frame asks for the SFR block. Three busy polls follow, then ready, and only then
// can the 63-byte block be fetched.
TEST(BoardFaults, BusyForAFewPollsOrForEver) {
  Board board;
  board.AddFault(Rule(FaultKind::Busy, std::nullopt, 1, 3));
  Exchange(board, Frame(icReqSFR));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(test::BusyStatus(board), stBusy);
  EXPECT_EQ(test::BusyStatus(board), stReady);
  EXPECT_EQ(Exchange(board, Frame(icFetchSFR)).size(), 63u);

  // With count 0 the rule never runs out, so every poll stays busy until ClearFaults.
  board.AddFault(Rule(FaultKind::Busy));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(test::BusyStatus(board), stBusy);
  EXPECT_TRUE(Has(board.Log().Entries().back().faults, FaultKind::Busy));
  board.ClearFaults();
  EXPECT_EQ(test::BusyStatus(board), stReady);
}

// The busy answer is forced, but the poll still runs the target's slice. After that one poll the
// target has reached the breakpoint and halted.
TEST(BoardFaults, ForcedBusyAnswersStillRunTheTargetsSlice) {
  Board board;  // manual pacing: the target runs only inside busy checks
  // 0000 NOP / 0001 NOP / 0002 SJMP $, with a breakpoint at 0002
  board.LoadCode(0, {0x00, 0x00, 0x80, 0xFE});
  board.SetBreakpoint(0, Breakpoint{0x0002, true, 1});
  board.AddFault(Rule(FaultKind::Busy, std::nullopt, 1, 1));
  ASSERT_EQ(Exchange(board, Frame(icRun)).size(), 5u);
  EXPECT_EQ(test::BusyStatus(board), stBusy);
  EXPECT_FALSE(board.Running()) << "the spoiled poll still ran the target to its breakpoint";
  EXPECT_EQ(board.LastHalt(), HaltReason::Breakpoint0);
  EXPECT_EQ(test::BusyStatus(board), stReady);
}

// Only icTxROM frames count toward these rules. Block 2 fails but answers stReady with a valid
// checksum. Block 3 fails with the default answer 0x00. Blocks 1 and 4 answer 0x01.
TEST(BoardFaults, FailedProgramBlockIsNotWritten) {
  Board board;
  board.AddFault(Rule(FaultKind::FailBlock, std::nullopt, 2, 1, stReady));
  board.AddFault(Rule(FaultKind::FailBlock, std::nullopt, 3, 1));
  const Bytes block(64, 0x12);
  EXPECT_EQ(Exchange(board, Frame(icTxROM, 0x00, 0x00, block))[3], 0x01);
  EXPECT_EQ(Exchange(board, Frame(icRxVersion)).size(), 5u);  // only blocks count
  const Bytes ready = Exchange(board, Frame(icTxROM, 0x00, 0x40, block));
  EXPECT_EQ(ready[3], stReady);
  EXPECT_TRUE(test::ReplyChecksumOk(ready));
  // The failed blocks at 0x40 and 0x80 keep 0xFF, which the Access check below reads back.
  EXPECT_EQ(Exchange(board, Frame(icTxROM, 0x00, 0x80, block))[3], 0x00);
  EXPECT_EQ(Exchange(board, Frame(icTxROM, 0x00, 0xC0, block))[3], 0x01);
  board.Access([](Memories& m, Core8051&) {
    EXPECT_EQ(m.code[0x00], 0x12);
    EXPECT_EQ(m.code[0x40], 0xFF);
    EXPECT_EQ(m.code[0x80], 0xFF);
    EXPECT_EQ(m.code[0xC0], 0x12);
  });
}

// The late run reply is still queued when the reset hangs up the line. The queued reply is dropped
// with it, and later writes fail.
TEST(BoardFaults, HangUpSilencesTheBoardForGood) {
  Board board;
  board.AddFault(Rule(FaultKind::Late, icRun, 1, 0, 1000));
  board.AddFault(Rule(FaultKind::HangUp, icReset));
  board.HostWrite(Frame(icRun));
  // HostWrite reports the hang-up by returning false. From then on HungUp stays true until
  // ClearHangUp.
  EXPECT_FALSE(board.HostWrite(Frame(icReset)));
  EXPECT_TRUE(board.HungUp());
  EXPECT_FALSE(board.MsUntilOutput());  // what was queued is lost with the line
  EXPECT_FALSE(board.HostWrite(Frame(icRxVersion)));
  EXPECT_TRUE(board.HostReadAll().empty());
  EXPECT_TRUE(Has(board.Log().Entries().back().faults, FaultKind::HangUp));

  board.ClearFaults();
  board.ClearHangUp();
  EXPECT_EQ(Exchange(board, Frame(icRxVersion)).size(), 5u);
}

// Both rules match the one reset. The reply comes out late with a broken checksum, and its single
// log entry records both faults.
TEST(BoardFaults, RulesCombineOnOneFrame) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  Board board;
  board.AddFault(Rule(FaultKind::Late, icReset, 1, 0, 50));
  board.AddFault(Rule(FaultKind::BadChecksum, icReset));
  board.HostWrite(Frame(icReset));
  clock.Advance(50);
  const Bytes reply = board.HostReadAll();
  ASSERT_EQ(reply.size(), 5u);
  EXPECT_FALSE(test::ReplyChecksumOk(reply));
  const auto replies = Replies(board);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(Has(replies[0].faults, FaultKind::Late));
  EXPECT_TRUE(Has(replies[0].faults, FaultKind::BadChecksum));
}

}  // namespace
}  // namespace sim::ice
