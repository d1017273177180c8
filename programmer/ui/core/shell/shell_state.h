// The front end's own state, beside the link's LinkState and the device and
// buffer state OpsState: what the start-up, the main window, the settings
// file and the link dialog share. The application owns one; tests make a
// fresh one each. Names are the program's own, so every layer reads alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "programmer/ui/core/files/data_file_settings.h"
#include "programmer/ui/core/editor/editor_state.h"
#include "programmer/ui/core/editor/encr_window_state.h"

namespace zolvek {

// The COM ports' I/O addresses, shown beside their names.
inline constexpr std::array<uint16_t, 4> ComBaseTable{0x3F8, 0x2F8, 0x3E8, 0x2E8};

// The two words that only job files write and read back.
struct JobSpareWords {
  uint16_t JobSpareWord1 = 1;
  uint16_t JobSpareWord2 = 7;
};

struct ShellState {
  // The "Enable Job Function" check mark: 1 makes start-up ask for a job.
  int32_t JobEnabled = 0;
  // The command line, kept whole as the name of a job file.
  std::string CommandLine;
  // Where the program lives: the directory, ending in '/'. The program
  // names itself text::kProgramName whatever its executable is called.
  std::string ProgramDir;
  // Beside the program.
  std::string SettingsFile;
  // The display values of the serial link.
  uint16_t ComBase = ComBaseTable[3];
  uint32_t BaudRate = 115200;
  // The start-up chose to end the program.
  bool Quitting = false;
  // A job ran during the start-up.
  bool JobRan = false;
  // The window title as last set.
  std::string Title;
  // The data file last loaded and its load settings.
  DataFileSettings Files;
  JobSpareWords Spare;
  // What the buffer editor and its dialogs keep between openings.
  EditorState Editor;
  // The table window's view and place.
  EncrWindowState Encr;
};

}  // namespace zolvek
