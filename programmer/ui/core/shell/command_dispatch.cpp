/*
 * Turns main-window commands, accelerators and function keys into the dialog that DialogHost
 * opens, and keeps the menu items and tool buttons in step with the current device. MainCommand
 * handles the job toggle, Exit and the converter list itself. Every other id goes through
 * RouteOf(int), and when a dialog is opened RefreshEnables runs afterwards. Accelerator checks the
 * active window and MenuEnabled before it calls MainCommand. All decisions read the current
 * device, family, selected manufacturer and enable flags in p_.ops, plus the editor and file state
 * in p_.shell.
 */
#include "programmer/ui/core/shell/command_dispatch.h"

#include "platform/messages.h"
#include "programmer/ui/core/operations/lock_dialogs.h"
#include "programmer/ui/core/shell/start_up.h"

namespace zolvek {

// The first switch covers commands whose dialog does not depend on the device. Encryption, Eeprom
// and EncrWindow all open the same EncrWindow. Only the second switch needs a current device, so
// without one Erase, Lock, Config, Auto and unknown ids all give empty.
std::optional<Dialog> CommandDispatcher::RouteOf(int id) const {
  switch (id) {
    case cmd::LoadFile: return Dialog::LoadFile;
    case cmd::SaveFile: return Dialog::SaveFile;
    case cmd::LoadJob: return Dialog::LoadJob;
    case cmd::SaveJob: return Dialog::SaveJob;
    case cmd::Edit: return Dialog::Editor;
    case cmd::Device: return Dialog::MfrTypeBox;
    case cmd::Read: return Dialog::ReadBox;
    case cmd::Verify: return Dialog::VerifyBox;
    case cmd::Blank: return Dialog::BlankBox;
    case cmd::Program: return Dialog::ProgramBox;
    case cmd::Compare: return Dialog::CompareBox;
    case cmd::Encryption:
    case cmd::Eeprom:
    case cmd::EncrWindow: return Dialog::EncrWindow;
    case cmd::IoBase: return Dialog::IoDefBox;
    case cmd::Mapping: return Dialog::EditStruct;
    case cmd::About: return Dialog::AboutBox;
    default: break;
  }
  const DeviceTypeRecord* device = p_.ops.CurrentDevice();
  if (!device) return std::nullopt;
  const uint32_t family = p_.ops.CurFamily;
  switch (id) {
    // An eraseKind of 2 or more picks the block-erase dialog; 0 or 1 picks the plain one.
    case cmd::Erase: return device->eraseKind > 1 ? Dialog::BlockErase : Dialog::EraseBox;
    // A lockKind of 4 or more picks the multi-lock-bit dialog; 0 to 3 picks the single lock-bit
    // box.
    case cmd::Lock: return device->lockKind > 3 ? Dialog::MultiLockBit : Dialog::LockBitBox;
    case cmd::Config: return Dialog::Config;
    case cmd::Auto:
      // For example, family 0x0D gives AutoBoxConfig, 0x17 gives AutoBoxBlock, and any family not
      // listed gives the plain AutoBox.
      if (family == 0x04 || family == 0x06 || family == 0x0D) return Dialog::AutoBoxConfig;
      if (family == 0x0A || family == 0x17) return Dialog::AutoBoxBlock;
      return Dialog::AutoBox;
    default: return std::nullopt;
  }
}

// F2 depends only on the selected manufacturer, not on a device. F7 needs lockStatusReadable to be
// exactly 1. F8 needs both idCheck and idByteCount to be nonzero.
std::optional<Dialog> CommandDispatcher::RouteOf(FunctionKey key) const {
  const DeviceTypeRecord* device = p_.ops.CurrentDevice();
  switch (key) {
    case FunctionKey::F2:
      if (p_.ops.SelectedMfr == kMysonManufacturer) return Dialog::VoltageBox;
      return std::nullopt;
    case FunctionKey::F7: {
      if (!device || device->lockStatusReadable != 1) return std::nullopt;
      return LockBitStatusDialog::Serves(p_.ops.CurFamily) ? Dialog::LockBitStatus : Dialog::LockBitSbStatus;
    }
    case FunctionKey::F8:
      if (device && device->idCheck != 0 && device->idByteCount != 0) return Dialog::SignatureBox;
      return std::nullopt;
  }
  // Reached only for a key value outside the three enumerators.
  return std::nullopt;
}

// The device's converterMask becomes the text and its name the caption, shown with one OK button
// and an information icon.
platform::Message CommandDispatcher::ConverterListMessage(const DeviceTypeRecord& device) {
  return {ConverterNoticeText(device.converterMask), device.name, platform::Buttons::Ok, platform::Icon::Information};
}

void CommandDispatcher::MainCommand(int id) {
  switch (id) {
    case cmd::JobFunction: {
      // The new state is the opposite of the window's current check mark, and shell.JobEnabled
      // mirrors it as 1 or 0.
      const bool checked = !p_.MainWindow.JobChecked();
      p_.MainWindow.SetJobChecked(checked);
      p_.shell.JobEnabled = checked ? 1 : 0;
      return;
    }
    case cmd::Exit: p_.MainWindow.Close(); return;
    // Without a current device the command does nothing.
    case cmd::Converters:
      if (const DeviceTypeRecord* device = p_.ops.CurrentDevice())
        platform::Messages().Show(ConverterListMessage(*device));
      return;
    default: break;
  }
  // Ids with no route, including device commands while no device is selected, are dropped without
  // opening anything or refreshing enables.
  if (const auto dialog = RouteOf(id)) {
    p_.dialogs.Open(*dialog);
    // A job names the data file it loaded.
    if (id == cmd::LoadJob) p_.MainWindow.SetTitle(DataFileTitle(FileNamePart(p_.shell.Files.DataFileName)));
    // A dialog may have chosen another device, or a job file may have.
    RefreshEnables();
  }
}

void CommandDispatcher::KeyDown(FunctionKey key) {
  if (const auto dialog = RouteOf(key)) p_.dialogs.Open(*dialog);
}

bool CommandDispatcher::Accelerator(char key, ActiveWindow active) {
  // Keys in the editor or encryption window go to that window, so false is returned there.
  if (active == ActiveWindow::Editor || active == ActiveWindow::Encryption) return false;
  const int id = AcceleratorCommand(key);
  // An unmapped key gives 0. A key whose command is disabled is also refused, for example 'E'
  // while Enables.erase is false.
  if (id == 0 || !MenuEnabled(id)) return false;
  MainCommand(id);
  return true;
}

bool CommandDispatcher::MenuEnabled(int id) const {
  const CommandEnables& e = p_.ops.Enables;
  switch (id) {
    case cmd::Mapping: return e.mapping;
    case cmd::Erase: return e.erase;
    case cmd::Read: return e.read;
    case cmd::Compare: return e.compare;
    case cmd::Lock: return e.lock;
    case cmd::Encryption: return e.encryption;
    case cmd::Config: return e.config;
    // Edit stays disabled while an editor window is open, which keeps the editor to one window.
    case cmd::Edit: return !p_.shell.Editor.EditorWindowOpen;  // one editor at most
    // Ids not listed, Eeprom among them, count as enabled.
    default: return true;
  }
}

bool CommandDispatcher::ButtonShown(int id) const {
  // The Eeprom button follows its own eepromButton flag; every other button follows its menu item.
  return id == cmd::Eeprom ? p_.ops.Enables.eepromButton : MenuEnabled(id);
}

void CommandDispatcher::RefreshEnables() {
  for (const CommandInfo& c : CommandList()) {
    // Commands with no menu text, such as Eeprom and EncrWindow, get no menu item to enable.
    if (c.menuText) p_.MainWindow.EnableMenuItem(c.id, MenuEnabled(c.id));
  }
  for (const ToolButton& b : ToolButtons()) p_.MainWindow.ShowButton(b.id, ButtonShown(b.id));
}

}  // namespace zolvek
