// What the crew tests share: a started host with plain vessels or gate
// towers, a fresh link table (as at module load) for managers built in the
// test, and a look at a vessel's "Kovi" point.
#pragma once

#include "HostFixture.h"
#include "crew/CrewManager.h"

#include <string>

struct PublishedLink {
    bool found = false;
    VECTOR3 pos = {}, dir = {}, rot = {};
};

// The first child point of the vessel whose id is exactly "Kovi".
PublishedLink ReadKoviPoint(OBJHANDLE vessel);

// One gate tower block, landed at Luna Port, with extra lines (e.g. crew lines).
std::string TowerBlock(const std::string& name, const std::string& lines);

class CrewTest : public HostFixture {
  protected:
    void SetUp() override; // the test's own link table as the module loads it: all zero

    // Starts the host and loads the ships (vessel blocks); no ships is fine.
    void StartWith(const std::string& ships = "");
    // A vessel without a module (a plain host vessel with one docking port).
    OBJHANDLE CreatePlain(const std::string& name);
    // The gate tower's crew set-up on a manager of the given vessel.
    void SetUpLikeTower(CrewManager& crew, OBJHANDLE vessel);
    // Puts the host's module file of the crew add-on back (after RemoveModule).
    void RestoreCrewAddon();
};
