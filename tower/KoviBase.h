// The gate tower: an invisible vessel of negligible size and mass standing at
// a surface base, with one docking port and room for 100 people. It sets up
// its crew manager, hands scenario lines to it, runs the airlock intake every
// step and answers the crew keys on one HUD line.
#pragma once

#include "crew/CrewConsole.h"
#include "crew/CrewManager.h"
#include "host/HostApi.h"

#include <stdint.h>

class KoviBase : public VESSEL2 {
  public:
    KoviBase(OBJHANDLE vessel, int flightModel);

    void clbkSetClassCaps(FILEHANDLE cfg) override;
    void clbkSaveState(FILEHANDLE scn) override;
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    void clbkPostCreation() override;
    void clbkPostStep(double simt, double simdt, double mjd) override;
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override;
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;

    CrewManager crew;
    char message[kCrewMessageSize]; // the HUD line
    int32_t selectedSlot;           // roster slot picked with keys 1 and 2
};
