/*
 * Checks the typed fields of the mapping dialog in a fixed order and commits each one as soon as
 * it passes, to OpsState and to the status panel when it is open. Device end is checked before
 * device start, and the paged device's end is then rounded up. Next the buffer start is checked
 * against the buffer size and the buffer end derived. After all pass, the buffer ranges are
 * synced, the device range goes to the programmer and the checksum is shown under the busy cursor.
 */
#include "programmer/ui/core/shell/range_dialog.h"

#include "platform/messages.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/device_selection.h"
#include "programmer/ops/hex_text.h"

namespace zolvek {

namespace {

// "HMS99C52" programs whole 256-byte pages.
constexpr uint32_t kPagedMfr = 21;
constexpr uint32_t kPagedType = 23;

}  // namespace

RangeDialog::RangeDialog(OpsState& ops, Commands& commands, RangeDialogHost& host)
    : ops_(ops), commands_(commands), host_(host) {}

RangeDialog::Fields RangeDialog::Opening() const {
  return {Hex8(ops_.DeviceStart), Hex8(ops_.DeviceEnd), Hex8(ops_.BufferStart), Hex8(ops_.BufferEnd)};
}

void RangeDialog::Commit(uint32_t& value, uint32_t v, PanelField field) {
  value = v;
  // Without a panel, only the value changes.
  if (StatusPanelSink* panel = host_.Panel()) panel->SetPanelText(field, Hex8(v));
}

bool RangeDialog::Refuse(const char* text) {
  platform::Messages().Show({text, "", platform::Buttons::Ok, platform::Icon::Question});
  return false;
}

bool RangeDialog::Ok(const Fields& typed) {
  const DeviceTypeRecord* device = ops_.CurrentDevice();
  if (!device) return Refuse(kDeviceEndOutOfRange);
  const DeviceZone bounds = AppliedDeviceZone(*device);

  const uint32_t end = HexToDword(typed.deviceEnd);
  // The end is checked against the applied zone first. The start is then checked against both the
  // zone and the typed end, so a refused start leaves neither committed.
  if (end > bounds.end) return Refuse(kDeviceEndOutOfRange);
  const uint32_t start = HexToDword(typed.deviceStart);
  if (start > end || start < bounds.start) return Refuse(kDeviceStartOutOfRange);
  Commit(ops_.DeviceEnd, end, PanelField::DeviceEnd);
  Commit(ops_.DeviceStart, start, PanelField::DeviceStart);

  // Example: start 0x0000 and end 0x0123 give length 0x124, not a multiple of 0x100, so the end
  // becomes 0x01FF by setting its low byte.
  if (ops_.SelectedMfr == kPagedMfr && ops_.SelectedType[kPagedMfr] == kPagedType &&
      (ops_.DeviceEnd - ops_.DeviceStart + 1) % 0x100 != 0)
    Commit(ops_.DeviceEnd, ops_.DeviceEnd | 0xFF, PanelField::DeviceEnd);

  const uint32_t length = ops_.DeviceEnd - ops_.DeviceStart + 1;
  const uint32_t bufferStart = HexToDword(typed.bufferStart);
  // The first test keeps the unsigned subtraction from wrapping. With BufferSizeBytes 0x10000 and
  // length 0x200, starts up to 0xFE00 pass and 0xFE01 is refused.
  if (bufferStart > ops_.BufferSizeBytes || ops_.BufferSizeBytes - bufferStart < length)
    return Refuse(kBufferStartOutOfRange);
  Commit(ops_.BufferStart, bufferStart, PanelField::BufferStart);
  // The buffer range spans the same length as the committed, possibly rounded, device range.
  Commit(ops_.BufferEnd, ops_.DeviceEnd - ops_.DeviceStart + ops_.BufferStart, PanelField::BufferEnd);

  StatusPanelSink* panel = host_.Panel();
  BufferServices services(commands_, ops_, panel);
  // Runs only after every field is committed, so the sync and RestoreDeviceRange see the final
  // ranges.
  DeviceSelection(commands_, ops_, services, panel).SyncBufferRanges();
  commands_.RestoreDeviceRange(TargetZoneOf(ops_));
  host_.SetBusyCursor(true);
  services.ShowBufferChecksum();
  host_.SetBusyCursor(false);
  return true;
}

}  // namespace zolvek
