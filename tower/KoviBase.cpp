#include "tower/KoviBase.h"

#include <new>
#include <string.h>

namespace {

constexpr int kTowerSeats = 100; // also the seat figure key S reports from

} // namespace

KoviBase::KoviBase(OBJHANDLE vessel, int flightModel)
    : VESSEL2(vessel, flightModel), crew(), message(), selectedSlot(0) {}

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

void KoviBase::clbkSaveState(FILEHANDLE scn) { WriteCrewBlock(crew, *this, scn); }

void KoviBase::clbkLoadStateEx(FILEHANDLE scn, void* status) { ReadCrewBlock(crew, *this, scn, status); }

// Every vessel of the scenario exists now: a transfer saved in flight finds its carrier.
void KoviBase::clbkPostCreation() { crew.ResumeTransfer(); }

void KoviBase::clbkPostStep(double, double, double) { ReportCrewIntake(crew, message); }

void KoviBase::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC hDC) { TextOutA(hDC, 0, 0, message, (int)strlen(message)); }

int KoviBase::clbkConsumeBufferedKey(DWORD key, bool down, char*) {
    return HandleCrewKey(crew, message, selectedSlot, key, down, GetName(), kTowerSeats);
}

DLLEXPORT VESSEL* ovcInit(OBJHANDLE vessel, int flightModel) {
    return new (std::nothrow) KoviBase(vessel, flightModel);
}

DLLEXPORT void ovcExit(VESSEL* vessel) { delete static_cast<KoviBase*>(vessel); }

DLLEXPORT int GetModuleVersion() {
    static const int version = Date2Int("Apr 25 2006");
    return version;
}
