// The Auto procedures of the configuration and block families on the
// simulated programmer: their boxes and step order, the serial number's
// advance, block mode with its set-up, the first failing block ending the
// step, a block run without blocks, family 0x17's clock mode; and a
// configuration answered 3 by a scripted programmer, which fails its step.
#include <gtest/gtest.h>

#include "programmer/ops/operation_engine.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/link/link_fixture.h"
#include "tests/programmer/ui/core/auto/auto_rig.h"

namespace zolvek::testing {
namespace {

constexpr std::pair<uint32_t, uint32_t> kDs89C420{6, 3};  // family 0x0D, lockKind 2
constexpr std::pair<uint32_t, uint32_t> kSst89V564RD{14, 4};  // family 0x0A, blocks 0 and 1
constexpr std::pair<uint32_t, uint32_t> kSm89516A{19, 15};  // family 0x17
constexpr std::pair<uint32_t, uint32_t> k89C660{2, 38};  // configKind 5

// An enabled box reads caption|x or caption|_. A disabled box with no caption and no tick reads
// "-". Any other disabled box reads "?" plus its caption, which would show up in the vectors
// compared below.
std::string Shown(const AutoBox& box, int id) {
  const AutoCheckBox* b = box.Box(id);
  if (!b->enabled) return b->caption.empty() && !b->checked ? "-" : "?" + b->caption;
  return b->caption + (b->checked ? "|x" : "|_");
}

// Always eleven entries in this fixed order, so the expected vectors compare position by position.
std::vector<std::string> AllShown(const AutoBox& box) {
  using namespace autobox;
  std::vector<std::string> shown;
  for (int id : {kIdCheck, kErase, kBlank, kEncryption, kProgram, kVerify, kConfig, kLockBox, kLock1, kLock2, kLock3})
    shown.push_back(Shown(box, id));
  return shown;
}

// An unparsable spec fails only this helper; the test goes on without the fault.
void AddFault(AutoRig& rig, const char* spec) {
  std::string error;
  const auto rule = sim::programmer::ParseFaultSpec(spec, &error);
  ASSERT_TRUE(rule) << error;
  rig.prog_->AddFault(*rule);
}

class AutoVariantsTest : public ::testing::Test {
protected:
  AutoRig rig_{kLinkLpt};
};

TEST_F(AutoVariantsTest, TheConfigurationFamiliesProgramTheirConfigurationAfterVerify) {
  rig_.Start(kDs89C420);
  rig_.UsePcMemory();
  SerialNumberRecord& s = rig_.ops_.SerialNumberSettings;
  s.enable = 1;
  ASSERT_TRUE(CompleteSerialSettings(rig_.ops_, {1, 0x20, "7F"}));
  AutoBox& box = rig_.Open(AutoProcedure::Config);
  // The configuration family shows no encryption box and no second or third lock bit. Config sits
  // in the lock-box position, and the Config position is "-".
  EXPECT_EQ(AllShown(box), (std::vector<std::string>{"ID check|x", "Erase Device|x", "Blank check|x", "-", "Program|x",
                                                     "Verify|x", "-", "Config|x", "Lockbit1|x", "-", "-"}));
  EXPECT_TRUE(box.Button(autobox::kSerialSetup)->enabled);
  EXPECT_FALSE(box.Button(autobox::kBlockSetup)->enabled);

  box.Run();
  // The configuration (PW) goes out after verify and before the lock bit.
  EXPECT_EQ(rig_.Transcript(), "N1 V PS PE PB Pp Pv PW PL:30 F N0");
  EXPECT_EQ(rig_.Results(),
            "ID code OK!\nErase OK!\nBlank check OK!\nProgram OK!\nVerify OK !\nProgram config OK !\n"
            "Program lockbit1 OK!");
  // Here program is bit 5, verify bit 6, configuration bit 7.
  EXPECT_EQ(rig_.ops_.AutoSteps, 0x1E7u);
  EXPECT_EQ(rig_.ChipMemory()[0x20], 0x7F);
  // One byte at 0x20: 0x7F is written and the number advances to 0x80.
  EXPECT_EQ(box.SerialText(), "80");

  // The number advances after a Run that programmed, verified or not.
  box.SetChecked(autobox::kVerify, false);
  // Unlike the general procedure, this procedure advances the number without verify: 0x80 is
  // written and "81" follows.
  box.Run();
  EXPECT_EQ(rig_.Transcript(), "N1 V PS PE PB Pp PW PL:30 F N0");
  EXPECT_EQ(rig_.ChipMemory()[0x20], 0x80);
  EXPECT_EQ(box.SerialText(), "81");
}

TEST_F(AutoVariantsTest, TheBlockFamiliesOfferBlockSetUp) {
  using namespace autobox;
  rig_.Start(kSst89V564RD);
  AutoBox& box = rig_.Open(AutoProcedure::Block);
  EXPECT_EQ(AllShown(box),
            (std::vector<std::string>{"ID check|x", "Erase Device|x", "Blank check|x", "-", "Program|x", "Verify|x",
                                      "Config|x", "-", "Lockbit1|x", "Lockbit2|x", "Lockbit3|x"}));
  EXPECT_FALSE(box.Button(kSerialSetup)->enabled);
  EXPECT_TRUE(box.Button(kBlockSetup)->enabled);
  EXPECT_EQ(box.Button(kBlockSetup)->caption, "Block Setup");

  // The host's block dialog is scripted. It selects block 1 alone in partial mode, so the erase
  // and verify captions then name Block1.
  rig_.autoHost_.sectorAction = [&] {
    EXPECT_EQ(rig_.ops_.ValidBlocks, 0x03) << "the block mask is set before the selection";
    rig_.ops_.SelectedBlocks = 0x02;
    rig_.ops_.PartialBlockMode = 1;
  };
  box.BlockButton();
  EXPECT_EQ(rig_.host_.recorded.Texts(),
            std::vector<std::string>{"Config and lockbits can only be erased by chip-erase."});
  EXPECT_EQ(rig_.host_.recorded.Shown()[0].caption, "Important");
  EXPECT_EQ(box.Box(kErase)->caption, "Erase Block1");
  EXPECT_EQ(box.Box(kVerify)->caption, "Verify Block1");

  // Leaving partial mode in the dialog puts back the whole-device captions.
  rig_.autoHost_.sectorAction = [&] { rig_.ops_.PartialBlockMode = 0; };
  box.BlockButton();
  EXPECT_EQ(box.Box(kErase)->caption, "Erase Device");
  EXPECT_EQ(box.Box(kBlank)->caption, "Blank check");
}

TEST_F(AutoVariantsTest, ABlockRunGoesBlockByBlockAndStopsAtTheFirstThatFails) {
  using namespace autobox;
  rig_.Start(kSst89V564RD);
  rig_.ops_.ValidBlocks = 0x03;
  rig_.ops_.SelectedBlocks = 0x03;
  rig_.ops_.PartialBlockMode = 1;
  AutoBox& box = rig_.Open(AutoProcedure::Block);
  for (int id : {kIdCheck, kConfig, kLock1, kLock2, kLock3}) box.SetChecked(id, false);
  box.Run();
  // Each step runs over every selected block (parameters 00 and 01) before the next step begins.
  EXPECT_EQ(rig_.Transcript(), "N1 V Pe:00 Pe:01 Pb:00 Pb:01 Pp:00 Pp:01 Pv:00 Pv:01 F N0");
  EXPECT_EQ(rig_.Results(), "Erase OK!\nBlank check OK!\nProgram OK!\nVerify OK !");
  EXPECT_EQ(box.Address().Text(), "000000") << "the block steps leave the address field";

  // Block 0's erase gets no answer: block 1 is not erased, the step fails.
  AddFault(rig_, "P@1:drop");
  box.Run();
  EXPECT_EQ(rig_.Transcript(), "N1 V Pe:00 N0");
  EXPECT_EQ(rig_.Results(), "Erasing now...\nErase error");
  EXPECT_EQ(rig_.sound_.Errors(), 1);
}

// Partial mode with no block selected ends the Run after N1 V, with an error message and no OK
// beep.
TEST_F(AutoVariantsTest, BlockModeWithoutABlockAsksForTheSetUpAndEndsTheRun) {
  rig_.Start(kSst89V564RD);
  rig_.ops_.ValidBlocks = 0x03;
  rig_.ops_.SelectedBlocks = 0x00;
  rig_.ops_.PartialBlockMode = 1;
  AutoBox& box = rig_.Open(AutoProcedure::Block);
  box.Run();
  EXPECT_EQ(rig_.host_.recorded.Texts(), std::vector<std::string>{"Please setup block setting."});
  EXPECT_EQ(rig_.host_.recorded.Shown()[0].caption, "");
  EXPECT_EQ(rig_.host_.recorded.Shown()[0].icon, platform::Icon::Error);
  EXPECT_EQ(rig_.Transcript(), "N1 V N0") << "the programmer is told the Auto run is over";
  EXPECT_EQ(rig_.autoHost_.depth, 0) << "the cursor is restored";
  EXPECT_EQ(rig_.sound_.ok, 0);
}

TEST_F(AutoVariantsTest, Family17WarnsAtOpeningAndProgramsItsClockMode) {
  using namespace autobox;
  rig_.Start(kSm89516A);
  // Start leaves the clock-mode flag set for this family. The Config box below depends on it.
  ASSERT_EQ(rig_.ops_.ClockModeFlag, 1u);
  AutoBox& box = rig_.Open(AutoProcedure::Block);
  const std::vector<platform::Message> shown = rig_.host_.recorded.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "Erase Warning");
  EXPECT_EQ(shown[0].icon, platform::Icon::Warning);
  EXPECT_EQ(shown[1].caption, "Serial Number information");
  // Here the first lock-bit box is captioned "SB" and the second is absent.
  EXPECT_EQ(Shown(box, kLock1), "SB|x");
  EXPECT_EQ(Shown(box, kLock2), "-");
  EXPECT_EQ(Shown(box, kConfig), "Config|x");

  for (int id : {kIdCheck, kErase, kBlank, kProgram, kVerify, kLock1}) box.SetChecked(id, false);
  box.Run();
  // With only Config ticked, the clock mode goes out as Px.
  EXPECT_EQ(rig_.Transcript(), "N1 V Px F N0");
  EXPECT_EQ(rig_.Results(), "Program config OK !");

  // The value of the programming's reply is not looked at; a request that
  // never went out, or that no reply answers, is no success.
  struct Case {
    const char* fault;
    const char* transcript;
    const char* results;
  };
  // The rig and box are reused, so the beeps are compared as differences. A bad echo still passes.
  // A dropped reply fails but still sends N0, and a silent programmer takes nothing after Px. A
  // failed B@1 keeps Px from going out at all.
  const Case cases[] = {
      {"P@1#1:badecho", "N1 V Px F N0", "Program config OK !"},
      {"P@1:drop", "N1 V Px N0", "Programming config...\nProgram error"},
      // The silent programmer takes no command after the request, N0 neither.
      {"P@1:silent", "N1 V Px", "Programming config...\nProgram error"},
      {"B@1:pack", "N1 V N0", "Programming config...\nProgram error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    rig_.prog_->ClearFaults();
    AddFault(rig_, c.fault);
    const int errors = rig_.sound_.Errors();
    box.Run();
    EXPECT_EQ(rig_.Transcript(), c.transcript);
    EXPECT_EQ(rig_.Results(), c.results);
    EXPECT_EQ(rig_.sound_.Errors() - errors, std::string(c.results) == "Program config OK !" ? 0 : 1);
  }

  rig_.prog_->ClearFaults();
  // Reopened with the flag clear, the Config box is absent.
  rig_.ops_.ClockModeFlag = 0;
  AutoBox& off = rig_.Open(AutoProcedure::Block);
  EXPECT_EQ(Shown(off, kConfig), "-") << "EDC is never programmed without the flag";
}

TEST_F(AutoVariantsTest, Family0AProgramsItsFusesThenTheClockDoubleThatMustBeAnswered) {
  using namespace autobox;
  // Erase kind 6: bit 0 asks for the fuses, bit 1 for the clock double.
  struct Case {
    uint8_t config;
    const char* fault;  // added just before the Run
    const char* transcript;
    const char* results;
  };
  const Case cases[] = {
      {0x01, nullptr, "N1 V PW F N0", "Program config OK !"},
      {0x03, nullptr, "N1 V PW PW Px F N0", "Program config OK !"},
      {0x02, nullptr, "N1 V Px F N0", "Program config OK !"},
      {0x02, "P@1#1:badecho", "N1 V Px F N0", "Program config OK !"},
      {0x02, "P@1:drop", "N1 V Px N0", "Programming config...\nProgram error"},
      {0x02, "P@1:silent", "N1 V Px", "Programming config...\nProgram error"},
      {0x03, "P@3:silent", "N1 V PW PW Px", "Programming config...\nProgram error"},
      {0x03, "P@1:drop", "N1 V PW N0", "Programming config...\nProgram error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.config} << " " << (c.fault ? c.fault : "-"));
    // Each case starts fresh so its ConfigBytes[0] is applied before opening.
    rig_.Start(kSst89V564RD);
    rig_.ops_.ConfigBytes[0] = c.config;
    AutoBox& box = rig_.Open(AutoProcedure::Block);
    for (int id : {kIdCheck, kErase, kBlank, kProgram, kVerify, kLock1, kLock2, kLock3}) box.SetChecked(id, false);
    if (c.fault) AddFault(rig_, c.fault);
    const int errors = rig_.sound_.Errors(), oks = rig_.sound_.ok;
    box.Run();
    EXPECT_EQ(rig_.Transcript(), c.transcript);
    EXPECT_EQ(rig_.Results(), c.results);
    const bool passed = std::string(c.results) == "Program config OK !";
    EXPECT_EQ(rig_.sound_.Errors() - errors, passed ? 0 : 1);
    EXPECT_EQ(rig_.sound_.ok - oks, passed ? 1 : 0);
  }
}

// A configuration answered 3: the scripted programmer's every byte.
class AutoConfigThree : public LinkFixture {};

TEST_F(AutoConfigThree, FailsItsStepWithTheBeepAndEndsTheSequence) {
  Use(kLinkCom);
  // With no opcode offset, the configuration request goes out as a plain 'W'.
  state_.OpCodeOffset = 0;
  state_.NoDriver = 0;
  OpsState ops;
  ops.SelectedMfr = k89C660.first;
  ops.SelectedType[k89C660.first] = k89C660.second;
  ops.CurFamily = 0x02;
  ops.ClockModeFlag = 0;
  ops.AutoSteps = 0x0040;  // the configuration only
  ops.AllocatePcBuffer();
  RecordingSound sound;
  Progress progress(state_, nullptr, &sound);
  platform::FakeKeyState keys;
  OperationEngine engine(*commands_, ops, progress, keys);
  BufferTransfers transfers(*commands_);
  RecordingAutoHost host;

  // The script must be met in exactly this order: B is answered 1, then P 'W' is answered 3. No F
  // follows before the N0, and ExpectScriptDone checks that every line was taken.
  dev_.Command('T', {6});
  dev_.Command('N', {0, 1}).Command('V');
  dev_.Command('B').Reply({1}).Command('P', {'W'}).Reply({3});
  dev_.Command('N', {0, 0});

  AutoBoxProc box(engine, transfers, host);
  box.Open();
  box.Run();
  ExpectScriptDone();
  EXPECT_EQ(box.Results().Visible(), "Program config...\nProgram error");
  EXPECT_EQ(box.Results().LineColour(1), AutoColour::Failure);
  EXPECT_EQ(sound.Errors(), 1);
  EXPECT_EQ(sound.ok, 0);
  EXPECT_EQ(host.depth, 0);
}

}  // namespace
}  // namespace zolvek::testing
