// The address-range dialog's logic: its checks in order with their
// messages, what each commits as it passes, and what the simulated
// programmer is sent (only after every check passed).
#include "programmer/ui/core/shell/range_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/programmer/ui/core/dialog_rig.h"

namespace zolvek::testing {
namespace {

// The first pair selects the device whose 4 KB zone and 128 KB buffer most cases start from; the
// second pair is used only by the page-end test.
constexpr std::pair<uint32_t, uint32_t> k87C51{0, 2};  // 4 KB, the internal buffer of 128 KB
constexpr std::pair<uint32_t, uint32_t> kHms99C52{21, 23};

// The four committed range values, compared as one so that a failing case shows the whole zone.
struct Zone {
  uint32_t deviceStart, deviceEnd, bufferStart, bufferEnd;
  bool operator==(const Zone&) const = default;
};
// Prints a zone in hex, the device range first and then the buffer range, so that gtest failure
// messages are readable.
std::ostream& operator<<(std::ostream& os, const Zone& z) {
  return os << std::hex << z.deviceStart << "-" << z.deviceEnd << " at " << z.bufferStart << "-" << z.bufferEnd;
}

// Each test runs once per link kind, and the rig is built for that link, so what the programmer is
// sent is checked on every link.
class RangeDialogTest : public ::testing::TestWithParam<int32_t> {
protected:
  RangeDialogTest() : rig_(GetParam()) {}
  // Builds a new dialog for each call and submits the three typed fields. The result says whether
  // every check passed, and Current reads back what was committed.
  bool Ok(const std::string& start, const std::string& end, const std::string& buffer) {
    RangeDialog dialog(rig_.ops_, *rig_.commands_, rig_.host_);
    return dialog.Ok({start, end, buffer, "ignored"});
  }
  Zone Current() const {
    const OpsState& o = rig_.ops_;
    return {o.DeviceStart, o.DeviceEnd, o.BufferStart, o.BufferEnd};
  }
  std::vector<std::string> Messages() const { return rig_.host_.recorded.Texts(); }
  DialogRig rig_;
};

// The opening fields come from the committed values, each as eight upper-case hex digits. A 4 KB
// device ends at 0xFFF, shown as 00000FFF, and the buffer values set just above appear unchanged.
TEST_P(RangeDialogTest, OpensWithTheTargetZoneInEightDigits) {
  rig_.Select(k87C51);
  rig_.ops_.BufferStart = 0x1A2B;
  rig_.ops_.BufferEnd = 0x2A2B;
  const RangeDialog::Fields f = RangeDialog(rig_.ops_, *rig_.commands_, rig_.host_).Opening();
  EXPECT_EQ(f.deviceStart, "00000000");
  EXPECT_EQ(f.deviceEnd, "00000FFF");
  EXPECT_EQ(f.bufferStart, "00001A2B");
  EXPECT_EQ(f.bufferEnd, "00002A2B");
}

// The buffer end is never typed: it is the buffer start plus the device range's length less one,
// so 800-BFF at 1F000 gives 1F3FF, and F0 at 10 gives 100. A refused device check commits nothing.
// A refused buffer check keeps the device range it already committed: 100-FFF at 1F101 would end
// at 20000, one past the 0x20000-byte buffer.
TEST_P(RangeDialogTest, ChecksInOrderAndCommitsWhatPassed) {
  struct Case {
    const char* what;
    const char* start;
    const char* end;
    const char* buffer;
    const char* message;  // null: accepted
    Zone after;
  };
  // From the applied 4 KB zone 0-FFF at 0 in a buffer of 128 KB.
  const Case cases[] = {
      {"the last address", "0", "FFF", "0", nullptr, {0, 0xFFF, 0, 0xFFF}},
      {"one beyond the device", "0", "1000", "0", "Device end out of range", {0, 0xFFF, 0, 0xFFF}},
      {"a narrowed zone, lower case", "800", "bff", "1f000", nullptr, {0x800, 0xBFF, 0x1F000, 0x1F3FF}},
      {"a start above its end commits neither", "800", "7FF", "0", "Device start out of range", {0, 0xFFF, 0, 0xFFF}},
      {"one byte", "7FF", "7FF", "0", nullptr, {0x7FF, 0x7FF, 0, 0}},
      {"empty fields read 0", "", "", "", nullptr, {0, 0, 0, 0}},
      {"reading stops at a non-digit", "0x10", "F0G", "10", nullptr, {0, 0xF0, 0x10, 0x100}},
      {"a ninth digit is not read", "0", "00000FFF1", "0", nullptr, {0, 0xFFF, 0, 0xFFF}},
      {"the zone fits the buffer's end", "0", "FFF", "1F000", nullptr, {0, 0xFFF, 0x1F000, 0x1FFFF}},
      {"one byte beyond the buffer: the device range stays committed", "100", "FFF", "1F101",
       "Buffer start out of range", {0x100, 0xFFF, 0, 0xFFF}},
      {"a start at the buffer size", "0", "0", "20000", "Buffer start out of range", {0, 0, 0, 0xFFF}},
      {"a start far beyond the buffer", "0", "0", "FFFFFFFF", "Buffer start out of range", {0, 0, 0, 0xFFF}},
  };
  // Select reapplies the device for each case, so every case starts from 0-FFF at 0. The
  // whole-list comparisons of messages and letters below need each case to see only its own
  // output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.Select(k87C51);
    ASSERT_EQ(rig_.ops_.BufferSizeBytes, 0x20000u);
    // True exactly for the cases that expect no message.
    EXPECT_EQ(Ok(c.start, c.end, c.buffer), c.message == nullptr);
    EXPECT_EQ(Current(), c.after);
    if (c.message) {
      ASSERT_EQ(Messages(), std::vector<std::string>{c.message});
      // A refusal is shown with an empty caption and the question icon.
      const platform::Message m = rig_.host_.recorded.Shown()[0];
      EXPECT_EQ(m.caption, "");
      EXPECT_EQ(m.icon, platform::Icon::Question);
      EXPECT_EQ(rig_.Letters(), "");  // nothing goes out before every check passed
    } else {
      EXPECT_TRUE(Messages().empty());
      // An accepted zone sends one T record, then nine W records, then one S record.
      EXPECT_EQ(rig_.Letters(), "TWWWWWWWWWS");
    }
  }
}

TEST_P(RangeDialogTest, AnAcceptedZoneGoesToThePanelTheEditorAndTheProgrammer) {
  rig_.Select(k87C51);
  // Of the 0x400 bytes from 0x1F000, the first is 0x34 and the other 0x3FF are 1, which gives the
  // checksum 0x433 expected below.
  std::fill(rig_.InternalBuffer().begin() + 0x1F000, rig_.InternalBuffer().begin() + 0x1F400, 0x01);
  rig_.InternalBuffer()[0x1F000] = 0x34;
  ASSERT_TRUE(Ok("800", "BFF", "1F000"));
  const RecordingDialogHost& host = rig_.host_;
  // The panel fields show the committed zone in eight hex digits, and the editor's fill start and
  // search end take the buffer zone's bounds.
  EXPECT_EQ(host.fields.at(PanelField::DeviceStart), "00000800");
  EXPECT_EQ(host.fields.at(PanelField::DeviceEnd), "00000BFF");
  EXPECT_EQ(host.fields.at(PanelField::BufferStart), "0001F000");
  EXPECT_EQ(host.fields.at(PanelField::BufferEnd), "0001F3FF");
  EXPECT_EQ(rig_.ops_.EditorRanges.FillStart, 0x1F000u);
  EXPECT_EQ(rig_.ops_.EditorRanges.SearchEnd, 0x1F3FFu);
  // The checksum of the new zone, with the hourglass around it.
  EXPECT_EQ(host.fields.at(PanelField::BufferChecksum), "0433");  // 0x34 + 0x3FF
  // The last three host events must be the busy cursor, the checksum field's update and idle, in
  // that order.
  const auto& e = host.events;
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e.rbegin()[2], "busy");
  EXPECT_EQ(e.rbegin()[1], RecordingDialogHost::PanelEvent(PanelField::BufferChecksum));
  EXPECT_EQ(e.back(), "idle");
  // The programmer's range registers hold the zone: device start, buffer
  // address, and the count of 0x400 from its last offset.
  const auto w = rig_.Records('W');
  // Each W record is compared in order with its expected bytes, and the index is printed on
  // failure.
  ASSERT_EQ(w.size(), 9u);
  const std::vector<Bytes> expected = {{8, 0x00}, {9, 0x08}, {23, 0x00}, {12, 0x00}, {13, 0xF0},
                                       {25, 0x01}, {16, 0x00}, {17, 0x04}, {27, 0x01}};
  for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].in, expected[i]) << i;
  // The checksum of 0x400 bytes from 0x1F000 (and the 0 sent between its reply bytes).
  EXPECT_EQ(rig_.Records('S')[0].in, (Bytes{1, 0x00, 0xF0, 0x00, 0x04, 0x01, 0x00}));
}

TEST_P(RangeDialogTest, TheZoneOfADeviceAtTheTopOf64KIsBoundedByItsOwnAddresses) {
  // The first device of family 0x24 with a 0x800-byte size. Once selected, its zone sits at
  // F800-FFFF in both device and buffer.
  const auto dev = FindDevice(
      [](uint32_t, uint32_t, const DeviceTypeRecord& d) { return d.family == 0x24 && d.size == 0x800; });
  rig_.Select(dev);
  ASSERT_EQ(Current(), (Zone{0xF800, 0xFFFF, 0xF800, 0xFFFF}));
  // OK on the zone as applied is accepted.
  const RangeDialog::Fields f = RangeDialog(rig_.ops_, *rig_.commands_, rig_.host_).Opening();
  // Submitting the opening fields unchanged must pass, so the checks accept a zone that ends
  // exactly at FFFF.
  EXPECT_TRUE(Ok(f.deviceStart, f.deviceEnd, f.bufferStart));
  EXPECT_TRUE(Messages().empty());
  // A device range of 0x300 bytes placed at buffer 0 commits buffer 0-2FF.
  EXPECT_TRUE(Ok("FC00", "FEFF", "0"));
  EXPECT_EQ(Current(), (Zone{0xFC00, 0xFEFF, 0, 0x2FF}));
  struct Case {
    const char* start;
    const char* end;
    const char* message;
  };
  // Each refused range steps just outside the device's own addresses: an end of 10000, a start of
  // 0, or a start of F7FF, one below F800.
  const Case refused[] = {{"F800", "10000", "Device end out of range"},
                          {"0", "FFFF", "Device start out of range"},
                          {"F7FF", "FFFF", "Device start out of range"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.start);
    // With no Select between cases, the recorded messages are cleared by hand. The zone must stay
    // what the accepted OK above committed.
    rig_.host_.recorded.Clear();
    EXPECT_FALSE(Ok(c.start, c.end, "F800"));
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(Current(), (Zone{0xFC00, 0xFEFF, 0, 0x2FF}));
  }
}

TEST_P(RangeDialogTest, TheHms99C52ZoneEndsOnAPageEnd) {
  struct Case {
    const char* start;
    const char* end;
    uint32_t committedEnd;
  };
  // Every committed end equals the typed end with its low eight bits set: 17F gives 1FF, 7F gives
  // FF and 1F80 gives 1FFF, while FF and 1FF stay as typed.
  const Case cases[] = {{"100", "17F", 0x1FF}, {"10", "7F", 0xFF}, {"0", "FF", 0xFF},
                        {"0", "1FF", 0x1FF},   {"1", "FF", 0xFF},  {"1F01", "1F80", 0x1FFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    rig_.Select(kHms99C52);
    ASSERT_TRUE(Ok(c.start, c.end, "0"));
    EXPECT_EQ(rig_.ops_.DeviceEnd, c.committedEnd);
    // With buffer start 0, the buffer end follows the rounded device end: 100-1FF at 0 ends at FF.
    EXPECT_EQ(rig_.ops_.BufferEnd, c.committedEnd - rig_.ops_.DeviceStart);
    // The panel must show the rounded end, formatted here the same eight-digit upper-case way.
    char shown[12];
    std::snprintf(shown, sizeof shown, "%08X", c.committedEnd);
    EXPECT_EQ(rig_.host_.fields.at(PanelField::DeviceEnd), shown);
  }
  // Another device is not rounded.
  rig_.Select(k87C51);
  ASSERT_TRUE(Ok("100", "17F", "0"));
  EXPECT_EQ(rig_.ops_.DeviceEnd, 0x17Fu);
}

TEST_P(RangeDialogTest, WithoutADeviceEveryOkIsRefused) {
  // With this manufacturer index set, the first refusal is the device-end check, and nothing is
  // sent.
  rig_.ops_.SelectedMfr = 77;
  EXPECT_FALSE(Ok("0", "0", "0"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Device end out of range"});
  EXPECT_EQ(rig_.Letters(), "");
}

// The link kinds are named by SimLinkName, and every expectation above must hold on all three.
INSTANTIATE_TEST_SUITE_P(Links, RangeDialogTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
