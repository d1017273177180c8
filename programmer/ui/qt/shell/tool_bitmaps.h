// The tool bar's pictures (30 x 18), drawn by the program, by their
// resource numbers.
#pragma once

#include <QPixmap>

namespace zolvek {

QPixmap ToolBitmap(int resource);
// The main window's icon.
QPixmap ProgramIcon();

}  // namespace zolvek
