// The logic of the buffer editor's range dialogs: Fill ("FILL_BOX"), Jump
// ("CHANGEADDRESS"), Move ("MOVE_BOX") and, on "SWAP_BOX", Nibble Swap,
// Byte Swap and CalcSum. Each opens with its remembered addresses, checks
// what OK reads field by field (start, end, then the others), keeps every
// value that passed even when a later one fails, does its work and asks the
// editor to show the place it worked on.
//
// Reading a field: its hexadecimal digits from the start (at most 8); a
// field that holds no number (an empty one) stands for its remembered value,
// which then takes the same check. Messages go through platform::Messages().
//
// The remembered values: OpsState::EditorRanges (the device selection
// resets them), FillStart and FillEnd, JumpStart, MoveStart, MoveEnd and
// MoveDest, SwapStart and SwapEnd (Nibble Swap and Byte Swap share them),
// SumStart and SumEnd.
// Fill's data lives in EditorState::FillValue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "programmer/ui/core/busy_cursor.h"
#include "programmer/ui/core/editor/editor_parts.h"

namespace zolvek {

// Every address field takes at most eight characters, Fill's data two.
inline constexpr int kAddressFieldLength = 8;
inline constexpr int kFillDataLength = 2;

inline constexpr const char* kStartInputError = "Start address input error!";
inline constexpr const char* kEndInputError = "End address input error!";
inline constexpr const char* kStartError = "Start address error!";
inline constexpr const char* kEndError = "End address error!";
inline constexpr const char* kFillDataError = "Fill data input error!";
inline constexpr const char* kDestinationError = "Destiation address input error!";

// The field's number, or the remembered value when it holds none.
uint32_t FieldValue(std::string_view text, uint32_t remembered);

// The dialogs draw the progress (ProgressTarget) and show the hourglass
// (BusyCursorSink) around their work.
class RangeDialogView : public ProgressTarget, public BusyCursorSink {};

class FillDialog {
public:
  explicit FillDialog(const EditorParts& parts) : parts_(parts) {}
  static constexpr const char* kTemplate = "FILL_BOX";
  static constexpr const char* kTitle = "FILL";
  struct Fields {
    std::string start, end, data;
  };
  Fields Opening() const;
  // True when the fill ran and the dialog closes.
  bool Ok(const Fields& typed, RangeDialogView& view);

private:
  EditorParts parts_;
};

class JumpDialog {
public:
  explicit JumpDialog(const EditorParts& parts) : parts_(parts) {}
  static constexpr const char* kTemplate = "CHANGEADDRESS";
  static constexpr const char* kTitle = "JUMP ADDRESS";
  std::string Opening() const;
  bool Ok(const std::string& start);

private:
  EditorParts parts_;
};

class MoveDialog {
public:
  explicit MoveDialog(const EditorParts& parts) : parts_(parts) {}
  static constexpr const char* kTemplate = "MOVE_BOX";
  static constexpr const char* kTitle = "MOVE";
  struct Fields {
    std::string start, end, dest;
  };
  Fields Opening() const;
  bool Ok(const Fields& typed, RangeDialogView& view);

private:
  EditorParts parts_;
};

enum class SwapCommand { NibbleSwap, ByteSwap, CalcSum };

class SwapDialog {
public:
  SwapDialog(const EditorParts& parts, SwapCommand command) : parts_(parts), command_(command) {}
  static constexpr const char* kTemplate = "SWAP_BOX";
  // "Nibble Swap", "Byte Swap" or "Check Sum".
  const char* Title() const;
  struct Fields {
    std::string start, end;
  };
  Fields Opening() const;
  bool Ok(const Fields& typed, RangeDialogView& view);

private:
  // Where the range is remembered: SwapStart and SwapEnd (the two swaps
  // share them), or SumStart and SumEnd.
  uint32_t& RememberedStart() const;
  uint32_t& RememberedEnd() const;
  EditorParts parts_;
  SwapCommand command_;
};

}  // namespace zolvek
