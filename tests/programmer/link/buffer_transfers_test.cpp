// Buffer transfers against the simulated programmer on every link: what the
// firmware took (its command log), where the bytes landed, and the refusals.
#include "programmer/link/buffer_transfers.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "programmer/link/count_encoding.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/link/sim_link_fixture.h"

namespace zolvek::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using sim::programmer::CommandRecord;

// The nine 'W' records of a range write: registers 8, 9, 23, 12, 13, 25,
// 16, 17, 27 and their values.
Bytes RegisterWrites(const std::vector<CommandRecord>& records, std::size_t from) {
  // Takes up to nine records from `from` and joins their parameter bytes, so the result alternates
  // register and value. Each record must be a 'W'. If the log runs out early the result comes back
  // short and the comparison with RangeWrites fails.
  Bytes out;
  for (std::size_t i = from; i < from + 9 && i < records.size(); ++i) {
    EXPECT_EQ(records[i].letter, 'W');
    out.insert(out.end(), records[i].in.begin(), records[i].in.end());
  }
  return out;
}

// Expected range set-up in wire order: the device start goes into registers 8, 9 and 23, low byte
// first, the buffer address into 12, 13 and 25, and the three count bytes into 16, 17 and 27. For
// example, deviceStart 0x100 gives 8,0x00, 9,0x01, 23,0x00.
Bytes RangeWrites(uint32_t deviceStart, uint32_t address, std::array<uint8_t, 3> count) {
  return {8,  static_cast<uint8_t>(deviceStart),
          9,  static_cast<uint8_t>(deviceStart >> 8),
          23, static_cast<uint8_t>(deviceStart >> 16),
          12, static_cast<uint8_t>(address),
          13, static_cast<uint8_t>(address >> 8),
          25, static_cast<uint8_t>(address >> 16),
          16, count[0],
          17, count[1],
          27, count[2]};
}

// The parameter is the link id, so every test runs once each on COM, LPT and USB (see the
// instantiations at the end).
class Transfers : public SimLinkFixture, public ::testing::WithParamInterface<int32_t> {
protected:
  void SetUp() override { Start(); }
  // Can be called again to start over. The lost-restore test calls it for each case, and
  // SramTransfers passes a card config. It always resets ctx_ to the internal buffer, a zone of
  // 0..0x7FFF at buffer 0, and 128 KiB.
  void Start(const sim::programmer::EngineConfig& config = {}) {
    Use(GetParam(), config);
    transfers_ = std::make_unique<BufferTransfers>(*commands_);
    ctx_.Kind = TransferBuffer::Internal;
    // Field order is DeviceStart, DeviceEnd, BufferStart, as ExpectRestored reads them.
    ctx_.Zone = {0x0000, 0x7FFF, 0x0000};
    // 0x20000 bytes. This bound makes 0x20000 itself, and 0x1FF00 + 0x101, refused below.
    ctx_.BufferBytes = 128 * 1024;
  }
  // The Target Zone write that every transfer ends with: 'T' 0x55 and nine 'W'.
  void ExpectRestored(const std::vector<CommandRecord>& r, std::size_t at) {
    ASSERT_GT(r.size(), at + 9);
    EXPECT_EQ(r[at].letter, 'T');
    EXPECT_EQ(r[at].in, Bytes{0x55});
    EXPECT_EQ(RegisterWrites(r, at + 1),
              RangeWrites(ctx_.Zone.DeviceStart, ctx_.Zone.BufferStart,
                          ThreeLevelCountFromLast(ctx_.Zone.DeviceEnd - ctx_.Zone.DeviceStart)));
  }
  // Writes the same values Pattern computes, so a test can predict any byte from its address. The
  // i >> 8 term makes each 256-byte page differ.
  void FillInternal() {
    Engine([](sim::programmer::Engine& e) {
      auto& b = e.InternalBuffer();
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    });
  }
  static uint8_t Pattern(uint32_t i) { return static_cast<uint8_t>(i * 7 + (i >> 8)); }

  std::unique_ptr<BufferTransfers> transfers_;
  TransferContext ctx_;
};

// A window download puts address A at index A mod 0x8000, so 0x8010 lands at 0x10. A block
// download starts at index 0. The log has 20 records: nine range writes, the 'D', then 'T' and
// nine restore writes.
TEST_P(Transfers, WindowAndBlockDownloadsPlaceBytesByAddressAndFromZero) {
  FillInternal();
  // The range writes carry this zone's device start, 0x100, but the transfer's own address as the
  // buffer address.
  ctx_.Zone = {0x100, 0x1FFF, 0x300};
  Forget();
  auto& w = transfers_->TransferWindow();
  ASSERT_EQ(transfers_->DownloadWindow(ctx_, 0x8010, 0x20), 0);
  for (uint32_t i = 0; i < 0x20; ++i) ASSERT_EQ(w[0x10 + i], Pattern(0x8010 + i)) << i;
  // The bytes just before and after the 32 placed ones stay 0, so nothing was written outside the
  // range.
  EXPECT_EQ(w[0x0F], 0);
  EXPECT_EQ(w[0x30], 0);
  auto r = Taken();
  ASSERT_EQ(r.size(), 20u);
  // Count of 0x20: 0x20 - 1 = 0x1F, each byte plus one, gives (0x20, 0x01, 0x01).
  EXPECT_EQ(RegisterWrites(r, 0), RangeWrites(0x100, 0x8010, {0x20, 0x01, 0x01}));
  EXPECT_EQ(r[9].letter, 'D');
  EXPECT_EQ(r[9].in, Bytes(0x20, 0));  // one 0 asks for each byte
  // The summary shows the address as six hex digits and the count in decimal.
  EXPECT_EQ(r[9].summary, "internal 008010 x32");
  ExpectRestored(r, 10);

  // Filled with 0xEE so the block download shows that exactly 0x20 bytes were written from index
  // 0.
  w.fill(0xEE);
  ASSERT_EQ(transfers_->DownloadBlock(ctx_, 0x8010, 0x20), 0);
  for (uint32_t i = 0; i < 0x20; ++i) ASSERT_EQ(w[i], Pattern(0x8010 + i)) << i;
  EXPECT_EQ(w[0x20], 0xEE);
  EXPECT_EQ(TakenLetters(), "WWWWWWWWWDTWWWWWWWWW");
  EXPECT_TRUE(shown_.Shown().empty());
}

// Starting at 0x7F00, byte 0x100 of the transfer (address 0x8000) lands at index 0.
TEST_P(Transfers, AWindowDownloadWrapsAtTheWindowsEndAndAFullWindowCountIsExact) {
  FillInternal();
  Forget();
  auto& w = transfers_->TransferWindow();
  // 0x300 bytes from 0x7F00: indexes 0x7F00-0x7FFF, then 0-0x1FF.
  ASSERT_EQ(transfers_->DownloadWindow(ctx_, 0x7F00, 0x300), 0);
  EXPECT_EQ(w[0x7FFF], Pattern(0x7FFF));
  EXPECT_EQ(w[0x0000], Pattern(0x8000));
  EXPECT_EQ(w[0x01FF], Pattern(0x81FF));
  auto r = Taken();
  // 0x300 - 1 = 0x2FF. The low byte 0xFF plus one wraps to 0x00, giving (0x00, 0x03, 0x01).
  EXPECT_EQ(RegisterWrites(r, 0), RangeWrites(0, 0x7F00, {0x00, 0x03, 0x01}));
  EXPECT_EQ(r[9].in.size(), 0x300u);

  // The whole window from 0x18000: 32768 bytes, count (0, 0x80, 1).
  ASSERT_EQ(transfers_->DownloadBlock(ctx_, 0x18000, TransferWindowSize), 0);
  // With the full window there is no lost or extra byte at either end: index 0 holds address
  // 0x18000 and index 0x7FFF holds 0x1FFFF.
  EXPECT_EQ(w[0], Pattern(0x18000));
  EXPECT_EQ(w[0x7FFF], Pattern(0x1FFFF));
  r = Taken();
  EXPECT_EQ(RegisterWrites(r, 0), RangeWrites(0, 0x18000, {0x00, 0x80, 0x01}));
  EXPECT_EQ(r[9].summary, "internal 018000 x32768");
}

TEST_P(Transfers, UploadsWriteTheProgrammersBufferWithTheirClosingBytes) {
  auto& w = transfers_->TransferWindow();
  // The values wrap at 256 across the window, so bytes 0x100 apart are equal.
  std::iota(w.begin(), w.end(), uint8_t{0x40});
  Forget();
  // A single byte of address 0x12345 sends window byte 0x2345, no closing byte.
  ASSERT_EQ(transfers_->UploadByte(ctx_, 0x12345), 0);
  auto r = Taken();
  ASSERT_EQ(r.size(), 20u);
  // A single byte: 1 - 1 = 0, so every count byte is 1.
  EXPECT_EQ(RegisterWrites(r, 0), RangeWrites(0, 0x12345, {1, 1, 1}));
  EXPECT_EQ(r[9].letter, 'u');
  EXPECT_EQ(r[9].in, Bytes{w[0x2345]});
  ExpectRestored(r, 10);

  // A block upload sends window bytes from index 0, whatever the address. Count 0x110 - 1 = 0x10F
  // gives (0x10, 0x02, 0x01).
  ASSERT_EQ(transfers_->UploadBlock(ctx_, 0x1F0, 0x110), 0);
  r = Taken();
  EXPECT_EQ(RegisterWrites(r, 0), RangeWrites(0, 0x1F0, {0x10, 0x02, 0x01}));
  EXPECT_EQ(r[9].letter, 'U');
  Bytes expected(w.begin(), w.begin() + 0x110);
  // A block upload ends with one 0 byte after the data. The single-byte 'u' above has none.
  expected.push_back(0);
  EXPECT_EQ(r[9].in, expected);
  EXPECT_EQ(r[9].summary, "internal 0001F0 x272");
  ExpectRestored(r, 10);
  Engine([&](sim::programmer::Engine& e) {
    EXPECT_EQ(e.InternalBuffer()[0x12345], w[0x2345]);
    EXPECT_TRUE(std::equal(w.begin(), w.begin() + 0x110, e.InternalBuffer().begin() + 0x1F0));
    // 0x1F0 + 0x110 = 0x300, so the first byte after the block keeps the 0xFF the test expects of
    // an untouched buffer.
    EXPECT_EQ(e.InternalBuffer()[0x300], 0xFF);
  });
}

// After a whole window taken into its buffer the programmer answers the
// restore's prompt late (56 ms): the Target Zone must still be written back,
// on every link. The restore's 'T' is the eleventh prompt: nine range
// writes and the upload come first.
TEST_P(Transfers, AfterAWholeWindowUploadALatePromptStillRestoresTheTargetZone) {
  // 0x4321 - 0x1F0 = 0x4131, giving the count bytes (0x32, 0x42, 0x01) checked at the end.
  ctx_.Zone = {0x1F0, 0x4321, 0x800};
  auto& w = transfers_->TransferWindow();
  std::iota(w.begin(), w.end(), uint8_t{3});
  std::string error;
  prog_->AddFault(*sim::programmer::ParseFaultSpec("*@11#0:late:56", &error));
  Forget();
  EXPECT_EQ(transfers_->UploadBlock(ctx_, 0x8000, TransferWindowSize), 0);
  EXPECT_TRUE(shown_.Shown().empty());
  const auto r = Taken();
  // Even with the late prompt, the log still holds the full 20 records, with the restore at 10.
  ASSERT_EQ(r.size(), 20u);
  ExpectRestored(r, 10);
  Engine([&](sim::programmer::Engine& e) {
    const auto& reg = e.Registers();
    // The registers are read straight from the engine, in write order, so this shows the zone that
    // is left in place, not just what was sent.
    EXPECT_EQ(Bytes({reg[8], reg[9], reg[23], reg[12], reg[13], reg[25], reg[16], reg[17], reg[27]}),
              Bytes({0xF0, 0x01, 0x00, 0x00, 0x08, 0x00, 0x32, 0x42, 0x01}));
    // The whole window landed at 0x8000..0xFFFF of the internal buffer.
    EXPECT_TRUE(std::equal(w.begin(), w.end(), e.InternalBuffer().begin() + 0x8000));
  });
}

// A restore that is lost leaves the programmer's range at the transfer's: the
// transfer fails with its box, so that nothing goes on over that range.
TEST_P(Transfers, ALostRestoreFailsTheTransfer) {
  struct Case {
    const char* name;
    std::function<int()> run;
    const char* caption;
  };
  const Case cases[] = {
      {"upload", [&] { return transfers_->UploadBlock(ctx_, 0x100, 0x40); }, "UPLOAD"},
      {"byte upload", [&] { return transfers_->UploadByte(ctx_, 0x100); }, "UPLOAD"},
      {"download", [&] { return transfers_->DownloadBlock(ctx_, 0x100, 0x40); }, "DOWNLOAD"},
  };
  // Each case calls Start again, so it begins on a freshly set up link with its own fault.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    shown_.Clear();
    std::string error;
    // The eleventh prompt is the restore's 'T', after nine range writes and the transfer's own
    // command.
    prog_->AddFault(*sim::programmer::ParseFaultSpec("*@11:silent", &error));
    // A transfer that went through still returns 1 when its restore is lost.
    EXPECT_EQ(c.run(), 1);
    EXPECT_EQ(state_.LinkStatus, kStatusNoPrompt);
    // Exactly one box is shown, with the caption of the transfer's direction.
    ASSERT_EQ(shown_.Shown().size(), 1u);
    EXPECT_EQ(shown_.Shown()[0].text, "ERROR");
    EXPECT_EQ(shown_.Shown()[0].caption, c.caption);
  }
}

TEST_P(Transfers, SerialNumberUploadsGoByteByByteAndAreBounded) {
  const Bytes serial{0x12, 0x34, 0x56, 0x78};
  // 0x1FFFC + 4 = 0x20000, so the last byte fills 0x1FFFF and the upload is accepted.
  ASSERT_EQ(transfers_->UploadSerialInternal(ctx_, 0x1FFFC, serial), 0);
  auto r = Taken();
  EXPECT_EQ(r[9].letter, 'U');
  EXPECT_EQ(r[9].in, (Bytes{0x12, 0x34, 0x56, 0x78, 0}));
  Engine([](sim::programmer::Engine& e) { EXPECT_EQ(e.InternalBuffer()[0x1FFFF], 0x78); });

  // Past the buffer's end, or more than eight bytes: refused, nothing sent.
  EXPECT_EQ(transfers_->UploadSerialInternal(ctx_, 0x1FFFD, serial), 1);
  // A serial is limited to eight bytes, and an empty one is refused too. Each refusal shows its
  // own box.
  EXPECT_EQ(transfers_->UploadSerialInternal(ctx_, 0, Bytes(9, 1)), 1);
  EXPECT_EQ(transfers_->UploadSerialInternal(ctx_, 0, Bytes{}), 1);
  EXPECT_EQ(TakenLetters(), "");
  EXPECT_EQ(shown_.Texts(), (std::vector<std::string>(3, "Error!")));
  EXPECT_EQ(shown_.Shown()[0].caption, "Upload serial number error!");
}

// Each case is refused by all three range transfers before any command is sent, with one box per
// call.
TEST_P(Transfers, RefusedRangesSendNothing) {
  struct Case {
    const char* what;
    uint32_t address, n;
    TargetZone zone;
  };
  // "Near 2^32": 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, below the buffer size, yet it must
  // still be refused. The inverted zone has DeviceStart above DeviceEnd.
  const Case cases[] = {
      {"n = 0", 0x100, 0, {0, 0xFFF, 0}},
      {"n above the window", 0, TransferWindowSize + 1, {0, 0xFFF, 0}},
      {"past the buffer's end", 0x1FF00, 0x101, {0, 0xFFF, 0}},
      {"address beyond the buffer", 0x20000, 1, {0, 0xFFF, 0}},
      {"address near 2^32", 0xFFFFFF00u, 0x200, {0, 0xFFF, 0}},
      {"inverted Target Zone", 0, 0x10, {0x2000, 0x1FFF, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctx_.Zone = c.zone;
    shown_.Clear();
    EXPECT_EQ(transfers_->DownloadWindow(ctx_, c.address, c.n), 1);
    EXPECT_EQ(transfers_->DownloadBlock(ctx_, c.address, c.n), 1);
    EXPECT_EQ(transfers_->UploadBlock(ctx_, c.address, c.n), 1);
    EXPECT_EQ(TakenLetters(), "");
    ASSERT_EQ(shown_.Shown().size(), 3u);
    // The first box comes from DownloadWindow and the third from UploadBlock.
    EXPECT_EQ(shown_.Shown()[0].caption, "DOWNLOAD");
    EXPECT_EQ(shown_.Shown()[2].caption, "UPLOAD");
  }
  ctx_.Zone = {0, 0xFFF, 0};
  // A single byte at the buffer's size is out of range too.
  EXPECT_EQ(transfers_->UploadByte(ctx_, 0x20000), 1);
  EXPECT_EQ(TakenLetters(), "");
}

TEST_P(Transfers, AByteThatDoesNotComeFailsTheDownloadAndKeepsWhatCame) {
  FillInternal();
  std::string error;
  // The 5th reply byte of 'D' is not sent.
  prog_->AddFault(*sim::programmer::ParseFaultSpec("D#5:drop", &error));
  Forget();
  auto& w = transfers_->TransferWindow();
  w.fill(0xEE);
  EXPECT_EQ(transfers_->DownloadBlock(ctx_, 0x40, 0x10), 1);
  // Byte by byte the four that came are kept; a USB block comes whole or not at all.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(w[i], GetParam() == kLinkUsb ? 0xEE : Pattern(0x40 + i));
  // Byte 4, the dropped one, is never written on any link.
  EXPECT_EQ(w[4], 0xEE);
  ASSERT_EQ(shown_.Shown().size(), 1u);
  EXPECT_EQ(shown_.Shown()[0].text, "ERROR");
  EXPECT_EQ(shown_.Shown()[0].caption, "DOWNLOAD");
  EXPECT_EQ(shown_.Shown()[0].icon, platform::Icon::Error);
  // The box flag is down again once the box is closed.
  EXPECT_EQ(transfers_->DownloadBoxOpen(), 0);
  // Cleared so the follow-up transfer meets no fault.
  prog_->ClearFaults();
  // The Target Zone is written back after the failure.
  bool restored = false;
  // The whole log is searched for a restore 'T', since records after the failure differ by link.
  for (const auto& r : Taken()) restored |= r.letter == 'T' && r.in == Bytes{0x55};
  EXPECT_TRUE(restored);
  // And the next transfer gets its own replies.
  EXPECT_EQ(transfers_->DownloadBlock(ctx_, 0x80, 4), 0);
  EXPECT_EQ(w[0], Pattern(0x80));
  EXPECT_EQ(w[3], Pattern(0x83));
}

TEST_P(Transfers, ADeadLinkFailsTheWindowDownloadWithTheBoxOpenFlag) {
  // Records DownloadBoxOpen while the box is being shown, then answers Ok.
  struct Watch final : platform::MessageService {
    BufferTransfers* t = nullptr;
    int32_t seen = -1;
    platform::Answer Show(const platform::Message&) override {
      seen = t->DownloadBoxOpen();
      return platform::Answer::Ok;
    }
    void Beep(bool) override {}
  } watch;
  watch.t = transfers_.get();
  // Routes shown messages to watch until the end of the test.
  platform::ScopedMessages scoped(watch);
  prog_->PullCable();
  EXPECT_EQ(transfers_->DownloadWindow(ctx_, 0, 0x10), 1);
  // The flag reads 1 while the error box is up.
  EXPECT_EQ(watch.seen, 1);
  EXPECT_EQ(transfers_->DownloadBoxOpen(), 0);
  EXPECT_NE(state_.LinkStatus, kStatusOk);
}

// Only UploadBlock returns 0 here. Every call sends nothing and shows nothing.
TEST_P(Transfers, PcMemoryHasNothingToTransfer) {
  ctx_.Kind = TransferBuffer::PcMemory;
  EXPECT_EQ(transfers_->UploadBlock(ctx_, 0, 0x10), 0);
  EXPECT_EQ(transfers_->DownloadWindow(ctx_, 0, 0x10), 1);
  EXPECT_EQ(transfers_->DownloadBlock(ctx_, 0, 0x10), 1);
  EXPECT_EQ(transfers_->UploadByte(ctx_, 0), 1);
  EXPECT_EQ(TakenLetters(), "");
  EXPECT_TRUE(shown_.Shown().empty());
}

// Same as Transfers, but on a 256 KiB SRAM card filled with Pattern. Forget is called at the end
// so each test's log starts with its own transfer.
class SramTransfers : public Transfers {
protected:
  void SetUp() override {
    sim::programmer::EngineConfig config;
    config.sramCardKB = 256;
    Start(config);
    ctx_.Kind = TransferBuffer::SramCard;
    ctx_.BufferBytes = 256 * 1024;
    Engine([](sim::programmer::Engine& e) {
      auto& b = e.SramCard();
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = Pattern(static_cast<uint32_t>(i));
    });
    Forget();
  }
};

// Card transfers go through 'g' with eight parameter bytes: 0, the operation (0xF1 read, 0xF2
// write), the address's high, low and middle bytes, and the three count bytes.
TEST_P(SramTransfers, CardDownloadsGoByteByByteOnEveryLink) {
  auto& w = transfers_->TransferWindow();
  ASSERT_EQ(transfers_->DownloadWindow(ctx_, 0x3A010, 0x20), 0);
  // 0x3A010 mod 0x8000 = 0x2010.
  for (uint32_t i = 0; i < 0x20; ++i) ASSERT_EQ(w[0x2010 + i], Pattern(0x3A010 + i));
  auto r = Taken();
  ASSERT_EQ(r.size(), 20u);
  // The range writes are still sent before the 'g', with the card address as the buffer address.
  EXPECT_EQ(RegisterWrites(r, 0), RangeWrites(0, 0x3A010, {0x20, 1, 1}));
  EXPECT_EQ(r[9].letter, 'g');
  Bytes expected{0, 0xF1, 0x03, 0x10, 0xA0, 0x20, 1, 1};
  // One 0 request byte follows for each byte read.
  expected.insert(expected.end(), 0x20, 0);
  EXPECT_EQ(r[9].in, expected);
  ExpectRestored(r, 10);

  ASSERT_EQ(transfers_->DownloadBlock(ctx_, 0x101, 0x101), 0);
  EXPECT_EQ(w[0], Pattern(0x101));
  EXPECT_EQ(w[0x100], Pattern(0x201));
  r = Taken();
  // Count 0x101 - 1 = 0x100 gives (0x01, 0x02, 0x01).
  EXPECT_EQ(Bytes(r[9].in.begin(), r[9].in.begin() + 8), (Bytes{0, 0xF1, 0, 0x01, 0x01, 0x01, 0x02, 0x01}));
  EXPECT_EQ(r[9].summary, "card F1 000101 x257");
}

TEST_P(SramTransfers, CardUploadsCloseABlockButNotASingleByte) {
  auto& w = transfers_->TransferWindow();
  std::iota(w.begin(), w.end(), uint8_t{3});
  ASSERT_EQ(transfers_->UploadByte(ctx_, 0x2ABCD), 0);
  auto r = Taken();
  EXPECT_EQ(r[9].letter, 'g');
  // 0x2ABCD mod 0x8000 = 0x2BCD. A single byte carries its data byte and no closing 0.
  EXPECT_EQ(r[9].in, (Bytes{0, 0xF2, 0x02, 0xCD, 0xAB, 1, 1, 1, w[0x2BCD]}));
  ExpectRestored(r, 10);

  ASSERT_EQ(transfers_->UploadBlock(ctx_, 0x10, 0x11), 0);
  r = Taken();
  Bytes expected{0, 0xF2, 0, 0x10, 0, 0x11, 1, 1};
  expected.insert(expected.end(), w.begin(), w.begin() + 0x11);
  expected.push_back(0);
  EXPECT_EQ(r[9].in, expected);

  const Bytes serial{9, 8, 7};
  ASSERT_EQ(transfers_->UploadSerialSram(ctx_, 0x3FFFD, serial), 0);
  r = Taken();
  // The serial at 0x3FFFD ends at 0x3FFFF, the card's last byte, with count (3, 1, 1) and a
  // closing 0.
  EXPECT_EQ(r[9].in, (Bytes{0, 0xF2, 0x03, 0xFD, 0xFF, 3, 1, 1, 9, 8, 7, 0}));
  Engine([&](sim::programmer::Engine& e) {
    EXPECT_EQ(e.SramCard()[0x2ABCD], w[0x2BCD]);
    EXPECT_TRUE(std::equal(w.begin(), w.begin() + 0x11, e.SramCard().begin() + 0x10));
    EXPECT_EQ(e.SramCard()[0x3FFFF], 7);
  });
}

TEST_P(SramTransfers, CardTransfersAreRefusedSilentlyWithoutAMonitorAndBoundedByTheCard) {
  // Without a monitor, all five card calls return 1 and send and show nothing.
  state_.NoMonitor = 1;
  EXPECT_EQ(transfers_->DownloadWindow(ctx_, 0, 0x10), 1);
  EXPECT_EQ(transfers_->DownloadBlock(ctx_, 0, 0x10), 1);
  EXPECT_EQ(transfers_->UploadByte(ctx_, 0), 1);
  EXPECT_EQ(transfers_->UploadBlock(ctx_, 0, 0x10), 1);
  EXPECT_EQ(transfers_->UploadSerialSram(ctx_, 0, Bytes{1}), 1);
  EXPECT_EQ(TakenLetters(), "");
  EXPECT_TRUE(shown_.Shown().empty());

  state_.NoMonitor = 0;
  // 0x3FFF0 + 0x11 = 0x40001, one past the 256 KiB card.
  EXPECT_EQ(transfers_->DownloadBlock(ctx_, 0x3FFF0, 0x11), 1);
  EXPECT_EQ(transfers_->UploadByte(ctx_, 0x40000), 1);
  EXPECT_EQ(TakenLetters(), "");
  // Both refusals show a box. The second belongs to the upload.
  ASSERT_EQ(shown_.Shown().size(), 2u);
  EXPECT_EQ(shown_.Shown()[1].text, "Error!");
  EXPECT_EQ(shown_.Shown()[1].caption, "Upload data error!");
}

INSTANTIATE_TEST_SUITE_P(Links, Transfers, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);
INSTANTIATE_TEST_SUITE_P(Links, SramTransfers, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
