// The small host's process entry point: the start-up's C++ initialisers,
// main, the exit table, the process's end with main's code.
#include "msvc/StartUp.h"

#include <windows.h>

int main();

extern "C" void __cdecl mainCRTStartup() {
    GateRunInitialisers();
    int code = main();
    GateRunExitTable();
    ExitProcess(static_cast<UINT>(code));
}
