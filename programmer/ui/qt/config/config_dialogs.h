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
bool RunConfigOptionDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
bool RunClockModeDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
bool RunOptionWordDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
bool RunOptionByteDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
bool RunHardwareByteDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
bool RunSerialFuseDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// F2: "Voltage Setup".
bool RunVoltageDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);

}  // namespace zolvek
