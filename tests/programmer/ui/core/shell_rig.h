// The front end's root on the simulated programmer, in process and on
// virtual time: COM through serial lines that hand bytes to the simulator,
// LPT through the simulator's port-access layer (or an empty port), USB
// through the fake D2XX library; the main window and the dialogs are fakes
// that record what the front end asked of them; messages are recorded and
// answered from a queue. Monitor files live in a scratch program directory.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fake_key_state.h"
#include "platform/fake_port_access.h"
#include "platform/messages.h"
#include "programmer/ui/core/shell/shell.h"
#include "sim/programmer/lpt_port.h"
#include "sim/programmer/programmer.h"
#include "sim/programmer/usb_adapter.h"
#include "tests/programmer/link/sim_link_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

namespace zolvek::testing {

class FakeFrame final : public MainFrame {
public:
  void SetTitle(const std::string& title) override { titles.push_back(title); }
  void ShowMaximized() override { events.push_back("maximized"); }
  void SetJobChecked(bool checked) override { jobChecked = checked; }
  bool JobChecked() const override { return jobChecked; }
  void EnableMenuItem(int id, bool enabled) override { menu[id] = enabled; }
  void ShowButton(int id, bool shown) override { buttons[id] = shown; }
  void CreateStatusPanel() override { events.push_back("panel"); }
  void DestroyPanels() override { events.push_back("panels destroyed"); }
  void Focus() override { events.push_back("focus"); }
  void Close() override {
    events.push_back("close");
    if (onClose) onClose();
  }
  void SetBusyCursor(bool busy) override { events.push_back(busy ? "busy" : "idle"); }

  std::vector<std::string> titles;
  std::vector<std::string> events;
  bool jobChecked = false;
  std::map<int, bool> menu;
  std::map<int, bool> buttons;
  std::function<void()> onClose;
};

class FakeDialogs final : public DialogHost {
public:
  bool Open(Dialog dialog) override {
    opened.push_back(dialog);
    return answer ? answer(dialog) : false;
  }
  std::vector<Dialog> opened;
  std::function<bool(Dialog)> answer;
};

// The main window's status bar: part 0 as it stands, and every text it was
// given, in order.
class RecordingStatusBar final : public StatusSink {
public:
  void SetStatusText(int part, const std::string& text) override {
    if (part != 0) return;
    part0 = text;
    texts.push_back(text);
  }
  void SetMainProgress(int) override {}
  std::string part0;
  std::vector<std::string> texts;
};

// A driver image for every device: a small one, the same for all.
class TestDriverImages final : public DriverImageSource {
public:
  std::optional<std::vector<std::uint8_t>> Find(std::string_view) const override {
    std::vector<std::uint8_t> image(48);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 5 + 1);
    return image;
  }
};

// A serial line with nothing on the far end.
class DeadSerialLine final : public SerialLine {
public:
  explicit DeadSerialLine(platform::VirtualClock& clock) : clock_(clock) {}
  bool Write(const uint8_t*, std::size_t n, std::size_t& written) override {
    written = n;
    return true;
  }
  bool Read(uint8_t*, std::size_t, uint32_t timeoutMs, std::size_t& received) override {
    received = 0;
    clock_.Advance(timeoutMs);
    return true;
  }
  void PurgeRx() override {}
  void PurgeTx() override {}
  bool Close() override { return true; }
  bool SetBaud(uint32_t) override { return true; }

private:
  platform::VirtualClock& clock_;
};

struct RigOptions {
  // The COM ports that open (1-based), and whether they reach the programmer.
  std::set<int> comPresent{1, 2, 3, 4};
  bool comProgrammer = true;
  enum class Lpt { None, Programmer, Empty, NoDriver } lpt = Lpt::None;
  uint16_t lptPorts = 1;
  bool usbLibrary = true;
  bool usbProgrammer = false;
  sim::programmer::EngineConfig config;
};

class ShellRig {
public:
  explicit ShellRig(RigOptions options = {}) : options_(std::move(options)) {
    prog_ = std::make_unique<sim::programmer::Programmer>(options_.config);
    // Monitor files beside the program.
    for (const char* name : {MonitorFileCom, MonitorFileOther}) {
      std::ofstream out(dir_ / name, std::ios::binary);
      for (int i = 0; i < 40; ++i) out.put(static_cast<char>(0x30 + i));
    }
    shellState_.ProgramDir = dir_.string() + "/";
    shellState_.SettingsFile = shellState_.ProgramDir + "Zolvek.DAT";

    if (options_.usbLibrary) {
      ft_ = std::make_unique<sim::programmer::FakeFtd2xx>();
      EXPECT_TRUE(ft_->Loaded()) << ft_->Error();
      if (options_.usbProgrammer) ft_->AddProgrammer(*prog_);
    }
    switch (options_.lpt) {
      case RigOptions::Lpt::Programmer: lptSim_ = std::make_unique<sim::programmer::LptPort>(*prog_, options_.lptPorts); break;
      case RigOptions::Lpt::Empty:
      case RigOptions::Lpt::NoDriver: {
        std::vector<uint16_t> bases;
        for (uint16_t i = 0; i < options_.lptPorts; ++i) bases.push_back(static_cast<uint16_t>(0x378 - 0x100 * i));
        lptEmpty_ = std::make_unique<platform::FakePortAccess>(bases);
        lptEmpty_->FailOpen(options_.lpt == RigOptions::Lpt::NoDriver);
        break;
      }
      case RigOptions::Lpt::None: break;
    }
  }
  ~ShellRig() {
    shell_.reset();
  }

  // The Shell, made on first use (after a test set the states up).
  Shell& S() {
    if (!shell_) {
      ShellPlatform platform;
      platform.serial = [this](int n) -> std::unique_ptr<SerialLine> {
        ++comOpens[n];
        if (!options_.comPresent.count(n)) return nullptr;
        if (!options_.comProgrammer) return std::make_unique<DeadSerialLine>(clock_);
        return std::make_unique<SimSerialLine>(*prog_, clock_);
      };
      platform.parallel = lptSim_ ? static_cast<platform::PortAccess*>(lptSim_.get()) : lptEmpty_.get();
      platform.images = &images_;
      platform.keys = &keys_;
      ShellHost host;
      host.MainWindow = &frame_;
      host.dialogs = &dialogs_;
      host.status = &statusBar_;
      shell_ = std::make_unique<Shell>(link_, ops_, shellState_, platform, host);
      frame_.onClose = [this] { shell_->Destroy(); };
    }
    return *shell_;
  }

  void WriteSettings(const std::string& text) {
    std::ofstream out(shellState_.SettingsFile, std::ios::binary);
    out << text;
  }
  std::string SettingsText() const {
    std::ifstream in(shellState_.SettingsFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Letters of the commands the programmer took.
  std::string Letters() { return prog_->Log().Letters(); }
  void ForgetLog() { prog_->Log().Clear(); }
  bool HasMonitor() {
    bool has = false;
    prog_->Access([&](sim::programmer::Engine& e) { has = e.HasMonitor(); });
    return has;
  }

  RigOptions options_;
  platform::VirtualClock clock_{1000};
  platform::ScopedClock scopedClock_{clock_};
  platform::RecordingMessages shown_;
  platform::ScopedMessages scopedMessages_{shown_};
  vx930::testing::ScratchDir dir_{"zolvek_shell"};
  vx930::testing::ScopedEnv usbPath_{"FTD2XX_LIBRARY", options_.usbLibrary ? sim::programmer::FakeFtd2xxPath()
                                                                            : std::string("/nonexistent/libftd2xx.so")};
  std::unique_ptr<sim::programmer::Programmer> prog_;
  std::unique_ptr<sim::programmer::FakeFtd2xx> ft_;
  std::unique_ptr<sim::programmer::LptPort> lptSim_;
  std::unique_ptr<platform::FakePortAccess> lptEmpty_;
  TestDriverImages images_;
  platform::FakeKeyState keys_;
  LinkState link_;
  OpsState ops_;
  ShellState shellState_;
  FakeFrame frame_;
  FakeDialogs dialogs_;
  RecordingStatusBar statusBar_;
  std::map<int, int> comOpens;
  std::unique_ptr<Shell> shell_;
};

}  // namespace zolvek::testing
