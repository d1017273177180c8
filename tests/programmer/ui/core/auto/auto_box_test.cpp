// The Auto dialog's opening and its controls: which boxes each device
// offers and how they are captioned, the lock-box rules, the serial-number
// lines, the 300 ms key poll (Y, the programmer's start key, not while the
// serial-number dialog is open), Close, and the steps whose rules go by
// family: the configuration erase, the table and the lock bits.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/programmer/ui/core/auto/auto_rig.h"

namespace zolvek::testing {
namespace {

// Catalogue devices as the pair that rig_.Start takes; the trailing notes give the trait of each
// device that the tests below depend on.
constexpr std::pair<uint32_t, uint32_t> kIs89C52{13, 0};  // lockKind 3, table 0x40
constexpr std::pair<uint32_t, uint32_t> kHms99C52{21, 23};  // family 0x26, lockKind 6
constexpr std::pair<uint32_t, uint32_t> kW78E61{9, 6};  // manufacturer 9 with configuration
constexpr std::pair<uint32_t, uint32_t> kSst89F54{14, 0};  // family 0x1B
constexpr std::pair<uint32_t, uint32_t> kStk6011{30, 0};  // family 0x3C
constexpr std::pair<uint32_t, uint32_t> kMsu2964{16, 0};  // family 0x0E, lockKind 2
constexpr std::pair<uint32_t, uint32_t> kAt87F55WD{5, 27};  // family 0x07, not erasable
constexpr std::pair<uint32_t, uint32_t> kAt89C51ED2{5, 31};  // family 0x10 with 2 KB of EEPROM
constexpr std::pair<uint32_t, uint32_t> k89C660{2, 38};  // configKind 5, lockKind 3

// A box as "caption|checked|enabled", "-" for a box that is not offered.
std::string Shown(const AutoBox& box, int id) {
  const AutoCheckBox* b = box.Box(id);
  // A disabled box with no caption and no tick is the box not offered and reads "-". A disabled
  // box that still has a caption or a tick reads "?" plus its caption, so it fails the comparison
  // instead of passing as absent. An enabled, ticked "Program" reads "Program|x".
  if (!b->enabled) return b->caption.empty() && !b->checked ? "-" : "?" + b->caption;
  return b->caption + (b->checked ? "|x" : "|_");
}

class AutoBoxTest : public ::testing::Test {
protected:
  // One rig on the COM link serves every test; each test calls Start again to choose its device
  // and Open again to get a freshly opened box.
  AutoRig rig_{kLinkCom};
};

TEST_F(AutoBoxTest, EachDeviceOffersItsStepsWithTheirCaptions) {
  using namespace autobox;
  struct Case {
    const char* what;
    std::pair<uint32_t, uint32_t> device;
    // 1221, 1340, 1341, 1343, 1344, 1345, 1342, 1346, 1347, 1348, 1349
    std::vector<std::string> boxes;
    // Whether the block (lock-bit) set-up button is enabled at opening.
    bool blockButton;
    // Whether the serial-number set-up button is enabled at opening.
    bool serialButton;
  };
  const Case cases[] = {
      {"three lock bits and a table",
       kIs89C52,
       {"ID check|x", "Erase Device|x", "Blank check|x", "Encryption|x", "Program|x", "Verify|x", "-", "-",
        "Lockbit1 |x", "Lockbit2 |x", "Lockbit3|x"},
       false,
       true},
      {"six lock bits behind one box and the set-up button",
       kHms99C52,
       {"-", "Erase Device|x", "Blank check|x", "-", "Program|x", "Verify|x", "-", "Lockbit(s)|x", "-", "-", "-"},
       true,
       true},
      {"manufacturer 9: box 1346 is the configuration",
       kW78E61,
       {"ID check|x", "Erase Device|x", "Blank check|x", "-", "Program|x", "Verify|x", "-", "Config|x", "-", "-", "-"},
       false,
       true},
      {"family 0x1B names its lock steps",
       kSst89F54,
       {"ID check|x", "Erase Device|x", "Blank check|x", "-", "Program|x", "Verify|x", "-", "-", "Block1 Lock|x",
        "Soft Lock|x", "Both Lock|x"},
       false,
       true},
      {"family 0x3C has no serial numbers",
       kStk6011,
       {"-", "Erase Device|x", "Blank check|x", "-", "Program|x", "Verify|x", "-", "-", "-", "-", "-"},
       false,
       false},
      {"family 0x0E names MOVC",
       kMsu2964,
       {"ID check|x", "Erase Device|x", "Blank check|x", "-", "Program|x", "Verify|x", "-", "-", "MOVC disable|x",
        "LOCK bit |x", "-"},
       false,
       true},
      {"a device that cannot be erased",
       kAt87F55WD,
       {"ID check|x", "-", "Blank check|x", "Encryption|x", "Program|x", "Verify|x", "-", "-", "Lockbit1 |x",
        "Lockbit2 |x", "Lockbit3|x"},
       false,
       true},
      {"the data EEPROM of family 0x10",
       kAt89C51ED2,
       {"ID check|x", "Erase Device|x", "Blank check|x", "EEPROM|x", "Program|x", "Verify|x", "Config|x", "-", "-", "-",
        "-"},
       false,
       true},
  };
  // This order decides which entry of a Case's boxes belongs to which control. That is why each
  // Case lists all eleven entries, offered or not.
  const int order[] = {kIdCheck, kErase,   kBlank, kEncryption, kProgram, kVerify,
                       kConfig,  kLockBox, kLock1, kLock2,      kLock3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.Start(c.device);
    AutoBox& box = rig_.Open(AutoProcedure::General);
    std::vector<std::string> shown;
    for (int id : order) shown.push_back(Shown(box, id));
    EXPECT_EQ(shown, c.boxes);
    EXPECT_EQ(box.Button(kBlockSetup)->enabled, c.blockButton);
    EXPECT_EQ(box.Button(kSerialSetup)->enabled, c.serialButton);
    // The Normal, Even and Odd radio buttons are disabled in the General procedure for every
    // device in the table.
    for (int radio : {kNormal, kEven, kOdd}) EXPECT_FALSE(box.Button(radio)->enabled);
    EXPECT_EQ(box.Title(), "Auto");
  }
}

TEST_F(AutoBoxTest, AJobCannotTickAStepTheDeviceDoesNotOffer) {
  rig_.Start(kAt87F55WD);
  // A stored step mask with every bit set must still not run the erase this device does not offer.
  rig_.ops_.AutoSteps = 0xFFFF;
  AutoBox& box = rig_.Open(AutoProcedure::General);
  // The loop walks a copy of the boxes, because SetChecked can change other boxes through the lock
  // rules while it runs.
  for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes()))
    if (b.id != autobox::kErase) box.SetChecked(b.id, false);
  box.SetChecked(autobox::kErase, true);  // disabled: the click is not taken
  box.Run();
  EXPECT_EQ(rig_.ops_.AutoSteps, 0u);
  // "N1 V F N0" is what a Run with no step sends: the steps go between V and F. In the failing
  // runs further down, F is absent.
  EXPECT_EQ(rig_.Transcript(), "N1 V F N0");
}

TEST_F(AutoBoxTest, TheConfigurationBoxOfManufacturer9RunsItsStep) {
  rig_.Start(kW78E61);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  // Bit 0x80 clear means the configuration step is available for this manufacturer, even though it
  // sits on the lock box.
  EXPECT_EQ(box.UnavailableSteps() & 0x80, 0u);
  for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes()))
    if (b.id != autobox::kLockBox) box.SetChecked(b.id, false);
  box.Run();
  EXPECT_EQ(rig_.Transcript(), "N1 V PW F N0");
  EXPECT_EQ(rig_.Results(), "Program config OK !");
  EXPECT_EQ(box.Address().Text(), "000000 ");
}

// The lock boxes form a chain for this device: ticking one ticks the boxes before it, and clearing
// one clears the boxes after it.
TEST_F(AutoBoxTest, LockBoxesFollowEachOther) {
  using namespace autobox;
  rig_.Start(kIs89C52);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  // Reads the three lock boxes as a string, for example "x__" when only Lockbit1 is ticked.
  auto locks = [&] {
    std::string s;
    for (int id : {kLock1, kLock2, kLock3}) s += box.Box(id)->checked ? "x" : "_";
    return s;
  };
  EXPECT_EQ(locks(), "xxx");
  box.SetChecked(kLock1, false);
  EXPECT_EQ(locks(), "___") << "clearing Lockbit1 clears the others";
  box.SetChecked(kLock3, true);
  EXPECT_EQ(locks(), "xxx") << "checking Lockbit3 checks the others";
  box.SetChecked(kLock2, false);
  EXPECT_EQ(locks(), "x__") << "clearing Lockbit2 clears Lockbit3";
  box.SetChecked(kLock3, true);
  box.SetChecked(kLock1, false);
  box.SetChecked(kLock2, true);
  EXPECT_EQ(locks(), "xx_") << "checking Lockbit2 checks Lockbit1 and clears Lockbit3";

  // Family 0x0E keeps its lock boxes apart, so clearing the first one leaves the second ticked.
  rig_.Start(kMsu2964);  // family 0x0E: independent
  AutoBox& movc = rig_.Open(AutoProcedure::General);
  movc.SetChecked(kLock1, false);
  EXPECT_TRUE(movc.Box(kLock2)->checked);
}

TEST_F(AutoBoxTest, TheLockBitSetUpButtonFollowsBox1346) {
  rig_.Start(kHms99C52);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  EXPECT_EQ(box.Button(autobox::kBlockSetup)->caption, "Lockbit(s) Setup");
  box.SetChecked(autobox::kLockBox, false);
  EXPECT_FALSE(box.Button(autobox::kBlockSetup)->enabled);
  // The click is taken while the button is disabled, yet it opens no selection, so the count stays
  // 0.
  box.BlockButton();
  EXPECT_EQ(rig_.autoHost_.lockBitSelects, 0);
  box.SetChecked(autobox::kLockBox, true);
  box.BlockButton();
  EXPECT_EQ(rig_.autoHost_.lockBitSelects, 1);
}

TEST_F(AutoBoxTest, TheSerialLinesShowTheNumberOrOff) {
  rig_.Start(kIs89C52);
  AutoBox& off = rig_.Open(AutoProcedure::General);
  EXPECT_EQ(off.SerialText(), "OFF");
  EXPECT_EQ(off.SerialLabel(), "");
  EXPECT_EQ(off.SerialAddress(), "");

  SerialNumberRecord& s = rig_.ops_.SerialNumberSettings;
  s.enable = 1;
  // The record gives the number's address in device terms. Opening turns it into a buffer address
  // by adding BufferStart: 0x1F0 + 0x100 = 0x2F0.
  ASSERT_TRUE(CompleteSerialSettings(rig_.ops_, {3, 0x1F0, "ABCDEF"}));
  rig_.ops_.BufferStart = 0x100;  // the buffer address follows the ranges at opening
  AutoBox& on = rig_.Open(AutoProcedure::General);
  EXPECT_EQ(on.SerialText(), "ABCDEF");
  EXPECT_EQ(on.SerialLabel(), "S/N Start Address:");
  // SerialAddress shows the device address as eight hex digits, not the buffer address.
  EXPECT_EQ(on.SerialAddress(), "000001F0");
  EXPECT_EQ(s.bufferAddress, 0x2F0u);
}

TEST_F(AutoBoxTest, ASerialNumberOutsideTheBufferIsRefusedAtOpening) {
  rig_.Start(kIs89C52);
  rig_.UsePcMemory();
  SerialNumberRecord& s = rig_.ops_.SerialNumberSettings;
  s.enable = 1;
  ASSERT_TRUE(CompleteSerialSettings(rig_.ops_, {4, 0x1000, "1"}));
  // The ranges moved on since: the number's bytes would reach past the buffer.
  rig_.ops_.BufferStart = rig_.ops_.BufferSizeBytes - 0x1002;
  AutoBox& box = rig_.Open(AutoProcedure::General);
  EXPECT_EQ(rig_.host_.recorded.Texts(), std::vector<std::string>{"S/N start address out of buffer range"});
  EXPECT_EQ(rig_.host_.recorded.Shown()[0].caption, "Serial Number Error");
  // A refusal turns serial numbers off in the stored settings, not only in the dialog.
  EXPECT_EQ(s.enable, 0u);
  EXPECT_EQ(box.SerialText(), "OFF");

  // A device start raised above the number's address.
  rig_.host_.recorded.Clear();
  s.enable = 1;
  rig_.ops_.BufferStart = 0;
  // A device start of 0x1001 lies above the number's address 0x1000, so the address falls below
  // the range that is being programmed.
  rig_.ops_.DeviceStart = 0x1001;
  rig_.Open(AutoProcedure::General);
  EXPECT_EQ(rig_.host_.recorded.Texts(), std::vector<std::string>{"S/N start address out of buffer range"});
  EXPECT_EQ(s.enable, 0u);
}

TEST_F(AutoBoxTest, SerialSetupShowsTheNewNumberAndHoldsTheKeyPoll) {
  rig_.Start(kIs89C52);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  int ticksWhileOpen = 0;
  // The host runs this callback as the serial-number dialog. A timer tick and a Y key happen while
  // the dialog is open, and then the new fields are confirmed.
  rig_.autoHost_.serialAction = [&](SerialNumberDialog& dialog) {
    rig_.keys_.Press(platform::Key::Y);
    rig_.box_->Tick();  // the timer fires while the dialog is open
    ++ticksWhileOpen;
    EXPECT_TRUE(rig_.box_->SerialDialogOpen());
    SerialNumberDialog::Fields f = dialog.Opening();
    f.on = true;
    f.length = "2";
    f.address = "10";
    f.startValue = "77";
    EXPECT_TRUE(dialog.Ok(f));
  };
  box.SerialSetup();
  EXPECT_EQ(ticksWhileOpen, 1);
  // The tick inside the dialog did not run the job, even with Y pressed.
  EXPECT_EQ(rig_.Transcript(), "") << "no Run while the serial-number dialog is open";
  EXPECT_EQ(box.SerialText(), "0077");
  EXPECT_EQ(box.SerialAddress(), "00000010");
  // After the dialog closes, the next tick still runs nothing, because the Y pressed during the
  // dialog was dropped.
  box.Tick();
  EXPECT_EQ(rig_.Transcript().find("N1"), std::string::npos) << "the Y typed in the dialog is forgotten";
}

TEST_F(AutoBoxTest, YOrTheStartKeyRunsOnATick) {
  rig_.Start(kIs89C52);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  // Every box is cleared so that a run shows only the frame, and each run is easy to tell apart in
  // the transcript.
  for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes())) box.SetChecked(b.id, false);

  box.Tick();
  // A tick with no key pressed only polls the programmer's start key.
  EXPECT_EQ(rig_.TakenLetters(), "J") << "the start key is polled";
  rig_.keys_.Press(platform::Key::Y);
  box.Tick();
  EXPECT_EQ(rig_.Transcript(), "N1 V F N0");
  rig_.prog_->PressStartKey();
  box.Tick();
  EXPECT_EQ(rig_.Transcript(), "N1 V F N0");
  // Both runs leave the same transcript, so the OK sound count of two is what shows that the start
  // key also ran the job.
  EXPECT_EQ(rig_.sound_.ok, 2);
}

TEST_F(AutoBoxTest, AStartKeyPollWithoutAnswerPausesThePolling) {
  rig_.Start(kIs89C52);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  // With the cable pulled, the first tick's start-key poll gets no answer.
  rig_.prog_->PullCable();
  box.Tick();
  // The next kAutoStartKeyPause ticks send nothing. The empty TakenLetters after plugging the
  // cable back shows that no poll went out during the pause, and that the unanswered one took no
  // letter.
  for (int i = 0; i < kAutoStartKeyPause; ++i) box.Tick();
  rig_.prog_->PlugCable();
  EXPECT_EQ(rig_.TakenLetters(), "");
  box.Tick();
  // The first tick after the pause polls again.
  EXPECT_EQ(rig_.TakenLetters(), "J");
}

TEST_F(AutoBoxTest, CloseIdlesTheProgrammer) {
  rig_.Start(kIs89C52);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  EXPECT_TRUE(box.Close());
  EXPECT_EQ(rig_.TakenLetters(), "V");
}

TEST_F(AutoBoxTest, LockStepsFollowTheirFamilyRules) {
  using namespace autobox;
  struct Case {
    const char* what;
    std::pair<uint32_t, uint32_t> device;
    std::vector<int> ticked;  // the only boxes left ticked
    uint32_t lockSelection;
    const char* transcript;
    const char* results;
  };
  // The family 0x1B cases send one lock command chosen by how far the chain reaches: Lock1 only
  // gives PL:30, Lock1 and Lock2 give PL:32, and all three give PL:31.
  const Case cases[] = {
      {"family 0x1B with all three: only Both Lock",
       kSst89F54,
       {kLock1, kLock2, kLock3},
       0,
       "N1 V PL:31 F N0",
       "Program lockbit1 OK!"},
      {"family 0x1B, Soft Lock", kSst89F54, {kLock1, kLock2}, 0, "N1 V PL:32 F N0", "Program lockbit2 OK!"},
      {"family 0x1B, Block1 Lock", kSst89F54, {kLock1}, 0, "N1 V PL:30 F N0", "Program lockbit3 OK!"},
      {"family 0x26 programs its selected bits in turn",
       kHms99C52,
       {kLockBox},
       0x15,
       "N1 V PL:00 PL:02 PL:04 F N0",
       // Each success overdraws its progress line.
       "Lockbit1 OK !\nLockbit3 OK !\nLockbit5 OK !"},
      {"family 0x26 up to its sixth bit",
       kHms99C52,
       {kLockBox},
       0x28,
       "N1 V PL:03 PL:05 F N0",
       "Lockbit4 OK !\nLockbit6 OK !"},
      {"family 0x07 programs the lock byte of bits 7 to 9",
       kAt87F55WD,
       {kLock1, kLock2, kLock3},
       0,
       "N1 V PL:06 F N0",
       "Program lockbit OK !"},
      {"family 0x07 without lock bit 1", kAt87F55WD, {}, 0, "N1 V F N0", ""},
      {"family 0x0E", kMsu2964, {kLock1, kLock2}, 0, "N1 V PL:30 PL:31 F N0", "MOVC restricted\nProgram lockbit OK!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.Start(c.device);
    AutoBox& box = rig_.Open(AutoProcedure::General);
    for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes())) box.SetChecked(b.id, false);
    for (int id : c.ticked) box.SetChecked(id, true);
    // In the family 0x26 cases, bit n of LockSelection picks lock bit n+1. So 0x15 (bits 0, 2 and
    // 4) sends PL:00, PL:02 and PL:04, and 0x28 (bits 3 and 5) sends PL:03 and PL:05.
    rig_.ops_.LockSelection = c.lockSelection;
    box.Run();
    EXPECT_EQ(rig_.Transcript(), c.transcript);
    EXPECT_EQ(rig_.Results(), c.results);
  }
}

TEST_F(AutoBoxTest, EraseAndTableStepsFollowTheirFamilyRules) {
  using namespace autobox;
  using Want = std::function<bool(const DeviceTypeRecord&)>;
  struct Case {
    const char* what;
    Want device;
    int box;  // the only box left ticked
    const char* transcript;
    const char* results;
  };
  const Case cases[] = {
      {"family 0x11 erases its configuration after the chip", [](auto& d) { return d.family == 0x11; }, kErase,
       "N1 V PE Pe:46 F N0", "Erase OK!"},
      {"family 0x12 too", [](auto& d) { return d.family == 0x12; }, kErase, "N1 V PE Pe:46 F N0", "Erase OK!"},
      {"family 0x13 too", [](auto& d) { return d.family == 0x13; }, kErase, "N1 V PE Pe:46 F N0", "Erase OK!"},
      {"driver 0x3B too", [](auto& d) { return d.driverId == 0x3B && d.family == 0x02; }, kErase, "N1 V PE Pe:46 F N0",
       "Erase OK!"},
      {"another family erases the chip only",
       [](auto& d) { return d.family == 0x02 && d.driverId != 0x3B && d.eraseKind != 0; }, kErase, "N1 V PE F N0",
       "Erase OK!"},
      {"family 0x07 never programs its table", [](auto& d) { return d.family == 0x07 && d.securityTableSize != 0; },
       kEncryption, "N1 V F N0", ""},
      {"another family with a table programs it",
       [](auto& d) { return d.family == 0x00 && d.securityTableSize != 0 && d.eraseKind != 0; }, kEncryption,
       "N1 V PN F N0", "Program encryption OK!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case picks a catalogue device by its record's traits instead of a fixed pair.
    rig_.Start(FindDevice([&](uint32_t, uint32_t, const DeviceTypeRecord& d) { return c.device(d); }));
    AutoBox& box = rig_.Open(AutoProcedure::General);
    // The box must be offered; otherwise ticking it would be ignored and the case would prove
    // nothing.
    ASSERT_TRUE(box.Box(c.box)->enabled);
    // Only the box under test stays ticked. The erase cases then differ only in whether "Pe:46"
    // follows PE.
    for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes())) box.SetChecked(b.id, b.id == c.box);
    box.Run();
    EXPECT_EQ(rig_.Transcript(), c.transcript);
    EXPECT_EQ(rig_.Results(), c.results);
  }
}

TEST_F(AutoBoxTest, Family19ProgramsTheOneBitItsSelectionNames) {
  using namespace autobox;
  constexpr std::pair<uint32_t, uint32_t> kIs89C52A{13, 3};
  struct Case {
    std::vector<int> ticked;
    const char* transcript;
  };
  const Case cases[] = {
      {{kLock1}, "N1 V PL:30 F N0"},
      {{kLock1, kLock2}, "N1 V PL:31 F N0"},
      {{kLock1, kLock2, kLock3}, "N1 V PL:32 F N0"},
  };
  for (const Case& c : cases) {
    rig_.Start(kIs89C52A);
    AutoBox& box = rig_.Open(AutoProcedure::General);
    for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes())) box.SetChecked(b.id, false);
    // Each selection sends a single lock command (PL:30, PL:31 or PL:32), yet the results show one
    // line for each ticked box.
    for (int id : c.ticked) box.SetChecked(id, true);
    box.Run();
    EXPECT_EQ(rig_.Transcript(), c.transcript);
    const std::string results = rig_.Results();
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n') + 1, static_cast<long>(c.ticked.size()))
        << "every selected step shows its line";
  }
}

TEST_F(AutoBoxTest, TheClockModeIsJudgedByItsReadBackNotByItsReply) {
  using namespace autobox;
  struct Case {
    const char* what;
    bool chipTakesIt;
    const char* fault;  // on the clock mode's programming, the second operation
    const char* transcript;
    const char* results;
  };
  const Case cases[] = {
      {"answered 0", true, nullptr, "N1 V PW Px Pt F N0", "Program config OK !"},
      {"no answer", true, "P@2:drop", "N1 V PW Px Pt F N0", "Program config OK !"},
      {"answered other than 0", true, "P@2#1:badecho", "N1 V PW Px Pt F N0", "Program config OK !"},
      {"not taken", false, nullptr, "N1 V PW Px Pt N0", "Program config...\nProgram error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.Start(k89C660, [&](sim::programmer::ChipParams& chip) { chip.hasClockMode = c.chipTakesIt; });
    rig_.ops_.ClockModeFlag = 1;
    AutoBox& box = rig_.Open(AutoProcedure::General);
    for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes()))
      if (b.id != kConfig) box.SetChecked(b.id, false);
    std::string error;
    if (c.fault) rig_.prog_->AddFault(*sim::programmer::ParseFaultSpec(c.fault, &error));
    // The error sounds are counted from here, so that sounds from Start or Open are not included.
    const int errors = rig_.sound_.Errors();
    box.Run();
    EXPECT_EQ(rig_.Transcript(), c.transcript);
    EXPECT_EQ(rig_.Results(), c.results);
    EXPECT_EQ(rig_.sound_.Errors() - errors, c.chipTakesIt ? 0 : 1);
  }
}

TEST_F(AutoBoxTest, AMarginVerifyDrawsBothLevels) {
  constexpr std::pair<uint32_t, uint32_t> kW78E354{9, 2};
  // Profile 1 verifies at 0x7D, then at 0x44: the weak cell fails the second.
  rig_.Start(kW78E354, [](sim::programmer::ChipParams& chip) {
    chip.weakAtLowSupply = 0x33;
    chip.lowSupplyBelow = 0x50;
  });
  rig_.ops_.CurVerifyProfile = 1;
  rig_.UsePcMemory();
  // Each address holds the low byte of its own index, so the weak cell at 0x33 holds 0x33 when it
  // is checked.
  for (uint32_t i = 0; i < 0x4000; ++i) rig_.ops_.PcBuffer[i] = static_cast<uint8_t>(i);
  AutoBox& box = rig_.Open(AutoProcedure::General);
  // ID check and blank check are cleared, leaving erase, program and verify. The verify sends Pv
  // twice, once at each supply level of profile 1.
  for (int id : {autobox::kIdCheck, autobox::kBlank}) box.SetChecked(id, false);
  box.Run();
  EXPECT_EQ(rig_.Transcript(), "N1 V PE Pp Pv Pv N0");
  EXPECT_EQ(rig_.Results(), "Erase OK!\nProgram OK!\nVerifying now(VDDmin)..\nError at 000033!");
  // The address line stops at the failing address, with no trailing space.
  EXPECT_EQ(box.Address().Text(), "000033");
}

}  // namespace
}  // namespace zolvek::testing
