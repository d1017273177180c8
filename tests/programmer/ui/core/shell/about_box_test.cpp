// The about box's texts from the programmer's answers.
#include <gtest/gtest.h>

#include "programmer/ui/core/shell/about_box.h"
#include "tests/programmer/link/sim_link_fixture.h"

namespace zolvek::testing {
namespace {

// Each test picks a link, shapes the simulated programmer and reads the about texts through the
// fixture's commands.
class About : public SimLinkFixture {
protected:
  // The device record carries only a name and a driver name; the program name is passed in beside
  // it.
  AboutTexts Read() {
    DeviceTypeRecord device{};
    device.name = "DEV";
    device.driverName = "DRV51";
    return ReadAboutTexts(*commands_, &device, "Zolvek");
  }
  void WithDriverVersion(const std::string& version) {
    Engine([&](sim::programmer::Engine& e) {
      // The version's characters go into the simulated memory from 0x8009 on, with no terminator
      // added.
      for (std::size_t i = 0; i < version.size(); ++i) e.Memory()[0x8009 + i] = static_cast<uint8_t>(version[i]);
    });
  }
};

TEST_F(About, BothVersionsAnswered) {
  Use(kLinkCom);
  WithDriverVersion("2.10A");
  const AboutTexts t = Read();
  EXPECT_EQ(t.program, "Zolvek V5.32A");
  EXPECT_EQ(t.firmware, "Brenlab Driver: V1.01 ");
  // The driver line joins the driver name, ".BIN" and the version the programmer answered.
  EXPECT_EQ(t.driver, "Driver: DRV51.BIN  V2.10A");
  EXPECT_FALSE(t.model.empty());
}

TEST_F(About, AVersionByteThatDoesNotComeEndsTheQuestions) {
  Use(kLinkCom);
  // With this fault the firmware text answered before it stays, while the driver and model texts
  // stay empty.
  prog_->AddFault(*sim::programmer::ParseFaultSpec("G@2#3:drop", nullptr));
  const AboutTexts t = Read();
  EXPECT_EQ(t.firmware, "Brenlab Driver: V1.01 ");
  EXPECT_EQ(t.driver, "");
  EXPECT_EQ(t.model, "");
}

TEST_F(About, NoAnswerGivesTheDriverNameAlone) {
  Use(kLinkCom);
  // With every link closed nothing is sent, and the driver line falls back to the name alone.
  link_->CloseAll();
  const AboutTexts t = Read();
  EXPECT_EQ(t.program, "Zolvek V5.32A");
  EXPECT_EQ(t.firmware, "");
  EXPECT_EQ(t.driver, "Driver: DRV51.BIN");
  EXPECT_FALSE(t.model.empty());
  EXPECT_EQ(prog_->Log().Letters(), "");
}

}  // namespace
}  // namespace zolvek::testing
