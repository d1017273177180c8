// The Auto and serial-number dialogs offscreen: the Auto dialog that a job
// opens runs a chip from its Run button, on the simulated programmer; the
// same from a job file named on the main window's command line; the
// serial-number dialog's Cancel puts the counting back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <fstream>

#include "programmer/ui/qt/auto/auto_box.h"
#include "programmer/ui/qt/auto/qt_job_host.h"
#include "programmer/ui/qt/auto/serial_box.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ui/core/auto/auto_rig.h"
#include "tests/programmer/ui/core/files/buffer_file_rig.h"
#include "tests/programmer/ui/core/files/buffer_file_writers.h"
#include "tests/programmer/ui/qt/window_rig.h"

namespace zolvek::testing {
namespace {

// The device as a pair: the first also heads the job text and is what the job leaves in
// ops_.SelectedMfr, and both go to FindDeviceType to build the simulated chip.
constexpr std::pair<uint32_t, uint32_t> kIs89C52{13, 0};

// A job for IS89C52 loading `data` (Intel HEX, 0 to 0x7FF) with a serial
// number of two bytes at 0x100 starting at 1234.
std::string JobText(const std::string& data) {
  // The first two lines repeat kIs89C52 so that the job selects that device, and the third names
  // the data file by the path it was given.
  return "13\n0\n" + data +
         "\n1\n2\n0\n7FF\n0\n0\n1FFF\n0\nFFFF\n1\n3\n7\n1\n7\n255\n255\n255\n255\nNone\n1\n2\n0\n0\n00000100\n1234\n";
}

std::string HexData() {
  BufferImage image;
  // Each byte is its address plus 0x40, truncated to eight bits: 0x7FF gives 0x83F, stored as
  // 0x3F, which is what the tests compare at 0x7FF.
  for (uint32_t a = 0; a < 0x800; ++a) image[a] = static_cast<uint8_t>(a + 0x40);
  return WriteIntelHex(image);
}

// What an Auto dialog showed when its Run was clicked.
struct AutoSeen {
  QString title;
  QString results;
  QString serial;
  QString address;
  bool serialButton = false;
};

// Clicks Run on the next Auto dialog, notes what it shows, keeps a picture,
// then closes it.
void RunNextAutoDialog(AutoSeen& seen, const char* shot) {
  // The dialog runs modally and blocks its caller, so this callback must be registered before the
  // job opens it. `seen` is captured by reference and must outlive that run.
  OnNextModal([&seen, shot](QWidget* modal) {
    auto* dialog = qobject_cast<AutoBoxDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << modal->objectName().toStdString();
    EXPECT_EQ(dialog->objectName(), "AUTOBOX");
    // Run is clicked before anything is read, so the fields show the state after the chip was
    // processed.
    dialog->findChild<QPushButton*>("IDOK")->click();
    seen.title = dialog->windowTitle();
    seen.results = QString::fromStdString(dialog->Model().Results().Visible());
    seen.serial = dialog->findChild<QLabel*>("ctl1019")->text();
    seen.address = dialog->findChild<QLabel*>("ctl1049")->text();
    seen.serialButton = dialog->findChild<QPushButton*>("ctl1018")->isEnabled();
    Shot(dialog, shot);
    // Cancel ends the modal run, so the code that opened the dialog can return.
    dialog->findChild<QPushButton*>("IDCANCEL")->click();
  });
}

// Compared as whole text, so the spacing of each line matters, as in "Verify OK !".
const char* const kAllOk =
    "ID code OK!\nErase OK!\nBlank check OK!\nProgram encryption OK!\nProgram OK!\nVerify OK !\n"
    "Program lockbit1 OK!\nProgram lockbit2 OK!\nProgram lockbit3 OK!";

TEST(AutoBoxDialog, RunsFromAJob) {
  App();
  AutoRig rig(kLinkCom);
  rig.Start(kIs89C52);
  ScratchFolder folder;
  const std::string data = folder.Write("a data file.hex", HexData());
  const std::string job = folder.Write("a job.cfg", JobText(data));
  BufferServices services(*rig.commands_, rig.ops_);
  DataFileSettings files;
  JobSpareWords spare;
  const JobFileParts parts{rig.ops_, files, spare, *rig.commands_, *rig.transfers_, services, rig.progress_};
  const AutoBoxParts autoParts{*rig.engine_, *rig.transfers_, {}};
  // The host's callback is what opens the Auto dialog when the job asks for one. It does so with
  // the rig's engine and transfers.
  QtJobHost host(nullptr, &rig.host_, rig.host_.images,
                 [&](AutoProcedure procedure) { RunAutoDialog(procedure, autoParts, nullptr); });

  AutoSeen seen;
  RunNextAutoDialog(seen, "autobox");
  EXPECT_TRUE(RunJobFile(parts, host, job)) << ::testing::PrintToString(rig.host_.recorded.Texts());
  EXPECT_EQ(seen.title, "Auto");
  EXPECT_EQ(seen.results.toStdString(), kAllOk);
  // The job starts counting at 1234; after one chip the dialog already offers the next number.
  EXPECT_EQ(seen.serial, "1235") << "advanced after the chip";
  EXPECT_EQ(seen.address, "001FFF");
  EXPECT_TRUE(seen.serialButton);
  EXPECT_EQ(rig.ChipMemory()[0x7FF], static_cast<uint8_t>(0x7FF + 0x40));
  // The serial number 1234 lands as the bytes 0x12 and 0x34 at 0x100. These replace the file's
  // 0x40 and 0x41 there.
  EXPECT_EQ(rig.ChipMemory()[0x100], 0x12);
  EXPECT_EQ(rig.ChipMemory()[0x101], 0x34);
  EXPECT_EQ(rig.ChipMemory()[0x800], 0xFF) << "beyond the file the buffer stays erased";
}

TEST(AutoBoxDialog, AJobOnTheCommandLineStartsAutoAtStartUp) {
  RigOptions options;
  // The simulated chip is built from the same device record, so the job's device matches what the
  // programmer holds.
  options.config.chip = ChipFor(*FindDeviceType(kIs89C52.first, kIs89C52.second));
  WindowRig r(options);
  const std::string dir = r.rig_.shellState_.ProgramDir;
  std::ofstream(dir + "blink data.hex", std::ios::binary) << HexData();
  std::ofstream(dir + "job one.cfg", std::ios::binary) << JobText(dir + "blink data.hex");
  // Only the file name is set here; the job and the data file were written into the program
  // directory.
  r.rig_.shellState_.CommandLine = "job one.cfg";

  AutoSeen seen;
  RunNextAutoDialog(seen, "autobox_start_up");
  r.Start();
  EXPECT_TRUE(r.rig_.shellState_.JobRan);
  EXPECT_EQ(seen.results.toStdString(), kAllOk) << ::testing::PrintToString(r.rig_.shown_.Texts());
  EXPECT_EQ(seen.serial, "1235");
  EXPECT_EQ(r.rig_.ops_.SelectedMfr, kIs89C52.first);
  bool programmed = false;
  // The chip's memory is read inside Access, with the engine passed to the callback.
  r.rig_.prog_->Access([&](sim::programmer::Engine& e) {
    programmed = e.GetChip().Memory()[0x7FF] == static_cast<uint8_t>(0x7FF + 0x40);
  });
  EXPECT_TRUE(programmed);
}

// Whether the picture holds a pixel of the colour's hue (text is smoothed).
bool HasColour(const QImage& image, QColor colour) {
  // Each channel must lie within 29 of the colour. For (128,0,0), a pixel (150,20,10) counts but
  // (158,0,0) does not, which lets smoothed text edges still match.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
          std::abs(c.blue() - colour.blue()) < 30)
        return true;
    }
  return false;
}

TEST(AutoBoxDialog, AFailedStepShowsInDarkRed) {
  App();
  AutoRig rig(kLinkCom);
  rig.Start(kIs89C52);
  std::string error;
  // The fault makes the chip ID step fail, so only the ID error line is expected in the results.
  rig.prog_->AddFault(*sim::programmer::ParseFaultSpec("*:chipid:000000", &error));
  const AutoBoxParts parts{*rig.engine_, *rig.transfers_, {}};
  AutoBoxDialog dialog(AutoProcedure::General, parts);
  dialog.show();
  // Grabbed before Run, to show that no dark red was there before the failure.
  const QImage before = dialog.Results()->grab().toImage();
  EXPECT_FALSE(HasColour(before, QColor(128, 0, 0)));
  dialog.findChild<QPushButton*>("IDOK")->click();
  const QImage after = dialog.Results()->grab().toImage();
  EXPECT_TRUE(HasColour(after, QColor(128, 0, 0)));
  EXPECT_EQ(dialog.Model().Results().Visible(), "ID code error !");
  Shot(&dialog, "autobox_failed");
  dialog.reject();
}

TEST(AutoBoxDialog, BlockSetupOpensTheBlockSelection) {
  App();
  AutoRig rig(kLinkCom);
  rig.Start({14, 4});  // SST89V564RD: blocks 0 and 1
  const AutoBoxParts parts{*rig.engine_, *rig.transfers_, {}};
  AutoBoxDialog dialog(AutoProcedure::Block, parts);
  QString opened;
  OnNextModal([&](QWidget* modal) {
    opened = modal->objectName();
    // Block 0's box is cleared, which is expected to leave PartialBlockMode at 1 and rename the
    // Erase box.
    modal->findChild<QCheckBox*>("ctl1220")->setChecked(false);  // block 1 alone
    modal->findChild<QPushButton*>("IDOK")->click();
  });
  dialog.Button(autobox::kBlockSetup)->click();
  EXPECT_EQ(opened, "SECTORBOX");
  EXPECT_EQ(rig.ops_.PartialBlockMode, 1);
  EXPECT_EQ(dialog.Box(autobox::kErase)->text(), "Erase Block1");
  EXPECT_EQ(rig.host_.recorded.LastText(), "Config and lockbits can only be erased by chip-erase.");
  dialog.reject();
}

TEST(SerialBoxProc, CancelPutsBackTheCountingAndOkTakesTheFields) {
  App();
  DialogRig rig(kLinkCom);
  rig.Select(kIs89C52);
  {
    SerialNumberDialog model(rig.ops_, *rig.commands_);
    SerialBoxProc box(model);
    EXPECT_EQ(box.objectName(), "SERIAL_BOX");
    EXPECT_EQ(box.windowTitle(), "Serial Number");
    EXPECT_TRUE(box.Radio(1222)->isChecked());
    EXPECT_EQ(box.StartField()->text(), "0000000000000000");
    box.Radio(1229)->click();
    EXPECT_EQ(box.Note()->text(), "In BCD");
    // The radio click already wrote to ops_; Cancel must undo it, back to 0.
    EXPECT_EQ(rig.ops_.SerialNumberSettings.decimal, 1u);
    box.findChild<QPushButton*>("IDCANCEL")->click();
    EXPECT_EQ(rig.ops_.SerialNumberSettings.decimal, 0u);
  }
  {
    SerialNumberDialog model(rig.ops_, *rig.commands_);
    SerialBoxProc box(model);
    box.Radio(1221)->click();
    box.Radio(1229)->click();
    box.LengthField()->setText("3");
    box.AddressField()->setText("1F0");
    box.StartField()->setText("4711");
    box.findChild<QPushButton*>("IDOK")->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    const SerialNumberRecord& s = rig.ops_.SerialNumberSettings;
    EXPECT_EQ(s.enable, 1u);
    EXPECT_EQ(s.decimal, 1u);
    // Three bytes give six digits, so 4711 is padded on the left with zeros to "004711". The
    // address field is read as hex, giving 0x1F0.
    EXPECT_EQ(s.text, "004711");
    EXPECT_EQ(s.deviceAddress, 0x1F0u);
  }
}

}  // namespace
}  // namespace zolvek::testing
