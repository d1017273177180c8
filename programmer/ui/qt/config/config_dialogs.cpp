#include "programmer/ui/qt/config/config_dialogs.h"

#include <memory>

#include "programmer/ui/core/config/config_choice.h"
#include "programmer/ui/qt/config/config_box.h"

namespace zolvek {

namespace {

bool Run(std::unique_ptr<ConfigDialog> model, QWidget* parent) {
  if (!model) return false;
  model->Open();
  ConfigBox box(*model, parent);
  return box.exec() == QDialog::Accepted;
}

// The family's dialog when it is of the kind asked for.
bool RunKind(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent, ConfigProcedure kind) {
  const DeviceTypeRecord* device = engine.Ops().CurrentDevice();
  if (!device) return false;
  const auto choice = ChooseConfigDialog(*device);
  if (!choice || choice->procedure != kind) return false;
  return Run(MakeConfigDialog(engine, host), parent);
}

}  // namespace

bool RunConfigDialog(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  return Run(MakeConfigDialog(engine, host), parent);
}

bool ConfigOptionProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  return RunKind(engine, host, parent, ConfigProcedure::Option);
}

bool ConfigPhilipsProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  return RunKind(engine, host, parent, ConfigProcedure::ClockMode);
}

bool ConfigOptionWordProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  return RunKind(engine, host, parent, ConfigProcedure::OptionWord);
}

bool ConfigByteProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  return RunKind(engine, host, parent, ConfigProcedure::OptionByte);
}

bool ConfigTemicProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  return RunKind(engine, host, parent, ConfigProcedure::HardwareByte);
}

bool Serial1BoxProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  return RunKind(engine, host, parent, ConfigProcedure::SerialFuse);
}

bool VoltageBoxProc(OperationEngine& engine, ConfigDialogHost& host, QWidget* parent) {
  return Run(MakeVoltageDialog(engine, host), parent);
}

}  // namespace zolvek
