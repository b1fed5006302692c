#include "boarding/PaxModule.h"

#include "boarding/DockStatusInterception.h"
#include "boarding/PaxMfd.h"

void InitModule(HINSTANCE) {
    InstallInterception();
    MFDMODESPEC spec;
    spec.name = kPaxModeName;
    spec.key = kPaxModeKey;
    spec.msgproc = PaxMsgProc;
    PaxModeId = oapiRegisterMFDMode(spec);
}

void ExitModule(HINSTANCE) {
    oapiUnregisterMFDMode(PaxModeId);
    RemoveInterception();
}

int GetModuleVersion() {
    static const int version = Date2Int("Apr 25 2006");
    return version;
}
