// The set-up dialogs' logic on the simulated programmer in the process, on
// virtual time: the operations' rig (tests/programmer/ops/sim_rig.h), a host
// that records the status panel, the cursor and every message box in one
// event list, and driver images made up on the spot.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/device_selection.h"
#include "programmer/ui/core/shell/device_dialog.h"
#include "programmer/ui/core/shell/range_dialog.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {

// Every driver there is, 64 bytes, or none at all.
class FakeDriverImages final : public DriverImageSource {
public:
  std::optional<std::vector<uint8_t>> Find(std::string_view) const override {
    if (missing) return std::nullopt;
    return std::vector<uint8_t>(64, 0x5A);
  }
  bool missing = false;
};

// The host of both dialogs. events: "busy", "idle", "panel <field>", "box <text>".
class RecordingDialogHost final : public DeviceDialogHost,
                                  public RangeDialogHost,
                                  public StatusPanelSink,
                                  public platform::MessageService {
public:
  explicit RecordingDialogHost(LinkState& state) : progress_(state) {}

  StatusPanelSink* Panel() override { return this; }
  void SetBusyCursor(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
  const DriverImageSource& DriverImages() override { return images; }
  Progress& DriverProgress() override { return progress_; }
  std::optional<ScreenPoint> StatusPanelTopLeft() override { return panelAt; }

  void SetPanelText(PanelField field, const std::string& text) override {
    fields[field] = text;
    events.push_back("panel " + std::to_string(static_cast<int>(field)));
  }
  platform::Answer Show(const platform::Message& m) override {
    events.push_back("box " + m.text);
    return recorded.Show(m);
  }
  void Beep(bool success) override { recorded.Beep(success); }

  // The position of the first event equal to e, or -1.
  int At(const std::string& e) const {
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i] == e) return static_cast<int>(i);
    return -1;
  }
  static std::string PanelEvent(PanelField f) { return "panel " + std::to_string(static_cast<int>(f)); }

  FakeDriverImages images;
  std::optional<ScreenPoint> panelAt;
  std::map<PanelField, std::string> fields;
  std::vector<std::string> events;
  platform::RecordingMessages recorded;

private:
  Progress progress_;
};

// The first device of the catalogue that matches.
inline std::pair<uint32_t, uint32_t> FindDevice(const std::function<bool(uint32_t, uint32_t, const DeviceTypeRecord&)>& want) {
  for (uint32_t m = 0; m < ManufacturerCount; ++m)
    for (uint32_t t = 0; t < TypeCount(m); ++t)
      if (want(m, t, *FindDeviceType(m, t))) return {m, t};
  ADD_FAILURE() << "no such device in the catalogue";
  return {0, 0};
}

// A rig on one link kind, with the monitor in place, messages going to the
// host, and a selected device applied as start-up leaves it.
class DialogRig : public SimRig {
public:
  explicit DialogRig(int32_t kind) : SimRig(kind), host_(state_) {
    state_.NoMonitor = 0;
    ops_.ProgrammerReady = 1;
  }

  // Selects and applies the device as the program does before a dialog
  // opens, then forgets the programmer's log and the host's record.
  void Select(std::pair<uint32_t, uint32_t> device) {
    ops_.SelectedMfr = device.first;
    ops_.SelectedType[device.first] = device.second;
    BufferServices services(*commands_, ops_);
    services.SelectBufferKind();
    DeviceSelection(*commands_, ops_, services).ApplySelectedDevice();
    prog_->Log().Clear();
    Forget();
    host_.events.clear();
    host_.fields.clear();
    host_.recorded.Clear();
  }

  RecordingDialogHost host_;
  platform::ScopedMessages hostMessages_{host_};
};

}  // namespace zolvek::testing
