// The vessel class "Lander": a small ship that carries the crew library, as
// any other ship's module would. One docking port at its nose, an open
// airlock box at its hatch, 8 seats, intake on every step, and the crew
// keys and HUD line of the gate tower.
#pragma once

#include "crew/CrewShip.h"
#include "host/HostApi.h"

// Airlock box at the hatch behind the docking port, ship frame, metres:
// x -1..1, y 0..2.5, z 1..3. A carrier sent by a docked ship lands at its
// centre (0, 1.25, 2).
constexpr float kLanderAirlockBox[6] = {-1.0f, 1.0f, 0.0f, 2.5f, 1.0f, 3.0f};
// A person stepping out stands beside the ship, outside the box, so that
// the next scan does not take them back at once.
constexpr VECTOR3 kLanderEvaPosition = {3.0, 0.5, 0.0};
constexpr int kLanderSeats = 8;

class Lander final : public CrewShip {
  public:
    Lander(OBJHANDLE hVessel, int flightModel);

    void clbkSetClassCaps(FILEHANDLE cfg) override;

  protected:
    // The tower's keys; S counts the free seats from this ship's own seat limit.
    int SeatsShown() const override { return crew.maxSeats; }
};
