/*
 * Sets up and inspects the equipment tests' world: the host is started and ships loaded first,
 * because a new person is placed relative to one of them.
 */
#include "EquipWorld.h"

#include "kovi/KoviRecord.h"

#include <cstdio>
#include <cstring>

std::vector<PointSeen> PointsOf(VESSEL* vessel, bool toParent) {
    std::vector<PointSeen> points;
    if (!vessel) return points;
    for (DWORD i = 0; i < vessel->AttachmentCount(toParent); ++i) {
        ATTACHMENTHANDLE point = vessel->GetAttachmentHandle(toParent, i);
        PointSeen seen = {};
        const char* id = vessel->GetAttachmentId(point);
        seen.id = id ? id : "";
        vessel->GetAttachmentParams(point, seen.pos, seen.dir, seen.rot);
        points.push_back(seen);
    }
    return points;
}

std::string PersonRecord(const char* name, int age, int pulse, int weight) {
    KoviRecord record = {};
    std::snprintf(record.name, sizeof record.name, "%s", name);
    std::snprintf(record.suitMesh, sizeof record.suitMesh, "%s", "Kovi\\KOVi");
    record.age = age;
    record.pulse = pulse;
    record.setting = 100;
    record.weight = weight;
    // The explicit size keeps the zero bytes after each name; a plain C-string conversion would
    // end at the first one.
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

void EquipTest::StartWith(const std::string& ships) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + ships + "END_SHIPS\n"));
}

OBJHANDLE EquipTest::CreateKovi(const std::string& name, const std::string& beside) {
    VESSEL* other = Vessel(beside);
    if (!other) return nullptr;
    VESSELSTATUS status = {};
    other->GetStatus(status);
    other->Local2Rel({10, 0, 0}, status.rpos);
    // Free flight replaces the status copied from the neighbour, which may be landed.
    status.status = 0;
    OBJHANDLE created = oapiCreateVessel(name.c_str(), "Kovi", status);
    // A non-fatal failure, since gtest's ASSERT macros need a void function.
    if (!created) ADD_FAILURE() << "the host refused to create " << name;
    return created;
}

void EquipTest::StepSeconds(double seconds) {
    // The tolerance absorbs rounding: for 1.0 s, ten additions of 0.1 give 0.9999999999999999,
    // which would otherwise allow an eleventh step.
    for (double t = 0; t < seconds - 1e-9; t += 0.1)
        host().Step(0.1);
}
