/*
 * Keeps the status panel's texts in a map keyed by item number and passes each write on to the
 * attached PanelView when there is one. Attach replays the map so texts written earlier appear on
 * the new window. InitDialog fills every group at set-up; ShowLink and ShowTargetZone rewrite only
 * their own items. The link, ops and shell states are only read here, never written.
 */
#include "programmer/ui/core/shell/device_box_texts.h"

#include <cstdio>

#include "programmer/catalogue/catalogue.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/hex_text.h"
#include "programmer/ui/core/shell_texts.h"

namespace zolvek {

// Returns 0 only for a value outside the enum.
int PanelItemOf(PanelField field) {
  switch (field) {
    case PanelField::BufferStatus: return panel::BufferStatus;
    case PanelField::BufferSize: return panel::BufferSize;
    case PanelField::BufferChecksum: return panel::Checksum;
    case PanelField::BlockLabel: return panel::BlockLabel;
    case PanelField::BlockRange: return panel::BlockRange;
    case PanelField::Mfr: return panel::Mfr;
    case PanelField::Type: return panel::Type;
    case PanelField::Adaptor: return panel::Adaptor;
    case PanelField::DeviceStart: return panel::DeviceStart;
    case PanelField::DeviceEnd: return panel::DeviceEnd;
    case PanelField::BufferStart: return panel::BufferStart;
    case PanelField::BufferEnd: return panel::BufferEnd;
    case PanelField::RangeCaption: return panel::Zone;
  }
  return 0;
}

void DeviceBoxTexts::SetItem(int item, const std::string& text) {
  // The text is stored even with no view attached, and a later write to the same item replaces it.
  items_[item] = text;
  if (view_) view_->SetItem(item, text);
}

std::string DeviceBoxTexts::Item(int item) const {
  // Uses find rather than operator[], so an unwritten item yields "" without being inserted.
  const auto it = items_.find(item);
  return it == items_.end() ? "" : it->second;
}

void DeviceBoxTexts::Attach(PanelView* view) {
  // Passing null detaches the view; texts keep being stored for the next Attach.
  view_ = view;
  if (!view_) return;
  for (const auto& [item, text] : items_) view_->SetItem(item, text);
}

void DeviceBoxTexts::InitDialog() {
  // A missing manufacturer name or device leaves the item empty rather than failing.
  const char* mfr = ManufacturerName(ops_.SelectedMfr);
  SetItem(panel::Mfr, mfr ? mfr : "");
  const DeviceTypeRecord* device = ops_.CurrentDevice();
  SetItem(panel::Type, device ? device->name : "");
  SetItem(panel::Adaptor, device ? device->adaptorText : "");
  ShowLink();
  SetItem(panel::DeviceStart, Hex8(ops_.DeviceStart));
  SetItem(panel::DeviceEnd, Hex8(ops_.DeviceEnd));
  SetItem(panel::BufferStart, Hex8(ops_.BufferStart));
  SetItem(panel::BufferEnd, Hex8(ops_.BufferEnd));
  SetItem(panel::BufferStatus, BufferKindText(ops_.BufferKind));
  // For example, BufferSizeKB 64 shows as "64K".
  SetItem(panel::BufferSize, std::to_string(ops_.BufferSizeKB) + "K");
  // Set-up always shows byte-wide; only ShowTargetZone switches to word-wide.
  SetItem(panel::Zone, text::kByteWide);
}

void DeviceBoxTexts::ShowLink() {
  char text[32];
  // Any LinkKind other than LPT or USB is treated as COM.
  switch (link_.LinkKind) {
    case kLinkLpt:
      std::snprintf(text, sizeof text, "LPT%d (%X)", static_cast<int>(link_.LptNumber), static_cast<unsigned>(link_.LptBase));
      SetItem(panel::Port, text);
      // The baud items are cleared for LPT and USB so that an earlier COM rate does not stay on
      // the panel.
      SetItem(panel::BaudLabel, "");
      SetItem(panel::Baud, "");
      break;
    case kLinkUsb:
      SetItem(panel::Port, "USB");
      SetItem(panel::BaudLabel, "");
      SetItem(panel::Baud, "");
      break;
    default:
      // ComIndex is zero-based and printed plus one in hex, so index 9 shows "COMA". The base is
      // printed in hex too, for example 0x2F8 shows "(2F8)".
      std::snprintf(text, sizeof text, "COM%X (%X)", static_cast<unsigned>(link_.ComIndex + 1),
                    static_cast<unsigned>(shell_.ComBase));
      SetItem(panel::Port, text);
      SetItem(panel::BaudLabel, text::kBaudrateLabel);
      SetItem(panel::Baud, std::to_string(shell_.BaudRate));
      break;
  }
}

void DeviceBoxTexts::ShowTargetZone() {
  const DeviceTypeRecord* device = ops_.CurrentDevice();
  // With no current device the zone is shown as byte-wide.
  const bool word = device && device->wordWide != 0;
  SetItem(panel::DeviceStart, Hex8(ops_.DeviceStart));
  SetItem(panel::DeviceEnd, Hex8(ops_.DeviceEnd));
  // Only buffer addresses are halved; device addresses stay as stored. For example, BufferStart
  // 0x2000 shows 1000 and BufferEnd 0x1FFF shows (0x2000/2)-1 = FFF.
  SetItem(panel::BufferStart, Hex8(word ? ops_.BufferStart / 2 : ops_.BufferStart));
  SetItem(panel::BufferEnd, Hex8(word ? (ops_.BufferEnd + 1) / 2 - 1 : ops_.BufferEnd));
  SetItem(panel::Zone, word ? text::kWordWide : text::kByteWide);
}

}  // namespace zolvek
