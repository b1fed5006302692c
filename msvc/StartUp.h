// The start-up's two steps (ModuleStart.cpp), for the entry points.
#pragma once

extern "C" {
void GateRunInitialisers(); // the C++ initialisers, in the linker's order
void GateRunExitTable();    // the registered destructors, last first
}
