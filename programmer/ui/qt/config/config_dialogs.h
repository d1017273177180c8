// The configuration commands' dialogs, each modal over parent: the Con&Fig
// dialog that the current device's family selects, each of its kinds, and
// the voltage dialog (F2). Each returns true when the dialog closed with OK,
// false when it closed otherwise or the device has no such dialog (nothing
// opens then).
#pragma once

#include "programmer/ui/core/config/config_dialog.h"

class QWidget;

namespace zolvek {

// Con&Fig: the family's dialog, whichever kind it is.
bool RunConfigDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// The kinds, for a device of theirs.
// The byte-field, check-box and list templates.
bool ConfigOptionProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// The clock-mode fuse, and the status and boot-vector bytes where the
// template has them.
bool ConfigPhilipsProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// The option bits, with a result panel.
bool ConfigOptionWordProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// The option bits, without one.
bool ConfigByteProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// The boot bytes and the hardware byte.
bool ConfigTemicProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// The serial programming fuse.
bool Serial1BoxProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// F2: "Voltage Setup".
bool VoltageBoxProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);

}  // namespace zolvek
