// The file dialogs every window of the programmer opens: Qt's own dialog
// (the same on every desktop, and reachable by tests), set up by the caller
// with its title, name and filters.
#pragma once

#include <optional>
#include <string>

class QFileDialog;

namespace zolvek {

// Runs dialog for a file to write (any name) or one to read (an existing
// file): the path chosen, or none when the user cancelled.
std::optional<std::string> ChooseFile(QFileDialog& dialog, bool save);

}  // namespace zolvek
