// The address-range dialog's logic: the Target Zone's device start and end
// and the buffer address where it begins, checked and committed field by
// field as OK reads them; the buffer end follows. A check that fails says
// why and keeps the dialog open with what passed before it in force.
//
// Choices where the program's own rules are silent or unsafe:
// - The device addresses are bounded by the zone the device was applied
//   with (AppliedDeviceZone), so a device that sits at the top of the 64 KB
//   space keeps its own end and cannot start below its first address.
// - A device start above the device end typed with it refuses the pair:
//   neither is committed, so the Target Zone is never inverted.
// - With no device selected every OK is refused at the device end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "programmer/link/commands.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ops/status_panel.h"

namespace zolvek {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// What the dialog needs of the rest of the program. Messages go through
// platform::Messages().
class RangeDialogHost {
public:
  virtual ~RangeDialogHost() = default;
  // The status panel's fields; null when it is not open.
  virtual StatusPanelSink* Panel() = 0;
  // The hourglass (true) and back (false), around the checksum.
  virtual void SetBusyCursor(bool busy) = 0;
  // The status panel's top-left corner on the screen, where the dialog
  // opens; nothing when the panel is not open.
  virtual std::optional<ScreenPoint> StatusPanelTopLeft() = 0;
};

inline constexpr const char* kDeviceEndOutOfRange = "Device end out of range";
inline constexpr const char* kDeviceStartOutOfRange = "Device start out of range";
inline constexpr const char* kBufferStartOutOfRange = "Buffer start out of range";

class RangeDialog {
public:
  RangeDialog(OpsState& ops, Commands& commands, RangeDialogHost& host);

  static constexpr const char* kTitle = "Edit Programmer Buffer Mapping";
  // Each field takes at most eight characters.
  static constexpr int kFieldLength = 8;

  // Fields 1074, 1075, 1076 and the read-only 1077.
  struct Fields {
    std::string deviceStart, deviceEnd, bufferStart, bufferEnd;
  };
  // What the fields show as the dialog opens ("%08lX").
  Fields Opening() const;
  // OK with the fields as typed (bufferEnd is not read): true when every
  // check passed, the new ranges went to the programmer and the dialog
  // closes; false after a check's message, the dialog staying open.
  bool Ok(const Fields& typed);

private:
  void Commit(uint32_t& value, uint32_t v, PanelField field);
  bool Refuse(const char* text);

  OpsState& ops_;
  Commands& commands_;
  RangeDialogHost& host_;
};

}  // namespace zolvek
