// Sending a person out on foot, for the code that hands people back: beside
// the crew's vessel, or where a carrier stands.
#pragma once

#include "crew/CrewManager.h"

// Sends a person out on foot beside the crew's vessel at its EVA placement,
// whatever is docked. A SpawnResult.
int SpawnOnFoot(CrewManager& crew, const char* label, int age, int setting, int pulse, int weight);
// Sends a person out on foot where `place` stands (the place of a carrier),
// through the crew add-on's EVA file. A SpawnResult.
int SpawnOnFootAt(const VESSEL& place, const char* label, const CrewTransferRecord& person, const char* suitMesh);
