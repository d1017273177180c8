// The logic of the dialog "SAVEASBOX" ("Save buffer to file"): the file name,
// the folder chosen in the save-file dialog (shown only) and the buffer
// range, and the save on OK.
//
// Where the program's own rules are silent or differ on this system:
// - The program does not change its working folder: a typed name without a
//   directory, or with a relative one, is taken in the folder chosen in the
//   save-file dialog, where the user expects it; DataFileName keeps that
//   whole path.
// - A "Buff start:" or "Buff end:" field that does not begin with a hex digit
//   is refused with the field's address error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/files/buffer_file_saver.h"
#include "programmer/ui/core/files/data_file_settings.h"

namespace zolvek {

class SaveAsBox {
public:
  struct Fields {
    std::string file, start, end;
  };
  struct Outcome {
    bool close = false;
    // The text "File:" shows from now on, when it changes.
    std::optional<std::string> file;
  };

  // chosenPath: the path the save-file dialog gave.
  SaveAsBox(BufferFileSaver& saver, DataFileSettings& files, const OpsState& ops, const std::string& chosenPath);

  // On opening: the chosen file's name, BufferStart and FileEnd ("%08lX").
  Fields Initial() const;
  // The "Path:" line: the chosen folder.
  const std::string& PathLine() const { return folder_; }
  Outcome Ok(const Fields& typed);
  bool Saved() const { return saved_; }

private:
  BufferFileSaver& saver_;
  DataFileSettings& files_;
  const OpsState& ops_;
  std::string folder_, name_;
  bool saved_ = false;
};

}  // namespace zolvek
