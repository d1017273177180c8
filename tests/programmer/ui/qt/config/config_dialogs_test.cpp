// The configuration dialogs' window offscreen over their logic on the
// simulated programmer: controls by their ids, a box or radio button
// clicked gives its bit, Read shows what the chip holds, the result panel,
// the key timer, ESC as Close; and the configuration commands from the
// main window end to end.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "programmer/ui/qt/config/config_box.h"
#include "programmer/ui/qt/config/config_dialogs.h"
#include "programmer/ui/qt/shell/device_box.h"
#include "tests/programmer/ui/core/config/config_rig.h"
#include "tests/programmer/ui/qt/window_rig.h"

namespace zolvek::testing {
namespace {

template <class W>
W* Find(QWidget& box, int id) {
  return box.findChild<W*>(QString("ctl%1").arg(id));
}

// A click on a box or radio button where the mouse takes it: on its mark.
void ClickMark(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

class ConfigBoxTest : public ::testing::Test {
protected:
  ConfigBoxTest() { App(); }
};

TEST_F(ConfigBoxTest, ARadioPairClickedGivesItsBitAndOkSendsIt) {
  ConfigRig rig(kLinkLpt, Pick({0x21}));
  rig.SetRegisters({0x85, 0x00, 0x00, 0x00});
  auto model = rig.Open();
  ConfigBox box(*model);
  EXPECT_EQ(box.objectName(), "CONFIG_BOX8");
  EXPECT_EQ(box.windowTitle(), "Configuration Byte");
  EXPECT_EQ(box.Panel(), nullptr);
  ASSERT_NE(box.KeyTimer(), nullptr);
  EXPECT_EQ(box.KeyTimer()->interval(), 300);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

  auto* full = Find<QRadioButton>(box, 1416);
  auto* half = Find<QRadioButton>(box, 1417);
  ASSERT_TRUE(full && half);
  EXPECT_EQ(full->text(), "Full gain");
  EXPECT_TRUE(full->isChecked());
  EXPECT_FALSE(half->isChecked());
  EXPECT_EQ(Find<QGroupBox>(box, 116)->title(), "Osillator Control");
  EXPECT_TRUE(Find<QRadioButton>(box, 1410)->isChecked());  // bit 0 is 1: "Non Active"
  EXPECT_TRUE(Find<QRadioButton>(box, 1413)->isChecked());  // bit 1 is 0: "Disable"
  Shot(&box, "config_box8");

  ClickMark(half);
  EXPECT_TRUE(half->isChecked());
  EXPECT_FALSE(full->isChecked());
  EXPECT_EQ(rig.ops_.ConfigBytes[0], 0x05);
  box.findChild<QPushButton*>("IDOK")->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_EQ(rig.Registers()[0], 0x05);
}

TEST_F(ConfigBoxTest, ABoxTickedGivesItsBitAndItsCaption) {
  ConfigRig rig(kLinkLpt, Pick({0x25}));
  rig.SetRegisters({0x00, 0, 0, 0});
  auto model = rig.Open();
  ConfigBox box(*model);
  box.show();
  auto* b6 = Find<QCheckBox>(box, 1296);
  auto* b7 = Find<QCheckBox>(box, 1297);
  EXPECT_EQ(b6->text(), "Address Fail RESET enable");
  ClickMark(b6);
  EXPECT_TRUE(b6->isChecked());
  EXPECT_EQ(b6->text(), "Address Fail RESET disable");
  EXPECT_EQ(b7->text(), "Address Fail RESET disable");
  EXPECT_EQ(rig.ops_.ConfigBytes[0], 0x40);
}

TEST_F(ConfigBoxTest, ReadShowsWhatTheChipHoldsWithItsResultLines) {
  ConfigRig rig(kLinkLpt, Pick({0x10, -1, -1, -1, "T89C51IC2"}));
  rig.SetRegisters({0, 0, 0, 0xFF});
  auto model = rig.Open();
  ConfigBox box(*model);
  EXPECT_EQ(box.objectName(), "CONFIG_TEMIC");
  EXPECT_EQ(box.KeyTimer(), nullptr);  // this one polls no start key
  box.show();
  auto* field = Find<QLineEdit>(box, 1364);
  EXPECT_EQ(field->text(), "00");
  EXPECT_FALSE(Find<QCheckBox>(box, 1292)->isChecked());

  rig.SetChipConfig({0x11, 0xA7, 0x33, 0x00});
  rig.Engine([](sim::programmer::Engine& e) { e.GetChip().SetLockByte(0x78); });
  QTest::mouseClick(Find<QPushButton>(box, 1360), Qt::LeftButton);
  EXPECT_EQ(field->text(), "A7");
  EXPECT_EQ(Find<QLineEdit>(box, 1363)->text(), "11");
  EXPECT_TRUE(Find<QCheckBox>(box, 1292)->isChecked());
  EXPECT_TRUE(Find<QCheckBox>(box, 1290)->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(box, 1296)->isChecked());
  ResultPanel* panel = box.Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->objectName(), "ctl1048");
  ASSERT_GE(panel->Lines().size(), 2u);
  EXPECT_EQ(panel->Lines()[0].text, "Reading ....");
  EXPECT_EQ(panel->Lines()[1].text, "Read ok");
  EXPECT_EQ(panel->LineHeight(), panel->fontMetrics().height() + 1);
  Shot(&box, "config_temic");
  // The result lines are painted in the panel: dark blue on the panel's face.
  const QImage shot = panel->grab().toImage();
  bool blue = false;
  for (int y = 0; y < shot.height() && !blue; ++y)
    for (int x = 0; x < shot.width() && !blue; ++x) blue = shot.pixelColor(x, y) == QColor(0, 0, 128);
  EXPECT_TRUE(blue);
}

TEST_F(ConfigBoxTest, TheSafeBitStaysAndTypedFieldsAreTaken) {
  ConfigRig rig(kLinkLpt, Pick({0x06}));
  rig.SetRegisters({0x11, 0x22, 0x33, 0xFF});
  auto model = rig.Open();
  ConfigBox box(*model);
  box.show();
  auto* safe = Find<QCheckBox>(box, 1297);
  EXPECT_EQ(safe->checkState(), Qt::PartiallyChecked);
  ClickMark(safe);
  EXPECT_EQ(safe->checkState(), Qt::PartiallyChecked);
  auto* field = Find<QLineEdit>(box, 1442);
  field->clear();
  QTest::keyClicks(field, "g5z");  // only hex digits go in
  EXPECT_EQ(field->text(), "5");
  box.findChild<QPushButton*>("IDOK")->click();
  EXPECT_EQ(rig.ops_.ConfigBytes, (std::array<uint8_t, 4>{0x11, 0x22, 0x05, 0x7F}));
}

TEST_F(ConfigBoxTest, TheListAndTheDigitField) {
  ConfigRig rig(kLinkLpt, Pick({0x1A}));
  rig.SetRegisters({0x02, 0, 0, 0});
  auto model = rig.Open();
  ConfigBox box(*model);
  box.show();
  auto* list = Find<QComboBox>(box, 1012);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 8);
  EXPECT_EQ(list->currentText(), "F400-FFFF");
  list->setCurrentIndex(7);
  emit list->activated(7);
  box.findChild<QPushButton*>("IDOK")->click();
  EXPECT_EQ(rig.Registers()[0], 7);

  ConfigRig digit(kLinkLpt, Pick({0x0D}));
  auto m = digit.Open();
  ConfigBox b(*m);
  b.show();
  auto* field = Find<QLineEdit>(b, 1363);
  field->clear();
  QTest::keyClicks(field, "96");
  EXPECT_EQ(field->text(), "6");
  EXPECT_EQ(Find<QLabel>(b, 1288)->text(), "ISP service space : ");
}

TEST_F(ConfigBoxTest, TheOneDigitFieldShowsTheByteItSendsAndTakesOneTypedDigit) {
  struct Case {
    uint8_t held;
    const char* shown;
  };
  const Case cases[] = {{0xFF, "FF"}, {0x03, "3"}, {0x1A, "1A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ConfigRig rig(kLinkLpt, Pick({0x0D}));
    rig.SetRegisters({c.held, 0, 0, 0});
    auto model = rig.Open();
    ConfigBox box(*model);
    box.show();
    auto* field = Find<QLineEdit>(box, 1363);
    EXPECT_EQ(field->text(), c.shown);
    // OK sends what the field shows.
    box.findChild<QPushButton*>("IDOK")->click();
    EXPECT_EQ(rig.Registers()[0], c.held);
  }
  // Typing stops at one character; deleting and replacing work.
  ConfigRig rig(kLinkLpt, Pick({0x0D}));
  rig.SetRegisters({0xFF, 0, 0, 0});
  auto model = rig.Open();
  ConfigBox box(*model);
  box.show();
  auto* field = Find<QLineEdit>(box, 1363);
  field->setFocus();
  field->end(false);
  QTest::keyClicks(field, "5");
  EXPECT_EQ(field->text(), "FF");
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "F");
  QTest::keyClicks(field, "5");
  EXPECT_EQ(field->text(), "F");
  field->selectAll();
  QTest::keyClicks(field, "7");
  EXPECT_EQ(field->text(), "7");
  box.findChild<QPushButton*>("IDOK")->click();
  EXPECT_EQ(rig.Registers()[0], 0x07);
}

TEST_F(ConfigBoxTest, EscClosesAsCloseDoes) {
  ConfigRig rig(kLinkLpt, Pick({0x29}));
  auto model = rig.Open();
  ConfigBox box(*model);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Rejected);
  EXPECT_EQ(rig.TakenLetters(), "V");
}

// For its lifetime, presses a button of each modal dialog that opens (Close
// where that button is disabled), keeping the last dialog's name and the
// button pressed.
class ModalPresser {
public:
  explicit ModalPresser(QString button) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, button] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      opened = modal->objectName();
      auto* press = modal->findChild<QPushButton*>(button);
      if (!press || !press->isEnabled()) press = modal->findChild<QPushButton*>("IDCANCEL");
      pressed = press->objectName();
      press->click();
    });
    timer_.start();
  }
  QString opened, pressed;

private:
  QTimer timer_;
};

// Con&Fig's runner: each kind of dialog through its own procedure, true
// only when OK closed it; a family without a dialog opens nothing.
TEST_F(ConfigBoxTest, EachKindRunsItsOwnDialog) {
  struct Case {
    uint32_t family;
    const char* opens;
  };
  const Case cases[] = {{0x19, "CONFIG_BOX3"}, {0x02, "CONFIG_PHILIPS"}, {0x23, "CONFIG_BOX5"},
                        {0x21, "CONFIG_BOX8"}, {0x06, "CONFIG_TEMIC"},   {0x1E, "SERIAL1_BOX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opens);
    ConfigRig rig(kLinkLpt, Pick({c.family}));
    for (const char* button : {"IDOK", "IDCANCEL"}) {
      ModalPresser presser(button);
      const bool ok = RunConfigDialog(*rig.engine_, rig.config_, nullptr);
      EXPECT_EQ(presser.opened, c.opens) << button;
      EXPECT_EQ(ok, presser.pressed == "IDOK") << button;
    }
  }
  ConfigRig rig(kLinkLpt,
                FindDevice([](uint32_t, uint32_t, const DeviceTypeRecord& d) { return !ChooseConfigDialog(d); }));
  ModalPresser presser("IDOK");
  EXPECT_FALSE(RunConfigDialog(*rig.engine_, rig.config_, nullptr));
  EXPECT_EQ(presser.opened, "");
  EXPECT_EQ(rig.TakenLetters(), "");
}

// ---- From the main window ----

// The window started on a device that has configuration bytes, with a chip
// like it in the simulated programmer.
struct ConfigWindow {
  explicit ConfigWindow(std::pair<uint32_t, uint32_t> device) : r(Options(device)) {
    r.Start("0\n" + std::to_string(device.first) + "\n" + std::to_string(device.second) + "\n0\n0\n1\n0\n");
    r.rig_.shown_.Clear();  // the start-up's notices
  }
  static RigOptions Options(std::pair<uint32_t, uint32_t> device) {
    const DeviceTypeRecord& d = *FindDeviceType(device.first, device.second);
    RigOptions o;
    o.config.chip.family = static_cast<uint8_t>(d.family);
    o.config.chip.driverId = static_cast<uint8_t>(d.driverId);
    o.config.chip.idBytes = d.idBytes;
    o.config.chip.size = d.size;
    return o;
  }
  std::array<uint8_t, 4> ChipConfig() {
    std::array<uint8_t, 4> c{};
    r.rig_.prog_->Access([&](sim::programmer::Engine& e) { c = e.GetChip().Config(); });
    return c;
  }
  WindowRig r;
};

TEST(ConfigCommands, ConFigOpensTheFamilysDialogAndProgramsTheChip) {
  const auto device = Pick({0x09});
  ConfigWindow cw(device);
  MainWndProc& w = cw.r.W();
  ASSERT_TRUE(w.MenuAction(cmd::Config)->isEnabled());
  ASSERT_TRUE(w.ButtonAction(cmd::Config)->isVisible());
  QString opened;
  OnNextModal([&](QWidget* modal) {
    opened = modal->objectName();
    auto* rb1 = Find<QCheckBox>(*modal, 1435);
    ASSERT_NE(rb1, nullptr);
    ClickMark(rb1);
    EXPECT_TRUE(rb1->isChecked());
    QTest::mouseClick(Find<QPushButton>(*modal, 1361), Qt::LeftButton);
    auto* panel = modal->findChild<ResultPanel*>("ctl1048");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Lines()[1].text, "Program ok ");
    modal->findChild<QPushButton*>("IDOK")->click();
  });
  w.MenuAction(cmd::Config)->trigger();
  EXPECT_EQ(opened, "CONFIG_BOX0");
  EXPECT_EQ(cw.r.rig_.ops_.ConfigBytes[0], 0x02);
  // Fuse 2 went to the programmer; the registers hold the byte.
  bool fuse2 = false;
  for (const auto& rec : cw.r.rig_.prog_->Log().Records())
    if (rec.summary.find("fuse") != std::string::npos) fuse2 = true;
  EXPECT_TRUE(fuse2);
  uint8_t reg95 = 0;
  cw.r.rig_.prog_->Access([&](sim::programmer::Engine& e) { reg95 = e.Registers()[95]; });
  EXPECT_EQ(reg95, 0x02);

  // The tool-bar button and the accelerator open the same dialog.
  for (int way = 0; way < 2; ++way) {
    opened.clear();
    OnNextModal([&](QWidget* modal) {
      opened = modal->objectName();
      modal->close();
    });
    if (way == 0)
      w.ButtonAction(cmd::Config)->trigger();
    else
      cw.r.S().Dispatch().Accelerator('f', ActiveWindow::Main);
    EXPECT_EQ(opened, "CONFIG_BOX0") << way;
  }
  EXPECT_TRUE(cw.r.rig_.shown_.Shown().empty()) << cw.r.rig_.shown_.LastText();
}

// ESC while the option dialog of family 0x19 waits for the programmer to
// program its register (outside any operation): the wait ends as the user's
// within the grace, the dialog shows "Program error" and stays open, and the
// next Program settles what was owed and passes.
TEST(ConfigCommands, EscEndsTheConfigurationWaitAndTheDialogStays) {
  const auto device = Pick({0x19});
  RigOptions options = ConfigWindow::Options(device);
  options.config.chip.fuseProgramMs = 30000;
  WindowRig r(options);
  r.Start("0\n" + std::to_string(device.first) + "\n" + std::to_string(device.second) + "\n0\n0\n1\n0\n");
  platform::VirtualClock& clock = r.rig_.clock_;
  bool ran = false;
  OnNextModal([&](QWidget* modal) {
    ran = true;
    auto* panel = modal->findChild<ResultPanel*>("ctl1048");
    ASSERT_NE(panel, nullptr);
    uint32_t pressedAt = 0;
    // Delivered while the wait pumps the queue.
    QTimer::singleShot(0, modal, [&clock, &pressedAt, modal] {
      pressedAt = clock.Tick();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    const uint32_t start = clock.Tick();
    QTest::mouseClick(Find<QPushButton>(*modal, 1361), Qt::LeftButton);
    EXPECT_NE(pressedAt, 0u);
    EXPECT_GE(clock.Tick() - pressedAt, HelpHookProc::kEscGraceMs);
    EXPECT_LT(clock.Tick() - start, 10000u);  // not the 30 s the chip takes, nor the 50 s wait
    ASSERT_GE(panel->Lines().size(), 2u);
    EXPECT_EQ(panel->Lines()[1].text, "Program error");
    EXPECT_EQ(r.rig_.link_.LinkStatus, kStatusAborted);
    EXPECT_TRUE(modal->isVisible());  // the press did not close it
    // The next Program, once the click is over, settles first and passes.
    QTimer::singleShot(0, modal, [modal, panel] {
      QTest::mouseClick(Find<QPushButton>(*modal, 1361), Qt::LeftButton);
      EXPECT_EQ(panel->Lines()[1].text, "Program ok ");
      modal->findChild<QPushButton*>("IDCANCEL")->click();
    });
  });
  r.W().MenuAction(cmd::Config)->trigger();
  EXPECT_TRUE(ran);
  EXPECT_EQ(r.rig_.prog_->Log().ComplaintText(), "");
}

TEST(ConfigCommands, F2OpensTheVoltageDialogForItsManufacturer) {
  ConfigWindow cw({12, 1});
  QString opened;
  OnNextModal([&](QWidget* modal) {
    opened = modal->objectName();
    auto* vpp = Find<QLineEdit>(*modal, 1402);
    ASSERT_NE(vpp, nullptr);
    EXPECT_EQ(vpp->text(), "127");
    vpp->clear();
    QTest::keyClicks(vpp, "135");
    modal->findChild<QPushButton*>("IDOK")->click();
    EXPECT_EQ(Find<QLabel>(*modal, 1406)->text(), "13.5V");
    EXPECT_TRUE(modal->isVisible());  // OK keeps it open
    modal->findChild<QPushButton*>("IDCANCEL")->click();
  });
  cw.r.S().Dispatch().KeyDown(FunctionKey::F2);
  EXPECT_EQ(opened, "VOLTAGE_BOX");
  EXPECT_EQ(cw.r.rig_.ops_.VoltageSettings[2], 135u);
}

}  // namespace
}  // namespace zolvek::testing
