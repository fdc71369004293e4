// VONRUMO.EXE: the data transfer, on the shop's terminal or (/A, /P) without a screen.
#include "transfer/vonrumo.h"

int main(int argc, char** argv) { return kasse::vonrumo::vonrumo_main(argc, argv); }
