// The gate tower: an invisible vessel of negligible size and mass standing at
// a surface base, with one docking port and room for 100 people. It sets up
// its crew manager, hands scenario lines to it, runs the airlock intake every
// step and answers the crew keys on one HUD line.
#pragma once

#include "crew/CrewShip.h"
#include "host/HostApi.h"

class KoviBase final : public CrewShip {
  public:
    KoviBase(OBJHANDLE vessel, int flightModel);

    void clbkSetClassCaps(FILEHANDLE cfg) override;

  protected:
    int SeatsShown() const override;
};
