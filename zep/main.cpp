// ZEP.EXE: the stock program, on the shop's terminal or (/V) without a screen.
#include "zep/zep.h"

int main(int argc, char** argv) { return kasse::zep::zep_main(argc, argv); }
