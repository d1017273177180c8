/*
 * Runs the program through RunZolvek with only the command line and no platform argument.
 */
#include "programmer/ui/qt/shell/zolvek_app.h"

int main(int argc, char** argv) { return zolvek::RunZolvek(argc, argv); }
