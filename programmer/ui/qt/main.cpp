#include "programmer/ui/qt/zolvek_app.h"

int main(int argc, char** argv) { return zolvek::RunZolvek(argc, argv); }
