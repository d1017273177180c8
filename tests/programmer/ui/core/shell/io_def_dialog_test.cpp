// The link set-up dialog: what it shows for each link, the reconnection on
// OK, and the choices it refuses.
#include <gtest/gtest.h>

#include "programmer/ui/core/shell_texts.h"
#include "tests/programmer/ui/core/shell_rig.h"

namespace zolvek::testing {
namespace {

std::vector<std::string> Texts(const std::vector<ListEntry>& list) {
  std::vector<std::string> out;
  for (const ListEntry& e : list) out.push_back(e.text);
  return out;
}

class IoDef : public ::testing::Test {
protected:
  explicit IoDef(RigOptions options = {}) : rig_(std::move(options)) {}
  // Starts the program with these settings, then opens the dialog.
  IoDefDialog& Open(const std::string& settings) {
    rig_.WriteSettings(settings);
    rig_.S().InitInstance();
    dialog_ = rig_.S().NewIoDefDialog();
    dialog_->InitDialog();
    rig_.ForgetLog();
    rig_.shown_.Clear();
    return *dialog_;
  }
  ShellRig rig_;
  std::unique_ptr<IoDefDialog> dialog_;
};

TEST_F(IoDef, OpensOnTheLinkInUse) {
  IoDefDialog& d = Open("1\n0\n0\n2\n0\n1\n0\n");
  const IoDefView& v = d.View();
  EXPECT_EQ(v.checked, LinkRadio::Com);
  EXPECT_EQ(v.portLabel, "Serial Port:");
  EXPECT_EQ(v.rateLabel, "Baudrate:");
  EXPECT_EQ(Texts(v.ports), (std::vector<std::string>{"COM1 (3F8)", "COM2 (2F8)", "COM3 (3E8)", "COM4 (2E8)"}));
  EXPECT_EQ(v.portSelected, 1);
  EXPECT_EQ(Texts(v.rates), (std::vector<std::string>{"115200", "57600", "38400", "19200", "9600"}));
  EXPECT_EQ(v.rateSelected, 2);
  EXPECT_EQ(v.status, "EXIST");
  EXPECT_FALSE(v.parallelEnabled);  // no parallel port here

  d.ClickUsb();
  EXPECT_EQ(v.checked, LinkRadio::Usb);
  EXPECT_EQ(v.portLabel, "USB Port:");
  EXPECT_TRUE(v.ports.empty());
  EXPECT_FALSE(v.portsEnabled);
  EXPECT_FALSE(v.ratesEnabled);
  d.ClickCom();
  EXPECT_EQ(v.portSelected, 1);
  EXPECT_TRUE(v.ratesEnabled);
}

TEST_F(IoDef, ANewRateIsReachedFromTheOldOne) {
  IoDefDialog& d = Open("0\n0\n0\n0\n0\n1\n0\n");
  d.SelectRate(4);
  d.Ok();
  EXPECT_EQ(d.View().status, "EXIST");
  EXPECT_EQ(rig_.link_.BaudIndex, 4);
  EXPECT_EQ(rig_.shellState_.BaudRate, 9600u);
  EXPECT_EQ(rig_.link_.Offline, 0);
  EXPECT_EQ(rig_.S().Panel().Item(panel::Baud), "9600");
  // Goodbye, then the programmer found and set up again: monitor and driver.
  const std::string letters = rig_.Letters();
  EXPECT_EQ(letters.front(), 'Q');
  EXPECT_NE(letters.find('l'), std::string::npos);
  EXPECT_NE(letters.find('L'), std::string::npos);
  EXPECT_TRUE(rig_.shown_.Texts().empty());
  EXPECT_EQ(rig_.frame_.events.back(), "idle");
}

TEST_F(IoDef, NoSerialPortKeepsTheOldOneAndSaysNotExist) {
  rig_.options_.comPresent = {};
  IoDefDialog& d = Open("2\n0\n0\n0\n1\n1\n0\n");
  rig_.shown_.Clear();
  d.ClickCom();
  EXPECT_TRUE(d.View().ports.empty());
  EXPECT_EQ(d.View().portSelected, -1);
  d.Ok();
  EXPECT_EQ(rig_.link_.ComIndex, 2);
  EXPECT_EQ(rig_.link_.LinkKind, kLinkCom);
  EXPECT_EQ(rig_.link_.Offline, 1);
  EXPECT_EQ(d.View().status, "NOT EXIST");
  EXPECT_TRUE(rig_.shown_.Texts().empty());
  EXPECT_EQ(rig_.S().Panel().Item(panel::Port), "COM3 (3E8)");
}

class IoDefWithoutUsb : public IoDef {
protected:
  static RigOptions Options() {
    RigOptions o;
    o.usbLibrary = false;
    o.lpt = RigOptions::Lpt::Programmer;
    o.lptPorts = 2;
    return o;
  }
  IoDefWithoutUsb() : IoDef(Options()) {}
};

TEST_F(IoDefWithoutUsb, UsbIsRefusedAndTheRadioMovesBack) {
  IoDefDialog& d = Open("0\n0\n0\n0\n0\n1\n0\n");
  EXPECT_TRUE(d.View().parallelEnabled);
  d.ClickParallel();
  EXPECT_EQ(Texts(d.View().ports), (std::vector<std::string>{"LPT1 (378)", "LPT2 (278)"}));
  EXPECT_EQ(d.View().portSelected, 0);
  d.ClickUsb();
  EXPECT_EQ(rig_.shown_.Shown().size(), 1u);
  EXPECT_EQ(rig_.shown_.LastText(), "Your PC doesn't have USB function support !");
  // The radio the lists belong to.
  EXPECT_EQ(d.View().checked, LinkRadio::Parallel);
  EXPECT_EQ(d.View().ports.size(), 2u);
  // OK takes the parallel link: the programmer is on LPT1.
  d.Ok();
  EXPECT_EQ(rig_.link_.LinkKind, kLinkLpt);
  EXPECT_EQ(d.View().status, "EXIST");
  EXPECT_EQ(rig_.S().Panel().Item(panel::Port), "LPT1 (378)");
  EXPECT_EQ(rig_.S().Panel().Item(panel::Baud), "");
  // LPT2 has nothing on its cable.
  d.SelectPort(1);
  d.Ok();
  EXPECT_EQ(rig_.link_.LptNumber, 2);
  EXPECT_EQ(d.View().status, "NOT EXIST");
  EXPECT_EQ(rig_.link_.Offline, 1);
  // Back on LPT1 the programmer is found again, without a quit sent to the
  // silent port first.
  rig_.ForgetLog();
  d.SelectPort(0);
  d.Ok();
  EXPECT_EQ(d.View().status, "EXIST");
  EXPECT_EQ(rig_.Letters().find('Q'), std::string::npos);
}

class IoDefWithUsbProgrammer : public IoDef {
protected:
  static RigOptions Options() {
    RigOptions o;
    o.usbProgrammer = true;
    return o;
  }
  IoDefWithUsbProgrammer() : IoDef(Options()) {}
};

TEST_F(IoDefWithUsbProgrammer, ChoosingComWithAUsbProgrammerSwitchesToUsb) {
  IoDefDialog& d = Open("0\n0\n0\n0\n0\n1\n0\n");
  ASSERT_EQ(rig_.link_.LinkKind, kLinkUsb);
  d.ClickCom();
  int changes = 0;
  d.OnChange([&] { ++changes; });
  d.Ok();
  EXPECT_EQ(d.View().checked, LinkRadio::Usb);
  EXPECT_EQ(rig_.link_.LinkKind, kLinkUsb);
  EXPECT_EQ(d.View().status, "EXIST");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(rig_.ft_->BadCloses(), 0u);
  // Cancel keeps the reconnection.
  d.Cancel();
  EXPECT_EQ(rig_.link_.LinkKind, kLinkUsb);
}

class IoDefOnAnEmptyParallelPort : public IoDef {
protected:
  static RigOptions Options() {
    RigOptions o;
    o.lpt = RigOptions::Lpt::Empty;
    return o;
  }
  IoDefOnAnEmptyParallelPort() : IoDef(Options()) {}
};

TEST_F(IoDefOnAnEmptyParallelPort, OkLeavesTheParallelPortSetUpBeforeItClosesIt) {
  rig_.shown_.QueueAnswer(platform::Answer::Ok);  // nothing answers on LPT: go on offline
  IoDefDialog& d = Open("0\n0\n0\n0\n1\n1\n0\n");
  ASSERT_EQ(rig_.link_.LinkKind, kLinkLpt);
  ASSERT_TRUE(rig_.lptEmpty_->IsOpen());
  const int closes = rig_.lptEmpty_->Closes();
  // The lines as a session may leave them: data and strobe low.
  rig_.lptEmpty_->WritePort(rig_.lptEmpty_->LptBaseAddress(), 0x00);
  rig_.lptEmpty_->SetPin(1, false);
  rig_.lptEmpty_->SetPin(14, false);
  ASSERT_EQ(rig_.lptEmpty_->Data(), 0x00);
  d.ClickCom();
  d.Ok();
  EXPECT_EQ(rig_.link_.LinkKind, kLinkCom);
  EXPECT_EQ(d.View().status, "EXIST");
  EXPECT_FALSE(rig_.lptEmpty_->IsOpen());
  EXPECT_EQ(rig_.lptEmpty_->Closes(), closes + 1);
  // As LptInit leaves it: data lines high, strobe and auto-feed high, the
  // extended control register in byte mode.
  EXPECT_EQ(rig_.lptEmpty_->Data(), 0xFF);
  EXPECT_TRUE(rig_.lptEmpty_->OutputPin(1));
  EXPECT_TRUE(rig_.lptEmpty_->OutputPin(14));
  EXPECT_EQ(rig_.lptEmpty_->Ecr() & 0xE0, 0x20);
}

TEST_F(IoDef, OfflineThenOnline) {
  rig_.options_.comProgrammer = false;
  rig_.shown_.QueueAnswer(platform::Answer::Ok);
  IoDefDialog& d = Open("0\n0\n0\n0\n0\n1\n0\n");
  ASSERT_EQ(rig_.link_.Offline, 1);
  EXPECT_EQ(d.View().status, "NOT EXIST");
  rig_.options_.comProgrammer = true;
  d.Ok();
  EXPECT_EQ(rig_.link_.Offline, 0);
  EXPECT_EQ(d.View().status, "EXIST");
  EXPECT_TRUE(rig_.HasMonitor());
  EXPECT_EQ(rig_.Letters().find('Q'), std::string::npos);
}

}  // namespace
}  // namespace zolvek::testing
