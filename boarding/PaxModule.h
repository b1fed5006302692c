// Entry points of the PaxGate plug-in, looked up by name by the host.
#pragma once

#include "host/HostApi.h"

// Installs the dock-status interception, then registers the PAX mode.
DLLEXPORT void InitModule(HINSTANCE instance);
// Unregisters the PAX mode, then removes the interception.
DLLEXPORT void ExitModule(HINSTANCE instance);
// Date2Int of the module's build date, computed once.
DLLEXPORT int GetModuleVersion();
// The module's build date, "Mmm dd yyyy".
DLLEXPORT char* ModuleDate();
