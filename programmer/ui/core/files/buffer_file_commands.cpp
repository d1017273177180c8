/*
 * Each File command asks the host for a path and returns on Cancel, then runs its modal box over a
 * loader or saver built from the shared parts, with the host as busy-cursor sink.
 */
#include "programmer/ui/core/files/buffer_file_commands.h"

#include "programmer/ui/core/files/buffer_file_loader.h"
#include "programmer/ui/core/files/buffer_file_saver.h"

namespace zolvek {

void LoadFileCommand(const BufferFileParts& parts, BufferFileHost& host) {
  const std::optional<std::string> path = host.AskLoadPath();
  if (!path) return;
  // Set before the box opens, and kept even when the box loads nothing.
  parts.files.DataFileName = *path;
  BufferFileLoader loader(parts.ops, parts.commands, parts.transfers, parts.services, parts.progress, &host);
  LoadFileFormatBox box(loader, parts.files, parts.ops);
  host.LoadFileFormatBoxProc(box);
  if (loader.BufferTouched()) host.RepaintEditor();
  {
    // The checksum and the title follow even when the box was cancelled.
    BusyCursor busy(&host);
    parts.services.ShowBufferChecksum();
  }
  std::string directory, name;
  SplitPath(directory, name, *path);
  host.ShowDataFile(name);
}

void SaveFileCommand(const BufferFileParts& parts, BufferFileHost& host) {
  const std::optional<std::string> path = host.AskSavePath();
  if (!path) return;
  BufferFileSaver saver(parts.ops, parts.commands, parts.transfers, parts.progress, &host);
  SaveAsBox box(saver, parts.files, parts.ops, *path);
  host.SaveAsBoxProc(box);
}

}  // namespace zolvek
