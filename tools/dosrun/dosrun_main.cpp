// dosrun: the board's DOS utilities under DOSBox (tools/dosrun/dosrun.h).
#include "tools/dosrun/dosrun.h"

int main(int argc, char** argv) { return tal::dosrun::Main(argc, argv); }
