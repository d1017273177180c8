// Zolvek with the simulated programmer on its parallel port: the same front
// end as the program, with the in-process port layer of the simulator in
// place of ppdev. The serial ports and USB stay the system's (or what the
// environment points them at). For trying the program without hardware;
// the program itself links no simulator code.
#include "programmer/ui/qt/shell/zolvek_app.h"
#include "sim/programmer/lpt_port.h"
#include "sim/programmer/programmer.h"

int main(int argc, char** argv) {
  sim::programmer::Programmer programmer({}, sim::programmer::Programmer::SteadyTime());
  sim::programmer::LptPort port(programmer);
  zolvek::ZolvekPlatform platform;
  platform.parallel = &port;
  return zolvek::RunZolvek(argc, argv, platform);
}
