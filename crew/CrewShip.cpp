/*
 * Forwards the host's callbacks to one embedded crew manager; step intake and key handling share
 * the message buffer that the HUD callback draws.
 */
#include "crew/CrewShip.h"

#include <string.h>

// The empty parentheses zero the manager and the message: not ready until Init, and a terminated
// text for the first HUD draw.
CrewShip::CrewShip(OBJHANDLE vessel, int flightModel)
    : VESSEL2(vessel, flightModel), crew(), message(), selectedSlot(0) {}

void CrewShip::clbkSaveState(FILEHANDLE scn) { WriteCrewBlock(crew, *this, scn); }

void CrewShip::clbkLoadStateEx(FILEHANDLE scn, void* status) { ReadCrewBlock(crew, *this, scn, status); }

void CrewShip::clbkPostCreation() { crew.ResumeTransfer(); }

void CrewShip::clbkPreStep(double, double, double) { crew.LookBeforeStep(); }

void CrewShip::clbkPostStep(double, double, double) { ReportCrewIntake(crew, message); }

void CrewShip::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC hDC) { TextOutA(hDC, 0, 0, message, (int)strlen(message)); }

int CrewShip::clbkConsumeBufferedKey(DWORD key, bool down, char*) {
    return HandleCrewKey(crew, message, selectedSlot, key, down, GetName(), SeatsShown());
}
