// The configuration dialogs' logic on the simulated programmer in the
// process: the set-up dialogs' rig (dialog_rig.h) with a chip that answers
// as the selected catalogue device (its ID codes, family, erase kind and a
// clock-mode fuse), the error beeps counted, the hourglass recorded, and
// helpers that read a dialog's controls as short strings.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "programmer/link/config_transfers.h"
#include "programmer/ui/core/config/clock_mode_dialog.h"
#include "programmer/ui/core/config/config_choice.h"
#include "programmer/ui/core/config/config_option_dialog.h"
#include "programmer/ui/core/config/hardware_byte_dialog.h"
#include "programmer/ui/core/config/option_byte_dialog.h"
#include "programmer/ui/core/config/option_word_dialog.h"
#include "programmer/ui/core/config/serial_fuse_dialog.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ui/core/dialog_rig.h"

namespace zolvek::testing {

class CountingSounds final : public SoundSink {
public:
  void Tone(int, int) override { ++tones; }
  void SystemBeep(SystemSound) override { ++tones; }
  int tones = 0;
};

class RecordingConfigHost final : public ConfigDialogHost {
public:
  void SetBusyCursor(bool busy) override { cursor.push_back(busy ? "busy" : "idle"); }
  bool ProgrammerBusy() const override { return busy; }
  std::vector<std::string> cursor;
  bool busy = false;
};

// The first catalogue device of a family, optionally with a configKind,
// erase kind or driver id.
struct DevicePick {
  uint32_t family;
  int configKind = -1;
  int eraseKind = -1;
  int driverId = -1;
  const char* name = nullptr;
};
inline std::pair<uint32_t, uint32_t> Pick(const DevicePick& p) {
  return FindDevice([&](uint32_t, uint32_t, const DeviceTypeRecord& d) {
    return d.family == p.family && d.configKind != 0 && (p.configKind < 0 || d.configKind == static_cast<uint32_t>(p.configKind)) &&
           (p.eraseKind < 0 || d.eraseKind == static_cast<uint32_t>(p.eraseKind)) &&
           (p.driverId < 0 || d.driverId == static_cast<uint32_t>(p.driverId)) &&
           (!p.name || std::string(d.name) == p.name);
  });
}

inline sim::programmer::FaultRule Fault(const char* spec) {
  std::string error;
  auto rule = sim::programmer::ParseFaultSpec(spec, &error);
  EXPECT_TRUE(rule.has_value()) << error;
  return rule.value_or(sim::programmer::FaultRule{});
}

// A control's state in a few characters: a field its text, a box or radio
// button "[x]", "[ ]" or "[-]", a list "#n" (the selected entry), any other
// control its caption; a disabled control ends in " (off)".
inline std::string StateOf(const Control& c) {
  std::string s;
  switch (c.kind) {
    case ControlKind::Field: s = c.text; break;
    case ControlKind::Check:
    case ControlKind::Radio:
      s = c.check == CheckState::Checked ? "[x]" : c.check == CheckState::Indeterminate ? "[-]" : "[ ]";
      break;
    case ControlKind::List: s = "#" + std::to_string(c.selected); break;
    default: s = c.caption; break;
  }
  return c.enabled ? s : s + " (off)";
}

class ConfigRig : public DialogRig {
public:
  // A rig on a link kind whose programmer holds a chip like the device
  // (adjust may change it), with the device selected and applied.
  ConfigRig(int32_t kind, std::pair<uint32_t, uint32_t> device,
            const std::function<void(sim::programmer::ChipParams&)>& adjust = {})
      : DialogRig(kind) {
    const DeviceTypeRecord* d = FindDeviceType(device.first, device.second);
    sim::programmer::ChipParams chip;
    chip.name = d->name;
    chip.size = d->size;
    chip.family = static_cast<uint8_t>(d->family);
    chip.driverId = static_cast<uint8_t>(d->driverId);
    chip.idBytes = d->idBytes;
    chip.eraseKind = static_cast<uint8_t>(d->eraseKind == 0 ? 1 : d->eraseKind);
    chip.hasClockMode = true;
    if (adjust) adjust(chip);
    UseWithDriver(kind, chip);
    progress_.SetSinks(nullptr, &sounds_);
    Select(device);
  }

  // The logic of the device's Con&Fig dialog, of the kind its family
  // chooses (as the window's procedures make it), not opened yet; null for
  // a family that has none.
  std::unique_ptr<ConfigDialog> Make() {
    const DeviceTypeRecord& d = *ops_.CurrentDevice();
    const auto choice = ChooseConfigDialog(d);
    if (!choice) return nullptr;
    switch (choice->procedure) {
      case ConfigProcedure::Option: return std::make_unique<ConfigOptionDialog>(*engine_, config_, d);
      case ConfigProcedure::ClockMode: return std::make_unique<ClockModeDialog>(*engine_, config_, d);
      case ConfigProcedure::OptionWord: return std::make_unique<OptionWordDialog>(*engine_, config_, d);
      case ConfigProcedure::OptionByte: return std::make_unique<OptionByteDialog>(*engine_, config_, d);
      case ConfigProcedure::HardwareByte: return std::make_unique<HardwareByteDialog>(*engine_, config_, d);
      case ConfigProcedure::SerialFuse: return std::make_unique<SerialFuseDialog>(*engine_, config_, d);
    }
    return nullptr;
  }
  // The same, opened; the log forgotten after.
  std::unique_ptr<ConfigDialog> Open() {
    auto dialog = Make();
    EXPECT_TRUE(dialog);
    if (dialog) dialog->Open();
    Forget();
    return dialog;
  }

  // The programmer's configuration registers 95-98, and the chip's bytes.
  std::array<uint8_t, 4> Registers() {
    std::array<uint8_t, 4> r{};
    Engine([&](sim::programmer::Engine& e) {
      for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(i)] = e.Registers()[95 + static_cast<std::size_t>(i)];
    });
    return r;
  }
  void SetRegisters(std::array<uint8_t, 4> bytes) {
    Engine([&](sim::programmer::Engine& e) {
      for (int i = 0; i < 4; ++i) e.Registers()[95 + static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(i)];
    });
  }
  std::array<uint8_t, 4> ChipConfig() {
    std::array<uint8_t, 4> r{};
    Engine([&](sim::programmer::Engine& e) { r = e.GetChip().Config(); });
    return r;
  }
  void SetChipConfig(std::array<uint8_t, 4> bytes) {
    Engine([&](sim::programmer::Engine& e) { e.GetChip().Config() = bytes; });
  }
  bool ChipClockMode() {
    bool on = false;
    Engine([&](sim::programmer::Engine& e) { on = e.GetChip().ClockMode(); });
    return on;
  }
  // How many configuration registers the programmer is sent.
  int SentRegisters() const {
    const DeviceTypeRecord* d = ops_.CurrentDevice();
    return IsBlockConfigDevice(d->driverId) ? 3 : ConfigRegisterCount(ops_.CurFamily);
  }
  // The summaries of the operate commands since the last Forget, in order.
  std::vector<std::string> Operations() {
    std::vector<std::string> out;
    for (const auto& r : Taken())
      if (r.letter == 'P') out.push_back(r.summary);
    return out;
  }

  std::vector<std::string> Messages() const { return host_.recorded.Texts(); }
  int MessageBeeps() const { return host_.recorded.Beeps(true); }

  CountingSounds sounds_;
  RecordingConfigHost config_;
};

// The result lines' texts, blank lines included.
inline std::vector<std::string> LineTexts(const ConfigDialog& d) {
  std::vector<std::string> out;
  for (const ResultLine& l : d.Lines()) out.push_back(l.text);
  return out;
}

inline std::string State(const ConfigDialog& d, int id) {
  const Control* c = d.Find(id);
  return c ? StateOf(*c) : "(none)";
}

}  // namespace zolvek::testing
