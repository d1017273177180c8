// The File menu's "&Load File to Programmer Buffer" and "&Save File from
// Programmer Buffer": the file dialogs, the format or save dialog, and what
// follows. The main window calls LoadFileCommand and SaveFileCommand with the
// program's state and its BufferFileHost.
#pragma once

#include <optional>
#include <string>

#include "programmer/link/buffer_transfers.h"
#include "programmer/link/commands.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/busy_cursor.h"
#include "programmer/ui/core/files/data_file_settings.h"
#include "programmer/ui/core/files/load_file_format_box.h"
#include "programmer/ui/core/files/save_as_box.h"

namespace zolvek {

// What the two commands work on; the application owns every part.
struct BufferFileParts {
  OpsState& ops;
  DataFileSettings& files;
  Commands& commands;
  BufferTransfers& transfers;
  BufferServices& services;
  Progress& progress;
};

// The windows the two commands reach; messages go through platform::Messages.
class BufferFileHost : public BusyCursorSink {
public:
  // The open-file dialog "Load File" (the file must exist): the chosen
  // path, or nothing on Cancel.
  virtual std::optional<std::string> AskLoadPath() = 0;
  // The save-file dialog "Save File" (asks before replacing a file).
  virtual std::optional<std::string> AskSavePath() = 0;
  // Shows the modal "LOADFILEFORMATBOX" over the logic; returns when it closes.
  virtual void LoadFileFormatBoxProc(LoadFileFormatBox& box) = 0;
  // Shows the modal "SAVEASBOX" over the logic; returns when it closes.
  virtual void SaveAsBoxProc(SaveAsBox& box) = 0;
  // The buffer changed: the buffer editor, when it is open, shows it anew.
  virtual void RepaintEditor() = 0;
  // The main window's title names the file chosen for loading.
  virtual void ShowDataFile(const std::string& fileName) = 0;
};

// "&Load File to Programmer Buffer": the file, the format dialog (which
// loads it on OK), the editor repainted when the buffer changed, the
// checksum shown and the title set.
void LoadFileCommand(const BufferFileParts& parts, BufferFileHost& host);
// "&Save File from Programmer Buffer": the file, then the save dialog (which
// saves on OK).
void SaveFileCommand(const BufferFileParts& parts, BufferFileHost& host);

}  // namespace zolvek
