// Run by the configure step, built as the build's optimised code is: exits 0
// when the compiler keeps every byte of the string (see HexString.h).

#include "HexString.h"

int main(int argc, char**) { return HexStringKeepsZeros(argc + 2) ? 0 : 1; }
