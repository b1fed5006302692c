// Entry points of modules/Courier.dll and modules/Courier2.dll.
#include "peer/Courier.h"

#include <new>

// Out of memory gives the host null, not an exception.
DLLEXPORT VESSEL* ovcInit(OBJHANDLE vessel, int flightModel) { return new (std::nothrow) Courier(vessel, flightModel); }

// The cast is unchecked: vessel must come from ovcInit.
DLLEXPORT void ovcExit(VESSEL* vessel) { delete static_cast<Courier*>(vessel); }

DLLEXPORT int GetModuleVersion() {
    // Converted once, on the first call.
    static const int version = Date2Int("Apr 25 2006");
    return version;
}
