// The windows that have no line of their own for a wait on the programmer's
// earlier work, or do not show it yet, through the Shell: the about box's
// programmer information, a configuration dialog's opening register read,
// the Compare dialog's copy of a buffer held in the programmer and the
// table window's read of the table. With the programmer still at work on a
// full erase whose wait ESC ended, each says the wait on the main window's
// status bar, which shows again what it showed once the wait is over; ESC
// in that wait ends the command as the user's, nothing of it sent, though
// the programmer answers within ESC's grace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/programmer/ui/core/editor/quiet_table_host.h"
#include "programmer/link/buffer_transfers.h"
#include "programmer/ui/core/config/config_option_dialog.h"
#include "programmer/ui/core/editor/encr_table.h"
#include "programmer/ui/core/operations/compare_dialog.h"
#include "programmer/ui/core/shell/about_box.h"
#include "tests/programmer/ui/core/dialog_rig.h"
#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/owing.h"
#include "tests/programmer/ui/core/shell_rig.h"

namespace zolvek::testing {
namespace {

class QuietOperationHost final : public OperationDialogHost {
public:
  void SetBusyCursor(bool) override {}
  StatusPanelSink* Panel() override { return nullptr; }
  SoundSink* Sound() override { return nullptr; }
  bool Busy() override { return false; }
};

class QuietConfigHost final : public ConfigDialogHost {
public:
  void SetBusyCursor(bool) override {}
  bool ProgrammerBusy() const override { return false; }
};

// A command of a window without a line of its own: it runs, and says
// whether it did its work.
struct Subject {
  const char* name;
  std::function<bool(const DeviceTypeRecord&)> device;
  std::function<bool(Shell&)> act;
};

const Subject kSubjects[] = {
    {"about box", [](const DeviceTypeRecord&) { return true; },
     [](Shell& s) {
       const AboutTexts t = ReadAboutTexts(s.Cmd(), s.Ops().CurrentDevice(), "Zolvek");
       return !t.firmware.empty() && !t.model.empty();
     }},
    {"configuration dialog opening", [](const DeviceTypeRecord& d) { return d.family == 0x19 && d.configKind != 0; },
     [](Shell& s) {
       s.Ops().ConfigBytes = {0xA5, 0xA5, 0xA5, 0xA5};
       QuietConfigHost host;
       ConfigOptionDialog dialog(s.Engine(), host, *s.Ops().CurrentDevice());
       dialog.Open();
       return s.Ops().ConfigBytes != std::array<uint8_t, 4>{0xA5, 0xA5, 0xA5, 0xA5};
     }},
    {"compare with the buffer in the programmer", [](const DeviceTypeRecord&) { return true; },
     [](Shell& s) {
       EXPECT_TRUE(s.Ops().BufferKind.IsInternal());
       QuietOperationHost host;
       CompareDialog compare(s.Engine(), s.Transfers(), host);
       const bool opened = compare.OpenCompare();
       if (opened) compare.Close();
       return opened && compare.Lines().empty();
     }},
    {"table window", [](const DeviceTypeRecord& d) { return d.securityTableSize != 0 && d.securityTableSize <= 64; },
     [](Shell& s) {
       s.Ops().EncrBuffer.fill(0xA5);
       DataFileSettings files;
       EncrWindowState window;
       QuietTableHost host;
       EncrTable table(EncrTableParts{s.Ops(), files, window, s.Cmd(), s.Engine(), s.Buffers()}, host);
       return s.Ops().EncrBuffer[0] != 0xA5;
     }},
};

class StatusBarWait : public ::testing::TestWithParam<Subject> {
protected:
  // Started online on COM with the first device the subject wants, its chip
  // in the programmer; then left owing a full erase that the chip ends
  // 4 s in (the ESC came 1 s in, its wait ended at 3 s).
  void Start() {
    const auto [mfr, type] =
        FindDevice([&](uint32_t, uint32_t, const DeviceTypeRecord& d) { return GetParam().device(d); });
    const DeviceTypeRecord& d = *FindDeviceType(mfr, type);
    RigOptions options;
    options.config.chip.name = d.name;
    options.config.chip.size = d.size;
    options.config.chip.family = static_cast<uint8_t>(d.family);
    options.config.chip.driverId = static_cast<uint8_t>(d.driverId);
    options.config.chip.idBytes = d.idBytes;
    options.config.chip.securityTableSize = d.securityTableSize;
    options.config.chip.chipEraseMs = 4000;
    rig_.emplace(options);
    rig_->WriteSettings("0\n" + std::to_string(mfr) + "\n" + std::to_string(type) + "\n0\n0\n1\n0\n");
    rig_->S().InitInstance();
    ASSERT_EQ(rig_->link_.Offline, 0);
    ASSERT_EQ(rig_->ops_.CurrentDevice(), &d);
    user_.emplace(rig_->link_, rig_->ops_);
    LeaveOwing(rig_->S().Engine(), *rig_->prog_, *user_, Owing::Live, 1000);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    rig_->S().Prog().SetStatusText("Ready");
    rig_->statusBar_.texts.clear();
  }

  // Whether the status bar said the wait once, and showed after it what it
  // showed before.
  void ExpectSaidAndRestored() {
    const std::vector<std::string>& texts = rig_->statusBar_.texts;
    const std::string busy = "Programmer busy...";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), busy), 1) << ::testing::PrintToString(texts);
    const auto at = std::find(texts.begin(), texts.end(), busy);
    if (at == texts.end()) return;
    ASSERT_NE(at + 1, texts.end());
    EXPECT_EQ(*(at + 1), at == texts.begin() ? "Ready" : *(at - 1)) << ::testing::PrintToString(texts);
  }

  std::optional<ShellRig> rig_;
  std::optional<HookedUser> user_;
};

TEST_P(StatusBarWait, TheWaitIsSaidOnTheStatusBarAndTheCommandGoesOnOnceTheProgrammerIsDone) {
  Start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_TRUE(GetParam().act(rig_->S()));
  ExpectSaidAndRestored();
  EXPECT_FALSE(rig_->S().ProgLink().Owes());
  EXPECT_EQ(rig_->prog_->Log().ComplaintText(), "");
}

// ESC 300 ms into the wait; the programmer answers 700 ms later, within the
// grace.
TEST_P(StatusBarWait, EscInTheWaitEndsTheCommandAsTheUsersSendingNothing) {
  Start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const std::string letters = rig_->Letters();
  const uint32_t start = rig_->clock_.Tick();
  user_->PressAt(start + 300);
  EXPECT_FALSE(GetParam().act(rig_->S()));
  EXPECT_TRUE(user_->Pressed());
  EXPECT_LE(rig_->clock_.Tick() - start, 300 + kEscEndsWithinMs);
  EXPECT_EQ(rig_->link_.LinkStatus, kStatusAborted);
  ExpectSaidAndRestored();
  // Nothing of the command went out (the ended erase's own record may
  // close meanwhile).
  const std::string now = rig_->Letters();
  EXPECT_EQ(now.substr(0, letters.size()), letters);
  EXPECT_EQ(now.find_first_not_of('P', letters.size()), std::string::npos) << now;
}

INSTANTIATE_TEST_SUITE_P(Windows, StatusBarWait, ::testing::ValuesIn(kSubjects),
                         [](const ::testing::TestParamInfo<Subject>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace zolvek::testing
