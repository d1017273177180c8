// Orders on the wire that a reply alone does not show: stale input dropped
// before every prompt, a line spoiled by a wrong pack reply, bytes answered
// only once read, the SRAM pause inside its header, and the parallel port's
// pins and data direction around each byte.
#include <gtest/gtest.h>

#include <functional>

#include "programmer/link/connection.h"
#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

using WireOrder = EveryLink;

// The programmer never speaks unasked: a byte waiting before "AT" is stale
// and is not the prompt's answer.
TEST_P(WireOrder, InputWaitingBeforeACommandIsDroppedFirst) {
  dev_.Command('V').Reply({'O'}, 1).BadPrompt(-1);
  EXPECT_EQ(link_->SendCommand('V'), kStatusOk);
  clock_.Advance(5);
  ASSERT_FALSE(link_->Spoiled());
  EXPECT_EQ(link_->SendCommand('B'), kStatusNoPrompt);
  ExpectScriptDone();
}

// After a wrong pack byte more may be on its way: the next command waits for
// quiet before its prompt.
TEST_P(WireOrder, AWrongPackReplySpoilsTheLine) {
  dev_.Command('B').Reply({2}).Reply({'O'}, 5).BadPrompt(-1);
  EXPECT_EQ(CheckPack(*commands_), 1);
  EXPECT_EQ(state_.LinkStatus, kStatusWrongPack);
  EXPECT_EQ(link_->SendCommand('V'), kStatusNoPrompt);  // the late 'O' was drained, not taken
  ExpectScriptDone();
}

// 'G' sends each byte unasked and takes a 0 once it has been read; so does
// 'X' byte by byte.
TEST_P(WireOrder, MemoryAndBlockBytesAreAnsweredOnlyOnceRead) {
  struct Case {
    const char* name;
    uint8_t letter;
    Bytes header;
    std::function<int(Commands&, uint8_t*)> run;
  };
  const Case cases[] = {
      {"G", 'G', {0x09, 0x80, 3, 1}, [](Commands& c, uint8_t* out) { return c.GetMemory(0x8009, 3, out); }},
      {"X",
       'X',
       {0, 0xF8, 0xFF, 3, 0},
       [](Commands& c, uint8_t* out) {
         return c.GetBlock({0, 0xF8, 0xFF, 3, 0}) || c.ReadThenAnswer(out, 3, reply_wait::kBlockByte, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_.Command(c.letter, c.header);
    for (uint8_t b : {'1', '.', '0'}) dev_.Reply({b}, 3).ExpectOnceRead({0});
    uint8_t got[3] = {};
    EXPECT_EQ(c.run(*commands_, got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 3), "1.0");
    ExpectScriptDone();
  }
}

INSTANTIATE_TEST_SUITE_P(Links, WireOrder, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), LinkName);

class SramHeader : public LinkFixture {
protected:
  void SetUp() override { Use(kLinkCom); }
};

// The card takes its address only 20 ms after a read or write function; the
// header's last byte ends the command.
TEST_F(SramHeader, TheDataPauseFallsBetweenFunctionAndAddress) {
  struct Case {
    uint8_t function;
    uint32_t pause;
  };
  for (const Case c : {Case{kSramRead, 20}, Case{kSramWrite, 20}, Case{kSramChecksum, 0}, Case{kSramFill, 0}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.function});
    ScriptedProgrammer dev(clock_);
    ProgrammerLink link(state_, ScriptedOpener(dev));
    ASSERT_EQ(link.Com().ComOpen(1), 1);
    Commands commands(link);
    dev.Command('g', {0, c.function, 0x01, 0x34, 0x12, 0x10, 0x01, 0x01});
    EXPECT_EQ(commands.Sram(c.function, 0x11234, 0x10), kStatusOk);
    const uint32_t end = Now();
    ASSERT_EQ(dev.Heard().size(), 11u);  // "AT", 'g', 0, the function, 3 address and 3 count bytes
    const auto at = dev.HeardTimes();
    EXPECT_EQ(at[4] - at[0], 0u);
    EXPECT_EQ(at[5] - at[4], c.pause);
    EXPECT_EQ(at[10] - at[5], 0u);
    EXPECT_EQ(end - at[10], 0u);
    EXPECT_TRUE(dev.Errors().empty()) << ::testing::PrintToString(dev.Errors());
  }
}

class LptHandshake : public LinkFixture {
protected:
  void SetUp() override { Use(kLinkLpt); }
  std::vector<std::pair<int, bool>> PinsSeen() const {
    std::vector<std::pair<int, bool>> pins;
    for (const auto& p : lptDevice_.Pins()) pins.emplace_back(p.pin, p.high);
    return pins;
  }
};

// Opening the link pulses pin 14 with pin 1 high: the programmer's receive
// side starts from rest.
TEST_F(LptHandshake, InitPulsesPin14) {
  EXPECT_EQ(PinsSeen(), (std::vector<std::pair<int, bool>>{{14, false}, {14, true}}));
  EXPECT_TRUE(port_.OutputPin(1));
}

// The programmer drives the byte while pin 14 is low; the host turns the data
// lines to input for the wait and back to output after it, byte or not.
TEST_F(LptHandshake, AByteIsReadWhilePin14IsLowAndTheLinesGoBackToOutput) {
  dev_.Reply({0x3C});
  lptDevice_.ForgetPins();
  EXPECT_EQ(link_->ReceiveByte(0), 0x13C);
  EXPECT_EQ(PinsSeen(), (std::vector<std::pair<int, bool>>{{14, false}, {14, true}}));
  EXPECT_EQ(port_.Control(), LptTransport::kControlOutput);

  // Silence: after the wait the host sends again at once, as a stream read
  // asks for its next byte; the lines must be outputs by then.
  dev_.Expect({0x5A});
  EXPECT_EQ(link_->ReceiveByte(0), 0);
  EXPECT_EQ(port_.Control(), LptTransport::kControlOutput);
  EXPECT_EQ(link_->SendByte(0x5A), 1);
  ExpectScriptDone();
}

}  // namespace
}  // namespace zolvek::testing
