// The vessel classes "Courier" and "Courier2": a small ship of another
// author that carries the crew library of CourierCrew.h as it stands. One
// docking port at its nose and an open airlock box at its hatch where a
// Lander has them, 8 seats, the crew keys of the gate tower (1, 2, S, E),
// O to open or close its airlock, and one HUD line. Both classes are this
// source built into two module files, each with its own link table and
// record area, so that worlds of such ships alone can be built.
#pragma once

#include "host/HostApi.h"
#include "peer/CourierCrew.h"

#include <stdint.h>

// Airlock box, ship frame, metres: x -1..1, y 0..2.5, z 1..3.
constexpr float kCourierAirlockBox[6] = {-1.0f, 1.0f, 0.0f, 2.5f, 1.0f, 3.0f};
// A person stepping out stands beside the ship, outside the box.
constexpr VECTOR3 kCourierEvaPosition = {3.0, 0.5, 0.0};
constexpr int kCourierSeats = 8;
constexpr int kCourierMessageSize = 1024;

class Courier final : public VESSEL2 {
  public:
    Courier(OBJHANDLE hVessel, int flightModel);

    void clbkSetClassCaps(FILEHANDLE cfg) override;
    void clbkSaveState(FILEHANDLE scn) override;
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    void clbkPostStep(double simt, double simdt, double mjd) override;
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override;
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;

    courier::CrewManager crew;
    char message[kCourierMessageSize];
    int32_t selectedSlot;

  private:
    void SelectionMessage(bool next); // keys 1 (next) and 2 (previous)
    void TransferKey();
};
