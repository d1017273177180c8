// The operation dialogs' logic on the simulated programmer in the process, on
// virtual time, over COM, LPT or USB: a catalogue device selected and applied
// as start-up leaves it, a chip like it in the programmer's socket with its
// driver loaded, and a host that records the cursor, the status panel, every
// message box and every beep in one event list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/device_selection.h"
#include "programmer/ui/core/operations/operation_dialog.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ops/sim_rig.h"
#include "tests/programmer/ui/core/dialog_rig.h"

namespace zolvek::testing {

// events: "busy", "idle", "beep ok", "beep error", "beep default",
// "box <text>", "panel <field>".
class OpDialogHost final : public OperationDialogHost,
                           public StatusPanelSink,
                           public SoundSink,
                           public StatusSink,
                           public platform::MessageService {
public:
  void SetBusyCursor(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
  StatusPanelSink* Panel() override { return this; }
  SoundSink* Sound() override { return this; }
  bool Busy() override { return busy; }

  void SetPanelText(PanelField field, const std::string& text) override {
    fields[field] = text;
    events.push_back("panel " + std::to_string(static_cast<int>(field)));
  }
  // BeepOk is one 880 Hz tone; BeepError three 767 Hz tones, the last 100 ms.
  void Tone(int hz, int ms) override {
    if (hz == 880) events.push_back("beep ok");
    if (hz == 767 && ms == 100) events.push_back("beep error");
  }
  void SystemBeep(SystemSound sound) override {
    if (sound == SystemSound::Ok) events.push_back("beep default");
  }
  void SetStatusText(int part, const std::string& text) override {
    if (part == 0) statusText = text;
  }
  void SetMainProgress(int percent) override { progress = percent; }

  platform::Answer Show(const platform::Message& m) override {
    events.push_back("box " + m.text);
    return recorded.Show(m);
  }
  void Beep(bool success) override { recorded.Beep(success); }

  int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
  // The beeps in order, e.g. "ok ok" or "error".
  std::string Beeps() const {
    std::string s;
    for (const std::string& e : events)
      if (e.rfind("beep ", 0) == 0) s += (s.empty() ? "" : " ") + e.substr(5);
    return s;
  }
  void Clear() {
    events.clear();
    recorded.Clear();
  }

  std::map<PanelField, std::string> fields;
  std::vector<std::string> events;
  bool busy = false;
  std::string statusText;
  int progress = 0;
  platform::RecordingMessages recorded;
};

// A chip that answers as the catalogue device does: its size, family, driver,
// ID codes, erase kind and lock bits.
inline sim::programmer::ChipParams ChipLike(const DeviceTypeRecord& d) {
  sim::programmer::ChipParams chip;
  chip.name = d.name;
  chip.size = d.size;
  chip.family = static_cast<uint8_t>(d.family);
  chip.driverId = static_cast<uint8_t>(d.driverId);
  chip.idBytes = d.idBytes;
  chip.eraseKind = static_cast<uint8_t>(d.eraseKind);
  chip.lockBitCount = static_cast<uint8_t>(std::max<uint32_t>(d.lockKind, 3));
  chip.byteProgramUs = 20;
  return chip;
}

inline sim::programmer::FaultRule Fault(const char* spec) {
  std::string error;
  auto rule = sim::programmer::ParseFaultSpec(spec, &error);
  EXPECT_TRUE(rule.has_value()) << spec << ": " << error;
  return rule.value_or(sim::programmer::FaultRule{});
}

inline std::string LinkName(int32_t kind) { return kind == kLinkCom ? "COM" : kind == kLinkLpt ? "LPT" : "USB"; }

class OpDialogRig : public SimRig {
public:
  using Adjust = std::function<void(sim::programmer::ChipParams&)>;

  // The device on a link of the kind, applied, with a chip like it (adjust
  // changes the chip) and the driver in the programmer. The log, the host's
  // record and the virtual clock's count start afresh.
  OpDialogRig(int32_t kind, std::pair<uint32_t, uint32_t> device, const Adjust& adjust = {}) {
    ops_.SelectedMfr = device.first;
    ops_.SelectedType[device.first] = device.second;
    const DeviceTypeRecord* d = ops_.CurrentDevice();
    if (!d) {
      ADD_FAILURE() << "no device";
      return;
    }
    sim::programmer::ChipParams chip = ChipLike(*d);
    if (adjust) adjust(chip);
    UseWithDriver(kind, chip);
    if (::testing::Test::HasFatalFailure()) return;
    ops_.ProgrammerReady = 1;
    BufferServices services(*commands_, ops_);
    services.SelectBufferKind();
    DeviceSelection(*commands_, ops_, services).ApplySelectedDevice();
    progress_.SetSinks(&host_, &host_);
    prog_->Log().Clear();
    Forget();
    host_.Clear();
  }

  // The buffer in PC memory (the stream workers), whatever the device asks.
  void UsePcBuffer() { ops_.BufferKind = {0, 0}; }

  // Virtual milliseconds since `since`.
  uint32_t Since(uint32_t since) { return clock_.Tick() - since; }

  OpDialogHost host_;
  platform::ScopedMessages hostMessages_{host_};
};

// A device of the catalogue by its name and manufacturer.
inline std::pair<uint32_t, uint32_t> Device(const char* mfr, const char* name) {
  return FindDevice([&](uint32_t m, uint32_t, const DeviceTypeRecord& d) {
    return std::string(ManufacturerName(m)) == mfr && std::string(d.name) == name;
  });
}

}  // namespace zolvek::testing
