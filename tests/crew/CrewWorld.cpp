/*
 * Test helpers that drive the crew code inside a simulator host. StartWith wraps ship blocks, such
 * as those TowerBlock builds, into a scenario and loads it once the host is up. ReadKoviPoint then
 * reads back what a vessel publishes on its attachment point.
 */
#include "CrewWorld.h"

#include <cstring>
#include <filesystem>

PublishedLink ReadKoviPoint(OBJHANDLE vessel) {
    PublishedLink seen;
    VESSEL* v = oapiGetVesselInterface(vessel);
    if (!v) return seen;
    // Passing false walks the attachments to children; the first "Kovi" match wins, and without
    // one found keeps its default.
    for (DWORD i = 0; i < v->AttachmentCount(false); ++i) {
        ATTACHMENTHANDLE point = v->GetAttachmentHandle(false, i);
        const char* id = v->GetAttachmentId(point);
        if (!id || std::strcmp(id, "Kovi") != 0) continue;
        v->GetAttachmentParams(point, seen.pos, seen.dir, seen.rot);
        seen.found = true;
        break;
    }
    return seen;
}

std::string TowerBlock(const std::string& name, const std::string& lines) {
    return name + ":KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:1\n" + lines + "END\n";
}

void CrewTest::SetUp() {
    // The table and its index are globals, so entries left by one test would otherwise reach the
    // next.
    std::memset(AirlockLinkTable, 0, sizeof AirlockLinkTable);
    nextLinkIndex = 0;
}

void CrewTest::StartWith(const std::string& ships) {
    // A fatal assertion only leaves the function it fires in, so this wrapper stops the load after
    // a failed start.
    ASSERT_NO_FATAL_FAILURE(StartHost());
    if (!ships.empty()) {
        ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + ships + "END_SHIPS\n"));
    }
}

OBJHANDLE CrewTest::CreatePlain(const std::string& name) {
    VESSELSTATUS status = {};
    status.rbody = oapiGetObjectByName(const_cast<char*>("Moon"));
    status.status = 0;
    // Metres from the Moon's centre: its 1737400 m radius plus 1000 m of altitude.
    status.rpos = VECTOR3{0.0, 1737400.0 + 1000.0, 0.0};
    OBJHANDLE created = oapiCreateVessel(name.c_str(), "Plain", status);
    if (!created) ADD_FAILURE() << "the host refused to create " << name;
    return created;
}

void CrewTest::SetUpLikeTower(CrewManager& crew, OBJHANDLE vessel) {
    ASSERT_EQ(crew.Init(vessel), 1);
    ASSERT_EQ(crew.DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
    ASSERT_EQ(crew.SetEvaPlacement(VECTOR3{0, 2, 0}, VECTOR3{0, 0, 0}), 1);
    ASSERT_EQ(crew.SetMaxSeats(100), 1);
}

void CrewTest::RestoreCrewAddon() {
    std::filesystem::remove(Path("modules/Kovi.dll"));
    LinkFile(CREW_TEST_ROOT "/modules/Kovi.dll", Path("modules/Kovi.dll"));
}
