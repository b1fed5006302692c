#include "boarding/PaxModule.h"

#include "boarding/DockStatusInterception.h"
#include "boarding/PaxMfd.h"

void InitModule(HINSTANCE) {
    InstallInterception();
    MFDMODESPEC mode;
    mode.name = const_cast<char*>(kPaxModeName);
    mode.key = kPaxModeKey;
    mode.msgproc = PaxMsgProc;
    PaxModeId = oapiRegisterMFDMode(mode);
}

// The host calls it at unload and so does the load glue: the second call
// finds nothing left to do (a mode id registered since is another's).
void ExitModule(HINSTANCE) {
    if (PaxModeId > 0) oapiUnregisterMFDMode(PaxModeId);
    PaxModeId = 0;
    RemoveInterception();
}

int GetModuleVersion() {
    static const int version = Date2Int("Apr 25 2006");
    return version;
}

char* ModuleDate() {
    static char date[] = __DATE__;
    return date;
}
