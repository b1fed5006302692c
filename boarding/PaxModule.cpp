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

void ExitModule(HINSTANCE) {
    oapiUnregisterMFDMode(PaxModeId);
    RemoveInterception();
}

int GetModuleVersion() {
    static const int version = Date2Int("Apr 25 2006");
    return version;
}
