// The program: the application, the message service, the states, the main
// window and the start-up, then the message loop. main() runs it on the
// system's ports; a launcher may give other ports (the simulated programmer).
#pragma once

#include "programmer/ui/qt/shell/main_wnd.h"

namespace zolvek {

// Returns the program's exit code. Ports left null in `platform` are the
// system's: the serial ports, ppdev for the parallel ports, the driver
// images compiled into the program.
int RunZolvek(int argc, char** argv, ZolvekPlatform platform = {});

}  // namespace zolvek
