// The three dialogs on "SIMPLEBOX" (a counter and a one-line message): read,
// blank check and verify the device.
//
// Read also brings along what a read of the device carries beside its memory:
// the data EEPROM's lock byte for families 0x06, 0x10 and 0x1D (handed to
// the programmer's register 0x62), the configuration bytes and the clock
// mode; after the read the status panel's checksum follows the buffer.
//
// Choices where the program's own rules are silent or unsafe:
// - A lock-bit read without a reply, or a register command that cannot be
//   sent, ends the read with "Read Error !": the programmer would otherwise
//   be told lock bits that were never read.
// - A clock-mode check without an answer ends the read the same way and
//   leaves ClockModeFlag as it was: unread is not "the other mode".
#pragma once

#include "programmer/ui/core/operations/operation_dialog.h"

namespace zolvek {

class ReadDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;
  std::string Title() const override { return "Read Device"; }

protected:
  void DoRun() override;

private:
  // The read's failure line; the checksum follows.
  void Failed();
};

class BlankDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;
  std::string Title() const override { return "Blank check Device"; }

protected:
  void DoRun() override;
};

class VerifyDialog final : public OperationDialog {
public:
  using OperationDialog::OperationDialog;
  std::string Title() const override { return "Verify Device"; }

protected:
  void DoRun() override;
};

}  // namespace zolvek
