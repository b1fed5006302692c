#include "lander/Lander.h"

#include <string.h>

namespace {

constexpr double kSize = 5.0;
constexpr double kEmptyMass = 2000.0;

} // namespace

Lander::Lander(OBJHANDLE hVessel, int flightModel)
    : VESSEL2(hVessel, flightModel), crew(), message(), selectedSlot(0) {}

void Lander::clbkSetClassCaps(FILEHANDLE) {
    SetSize(kSize);
    SetEmptyMass(kEmptyMass);
    SetCameraOffset({0, 1.5, 1});
    SetDockParams({0, 0, 3}, {0, 0, 1}, {0, 1, 0});
    SetTouchdownPoints({0, 0, 2}, {-1.5, 0, -2}, {1.5, 0, -2});
    const float* box = kLanderAirlockBox;
    crew.Init(GetHandle());
    crew.DefineAirlock(1, box[0], box[1], box[2], box[3], box[4], box[5]);
    crew.SetEvaPlacement(kLanderEvaPosition, {0, 0, 0});
    crew.SetMaxSeats(kLanderSeats);
    selectedSlot = 0;
    message[0] = '\0';
}

void Lander::clbkSaveState(FILEHANDLE scn) { WriteCrewBlock(crew, *this, scn); }

void Lander::clbkLoadStateEx(FILEHANDLE scn, void* status) { ReadCrewBlock(crew, *this, scn, status); }

// Every vessel of the scenario exists now: a transfer saved in flight finds its carrier.
void Lander::clbkPostCreation() { crew.ResumeTransfer(); }

void Lander::clbkPostStep(double, double, double) { ReportCrewIntake(crew, message); }

void Lander::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC hDC) { TextOutA(hDC, 0, 0, message, (int)strlen(message)); }

// The tower's keys; S counts the free seats from this ship's own seat limit.
int Lander::clbkConsumeBufferedKey(DWORD key, bool down, char*) {
    return HandleCrewKey(crew, message, selectedSlot, key, down, GetName(), crew.maxSeats);
}
