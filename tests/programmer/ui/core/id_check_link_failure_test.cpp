// The ID check outside the operation dialogs (the three Auto procedures, the
// configuration dialogs, the table window's Program) on every link: a check
// that never reached the chip, because the programmer was restarted meanwhile
// (the pack check answered wrongly) or fell silent, says what the link did;
// only a chip that answered with other codes is an ID error. However the
// check fails, the Auto run is closed as every Run is, and the next attempt
// passes once the programmer answers again. And an ESC pressed while one
// Auto step ends stops the next one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/programmer/ui/core/editor/quiet_table_host.h"
#include "programmer/ui/core/editor/encr_table.h"
#include "tests/programmer/ui/core/auto/auto_rig.h"
#include "tests/programmer/ui/core/config/config_rig.h"

namespace zolvek::testing {
namespace {

// The first device of the family that asks for the ID check, and more.
std::pair<uint32_t, uint32_t> IdChecked(uint32_t family,
                                        const std::function<bool(const DeviceTypeRecord&)>& also = {}) {
  return FindDevice([&](uint32_t, uint32_t, const DeviceTypeRecord& d) {
    return d.family == family && d.idCheck == 1 && (!also || also(d));
  });
}

// Something that runs the ID check before its work, and what the user sees.
class Subject {
public:
  virtual ~Subject() = default;
  virtual DialogRig& Rig() = 0;
  // The action whose ID check is looked at; what it showed is forgotten first.
  virtual void Act() = 0;
  // What the action showed of its failure, blanks at the ends of lines cut.
  virtual std::string Shown() = 0;
  // Shown as a failure: red with the error beep, or a stop box.
  virtual bool ShownAsFailure() = 0;
  // The action passed its ID check and did its work.
  virtual bool Passed() = 0;
  // Whatever stopped it, nothing of the action is left running.
  virtual void ExpectClosed() {}
};

std::string CutBlanks(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += (all.empty() ? "" : "\n") + t;
  return all;
}

// An Auto procedure with the ID check and the blank check ticked.
class AutoSubject final : public Subject {
public:
  AutoSubject(int32_t link, AutoProcedure procedure, std::pair<uint32_t, uint32_t> device) : rig_(link) {
    rig_.Start(device);
    AutoBox& box = rig_.Open(procedure);
    for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box.Boxes()))
      box.SetChecked(b.id, b.id == autobox::kIdCheck || b.id == autobox::kBlank);
  }
  DialogRig& Rig() override { return rig_; }
  void Act() override {
    rig_.sound_ = {};
    rig_.box_->Run();
    transcript_ = rig_.Transcript();
  }
  std::string Shown() override { return rig_.Results(); }
  bool ShownAsFailure() override {
    return rig_.box_->Results().LineColour(0) == AutoColour::Failure && rig_.sound_.Errors() == 1 &&
           rig_.sound_.ok == 0;
  }
  bool Passed() override {
    return rig_.Results() == "ID code OK!\nBlank check OK!" && transcript_ == "N1 V PS PB F N0";
  }
  void ExpectClosed() override {
    // The sequence stopped at the check, and the programmer was told the
    // Auto run is over, last.
    EXPECT_EQ(transcript_.find("PB"), std::string::npos) << transcript_;
    EXPECT_EQ(transcript_.find('F'), std::string::npos) << transcript_;
    ASSERT_GE(transcript_.size(), 2u);
    EXPECT_EQ(transcript_.substr(transcript_.size() - 2), "N0") << transcript_;
    EXPECT_EQ(rig_.autoHost_.depth, 0) << "the cursor is restored";
    EXPECT_FALSE(rig_.box_->Running());
  }

private:
  AutoRig rig_;
  std::string transcript_;
};

// A configuration dialog's Read, whose failures go on its result panel, or
// in a stop box when it has none.
class ConfigSubject final : public Subject {
public:
  ConfigSubject(int32_t link, std::pair<uint32_t, uint32_t> device) : rig_(link, device) { dialog_ = rig_.Open(); }
  DialogRig& Rig() override { return rig_; }
  void Act() override {
    rig_.sounds_.tones = 0;
    rig_.host_.recorded.Clear();
    dialog_->Click(ctl::kRead);
  }
  std::string Shown() override {
    if (!dialog_->HasResultPanel()) return Joined(rig_.Messages());
    return CutBlanks(dialog_->Lines().at(0).text);
  }
  bool ShownAsFailure() override {
    if (!dialog_->HasResultPanel()) {
      const auto shown = rig_.host_.recorded.Shown();
      return shown.size() == 1 && shown[0].icon == platform::Icon::Error;
    }
    return dialog_->Lines().at(0).tone == LineTone::Red && rig_.sounds_.tones > 0;
  }
  bool Passed() override {
    if (!dialog_->HasResultPanel()) return rig_.Messages().empty();
    return dialog_->Lines().at(1).text == "Read ok" && dialog_->Lines().at(1).tone == LineTone::Blue;
  }

private:
  ConfigRig rig_;
  std::unique_ptr<ConfigDialog> dialog_;
};

// The table window's Program, whose failures go in stop boxes.
class TableSubject final : public Subject {
public:
  explicit TableSubject(int32_t link) : rig_(link) {
    const auto device = FindDevice([](uint32_t, uint32_t, const DeviceTypeRecord& d) {
      return d.idCheck == 1 && d.securityTableSize != 0 && d.family != 0x07;
    });
    sim::programmer::ChipParams chip = ChipFor(*FindDeviceType(device.first, device.second));
    rig_.UseWithDriver(link, chip);
    rig_.state_.NoMonitor = 0;
    rig_.Select(device);
    services_ = std::make_unique<BufferServices>(*rig_.commands_, rig_.ops_);
    table_ = std::make_unique<EncrTable>(
        EncrTableParts{rig_.ops_, files_, window_, *rig_.commands_, *rig_.engine_, *services_}, host_);
    rig_.ops_.EncrBuffer[0] = 0x5A;
  }
  DialogRig& Rig() override { return rig_; }
  void Act() override {
    rig_.host_.recorded.Clear();
    rig_.Forget();
    table_->Command(encr_cmd::Program);
  }
  std::string Shown() override { return Joined(rig_.host_.recorded.Texts()); }
  bool ShownAsFailure() override {
    const auto shown = rig_.host_.recorded.Shown();
    return shown.size() == 1 && shown[0].icon == platform::Icon::Error;
  }
  bool Passed() override {
    std::vector<uint8_t> programmed;
    rig_.Engine([&](sim::programmer::Engine& e) { programmed = e.GetChip().Table(); });
    return rig_.host_.recorded.Texts().empty() && !programmed.empty() && programmed[0] == 0x5A;
  }
  void ExpectClosed() override {
    for (const auto& r : rig_.Taken())
      if (r.letter == 'P' && !r.in.empty() && (r.in[0] == OP_PROGRAM_ENCR || r.in[0] == OP_ERASE))
        ADD_FAILURE() << "the table was programmed: " << r.summary;
  }

private:
  DialogRig rig_;
  DataFileSettings files_;
  EncrWindowState window_;
  QuietTableHost host_;
  std::unique_ptr<BufferServices> services_;
  std::unique_ptr<EncrTable> table_;
};

struct SubjectCase {
  const char* name;
  const char* mismatch;  // the ID error it shows
  std::function<std::unique_ptr<Subject>(int32_t link)> make;
};

const SubjectCase kSubjects[] = {
    {"AutoGeneral", "ID code error !",
     [](int32_t link) { return std::make_unique<AutoSubject>(link, AutoProcedure::General, IdChecked(0x00)); }},
    {"AutoConfig", "ID code error !",
     [](int32_t link) { return std::make_unique<AutoSubject>(link, AutoProcedure::Config, IdChecked(0x0D)); }},
    {"AutoBlock", "ID code error !",
     [](int32_t link) { return std::make_unique<AutoSubject>(link, AutoProcedure::Block, IdChecked(0x0A)); }},
    {"ConfigOption", "ID error !",
     [](int32_t link) {
       return std::make_unique<ConfigSubject>(
           link, IdChecked(0x29, [](const DeviceTypeRecord& d) { return d.configKind != 0; }));
     }},
    {"ConfigClockMode", "ID error !",
     [](int32_t link) { return std::make_unique<ConfigSubject>(link, IdChecked(0x05)); }},
    {"ConfigHardwareByte", "ID error !",
     [](int32_t link) { return std::make_unique<ConfigSubject>(link, IdChecked(0x1D)); }},
    {"ConfigOptionByte", "ID code error !",
     [](int32_t link) { return std::make_unique<ConfigSubject>(link, IdChecked(0x21)); }},
    {"EncrTable", "ID code error !", [](int32_t link) { return std::make_unique<TableSubject>(link); }},
};

class IdCheckLinkFailureTest : public ::testing::TestWithParam<std::tuple<int, int32_t>> {
protected:
  const SubjectCase& Case() const { return kSubjects[std::get<0>(GetParam())]; }
  int32_t Link() const { return std::get<1>(GetParam()); }
};

TEST_P(IdCheckLinkFailureTest, ACheckThatNeverReachedTheChipSaysWhatTheLinkDid) {
  std::unique_ptr<Subject> subject = Case().make(Link());
  ASSERT_FALSE(HasFailure());
  DialogRig& rig = subject->Rig();
  rig.ops_.IdCheckEnabled = 1;

  struct Failure {
    const char* fault;
    const char* shown;  // null: the subject's ID error
  };
  // A restarted programmer answers the pack check wrongly, or not at all; a
  // chip of another type answers other codes.
  const Failure failures[] = {
      {"B@1:pack", "PACK Error !"},
      {"B@1:nopack", "Time out !"},
      {"*:chipid:010203", nullptr},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.fault);
    rig.prog_->ClearFaults();
    rig.prog_->AddFault(Fault(f.fault));
    subject->Act();
    EXPECT_EQ(subject->Shown(), f.shown ? f.shown : Case().mismatch);
    EXPECT_TRUE(subject->ShownAsFailure()) << subject->Shown();
    subject->ExpectClosed();
  }

  rig.prog_->ClearFaults();
  subject->Act();
  EXPECT_TRUE(subject->Passed()) << subject->Shown();
}

std::string SubjectName(const ::testing::TestParamInfo<std::tuple<int, int32_t>>& info) {
  return std::string(kSubjects[std::get<0>(info.param)].name) + "_" +
         SimLinkName(::testing::TestParamInfo<int32_t>(std::get<1>(info.param), 0));
}

INSTANTIATE_TEST_SUITE_P(Subjects, IdCheckLinkFailureTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kSubjects))),
                                            ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb)),
                         SubjectName);

// The Auto dialog's host, pressing ESC as the ID check's success is drawn:
// after its last exchange, before the next step starts.
class EscAfterIdCheckHost final : public AutoBoxHost {
public:
  explicit EscAfterIdCheckHost(platform::FakeKeyState& keys) : keys_(keys) {}
  void SetBusyCursor(bool) override {}
  void RunSerialBox(SerialNumberDialog& box) override { box.Cancel(); }
  void RunSectorBox() override {}
  void RunLockBitSelect() override {}
  void Repaint() override {
    if (box && !pressed && box->Results().Line(0).rfind("ID code OK!", 0) == 0) {
      keys_.Press(platform::Key::Escape);
      pressed = true;
    }
  }
  AutoBox* box = nullptr;
  bool pressed = false;

private:
  platform::FakeKeyState& keys_;
};

class AutoEscTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(AutoEscTest, AnEscPressedAsOneStepEndsStopsTheNext) {
  AutoRig rig(GetParam());
  rig.Start(IdChecked(0x00));
  EscAfterIdCheckHost host(rig.keys_);
  std::unique_ptr<AutoBox> box = MakeAutoBox(AutoProcedure::General, *rig.engine_, *rig.transfers_, host);
  box->Open();
  for (const AutoCheckBox& b : std::vector<AutoCheckBox>(box->Boxes()))
    box->SetChecked(b.id, b.id == autobox::kIdCheck || b.id == autobox::kBlank);
  host.box = box.get();
  rig.Forget();
  box->Run();
  ASSERT_TRUE(host.pressed);
  EXPECT_EQ(box->Results().Visible(), "ID code OK!\nBlank checking...\nUSER Terminated");
  EXPECT_EQ(rig.Transcript().find('F'), std::string::npos) << rig.Transcript();
}

// A USB blank check looks at ESC once per 64 KB, which the device never reaches.
INSTANTIATE_TEST_SUITE_P(Links, AutoEscTest, ::testing::Values(kLinkCom, kLinkLpt), AutoLinkName);

}  // namespace
}  // namespace zolvek::testing
