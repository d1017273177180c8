// The commands: what each opens for which device, the enable rules, the
// accelerators and function keys, and the commands the window does itself.
#include <gtest/gtest.h>

#include "programmer/ui/core/shell/command_dispatch.h"
#include "tests/programmer/ui/core/catalogue_pick.h"
#include "tests/programmer/ui/core/shell_rig.h"

namespace zolvek::testing {
namespace {

// Each test gets a fresh ShellRig on a serial link; the helpers select a device as the device
// dialog would, and ask the dispatcher which dialog a command id or function key maps to.
class Dispatch : public ::testing::Test {
protected:
  // The link kind is set to serial before the port probe, so the probe and the opening of port 1
  // both act on the COM link.
  Dispatch() {
    rig_.link_.LinkKind = kLinkCom;
    rig_.S().LinkSet().ProbeComPorts();
    rig_.S().ProgLink().Com().ComOpen(1);
  }
  // Selects the device as the device dialog's OK would, without the driver.
  void Select(std::pair<uint32_t, uint32_t> device) {
    // Both the manufacturer and its per-manufacturer type entry are written before
    // ApplySelectedDevice, so it applies the new pair and not a stale type.
    rig_.ops_.SelectedMfr = device.first;
    rig_.ops_.SelectedType[device.first] = device.second;
    rig_.S().Devices().ApplySelectedDevice();
  }
  // Both overloads return std::nullopt when nothing opens for the current device, which the
  // function-key checks below rely on.
  std::optional<Dialog> Route(int id) { return rig_.S().Dispatch().RouteOf(id); }
  std::optional<Dialog> Route(FunctionKey key) { return rig_.S().Dispatch().RouteOf(key); }

  ShellRig rig_;
};

TEST_F(Dispatch, EachCommandOpensItsDialog) {
  // A family 0x01 device is selected first, so commands whose dialog depends on the device all
  // have a current device.
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.family == 0x01; }));
  const std::pair<int, Dialog> cases[] = {
      {cmd::LoadFile, Dialog::LoadFile},     {cmd::SaveFile, Dialog::SaveFile},   {cmd::LoadJob, Dialog::LoadJob},
      {cmd::SaveJob, Dialog::SaveJob},       {cmd::Edit, Dialog::Editor},         {cmd::Device, Dialog::MfrTypeBox},
      {cmd::Read, Dialog::ReadBox},          {cmd::Verify, Dialog::VerifyBox},    {cmd::Blank, Dialog::BlankBox},
      {cmd::Program, Dialog::ProgramBox},    {cmd::Compare, Dialog::CompareBox},  {cmd::Encryption, Dialog::EncrWindow},
      {cmd::Eeprom, Dialog::EncrWindow},     {cmd::EncrWindow, Dialog::EncrWindow}, {cmd::Config, Dialog::Config},
      {cmd::IoBase, Dialog::IoDefBox},       {cmd::Mapping, Dialog::EditStruct},  {cmd::About, Dialog::AboutBox},
      {cmd::Auto, Dialog::AutoBox},
  };
  for (const auto& [id, dialog] : cases) {
    // The list is cleared each round, so a size of 1 proves that this command opened exactly one
    // dialog; the id is streamed into any failure message.
    rig_.dialogs_.opened.clear();
    rig_.S().MainCommand(id);
    ASSERT_EQ(rig_.dialogs_.opened.size(), 1u) << id;
    EXPECT_EQ(rig_.dialogs_.opened[0], dialog) << id;
  }
}

// Erase depends on eraseKind (above 1 gives block erase, 1 gives the plain box), Lock on lockKind
// (above 3 gives multi-bit, 3 gives the single box), and Auto on the family.
TEST_F(Dispatch, EraseLockAndAutoFollowTheDevice) {
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.eraseKind > 1; }));
  EXPECT_EQ(Route(cmd::Erase), Dialog::BlockErase);
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.eraseKind == 1; }));
  EXPECT_EQ(Route(cmd::Erase), Dialog::EraseBox);
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.lockKind > 3; }));
  EXPECT_EQ(Route(cmd::Lock), Dialog::MultiLockBit);
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.lockKind == 3; }));
  EXPECT_EQ(Route(cmd::Lock), Dialog::LockBitBox);
  const std::pair<uint32_t, Dialog> autos[] = {{0x04, Dialog::AutoBoxConfig}, {0x06, Dialog::AutoBoxConfig},
                                               {0x0D, Dialog::AutoBoxConfig}, {0x0A, Dialog::AutoBoxBlock},
                                               {0x17, Dialog::AutoBoxBlock},  {0x02, Dialog::AutoBox}};
  for (const auto& [family, dialog] : autos) {
    // The init-capture copies family because a structured binding cannot be captured directly
    // before C++20.
    Select(PickDevice([family = family](uint32_t, const DeviceTypeRecord& d) { return d.family == family; }));
    EXPECT_EQ(Route(cmd::Auto), dialog) << std::hex << family;
  }
}

// F2 opens only for the Myson manufacturer, F7 only when lockStatusReadable is 1, and F8 only with
// idCheck and a nonzero idByteCount.
TEST_F(Dispatch, FunctionKeysOpenOnlyWhatTheDeviceHas) {
  Select(PickDevice([](uint32_t m, const DeviceTypeRecord&) { return m == kMysonManufacturer; }));
  EXPECT_EQ(Route(FunctionKey::F2), Dialog::VoltageBox);
  Select(PickDevice([](uint32_t m, const DeviceTypeRecord&) { return m != kMysonManufacturer; }));
  EXPECT_EQ(Route(FunctionKey::F2), std::nullopt);

  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.lockStatusReadable == 1 && d.family == 0x02; }));
  EXPECT_EQ(Route(FunctionKey::F7), Dialog::LockBitStatus);
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) {
    // Family 0x02 gets the plain lock status, so here every family with another status view is
    // excluded, leaving devices that must get the SB variant.
    return d.lockStatusReadable == 1 && d.family != 0x02 && d.family != 0x03 && d.family != 0x06 && d.family != 0x0C &&
           d.family != 0x10 && d.family != 0x14 && d.family != 0x1D && d.family != 0x1E;
  }));
  EXPECT_EQ(Route(FunctionKey::F7), Dialog::LockBitSbStatus);
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.lockStatusReadable != 1; }));
  EXPECT_EQ(Route(FunctionKey::F7), std::nullopt);

  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.idCheck != 0 && d.idByteCount != 0; }));
  EXPECT_EQ(Route(FunctionKey::F8), Dialog::SignatureBox);
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.idByteCount == 0; }));
  EXPECT_EQ(Route(FunctionKey::F8), std::nullopt);
  // Pressing a key that has no route must open nothing, which matches the nullopt from RouteOf.
  rig_.S().Dispatch().KeyDown(FunctionKey::F8);
  EXPECT_TRUE(rig_.dialogs_.opened.empty());
}

TEST_F(Dispatch, ADeviceWithoutReadGraysItAndItsAccelerator) {
  // A family 0x0B device has no read, so Read and Compare are grayed while Program stays on.
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.family == 0x0B; }));
  CommandDispatcher& dispatch = rig_.S().Dispatch();
  // Menu and button states only change when RefreshEnables runs after a device change.
  dispatch.RefreshEnables();
  EXPECT_FALSE(rig_.frame_.menu[cmd::Read]);
  EXPECT_FALSE(rig_.frame_.buttons[cmd::Read]);
  EXPECT_FALSE(rig_.frame_.menu[cmd::Compare]);
  EXPECT_TRUE(rig_.frame_.menu[cmd::Program]);
  // Lower-case 'r' here and 'R' below reach the same command, so accelerators ignore case; a
  // disabled command's accelerator returns false and opens nothing.
  EXPECT_FALSE(dispatch.Accelerator('r', ActiveWindow::Main));
  EXPECT_TRUE(rig_.dialogs_.opened.empty());

  // Another device shows them again; the EEPROM button stays hidden while
  // its accelerator still opens the table window.
  Select(PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.family == 0x00; }));
  dispatch.RefreshEnables();
  EXPECT_TRUE(rig_.frame_.menu[cmd::Read]);
  EXPECT_TRUE(rig_.frame_.buttons[cmd::Read]);
  // The EEPROM button stays hidden even on a family 0x00 device, yet its 'o' accelerator still
  // opens the table window.
  EXPECT_FALSE(rig_.frame_.buttons[cmd::Eeprom]);
  EXPECT_TRUE(dispatch.Accelerator('R', ActiveWindow::Main));
  EXPECT_TRUE(dispatch.Accelerator('o', ActiveWindow::Main));
  EXPECT_EQ(rig_.dialogs_.opened, (std::vector<Dialog>{Dialog::ReadBox, Dialog::EncrWindow}));
}

TEST_F(Dispatch, AcceleratorsRestWhileTheEditorOrTableWindowIsActive) {
  CommandDispatcher& dispatch = rig_.S().Dispatch();
  // While the editor or the table window is active, accelerators return false; 'Z' has no command
  // at all.
  EXPECT_FALSE(dispatch.Accelerator('P', ActiveWindow::Editor));
  EXPECT_FALSE(dispatch.Accelerator('P', ActiveWindow::Encryption));
  EXPECT_FALSE(dispatch.Accelerator('Z', ActiveWindow::Main));
  EXPECT_TRUE(rig_.dialogs_.opened.empty());
  EXPECT_TRUE(dispatch.Accelerator('p', ActiveWindow::Main));
  EXPECT_EQ(rig_.dialogs_.opened, std::vector<Dialog>{Dialog::ProgramBox});
}

TEST_F(Dispatch, TheWindowsOwnCommands) {
  // JobFunction toggles both the menu check mark and JobEnabled, first to 1 and then back to 0.
  rig_.S().MainCommand(cmd::JobFunction);
  EXPECT_TRUE(rig_.frame_.jobChecked);
  EXPECT_EQ(rig_.shellState_.JobEnabled, 1);
  rig_.S().MainCommand(cmd::JobFunction);
  EXPECT_FALSE(rig_.frame_.jobChecked);
  EXPECT_EQ(rig_.shellState_.JobEnabled, 0);

  // The converter list, captioned with the device's name.
  const auto plain = PickDevice([](uint32_t, const DeviceTypeRecord& d) { return d.converterMask == 0; });
  Select(plain);
  rig_.S().MainCommand(cmd::Converters);
  // A mask with bits 0 and 3 set lists ConverterList[0] before ConverterList[3], in bit order.
  const auto bits = PickDevice([](uint32_t, const DeviceTypeRecord& d) { return (d.converterMask & 0x9) == 0x9; });
  Select(bits);
  rig_.S().MainCommand(cmd::Converters);
  const auto shown = rig_.shown_.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "No converter is needed.");
  // The caption is the selected device's name, looked up from the manufacturer and type pair.
  EXPECT_EQ(shown[0].caption, FindDeviceType(plain.first, plain.second)->name);
  EXPECT_EQ(shown[0].icon, platform::Icon::Information);
  const std::string text = shown[1].text;
  ASSERT_NE(text.find(ConverterList[0]), std::string::npos);
  ASSERT_NE(text.find(ConverterList[3]), std::string::npos);
  EXPECT_LT(text.find(ConverterList[0]), text.find(ConverterList[3]));

  // After a job file: the title names its data file.
  rig_.shellState_.Files.DataFileName = "/home/me/work/blink.hex";
  rig_.S().MainCommand(cmd::LoadJob);
  EXPECT_EQ(rig_.frame_.titles.back(), "Zolvek.EXE--blink.hex");

  rig_.dialogs_.opened.clear();
  // An unknown id is ignored without opening a dialog.
  rig_.S().MainCommand(12345);
  EXPECT_TRUE(rig_.dialogs_.opened.empty());
  rig_.S().MainCommand(cmd::Exit);
  EXPECT_EQ(rig_.frame_.events.back(), "panels destroyed");
}

// Help texts, tips, tool buttons, accelerators and menus are all read from one command table
// through free functions.
TEST(CommandTable, HelpTextsAndTipsComeFromOnePlace) {
  EXPECT_EQ(HelpText(cmd::Read), "Read Device");
  EXPECT_EQ(HelpText(cmd::Converters), "Converter List");
  EXPECT_EQ(HelpText(cmd::EncrWindow), "");
  // The tip is empty, while the status text falls back to the help text.
  EXPECT_EQ(TipText(cmd::Read), "");
  EXPECT_EQ(TipStatusText(cmd::Read), "Read Device");
  ASSERT_EQ(ToolButtons().size(), 11u);
  EXPECT_EQ(ToolButtons()[1].id, cmd::Auto);
  EXPECT_EQ(ToolButtons()[10].label, std::string("Eepr&Om"));
  EXPECT_EQ(AcceleratorCommand('u'), cmd::EncrWindow);
  // A letter with no command maps to 0.
  EXPECT_EQ(AcceleratorCommand('x'), 0);
  for (const MenuEntry& m : MainMenu())
    for (int id : m.items) EXPECT_TRUE(id == 0 || (FindCommand(id) && FindCommand(id)->menuText)) << id;
}

}  // namespace
}  // namespace zolvek::testing
