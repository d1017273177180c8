/*
 * Checks the save dialog's fields and runs the save. The constructor splits the path from the
 * save-file dialog into the folder shown on the Path line and the name first offered. Ok rejects
 * wildcards, an empty name and bad addresses, then stores the name resolved in that folder as
 * DataFileName and calls SaveBufferToFile.
 */
#include "programmer/ui/core/files/save_as_box.h"

#include "platform/messages.h"
#include "programmer/ops/hex_text.h"
#include "programmer/ui/core/files/load_file_format_box.h"

namespace zolvek {

namespace {

void SaveError(const char* text) {
  platform::Messages().Show({text, "SAVE", platform::Buttons::Ok, platform::Icon::Error});
}

}  // namespace

SaveAsBox::SaveAsBox(BufferFileSaver& saver, DataFileSettings& files, const OpsState& ops,
                     const std::string& chosenPath)
    : saver_(saver), files_(files), ops_(ops) {
  SplitPath(folder_, name_, chosenPath);
}

SaveAsBox::Fields SaveAsBox::Initial() const { return {name_, Hex8(ops_.BufferStart), Hex8(ops_.FileEnd)}; }

SaveAsBox::Outcome SaveAsBox::Ok(const Fields& typed) {
  if (typed.file.find_first_of("*?") != std::string::npos) {
    platform::Messages().Show({"Wildcards not allowed.", "", platform::Buttons::Ok, platform::Icon::Warning});
    // In the wildcard case the dialog stays open and "File:" goes back to the last DataFileName.
    return {false, files_.DataFileName};
  }
  if (typed.file.empty()) {
    platform::Messages().Show({"No filename specified.", "", platform::Buttons::Ok, platform::Icon::Error});
    return {};
  }
  uint32_t start = 0, end = 0;
  if (!ReadHexField(typed.start, start) || start >= ops_.BufferSizeBytes) {
    SaveError("START ADDRESS ERROR");
    return {};
  }
  // These checks use BufferSizeBytes only; the saver tests again against the buffer that actually
  // backs the range.
  if (!ReadHexField(typed.end, end) || end >= ops_.BufferSizeBytes || end < start) {
    SaveError("END ADDRESS ERROR");
    return {};
  }
  files_.DataFileName = ResolveInFolder(folder_, typed.file);
  saved_ = saver_.SaveBufferToFile(files_.DataFileName, start, end) == 1;
  return {saved_, std::nullopt};
}

}  // namespace zolvek
