// The controls of the configuration dialogs as data: every template's
// controls (id, kind, caption, place) and their state, and the bindings that
// tie controls to bits of the configuration bytes. A dialog's logic keeps a
// ControlSet and works on it; the window draws it and hands clicks, typing
// and selections back. A binding table per dialog kind, with rows per
// family, says which bits each control shows and sets, both ways.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "programmer/ui/core/shell/number_filters.h"

namespace zolvek {

// Control ids the configuration templates share.
namespace ctl {
inline constexpr int kOk = 1;
inline constexpr int kClose = 2;  // "Close", or "Cancel"
inline constexpr int kRead = 1360;
inline constexpr int kProgram = 1361;
inline constexpr int kErase = 1362;
inline constexpr int kField0 = 1363;
inline constexpr int kField1 = 1364;
inline constexpr int kField2 = 1442;
inline constexpr int kField3 = 1366;
inline constexpr int kResultPanel = 1048;
inline constexpr int kList = 1012;
inline constexpr int kLabel0 = 1288;
inline constexpr int kLabel1 = 1289;
inline constexpr int kClockBox = 1105;  // "Watchdog", "6-clock", "12-clock", "EDC    "
}  // namespace ctl

enum class ControlKind { Text, Field, Check, Radio, Group, List, Button, ResultPanel };
enum class CheckState : uint8_t { Clear, Checked, Indeterminate };

struct Control {
  // The template's id; a negative id marks a control the template numbers
  // not (a plain text or frame).
  int id = 0;
  ControlKind kind = ControlKind::Text;
  std::string caption{};
  // The group box it sits in (0: the dialog itself) and its cell there.
  int parent = 0;
  int row = 0;
  int column = 0;
  int span = 1;

  bool enabled = true;
  CheckState check = CheckState::Clear;
  // A non-automatic three-state box: a click leaves it as it is.
  bool fixed = false;
  // A field's text, its length limit and its character filter.
  std::string text{};
  int maxLength = 2;
  NumberFilter filter = NumberFilter::Hex;
  // A drop-down list's entries and the one selected (-1: none).
  std::vector<std::string> items{};
  int selected = -1;

  bool Checked() const { return check != CheckState::Clear; }
};

class ControlSet {
public:
  ControlSet() = default;
  explicit ControlSet(std::vector<Control> controls) : controls_(std::move(controls)) {}

  const std::vector<Control>& All() const { return controls_; }
  // Null when the template has no such control.
  Control* Find(int id);
  const Control* Find(int id) const;

  // Setters that ignore a control the template lacks.
  void SetCaption(int id, const std::string& caption);
  void Enable(int id, bool enabled);
  void SetChecked(int id, bool checked);
  void SetText(int id, const std::string& text);
  // What a field holds ("" for a field the template lacks, which reads as 0).
  std::string Text(int id) const;
  bool Checked(int id) const;

private:
  std::vector<Control> controls_{};
};

// A dialog template: its name (the window's object name), caption and controls.
struct DialogTemplate {
  std::string name{};
  std::string caption{};
  std::vector<Control> controls{};
};

// The template of a name ("CONFIG_BOX2", "VOLTAGE_BOX" ...); an empty one for
// a name there is none of.
DialogTemplate FindTemplate(const std::string& name);

// When a binding takes part: showing the bytes as the dialog opens and after
// a Read, taking them on OK, on Program, and on the click of its control.
namespace use {
inline constexpr uint8_t kOpen = 1;
inline constexpr uint8_t kRead = 2;
inline constexpr uint8_t kOk = 4;
inline constexpr uint8_t kProgram = 8;
inline constexpr uint8_t kClick = 16;
inline constexpr uint8_t kShow = kOpen | kRead;
inline constexpr uint8_t kTake = kOk | kProgram;
inline constexpr uint8_t kAll = kShow | kTake | kClick;
}  // namespace use

enum class BindKind {
  Check,  // checked when the bits equal `value`; cleared gives the other bits
  Radio,  // on when the bits equal `value`; the one on gives them
  List,  // the entry selected is the bits' number (mask shifted down)
  Field,  // the byte as hex digits ("%02X"; "%X" for a one-digit field)
  Constant,  // no control: taking sets the bits to `value`
};

struct BitBinding {
  BindKind kind;
  int id;  // the control
  uint8_t byte;  // ConfigBytes index
  uint8_t mask;  // the bits it stands for
  uint8_t value = 0;  // Check, Radio: the bits when checked / on
  uint8_t uses = use::kAll;
  // Takes only when the device's configKind is above this.
  uint32_t aboveConfigKind = 0;
};

using ConfigByteArray = std::array<uint8_t, 4>;

// Shows the bytes in the controls of the bindings used by `when`.
void ShowBytes(std::span<const BitBinding> bindings, const ConfigByteArray& bytes, ControlSet& controls,
               uint8_t when);
// Takes the controls of the bindings used by `when` into the bytes; bits no
// binding covers keep their value. A three-state box counts as checked, a
// field the template lacks as 0, a list without a selection as all ones.
void TakeBytes(std::span<const BitBinding> bindings, const ControlSet& controls, ConfigByteArray& bytes,
               uint8_t when, uint32_t configKind);

// A field's text for a byte: "%02X", or "%X" for a field of one character.
std::string FieldText(const Control& field, uint8_t value);

}  // namespace zolvek
