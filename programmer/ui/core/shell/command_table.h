// The main window's commands, once: their ids, menu texts, help texts, the
// menus, the tool bar, the accelerators "MAINMENUACC" and the function keys.
// The Qt window builds its menus and buttons from these tables; the
// dispatcher and the enable rules read the same ids.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zolvek {

namespace cmd {
inline constexpr int Eeprom = 101;  // the tool button "Eepr&Om" and accelerator O
inline constexpr int About = 1024;
inline constexpr int IoBase = 1025;
inline constexpr int LoadJob = 1030;
inline constexpr int SaveJob = 1031;
inline constexpr int LoadFile = 1034;
inline constexpr int SaveFile = 1035;
inline constexpr int Exit = 1037;
inline constexpr int Device = 1044;
inline constexpr int Edit = 1046;
inline constexpr int Mapping = 1047;
inline constexpr int Lock = 1050;
inline constexpr int Read = 1054;
inline constexpr int Blank = 1056;
inline constexpr int Program = 1057;
inline constexpr int Verify = 1058;
inline constexpr int Auto = 1060;
inline constexpr int Compare = 1061;
inline constexpr int Erase = 1062;
inline constexpr int Encryption = 1330;
inline constexpr int Config = 1333;
inline constexpr int JobFunction = 4000;
inline constexpr int Converters = 40004;
inline constexpr int EncrWindow = 40005;  // accelerator U only
}  // namespace cmd

// The function keys the main window handles itself.
enum class FunctionKey { F2, F7, F8 };

struct CommandInfo {
  int id;
  const char* menuText;  // null: no menu item
  const char* help;  // the string resource of the id; null: none
};

// Every command id the window knows.
std::span<const CommandInfo> CommandList();
// Null for an unknown id.
const CommandInfo* FindCommand(int id);
// The help text of the id ("" when it has none): shown in part 0 of the
// status bar while its menu item is highlighted or the pointer rests on its
// tool button.
std::string HelpText(int id);
// A tool tip's text: the help text after its first ':' ("" without one);
// the status bar's: the help text up to its first ':' (all of it without one).
std::string TipText(int id);
std::string TipStatusText(int id);

// The menu bar: each entry is a pull-down menu (items, 0 a separator) or,
// with no items, a command of its own on the bar.
struct MenuEntry {
  const char* title;
  int id;  // the command of an entry without items
  std::span<const int> items;
};
std::span<const MenuEntry> MainMenu();

struct ToolButton {
  const char* label;
  int id;
  int bitmap;  // the picture's resource number
};
// The eleven buttons, in order.
std::span<const ToolButton> ToolButtons();

struct Accelerator {
  char key;  // upper and lower case alike
  int id;
};
std::span<const Accelerator> MainMenuAccelerators();
// The command of a key, 0 when it has none.
int AcceleratorCommand(char key);

}  // namespace zolvek
