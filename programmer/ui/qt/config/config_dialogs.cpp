/*
 * Picks and runs the configuration dialogs. RunConfigDialog asks ChooseConfigDialog which kind of
 * logic fits the current device, and VoltageBoxProc always uses the voltage logic. Both go through
 * Run, which creates the logic, opens it, shows a ConfigBox over it modally and reports whether it
 * ended Accepted. No window opens when there is no current device or no choice.
 */
#include "programmer/ui/qt/config/config_dialogs.h"

#include "programmer/ui/core/config/clock_mode_dialog.h"
#include "programmer/ui/core/config/config_choice.h"
#include "programmer/ui/core/config/config_option_dialog.h"
#include "programmer/ui/core/config/hardware_byte_dialog.h"
#include "programmer/ui/core/config/option_byte_dialog.h"
#include "programmer/ui/core/config/option_word_dialog.h"
#include "programmer/ui/core/config/serial_fuse_dialog.h"
#include "programmer/ui/core/config/voltage_dialog.h"
#include "programmer/ui/qt/config/config_box.h"

namespace zolvek {

namespace {

// The logic is declared before the box, so it is destroyed after it. This way ~ConfigBox can still
// unlink its view from a live logic.
template <class Logic>
bool Run(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device, QWidget* parent) {
  Logic logic(engine, host, device);
  // Open must come before the box is built, because the box reads the controls at once.
  logic.Open();
  ConfigBox box(logic, parent);
  // exec() blocks until the box closes; only the Accepted result counts as true.
  return box.exec() == QDialog::Accepted;
}

// The byte-field, check-box and list templates.
bool ConfigOptionProc(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device,
                      QWidget* parent) {
  return Run<ConfigOptionDialog>(engine, host, device, parent);
}

// The clock-mode fuse, and the status and boot-vector bytes where the
// template has them.
bool ConfigPhilipsProc(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device,
                       QWidget* parent) {
  return Run<ClockModeDialog>(engine, host, device, parent);
}

// The option bits, with a result panel.
bool ConfigOptionWordProc(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device,
                          QWidget* parent) {
  return Run<OptionWordDialog>(engine, host, device, parent);
}

// The option bits, without one.
bool ConfigByteProc(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device, QWidget* parent) {
  return Run<OptionByteDialog>(engine, host, device, parent);
}

// The boot bytes and the hardware byte.
bool ConfigTemicProc(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device, QWidget* parent) {
  return Run<HardwareByteDialog>(engine, host, device, parent);
}

// The serial programming fuse.
bool Serial1BoxProc(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device, QWidget* parent) {
  return Run<SerialFuseDialog>(engine, host, device, parent);
}

}  // namespace

bool RunConfigDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  const DeviceTypeRecord* device = engine.Ops().CurrentDevice();
  // With no current device, no dialog opens and the result is false.
  if (!device) return false;
  const auto choice = ChooseConfigDialog(*device);
  // A device whose family has no configuration dialog also returns false without opening anything.
  if (!choice) return false;
  // Each ConfigProcedure runs one logic class through its own procedure.
  switch (choice->procedure) {
    case ConfigProcedure::Option: return ConfigOptionProc(engine, host, *device, parent);
    case ConfigProcedure::ClockMode: return ConfigPhilipsProc(engine, host, *device, parent);
    case ConfigProcedure::OptionWord: return ConfigOptionWordProc(engine, host, *device, parent);
    case ConfigProcedure::OptionByte: return ConfigByteProc(engine, host, *device, parent);
    case ConfigProcedure::HardwareByte: return ConfigTemicProc(engine, host, *device, parent);
    case ConfigProcedure::SerialFuse: return Serial1BoxProc(engine, host, *device, parent);
  }
  // Reached only for a procedure value that no case names.
  return false;
}

// Unlike RunConfigDialog, this path makes no family choice: any current device gets the voltage
// logic.
bool VoltageBoxProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  const DeviceTypeRecord* device = engine.Ops().CurrentDevice();
  if (!device) return false;
  return Run<VoltageDialog>(engine, host, *device, parent);
}

}  // namespace zolvek
