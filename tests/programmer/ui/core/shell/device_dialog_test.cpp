// The device selection dialog's logic: the lists in list-box order, the
// type remembered per manufacturer, and what OK and Cancel do to the
// program and send to the simulated programmer.
#include "programmer/ui/core/shell/device_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/programmer/ui/core/dialog_rig.h"

namespace zolvek::testing {
namespace {

std::vector<std::string> Texts(const std::vector<ListItem>& items) {
  std::vector<std::string> out;
  for (const ListItem& i : items) out.push_back(i.text);
  return out;
}

TEST(ListBoxOrderTest, WordOrderOfASortedListBox) {
  struct Case {
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"ab", "AC"},  // letters without regard to case
      {"abc", "ABC"},  // equal but for case: lower case first
      {"DS5000 8", "DS50001"},  // a blank before a digit
      {"87C51RA+", "87C51RA2"},  // punctuation before digits
      {"X_1", "X1"},  // '_' too, though its code lies above the digits
      {"X_1", "X+1"},  // '+' after the other punctuation
      {"87C51(FX CORE)", "87C51FA"},  // and before letters
      {"C513A-2E", "C513A-2E(PLCC)"},  // a name before its longer forms
      {"C513A2F", "C513A-H"},  // the hyphen weighs nothing: 2 before H
      {"SAB80C", "SAB-C501"},  // 8 before C
      {"AB", "A-C"},  // B before C, whatever the hyphen's code
      {"A-B", "AC"},
      {"coop", "co-op"},  // equal as words: the hyphen last
      {"z10", "Z9"},  // digit by digit, not as numbers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    EXPECT_TRUE(ListBoxLess(c.first, c.second));
    EXPECT_FALSE(ListBoxLess(c.second, c.first));
  }
  EXPECT_FALSE(ListBoxLess("8751H", "8751H"));
}

class DeviceDialogTest : public ::testing::TestWithParam<int32_t> {
protected:
  DeviceDialogTest() : rig_(GetParam()) {}
  DeviceDialog Open() { return DeviceDialog(rig_.ops_, *rig_.commands_, rig_.host_); }
  DialogRig rig_;
};

TEST_P(DeviceDialogTest, OpensOnTheSelectionWithBothListsSorted) {
  const auto dev = FindDevice([](uint32_t m, uint32_t t, const DeviceTypeRecord&) { return m == 21 && t == 23; });
  rig_.Select(dev);
  DeviceDialog dialog = Open();

  const std::vector<std::string> mfrs = Texts(dialog.Manufacturers());
  EXPECT_EQ(mfrs, (std::vector<std::string>{"ALI",        "AMD",       "ATMEL",   "DALLAS",        "DynaColor",
                                            "GENCORE",    "GOAL",      "HYNIX",   "HYUNDAI",       "ICSI",
                                            "INFINEON",   "INTEL",     "ISSI",    "LG Semicon",    "MEGAWIN",
                                            "MOSEL Vitelic", "MXIC",   "MYSON",   "NEC",           "Orvane",
                                            "PHILIPS",    "PTC",       "SIEMENS", "SMARTCHIP",     "SST",
                                            "SYNCMOS",    "SYNTEK",    "TEMIC",   "TOPRO",         "TOSHIBA",
                                            "VersaChips", "WINBOND"}));
  for (const ListItem& item : dialog.Manufacturers()) EXPECT_EQ(item.text, ManufacturerName(item.index));
  EXPECT_EQ(dialog.Manufacturers()[static_cast<std::size_t>(dialog.ManufacturerRow())].index, 21u);

  const auto& types = dialog.Types();
  ASSERT_EQ(types.size(), TypeCount(21));
  for (const ListItem& item : types) EXPECT_EQ(item.text, FindDeviceType(21, item.index)->name);
  EXPECT_TRUE(std::is_sorted(types.begin(), types.end(),
                             [](const ListItem& a, const ListItem& b) { return ListBoxLess(a.text, b.text); }));
  EXPECT_EQ(types[static_cast<std::size_t>(dialog.TypeRow())].text, "HMS99C52");
  EXPECT_EQ(dialog.ManufacturerText(), "HYNIX");
  EXPECT_EQ(dialog.TypeText(), "HMS99C52");
  // The list control's order, not the bytes': the hyphen weighs nothing.
  const auto row = [&](const std::string& name) {
    return std::find_if(types.begin(), types.end(), [&](const ListItem& i) { return i.text == name; }) - types.begin();
  };
  EXPECT_LT(row("HMS81032ET 28-pin"), row("HMS81032TL"));
}

TEST_P(DeviceDialogTest, AnotherManufacturerShowsTheTypeLastChosenUnderItAndCancelChangesNothing) {
  rig_.Select({0, 2});
  rig_.ops_.SelectedType[1] = 12;  // INTEL 87C51FC, chosen before
  const auto before = rig_.ops_.SelectedType;
  {
    DeviceDialog dialog = Open();
    const auto rowOf = [&](uint32_t mfr) {
      const auto& l = dialog.Manufacturers();
      return static_cast<int>(
          std::find_if(l.begin(), l.end(), [&](const ListItem& i) { return i.index == mfr; }) - l.begin());
    };
    dialog.SelectManufacturerRow(rowOf(1));
    EXPECT_EQ(dialog.Manufacturer(), 1u);
    EXPECT_EQ(dialog.Type(), 12u);
    EXPECT_EQ(dialog.TypeText(), "87C51FC");
    EXPECT_EQ(dialog.ManufacturerText(), "INTEL");
    EXPECT_EQ(dialog.Types()[static_cast<std::size_t>(dialog.TypeRow())].index, 12u);
    // A type chosen here is the dialog's only: back and forth shows the remembered one.
    dialog.SelectTypeRow(0);
    EXPECT_NE(dialog.Type(), 12u);
    dialog.SelectManufacturerRow(rowOf(0));
    dialog.SelectManufacturerRow(rowOf(1));
    EXPECT_EQ(dialog.Type(), 12u);
    // Rows out of the lists are ignored.
    dialog.SelectManufacturerRow(-1);
    dialog.SelectTypeRow(999);
    EXPECT_EQ(dialog.Manufacturer(), 1u);
    EXPECT_EQ(dialog.Type(), 12u);
  }  // Cancel
  EXPECT_EQ(rig_.ops_.SelectedMfr, 0u);
  EXPECT_EQ(rig_.ops_.SelectedType, before);
  EXPECT_EQ(rig_.Letters(), "");
  EXPECT_TRUE(rig_.host_.events.empty());
}

TEST_P(DeviceDialogTest, IndexesTheCatalogueDoesNotHaveOpenOnTheFirstType) {
  rig_.ops_.SelectedMfr = 99;
  rig_.ops_.SelectedType[0] = 500;
  DeviceDialog dialog = Open();
  EXPECT_EQ(dialog.Manufacturer(), 0u);
  EXPECT_EQ(dialog.Type(), 0u);
  EXPECT_EQ(dialog.TypeText(), FindDeviceType(0, 0)->name);
  EXPECT_GE(dialog.TypeRow(), 0);
}

TEST_P(DeviceDialogTest, OkDownloadsTheDriverSetsTheDeviceUpAndShowsItsNotice) {
  rig_.Select({0, 0});
  // A 16 KB device of family 0x21 with an LDROM block and the internal buffer.
  const auto dev = FindDevice(
      [](uint32_t, uint32_t, const DeviceTypeRecord& d) { return d.family == 0x21 && d.size == 0x4000; });
  const DeviceTypeRecord& device = *FindDeviceType(dev.first, dev.second);
  rig_.ops_.SerialNumberSettings.enable = 1;
  rig_.ops_.PcBuffer[0x10000] = 0x12;
  rig_.state_.LoadedDriverId = 0;
  rig_.state_.LoadedDriverName.clear();

  DeviceDialog dialog = Open();
  const auto& l = dialog.Manufacturers();
  dialog.SelectManufacturerRow(static_cast<int>(
      std::find_if(l.begin(), l.end(), [&](const ListItem& i) { return i.index == dev.first; }) - l.begin()));
  const auto& t = dialog.Types();
  dialog.SelectTypeRow(static_cast<int>(
      std::find_if(t.begin(), t.end(), [&](const ListItem& i) { return i.index == dev.second; }) - t.begin()));
  dialog.Accept();

  OpsState& ops = rig_.ops_;
  EXPECT_EQ(ops.SelectedMfr, dev.first);
  EXPECT_EQ(ops.SelectedType[dev.first], dev.second);
  EXPECT_EQ(ops.SerialNumberSettings.enable, 0u);
  EXPECT_EQ(ops.DeviceEnd, 0x3FFFu);
  EXPECT_EQ(ops.FileEnd, 0x11FFFu);
  EXPECT_EQ(ops.CurFamily, 0x21u);
  EXPECT_EQ(rig_.state_.NoDriver, 0);
  EXPECT_EQ(rig_.state_.LoadedDriverName, device.driverName);
  // The programmer got, in order: the driver; the configuration registers;
  // the family's fill of its LDROM block (range, 'v', range back); the
  // device's range, table, voltages, configuration and range again; the
  // checksums of the Target Zone and of the LDROM block.
  EXPECT_EQ(rig_.Letters(),
            "L"
            "TWWW"
            "WWWWWWWWWv"
            "TWWWWWWWWW"
            "TWWWWWWWWW"
            "YWWWWTWWWTWWWWWWWWW"
            "SS");
  EXPECT_EQ(rig_.Records('L')[0].in.size(), 2u + 64u);  // the count, then the image
  EXPECT_EQ(rig_.Records('S')[1].in[0], 1);  // the block at 0x10000
  // The panel, then the notice, with the cursor back first.
  const RecordingDialogHost& host = rig_.host_;
  EXPECT_EQ(host.fields.at(PanelField::Mfr), ManufacturerName(dev.first));
  EXPECT_EQ(host.fields.at(PanelField::Type), device.name);
  EXPECT_EQ(host.fields.at(PanelField::Adaptor), device.adaptorText);
  EXPECT_EQ(host.fields.at(PanelField::BufferStatus), "Internal Buffer");
  EXPECT_EQ(host.fields.at(PanelField::DeviceStart), "00000000");
  EXPECT_EQ(host.fields.at(PanelField::DeviceEnd), "00003FFF");
  EXPECT_EQ(host.fields.at(PanelField::BufferStart), "00000000");
  EXPECT_EQ(host.fields.at(PanelField::BufferEnd), "00003FFF");
  EXPECT_EQ(host.fields.at(PanelField::RangeCaption), "Target Zone (Byte Wide)");
  EXPECT_EQ(host.fields.at(PanelField::BlockLabel), "LDROM : ");
  EXPECT_EQ(host.fields.at(PanelField::BlockRange), "010000-010FFF");
  const std::string notice =
      "box APROM memory buffer at 0x00000 ~ 0x03FFF\n\nLDROM memory buffer at 0x10000 ~ 0x10FFF";
  ASSERT_EQ(host.recorded.Shown().size(), 1u);
  EXPECT_EQ(host.recorded.Shown()[0].caption, "Memory mapping message");
  EXPECT_EQ(host.recorded.Shown()[0].icon, platform::Icon::Information);
  EXPECT_EQ(host.events.front(), RecordingDialogHost::PanelEvent(PanelField::Mfr));
  EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "busy"), 2);
  EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "idle"), 2);
  EXPECT_EQ(host.events.back(), RecordingDialogHost::PanelEvent(PanelField::BlockRange));
  EXPECT_LT(host.At("panel " + std::to_string(static_cast<int>(PanelField::Adaptor))), host.At("busy"));
  EXPECT_LT(host.At(RecordingDialogHost::PanelEvent(PanelField::BufferChecksum)),
            host.At(RecordingDialogHost::PanelEvent(PanelField::DeviceStart)));
  EXPECT_LT(host.At(RecordingDialogHost::PanelEvent(PanelField::RangeCaption)), host.At(notice));
  EXPECT_EQ(host.events[static_cast<std::size_t>(host.At(notice)) - 1],
            RecordingDialogHost::PanelEvent(PanelField::RangeCaption));
  EXPECT_EQ(host.events.rbegin()[2], notice);

  // The same device again: its driver is there, so nothing is downloaded,
  // and serial numbering goes off again.
  rig_.prog_->Log().Clear();
  ops.SerialNumberSettings.enable = 1;
  DeviceDialog again = Open();
  EXPECT_EQ(again.Manufacturer(), dev.first);
  EXPECT_EQ(again.Type(), dev.second);
  again.Accept();
  EXPECT_EQ(rig_.Records('L').size(), 0u);
  EXPECT_EQ(ops.SerialNumberSettings.enable, 0u);
}

TEST_P(DeviceDialogTest, ADriverThatFailsToLoadStillSelectsTheDevice) {
  rig_.Select({0, 0});
  rig_.host_.images.missing = true;
  const auto dev = FindDevice([](uint32_t, uint32_t t, const DeviceTypeRecord& d) {
    return d.family == 0x00 && t > 0 && std::string(d.driverName) != FindDeviceType(0, 0)->driverName;
  });
  rig_.ops_.SelectedMfr = dev.first;
  rig_.ops_.SelectedType[dev.first] = dev.second;
  DeviceDialog dialog = Open();
  dialog.Accept();
  const DeviceTypeRecord& device = *FindDeviceType(dev.first, dev.second);
  EXPECT_EQ(rig_.host_.recorded.Texts(), std::vector<std::string>{std::string(device.driverName) + ".BIN not found!"});
  EXPECT_EQ(rig_.state_.NoDriver, 1);
  EXPECT_EQ(rig_.ops_.DeviceEnd, device.size - 1);
  EXPECT_EQ(rig_.host_.fields.at(PanelField::Type), device.name);
  EXPECT_EQ(rig_.Records('L').size(), 0u);
  EXPECT_FALSE(rig_.Records('T').empty());  // the set-up went on
}

INSTANTIATE_TEST_SUITE_P(Links, DeviceDialogTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
