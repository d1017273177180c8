// The main window's commands: what each menu item, tool button,
// accelerator and function key opens, under which condition, and which
// commands the current device leaves enabled. The decisions read the
// current device's record and family; the dialogs and windows themselves
// are opened through DialogHost, by the Dialog ids of dialog_routes.h.
#pragma once

#include <optional>

#include "programmer/ui/core/shell/command_table.h"
#include "programmer/ui/core/shell/shell_parts.h"

namespace zolvek {

// The window that is active when a key arrives.
enum class ActiveWindow { Main, Editor, Encryption, Other };

class CommandDispatcher {
public:
  explicit CommandDispatcher(const ShellParts& parts) : p_(parts) {}

  // WM_COMMAND: the command of a menu item, tool button or accelerator.
  void MainCommand(int id);
  // F2, F7, F8 (each does nothing unless the device has what it opens).
  void KeyDown(FunctionKey key);
  // An accelerator of "MAINMENUACC": its command, when the accelerators
  // apply in the active window and the command's menu item is enabled.
  // True when the key was an accelerator that applied.
  bool Accelerator(char key, ActiveWindow active);

  // The dialog or window a command opens for the current device; empty for
  // the commands that open none (or with no valid device).
  std::optional<Dialog> RouteOf(int id) const;
  std::optional<Dialog> RouteOf(FunctionKey key) const;

  // Whether the menu item of id is enabled now (ids without a menu item: yes).
  bool MenuEnabled(int id) const;
  // Whether the tool button of id is enabled and shown now.
  bool ButtonShown(int id) const;
  // The window's menu items and buttons brought in line with the device.
  void RefreshEnables();

  // The converter list of the device: the text and the caption.
  static platform::Message ConverterListMessage(const DeviceTypeRecord& device);

private:
  ShellParts p_;
};

}  // namespace zolvek
