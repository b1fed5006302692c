// A ship that carries the crew library: the host callbacks every such vessel
// class repeats (scenario block, transfers resumed after a load, intake and
// its report each step, the HUD line, the crew keys). A class sets up its
// crew manager in clbkSetClassCaps and says which seat figure key S counts from.
#pragma once

#include "crew/CrewConsole.h"
#include "crew/CrewManager.h"
#include "host/HostApi.h"

#include <stdint.h>

class CrewShip : public VESSEL2 {
  public:
    CrewShip(OBJHANDLE vessel, int flightModel);

    void clbkSaveState(FILEHANDLE scn) override;
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    // Every vessel of the scenario exists now: a transfer saved in flight finds its carrier.
    void clbkPostCreation() override;
    // Every vessel's pre-step runs before any post-step: a carrier removed
    // since the last step, before any scan could take it, is handed back here.
    void clbkPreStep(double simt, double simdt, double mjd) override;
    void clbkPostStep(double simt, double simdt, double mjd) override;
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override;
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;

    CrewManager crew;
    char message[kCrewMessageSize]; // the HUD line
    int32_t selectedSlot;           // roster slot picked with keys 1 and 2

  protected:
    // The seat figure key S reports the free seats from.
    virtual int SeatsShown() const = 0;
};
