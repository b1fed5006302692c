// Entry points of modules/Lander.dll.
#include "lander/Lander.h"

#include <new>

DLLEXPORT VESSEL* ovcInit(OBJHANDLE vessel, int flightModel) { return new (std::nothrow) Lander(vessel, flightModel); }

DLLEXPORT void ovcExit(VESSEL* vessel) { delete static_cast<Lander*>(vessel); }

DLLEXPORT int GetModuleVersion() {
    static const int version = Date2Int("Apr 25 2006");
    return version;
}

DLLEXPORT char* ModuleDate() {
    static char date[] = __DATE__;
    return date;
}
