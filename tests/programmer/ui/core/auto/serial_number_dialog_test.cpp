// The serial-number dialog's logic: its checks in order with their messages,
// what a failed check keeps, the text and bytes OK leaves, the counting a
// Cancel puts back, and the bound of the buffer.
#include "programmer/ui/core/auto/serial_number_dialog.h"

#include <gtest/gtest.h>

#include "programmer/ui/core/auto/serial_number_setup.h"
#include "tests/programmer/ui/core/dialog_rig.h"

namespace zolvek::testing {
namespace {

// The (manufacturer, type) pair that the constructor selects. Every test in this fixture runs its
// dialog against that one catalogue device.
constexpr std::pair<uint32_t, uint32_t> kIs89C52{13, 0};

class SerialNumberDialogTest : public ::testing::Test {
protected:
  // The device is selected before any test body runs, so each dialog that Dialog() builds sees it.
  SerialNumberDialogTest() { rig_.Select(kIs89C52); }
  // Each call builds a fresh dialog over the rig's ops_ and commands_. Tests that check what
  // carries over between Ok calls keep one dialog; the table test builds a new one per case.
  SerialNumberDialog Dialog() { return SerialNumberDialog(rig_.ops_, *rig_.commands_); }
  // The parameters come in the order length, address, start, bcd, highByte. The aggregate stores
  // on, highByte, bcd, so the last two swap places here. `on` is always true, so the address
  // checks run.
  static SerialNumberDialog::Fields Fields(const char* length, const char* address, const char* start, bool bcd = false,
                                           bool highByte = false) {
    return {true, highByte, bcd, length, address, start};
  }
  // A mutable reference to the record that Ok and Cancel write. Assigning {} resets it between
  // cases.
  SerialNumberRecord& S() { return rig_.ops_.SerialNumberSettings; }
  std::vector<std::string> Messages() const { return rig_.host_.recorded.Texts(); }
  // Hex of only the first `length` bytes of the record. For example, length 2 holding 0x12, 0x34
  // gives "12 34".
  std::string Bytes() const {
    const SerialNumberRecord& s = rig_.ops_.SerialNumberSettings;
    return Hex(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + s.length));
  }

  DialogRig rig_{kLinkCom};
};

// The record the rig starts with opens as length 8, address 00000000 and sixteen zero digits, with
// numbering, BCD and high-byte order off and hex counting.
TEST_F(SerialNumberDialogTest, OpensWithTheRecord) {
  SerialNumberDialog d = Dialog();
  const SerialNumberDialog::Fields f = d.Opening();
  EXPECT_FALSE(f.on);
  EXPECT_FALSE(f.bcd);
  EXPECT_FALSE(f.highByte);
  EXPECT_EQ(f.length, "8");
  EXPECT_EQ(f.address, "00000000");
  EXPECT_EQ(f.startValue, "0000000000000000");
  EXPECT_EQ(d.CountingNote(), "In HEX");
  EXPECT_EQ(d.StartValueFilter(), NumberFilter::Hex);
}

// Ok checks length, then range, then buffer address, and shows only the first failing check's
// message. BCD needs two digits per byte, so length 3 holds 999999 at most and "1000000" fails.
// Five hex bytes hold ten digits, so the eleven-digit "1FFFFFFFFFF" fails. Address 1FFFF fits one
// byte but not two. A short start such as "7" at length 4 BCD pads to "00000007".
TEST_F(SerialNumberDialogTest, OkChecksInOrder) {
  struct Case {
    const char* what;
    SerialNumberDialog::Fields fields;
    const char* message;  // null: accepted
    const char* text;  // the serial text after (accepted)
    const char* bytes;
  };
  const Case cases[] = {
      {"length 2, HEX, low byte first", Fields("2", "100", "1234"), nullptr, "1234", "12 34"},
      {"length 2, HEX, high byte first", Fields("2", "100", "1234", false, true), nullptr, "1234", "34 12"},
      {"decimal digits become packed BCD", Fields("3", "100", "123456", true), nullptr, "123456", "12 34 56"},
      {"a short start value is padded with zeros", Fields("4", "0", "7", true), nullptr, "00000007", "00 00 00 07"},
      {"eight bytes use both halves", Fields("8", "0", "0123456789ABCDEF"), nullptr, "0123456789ABCDEF",
       "01 23 45 67 89 AB CD EF"},
      {"length 0", Fields("0", "100", "1"), "Input Serial Number Length Error", nullptr, nullptr},
      {"length 9", Fields("9", "100", "1"), "Input Serial Number Length Error", nullptr, nullptr},
      {"no length", Fields("", "100", "1"), "Input Serial Number Length Error", nullptr, nullptr},
      {"BCD beyond three bytes", Fields("3", "100", "1000000", true), "Out of Serial Number Range", nullptr, nullptr},
      {"the high half beyond five bytes", Fields("5", "100", "1FFFFFFFFFF"), "Out of Serial Number Range", nullptr,
       nullptr},
      {"a hex digit while counting in BCD", Fields("2", "100", "1A", true), "Out of Serial Number Range", nullptr,
       nullptr},
      {"the last byte of the buffer", Fields("1", "1FFFF", "5"), nullptr, "05", "05"},
      {"one byte beyond the buffer", Fields("2", "1FFFF", "5"), "S/N start address out of buffer range", nullptr,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the recorded messages and the record gives every case the same empty start, so
    // Messages() holds only this case's output.
    rig_.host_.recorded.Clear();
    S() = {};
    SerialNumberDialog d = Dialog();
    // Ok returns true exactly when the row expects no message.
    EXPECT_EQ(d.Ok(c.fields), c.message == nullptr);
    if (c.message) {
      EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
      // A failure shows one box captioned "Serial Number Error" with the error icon, and enable
      // stays 0.
      EXPECT_EQ(rig_.host_.recorded.Shown()[0].caption, "Serial Number Error");
      EXPECT_EQ(rig_.host_.recorded.Shown()[0].icon, platform::Icon::Error);
      EXPECT_EQ(S().enable, 0u);
    } else {
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(S().enable, 1u);
      EXPECT_EQ(S().text, c.text);
      EXPECT_EQ(Bytes(), c.bytes);
    }
  }
}

// The buffer address is BufferStart plus the offset from DeviceStart. 0x100 maps to 0x800, and
// 0x180 maps to 0x800 + 0x80 = 0x880. An address below DeviceStart is refused and leaves the
// earlier 0x180.
TEST_F(SerialNumberDialogTest, AddressesFollowTheTargetZone) {
  rig_.ops_.DeviceStart = 0x100;
  rig_.ops_.BufferStart = 0x800;
  SerialNumberDialog d = Dialog();
  EXPECT_TRUE(d.Ok(Fields("2", "100", "1")));
  EXPECT_EQ(S().deviceAddress, 0x100u);
  EXPECT_EQ(S().bufferAddress, 0x800u);
  EXPECT_TRUE(d.Ok(Fields("2", "180", "1")));
  EXPECT_EQ(S().bufferAddress, 0x880u);
  EXPECT_TRUE(d.Ok(Fields("2", "", "1"))) << "an empty field keeps the address";
  EXPECT_EQ(S().deviceAddress, 0x180u);

  EXPECT_FALSE(d.Ok(Fields("2", "FF", "1")));
  EXPECT_EQ(Messages(), std::vector<std::string>{"S/N start address less than Device start address"});
  EXPECT_EQ(S().deviceAddress, 0x180u);
  EXPECT_EQ(S().length, 2u) << "the steps before the failed one stay";
}

// The range check fails here, yet byteOrder, length, decimal, the BCD limits (999999 for three
// bytes, high half 0) and the device address 0x40 are already stored. Only enable stays 0.
TEST_F(SerialNumberDialogTest, AFailedCheckKeepsWhatCameBefore) {
  SerialNumberDialog d = Dialog();
  EXPECT_FALSE(d.Ok(Fields("3", "40", "1000000", true, true)));
  EXPECT_EQ(S().byteOrder, 1u);
  EXPECT_EQ(S().length, 3u);
  EXPECT_EQ(S().decimal, 1u);
  EXPECT_EQ(S().lowLimit, 999999u);
  EXPECT_EQ(S().highLimit, 0u);
  EXPECT_EQ(S().deviceAddress, 0x40u);
  EXPECT_EQ(S().enable, 0u);
}

// Ok pads "8765" to the six digits of length 3. Reopening shows that padded text, and an Ok on it
// keeps the value 0x8765 in low.
TEST_F(SerialNumberDialogTest, ReopeningShowsTheDigitsInUseAndOkKeepsTheValue) {
  EXPECT_TRUE(Dialog().Ok(Fields("3", "0", "8765")));
  EXPECT_EQ(S().text, "008765");
  SerialNumberDialog again = Dialog();
  const SerialNumberDialog::Fields f = again.Opening();
  EXPECT_EQ(f.startValue, "008765");
  EXPECT_EQ(f.length, "3");
  EXPECT_TRUE(again.Ok(f));
  EXPECT_EQ(S().text, "008765");
  EXPECT_EQ(S().low, 0x8765u);
}

// ChooseBcd writes decimal at once and switches the note and the input filter. Cancel puts decimal
// back to 0. Forget() drops earlier commands, so "V" is the only letter Cancel sends.
TEST_F(SerialNumberDialogTest, CancelPutsBackTheCountingAndIdles) {
  SerialNumberDialog d = Dialog();
  d.ChooseBcd(true);
  EXPECT_EQ(S().decimal, 1u);
  EXPECT_EQ(d.CountingNote(), "In BCD");
  EXPECT_EQ(d.StartValueFilter(), NumberFilter::Decimal);
  rig_.Forget();
  d.Cancel();
  EXPECT_EQ(S().decimal, 0u);
  EXPECT_EQ(rig_.TakenLetters(), "V");
}

// With numbering off, Ok accepts address 0 below DeviceStart 0x100 without a message and leaves
// deviceAddress unwritten.
TEST_F(SerialNumberDialogTest, WithNumberingOffTheAddressIsNotChecked) {
  rig_.ops_.DeviceStart = 0x100;
  SerialNumberDialog::Fields f = Fields("2", "0", "1");
  f.on = false;
  EXPECT_TRUE(Dialog().Ok(f));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(S().deviceAddress, 0u);
}

}  // namespace
}  // namespace zolvek::testing
