/*
 * Sets up the gate tower and gives the host its entry points. The host gets a vessel from ovcInit
 * and returns it to ovcExit; in between, clbkSetClassCaps fixes its geometry and readies the crew
 * manager inherited from CrewShip.
 */
#include "tower/KoviBase.h"

#include <new>

namespace {

constexpr int kTowerSeats = 100; // also the seat figure key S reports from

} // namespace

KoviBase::KoviBase(OBJHANDLE vessel, int flightModel) : CrewShip(vessel, flightModel) {}

void KoviBase::clbkSetClassCaps(FILEHANDLE) {
    SetSize(1e-6);
    SetEmptyMass(1e-6);
    SetCameraOffset(VECTOR3{0, 0, 0});
    SetDockParams(VECTOR3{0, 1.3, -1}, VECTOR3{0, 1, 0}, VECTOR3{0, 0, -1});
    SetTouchdownPoints(VECTOR3{0, 0, 1}, VECTOR3{-1, 0, -1}, VECTOR3{1, 0, -1});
    // Without the crew add-on these fail quietly and the crew manager stays unready.
    crew.Init(GetHandle());
    crew.DefineAirlock(1, -2.0f, 2.0f, 0.0f, 4.0f, -2.0f, 2.0f);
    crew.SetEvaPlacement(VECTOR3{0, 2, 0}, VECTOR3{0, 0, 0});
    crew.SetMaxSeats(kTowerSeats);
    selectedSlot = 0;
    message[0] = '\0';
}

int KoviBase::SeatsShown() const { return kTowerSeats; }

DLLEXPORT VESSEL* ovcInit(OBJHANDLE vessel, int flightModel) {
    // Out of memory yields null, not an exception thrown into the host.
    return new (std::nothrow) KoviBase(vessel, flightModel);
}

DLLEXPORT void ovcExit(VESSEL* vessel) { delete static_cast<KoviBase*>(vessel); }

DLLEXPORT int GetModuleVersion() {
    static const int version = Date2Int("Apr 25 2006");
    return version;
}

DLLEXPORT char* ModuleDate() {
    // Static, so the returned pointer stays valid after the call.
    static char date[] = __DATE__;
    return date;
}
