// The status panel "DeviceBox": the device, the link and the buffer at a
// glance. Its texts live here, by item number, whoever writes them (the
// panel's own set-up, the device selection and buffer services through
// StatusPanelSink, the link dialog); the panel window shows them through
// PanelView, including those written before it existed.
#pragma once

#include <map>
#include <string>

#include "programmer/link/link_state.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ops/status_panel.h"
#include "programmer/ui/core/host_interfaces.h"
#include "programmer/ui/core/shell/shell_state.h"

namespace zolvek {

namespace panel {
inline constexpr int Mfr = 1064;
inline constexpr int Type = 1065;
inline constexpr int Adaptor = 1066;
inline constexpr int Port = 1068;
inline constexpr int BaudLabel = 1203;
inline constexpr int Baud = 1071;
inline constexpr int DeviceStart = 1074;
inline constexpr int DeviceEnd = 1075;
inline constexpr int BufferStart = 1076;
inline constexpr int BufferEnd = 1077;
inline constexpr int Checksum = 1078;
inline constexpr int BufferSize = 1079;
inline constexpr int BufferStatus = 1080;
inline constexpr int Zone = 1285;
inline constexpr int BlockLabel = 1461;
inline constexpr int BlockRange = 1462;
}  // namespace panel

// The item a field of the device selection and buffer services goes to.
int PanelItemOf(PanelField field);

class DeviceBoxTexts final : public StatusPanelSink {
public:
  DeviceBoxTexts(const LinkState& link, const OpsState& ops, const ShellState& shell)
      : link_(link), ops_(ops), shell_(shell) {}

  void SetPanelText(PanelField field, const std::string& text) override { SetItem(PanelItemOf(field), text); }
  void SetItem(int item, const std::string& text);
  // "" for an item never written.
  std::string Item(int item) const;

  // The panel window: it is given every text now and each change after;
  // null when the panel goes.
  void Attach(PanelView* view);

  // The panel's own set-up: device, link, Target Zone, buffer kind and size.
  void InitDialog();
  // The link items by LinkKind: COM "COMn (base)" with its rate, LPT
  // "LPTn (base)", USB "USB".
  void ShowLink();
  // The Target Zone items and the frame's caption after a relink; a
  // word-wide device shows its buffer addresses in words.
  void ShowTargetZone();

private:
  const LinkState& link_;
  const OpsState& ops_;
  const ShellState& shell_;
  std::map<int, std::string> items_;
  PanelView* view_ = nullptr;
};

}  // namespace zolvek
