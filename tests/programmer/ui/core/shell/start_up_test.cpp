// The start-up and the exit on the simulated programmer: which link opens,
// what the programmer is told and in which order, the offline and quit
// choices, the job steps, and that links close only when open, once.
#include <gtest/gtest.h>

#include <algorithm>

#include "programmer/ui/core/shell_texts.h"
#include "tests/programmer/ui/core/shell_rig.h"

namespace zolvek::testing {
namespace {

// Whether the letters appear in this order (others may come between).
bool InOrder(const std::string& letters, const std::string& wanted) {
  std::size_t at = 0;
  for (char c : wanted) {
    at = letters.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

TEST(StartUp, OnlineOnComInThePartsOrder) {
  ShellRig rig;
  rig.WriteSettings("0\n0\n0\n0\n0\n1\n0\n");
  rig.S().InitInstance();
  EXPECT_EQ(rig.frame_.titles.front(), "Zolvek.EXE--( V5.32A)");
  EXPECT_EQ(rig.link_.LinkKind, kLinkCom);
  EXPECT_EQ(rig.link_.Offline, 0);
  EXPECT_EQ(rig.link_.NoMonitor, 0);
  EXPECT_EQ(rig.link_.NoDriver, 0);
  EXPECT_EQ(rig.ops_.ProgrammerReady, 1u);
  EXPECT_TRUE(rig.HasMonitor());
  EXPECT_TRUE(rig.shown_.Texts().empty()) << rig.shown_.LastText();
  // Rate, pack, set-up; the device's range; monitor, driver, the buffer
  // (the first device's is the programmer's own) filled and summed; set-up
  // again.
  EXPECT_TRUE(InOrder(rig.Letters(), "TBHWlLvSH")) << rig.Letters();
  EXPECT_EQ(rig.frame_.events, (std::vector<std::string>{"maximized", "panel", "focus"}));
  // The panel holds the device, the link and the buffer.
  DeviceBoxTexts& panel = rig.S().Panel();
  EXPECT_EQ(panel.Item(panel::Port), "COM1 (3F8)");
  EXPECT_EQ(panel.Item(panel::Baud), "115200");
  EXPECT_EQ(panel.Item(panel::BufferStatus), "Internal Buffer");
  EXPECT_EQ(panel.Item(panel::BufferSize), "128K");
  EXPECT_EQ(panel.Item(panel::Mfr), ManufacturerName(0));
  EXPECT_EQ(panel.Item(panel::Zone), "Target Zone (Byte Wide)");
  EXPECT_FALSE(panel.Item(panel::Checksum).empty());
  // The buffer was filled with 0xFF.
  EXPECT_EQ(rig.ops_.PcBuffer.size(), 1024u * 1024u);
  rig.prog_->Access([](sim::programmer::Engine& e) {
    EXPECT_TRUE(std::all_of(e.InternalBuffer().begin(), e.InternalBuffer().end(), [](uint8_t b) { return b == 0xFF; }));
  });
  EXPECT_TRUE(rig.dialogs_.opened.empty());
}

TEST(StartUp, WithoutSettingsOrUsbLibraryItTakesLptOne) {
  RigOptions options;
  options.usbLibrary = false;
  options.lpt = RigOptions::Lpt::Programmer;
  ShellRig rig(options);
  rig.S().InitInstance();
  EXPECT_EQ(rig.shown_.Texts(), std::vector<std::string>{"Error : Can't open FTD2XX.DLL ! "});
  EXPECT_EQ(rig.link_.UsbUnavailable, 1);
  EXPECT_EQ(rig.link_.LinkKind, kLinkLpt);
  EXPECT_EQ(rig.link_.LptNumber, 1);
  EXPECT_EQ(rig.link_.LptBase, 0x378);
  EXPECT_EQ(rig.link_.ComIndex, 3);
  EXPECT_EQ(rig.link_.BaudIndex, 0);
  EXPECT_EQ(rig.link_.Offline, 0);
  EXPECT_EQ(rig.link_.OpCodeOffset, 0x80);
  EXPECT_FALSE(rig.frame_.jobChecked);
}

TEST(StartUp, AProgrammerOnUsbIsUsedAndComIsNotOpened) {
  RigOptions options;
  options.usbProgrammer = true;
  ShellRig rig(options);
  rig.WriteSettings("0\n0\n0\n0\n0\n1\n0\n");
  rig.S().InitInstance();
  EXPECT_EQ(rig.link_.LinkKind, kLinkUsb);
  EXPECT_EQ(rig.link_.Offline, 0);
  // Each port once, by the probe only.
  EXPECT_EQ(rig.comOpens, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  EXPECT_FALSE(rig.S().ProgLink().Com().IsOpen());
  EXPECT_EQ(rig.S().Panel().Item(panel::Port), "USB");
}

TEST(StartUp, AnAbsentComPortFallsBackToThePresentOne) {
  RigOptions options;
  options.comPresent = {2};
  ShellRig rig(options);
  rig.WriteSettings("3\n0\n0\n0\n0\n1\n0\n");
  rig.S().InitInstance();
  EXPECT_EQ(rig.link_.ComIndex, 1);
  EXPECT_EQ(rig.comOpens[2], 2);  // the probe, then the link
  EXPECT_EQ(rig.link_.Offline, 0);
  EXPECT_EQ(rig.S().Panel().Item(panel::Port), "COM2 (2F8)");
}

TEST(StartUp, NoAnswerLetsTheUserGoOnOffline) {
  RigOptions options;
  options.comProgrammer = false;
  ShellRig rig(options);
  rig.WriteSettings("0\n0\n0\n0\n0\n1\n1\n");
  rig.shown_.QueueAnswer(platform::Answer::Ok);
  rig.shellState_.CommandLine = "job.cfg";
  std::ofstream(rig.dir_ / "job.cfg") << "x";
  rig.S().InitInstance();
  ASSERT_EQ(rig.shown_.Shown().size(), 1u);
  EXPECT_EQ(rig.shown_.Shown()[0].text, text::kIdentificationError);
  EXPECT_EQ(rig.shown_.Shown()[0].caption, "Programmer Status");
  EXPECT_EQ(rig.shown_.Shown()[0].buttons, platform::Buttons::OkCancel);
  EXPECT_EQ(rig.link_.Offline, 1);
  EXPECT_EQ(rig.ops_.ProgrammerReady, 0u);
  // Offline: no job, no Auto, the link stays open.
  EXPECT_TRUE(rig.dialogs_.opened.empty());
  EXPECT_TRUE(rig.S().ProgLink().Com().IsOpen());
  EXPECT_EQ(rig.frame_.events.back(), "focus");
}

TEST(StartUp, CancelClosesTheLinkAndTheExitSendsNothingOnIt) {
  RigOptions options;
  options.lpt = RigOptions::Lpt::Empty;
  ShellRig rig(options);
  rig.WriteSettings("0\n0\n0\n0\n1\n1\n0\n");
  rig.shown_.QueueAnswer(platform::Answer::Cancel);
  rig.S().InitInstance();
  // On LPT a missing programmer shows as the pack message.
  EXPECT_EQ(rig.shown_.LastText(), text::kPackError);
  EXPECT_TRUE(rig.shellState_.Quitting);
  EXPECT_EQ(rig.frame_.events, (std::vector<std::string>{"maximized", "panel", "focus", "close", "panels destroyed"}));
  // Opened twice (the survey, the link), closed twice: the Cancel closed the
  // link and the exit found nothing open.
  EXPECT_EQ(rig.lptEmpty_->Opens(), 2);
  EXPECT_EQ(rig.lptEmpty_->Closes(), 2);
  EXPECT_FALSE(rig.lptEmpty_->IsOpen());
  // The settings were written all the same.
  EXPECT_EQ(rig.SettingsText(), "0\n0\n0\n0\n1\n1\n0\n");
  EXPECT_TRUE(rig.dialogs_.opened.empty());
}

TEST(StartUp, CancelOnUsbClosesTheDeviceOnce) {
  RigOptions options;
  options.usbProgrammer = true;
  options.config.packCode = 2;
  ShellRig rig(options);
  rig.shown_.QueueAnswer(platform::Answer::Cancel);
  rig.S().InitInstance();
  EXPECT_EQ(rig.shown_.LastText(), text::kPackError);
  EXPECT_EQ(rig.ft_->BadCloses(), 0u);
  EXPECT_EQ(rig.ft_->Calls("FT_Close"), 1u);
  EXPECT_EQ(rig.Letters().find('Q'), std::string::npos);
}

TEST(StartUp, TheExitSaysGoodbyeAndClosesEveryLinkOnce) {
  RigOptions options;
  options.usbProgrammer = true;
  ShellRig rig(options);
  rig.S().InitInstance();
  ASSERT_EQ(rig.link_.Offline, 0);
  rig.frame_.jobChecked = true;
  rig.ForgetLog();
  rig.S().Destroy();
  rig.S().Destroy();
  EXPECT_EQ(rig.Letters(), "Q");
  EXPECT_EQ(rig.ft_->Calls("FT_Close"), 1u);
  EXPECT_EQ(rig.ft_->BadCloses(), 0u);
  EXPECT_EQ(rig.SettingsText(), "3\n0\n0\n0\n2\n1\n1\n");
  EXPECT_EQ(std::count(rig.frame_.events.begin(), rig.frame_.events.end(), "panels destroyed"), 1);
}

TEST(StartUp, TheExitOfflineSendsNoQuitAndLeavesTheParallelPortIdle) {
  RigOptions options;
  options.lpt = RigOptions::Lpt::Empty;
  ShellRig rig(options);
  rig.WriteSettings("0\n0\n0\n0\n1\n1\n0\n");
  rig.shown_.QueueAnswer(platform::Answer::Ok);
  rig.S().InitInstance();
  ASSERT_EQ(rig.link_.Offline, 1);
  ASSERT_TRUE(rig.lptEmpty_->IsOpen());
  rig.S().Destroy();
  EXPECT_FALSE(rig.lptEmpty_->IsOpen());
  EXPECT_EQ(rig.lptEmpty_->Data(), 0);
  EXPECT_FALSE(rig.lptEmpty_->OutputPin(1));
  EXPECT_FALSE(rig.lptEmpty_->OutputPin(14));
}

TEST(StartUp, ParallelPortsAreBounded) {
  {
    RigOptions options;
    options.lpt = RigOptions::Lpt::Empty;
    options.lptPorts = 2;
    ShellRig rig(options);
    rig.WriteSettings("0\n0\n0\n0\n0\n9\n0\n");
    rig.S().InitInstance();
    EXPECT_EQ(rig.link_.LptCount, 2);
    EXPECT_GE(rig.link_.LptNumber, 1);
    EXPECT_LE(rig.link_.LptNumber, 2);
  }
  {
    RigOptions options;
    options.lpt = RigOptions::Lpt::NoDriver;
    ShellRig rig(options);
    rig.WriteSettings("0\n0\n0\n0\n0\n-4\n0\n");
    rig.S().InitInstance();
    EXPECT_EQ(rig.link_.LptCount, 0);
    EXPECT_EQ(rig.link_.LptNumber, 1);
  }
}

TEST(StartUp, TheJobSteps) {
  // A job named on the command line that exists runs; the job function then
  // asks for nothing.
  {
    ShellRig rig;
    rig.WriteSettings("0\n0\n0\n0\n0\n1\n1\n");
    rig.shellState_.CommandLine = "my job.cfg";
    std::ofstream(rig.dir_ / "my job.cfg") << "x";
    rig.dialogs_.answer = [](Dialog) { return true; };
    rig.S().InitInstance();
    EXPECT_TRUE(rig.frame_.jobChecked);
    EXPECT_EQ(rig.dialogs_.opened, std::vector<Dialog>{Dialog::StartJobFile});
    EXPECT_TRUE(rig.shellState_.JobRan);
  }
  // A job that does not exist: the job function asks for one.
  {
    ShellRig rig;
    rig.WriteSettings("0\n0\n0\n0\n0\n1\n1\n");
    rig.shellState_.CommandLine = "missing.cfg";
    rig.S().InitInstance();
    EXPECT_EQ(rig.dialogs_.opened, std::vector<Dialog>{Dialog::StartJobAsk});
    EXPECT_FALSE(rig.shellState_.JobRan);
  }
  // The job function off: nothing is asked.
  {
    ShellRig rig;
    rig.WriteSettings("0\n0\n0\n0\n0\n1\n0\n");
    rig.S().InitInstance();
    EXPECT_TRUE(rig.dialogs_.opened.empty());
  }
}

}  // namespace
}  // namespace zolvek::testing
