// The configuration commands' dialogs, each modal over parent: the Con&Fig
// dialog that the current device's family selects, and the voltage dialog
// (F2). Each returns true when the dialog closed with OK, false when it
// closed otherwise or the device has no such dialog (nothing opens then).
#pragma once

#include "programmer/ui/core/config/config_dialog.h"

class QWidget;

namespace zolvek {

// Con&Fig: runs the procedure of the family's kind of dialog
// (ConfigOptionProc, ConfigPhilipsProc, ConfigOptionWordProc,
// ConfigByteProc, ConfigTemicProc or Serial1BoxProc).
bool RunConfigDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);
// F2: "Voltage Setup".
bool VoltageBoxProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent);

}  // namespace zolvek
