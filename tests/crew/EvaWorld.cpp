/*
 * Builds scenario text for the crew tests and drives the running host for them. A test puts vessel
 * blocks together, StartWith wraps and loads them, and keys, docking and time steps then act on
 * vessels by name. Results are read back from outside the modules: HUD text, saved vessel blocks
 * and the exchange files in the config folder. Walkers and carriers can also be made by hand, to
 * set up states that a normal transfer would not leave.
 */
#include "EvaWorld.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

std::string TowerBlock(const std::string& name, const std::string& lines) {
    return name + ":KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:1\n" + lines + "END\n";
}

std::string FreeTowerBlock(const std::string& name, const std::string& lines) {
    return name + ":KoviBase\n  STATUS Orbiting Moon\n  RPOS 0 1738400 0\n  RVEL 0 0 0\n  AROT 0 0 0\n" + lines +
           "END\n";
}

std::string LanderBlock(const std::string& name, int pad, const std::string& lines) {
    return PlainBlock(name, "Lander", pad, lines);
}

std::string PlainBlock(const std::string& name, const std::string& className, int pad, const std::string& lines) {
    return name + ":" + className + "\n  STATUS Landed Moon\n  BASE Luna Port:" + std::to_string(pad) + "\n" + lines +
           "END\n";
}

// The whole value is joined first and then every space becomes '_', in the misc id too, because
// the scenario line is read word by word. ("Eng", "Ann Lee", 30, 70, 75) gives
// "Eng-Ann_Lee-30-70-75".
std::string CrewLine(const std::string& miscId, const std::string& name, int age, int pulse, int weight) {
    std::string value =
        miscId + "-" + name + "-" + std::to_string(age) + "-" + std::to_string(pulse) + "-" + std::to_string(weight);
    for (char& c : value)
        if (c == ' ') c = '_';
    return "  KOVICREW " + value + "\n";
}

std::string Seats(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += CrewLine("", "Pax" + std::to_string(i), 30, 70, 70);
    return lines;
}

CrewTransferRecord Record(const char* name, int age, int pulse, int weight) {
    CrewTransferRecord record = {};
    // Copies at most one byte less than the field; the record was zeroed, so a longer name is cut
    // but still terminated.
    std::strncpy(record.name, name, sizeof record.name - 1);
    record.age = age;
    record.pulse = pulse;
    record.weight = weight;
    return record;
}

bool Gone(const std::string& vesselName) { return !sim::Host::Instance().FindVessel(vesselName); }

// These are globals that outlive a test, so links and records of the test before would otherwise
// still be there.
void EvaTest::SetUp() {
    std::memset(AirlockLinkTable, 0, sizeof AirlockLinkTable);
    nextLinkIndex = 0;
    std::memset(&crewRecordArea, 0, sizeof crewRecordArea);
}

void EvaTest::StartWith(const std::string& ships, sim::HostOptions options) {
    ASSERT_NO_FATAL_FAILURE(StartHost(options));
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + ships + "END_SHIPS\n"));
}

bool EvaTest::Key(const std::string& vessel, DWORD key) { return host().SendKey(Handle(vessel), key, true); }

std::string EvaTest::Hud(const std::string& vessel) { return host().HudText(Handle(vessel)); }

// Reads the roster from the block the vessel would save, in its order, so no access to the
// module's own crew manager is needed.
std::vector<std::string> EvaTest::Crew(const std::string& vessel) {
    std::vector<std::string> values;
    std::istringstream block(host().VesselBlock(Handle(vessel)));
    std::string key, value;
    for (std::string line; std::getline(block, line);) {
        std::istringstream words(line);
        if (words >> key >> value && key == "KOVICREW") values.push_back(value);
    }
    return values;
}

ExchangeRecord EvaTest::ReadRecord(const std::string& relative) {
    ExchangeRecord seen;
    std::string bytes = ReadFile(relative);
    // A file of any other size is not a record; the caller sees that by found, so it must be
    // checked before the fields.
    if (bytes.size() != sizeof seen.record) return seen;
    std::memcpy(&seen.record, bytes.data(), sizeof seen.record);
    seen.found = true;
    return seen;
}

void EvaTest::WriteRecord(const std::string& relative, const CrewTransferRecord& record) {
    WriteFile(relative, std::string(reinterpret_cast<const char*>(&record), sizeof record));
}

OBJHANDLE EvaTest::MakeWalker(const std::string& vesselName, int age, int pulse, int weight, bool asksToGoIn,
                              const std::string& beside) {
    CrewTransferRecord record = {};
    std::string recordName = vesselName;
    for (char& c : recordName)
        if (c == '_') c = ' ';
    std::strncpy(record.name, recordName.c_str(), sizeof record.name - 1);
    record.age = age;
    record.pulse = pulse;
    record.weight = weight;
    WriteRecord("config/Kovitmp.cfg", record);
    VESSELSTATUS status = {};
    Vessel(beside)->GetStatus(status);
    // The copied status may be that of a landed ship; 0 puts the new vessel in free flight, so
    // that it can be moved.
    status.status = 0;
    OBJHANDLE walker = oapiCreateVessel(vesselName.c_str(), "Kovi", status);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // null returned; callers must expect that.
    if (!walker) {
        ADD_FAILURE() << "the host refused " << vesselName;
        return nullptr;
    }
    Place(walker, VECTOR3{20, 0, 20}, beside);
    if (asksToGoIn) {
        EXPECT_TRUE(host().SendKey(walker, OAPI_KEY_E, true));
    }
    return walker;
}

OBJHANDLE EvaTest::MakeCrewVessel(const std::string& vesselName, const std::string& className,
                                  const std::vector<std::string>& parentIds, const VECTOR3& figures,
                                  const std::string& beside) {
    VESSELSTATUS status = {};
    Vessel(beside)->GetStatus(status);
    status.status = 0;
    OBJHANDLE made = oapiCreateVessel(vesselName.c_str(), className.c_str(), status);
    if (!made) {
        ADD_FAILURE() << "the host refused " << vesselName;
        return nullptr;
    }
    VESSEL* v = oapiGetVesselInterface(made);
    const VECTOR3 zero = {0, 0, 0};
    // Just a "K-Ov" point carries the figures, as its position; the others sit at the origin.
    for (const std::string& id : parentIds)
        v->CreateAttachment(true, id == "K-Ov" ? figures : zero, zero, zero, id.c_str(), false);
    Place(made, VECTOR3{20, 0, 20}, beside);
    return made;
}

void EvaTest::Place(OBJHANDLE vessel, const VECTOR3& local, const std::string& other) {
    EXPECT_TRUE(host().MoveTo(vessel, local, Handle(other)));
}

bool EvaTest::Dock(const std::string& a, const std::string& b) {
    std::string error;
    bool docked = host().Dock(Handle(a), 0, Handle(b), 0, &error);
    // Reports the host's reason here and still returns the result, so a test can stop itself with
    // ASSERT_TRUE.
    EXPECT_TRUE(docked) << error;
    return docked;
}

// Each step is 0.3 s of simulated time, so StepScan(2) passes 0.6 s.
void EvaTest::StepScan(int steps) {
    for (int i = 0; i < steps; ++i)
        host().Step(0.3);
}

VECTOR3 EvaTest::LocalPos(OBJHANDLE vessel, const std::string& frameOf) {
    VECTOR3 global, local;
    oapiGetGlobalPos(vessel, &global);
    Vessel(frameOf)->Global2Local(global, local);
    return local;
}

KinderCrewAddon::KinderCrewAddon() {
#if defined(_WIN32)
    _putenv_s("KOVI_KEEPS_CARRIER_POINTS", "1");
#else
    setenv("KOVI_KEEPS_CARRIER_POINTS", "1", 1);
#endif
}

// Runs also when a failed ASSERT leaves the test early, so the switch does not reach the next
// test.
KinderCrewAddon::~KinderCrewAddon() {
#if defined(_WIN32)
    // On Windows an empty value removes the variable, which matches unsetenv below.
    _putenv_s("KOVI_KEEPS_CARRIER_POINTS", "");
#else
    unsetenv("KOVI_KEEPS_CARRIER_POINTS");
#endif
}
