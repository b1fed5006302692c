/*
 * Sets up one small ship: mass, dock and touchdown points first, then the crew object with its
 * airlock box, EVA position and seat limit.
 */
#include "lander/Lander.h"

namespace {

constexpr double kSize = 5.0;
constexpr double kEmptyMass = 2000.0;

} // namespace

Lander::Lander(OBJHANDLE hVessel, int flightModel) : CrewShip(hVessel, flightModel) {}

void Lander::clbkSetClassCaps(FILEHANDLE) {
    SetSize(kSize);
    SetEmptyMass(kEmptyMass);
    SetCameraOffset({0, 1.5, 1});
    SetDockParams({0, 0, 3}, {0, 0, 1}, {0, 1, 0});
    SetTouchdownPoints({0, 0, 2}, {-1.5, 0, -2}, {1.5, 0, -2});
    const float* box = kLanderAirlockBox;
    crew.Init(GetHandle());
    // The six limits go in as minimum and maximum of x, y and z.
    crew.DefineAirlock(1, box[0], box[1], box[2], box[3], box[4], box[5]);
    crew.SetEvaPlacement(kLanderEvaPosition, {0, 0, 0});
    crew.SetMaxSeats(kLanderSeats);
    selectedSlot = 0;
    message[0] = '\0';
}
