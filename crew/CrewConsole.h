// The crew keys and HUD texts shared by every vessel that carries people:
// 1 and 2 pick a crew slot, S shows the crew, E sends the selected person
// out (EVA or transfer), ESC ejects them; after every step the intake report
// tells who came in. The texts are written into the vessel's own message
// field, cut to its size and always terminated.
#pragma once

#include "crew/CrewManager.h"
#include "host/HostApi.h"

#include <stdint.h>

constexpr int kCrewMessageSize = 1024;

// Handles a buffered key event for the crew: 1, 2, S, E and ESC on key down.
// seatsShown is the seat figure "free seats" is computed from (the vessel's
// capacity as shown to the user). Returns 1 when the key was handled, else 0.
int HandleCrewKey(CrewManager& crew, char (&message)[kCrewMessageSize], int32_t& selectedSlot, DWORD key, bool down,
                  const char* vesselName, int seatsShown);

// Runs the airlock intake once and, when someone came in, writes its report.
void ReportCrewIntake(CrewManager& crew, char (&message)[kCrewMessageSize]);
