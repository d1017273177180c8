// What the encryption and EEPROM table window keeps from one opening to the
// next, for the life of the program and across device changes: its view
// (top row, caret, scroll column) and the place and size Close left it at.
// The application owns one; tests make a fresh one each.
#pragma once

#include "programmer/ui/core/editor/hex_grid.h"

namespace zolvek {

// A window's place and size on the screen, frame included.
struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct EncrWindowState {
  GridView View;
  // EncrWindowRect, valid once Close has stored it.
  bool RectStored = false;
  WindowRect Rect;
};

}  // namespace zolvek
