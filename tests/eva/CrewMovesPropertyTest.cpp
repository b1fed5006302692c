// Random sequences of what users do with a tower, two Landers and people on
// foot: keys, walks, asking to go in, docking, undocking, steps, saves and
// loads, a folder in place of an exchange file. Afterwards every person is
// in exactly one place: a roster, a person on foot, or a waiting carrier
// whose transfer file holds them.
#include "EvaWorld.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr int kRuns = 200;
constexpr int kActionsPerRun = 40;
constexpr int kPeople = 18;

const char* const kShips[] = {"Gate1", "Lander1", "Lander2"};
const DWORD kShipKeys[] = {OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_E, OAPI_KEY_E, OAPI_KEY_ESCAPE, OAPI_KEY_S};

std::string NameOf(OBJHANDLE vessel) {
    char name[96] = {0};
    oapiGetObjectName(vessel, name, sizeof name);
    return name;
}

std::string PersonName(int i) { return "P" + std::to_string(i); }
std::string PersonMiscId(int i) { return i % 3 == 0 ? "" : "C" + std::to_string(i); }

// The person's name in a label "misc id-name" or "name", '_' read as a space.
std::string NameOfLabel(std::string label) {
    size_t dash = label.find('-');
    if (dash != std::string::npos) label = label.substr(dash + 1);
    for (char& c : label)
        if (c == '_') c = ' ';
    return label;
}

class CrewMoves : public EvaTest {
  protected:
    void RunOnce(uint32_t seed);
    void StartRun();
    void Act();
    // Where everybody is: name -> number of places holding them.
    std::map<std::string, int> Census();
    std::string Describe();

    std::vector<OBJHANDLE> Walkers();
    void CountOutcomes(const std::string (&before)[3]);

    // What the runs did, so that the test shows it reached the paths it is about.
    std::map<std::string, int> outcomes;
    std::vector<std::string> log;
    std::mt19937 random;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }
};

void CrewMoves::StartRun() {
    if (host().Running()) host().Stop();
    std::remove(Path("config/Kovitmp.cfg").c_str()); // a file, or a folder left by the last run
    std::remove(Path("config/KovitmpT.cfg").c_str());
    sim::HostOptions options;
    options.seed = (uint32_t)random();
    ASSERT_NO_FATAL_FAILURE(StartHost(options));

    std::string crew[3];
    std::vector<int> onFoot;
    int landerSeats[3] = {100, 8, 8};
    for (int i = 0; i < kPeople; ++i) {
        int place = Pick(4);
        if (place < 3 && landerSeats[place] > 0) {
            --landerSeats[place];
            crew[place] += CrewLine(PersonMiscId(i), PersonName(i), 20 + i, 60 + i, 60 + i);
        } else {
            onFoot.push_back(i);
        }
    }
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + TowerBlock("Gate1", crew[0]) +
                                         LanderBlock("Lander1", 2, crew[1]) + LanderBlock("Lander2", 3, crew[2]) +
                                         "END_SHIPS\n"));
    for (int i : onFoot) {
        std::string misc = PersonMiscId(i);
        std::string vesselName = "Kovi_" + (misc.empty() ? "" : misc + "-") + PersonName(i);
        MakeWalker(vesselName, 20 + i, 60 + i, 60 + i, Chance(0.5), kShips[Pick(3)]);
    }
}

std::vector<OBJHANDLE> CrewMoves::Walkers() {
    std::vector<OBJHANDLE> walkers;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        char name[96] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        if (std::strncmp(name, "Kovi_", 5) == 0) walkers.push_back(vessel);
    }
    return walkers;
}

void CrewMoves::CountOutcomes(const std::string (&before)[3]) {
    const char* const kinds[] = {"EVA OK",
                                 "Transfer to docked ship Ok",
                                 "EJECT OK",
                                 "entered into our ship",
                                 "was transfered to our ship",
                                 "still waiting",
                                 "is not a regular file"};
    for (int s = 0; s < 3; ++s) {
        std::string now = Hud(kShips[s]);
        if (now == before[s]) continue;
        for (const char* kind : kinds)
            if (now.find(kind) != std::string::npos) ++outcomes[kind];
    }
}

void CrewMoves::Act() {
    std::string huds[3];
    for (int s = 0; s < 3; ++s)
        huds[s] = Hud(kShips[s]);
    std::ostringstream what;
    int kind = Pick(10);
    std::vector<OBJHANDLE> walkers = Walkers();
    if (kind <= 2) { // a key on a ship
        const char* ship = kShips[Pick(3)];
        DWORD key = kShipKeys[Pick(6)];
        what << "key " << ship << " " << key;
        Key(ship, key);
    } else if (kind == 3 && !walkers.empty()) { // a walk into a box or away
        OBJHANDLE walker = walkers[Pick((int)walkers.size())];
        const char* ship = kShips[Pick(3)];
        bool in = Chance(0.7);
        VECTOR3 local = in ? (ship[0] == 'G' ? VECTOR3{0.5, 1, -0.5} : VECTOR3{0.2, 1, 2}) : VECTOR3{8, 0, 8};
        what << "walk " << NameOf(walker) << (in ? " into " : " beside ") << ship;
        host().MoveTo(walker, local, Handle(ship));
    } else if (kind == 4 && !walkers.empty()) { // a person asks to go in
        OBJHANDLE walker = walkers[Pick((int)walkers.size())];
        what << "walker E " << NameOf(walker);
        host().SendKey(walker, OAPI_KEY_E, true);
    } else if (kind == 5) { // docking
        int a = Pick(3), b = (a + 1 + Pick(2)) % 3;
        what << "dock " << kShips[a] << " " << kShips[b];
        std::string error;
        host().Dock(Handle(kShips[a]), 0, Handle(kShips[b]), 0, &error);
    } else if (kind == 6) {
        const char* ship = kShips[Pick(3)];
        what << "undock " << ship;
        host().Undock(Handle(ship), 0);
    } else if (kind == 7 && Chance(0.3)) { // save, then load, in the running host or in a new run
        std::string saved = host().ScenarioText();
        bool restart = Chance(0.5);
        what << (restart ? "save, restart, load" : "save, load");
        if (restart) {
            host().Stop();
            sim::HostOptions options;
            ASSERT_NO_FATAL_FAILURE(StartHost(options));
        }
        ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
        ++outcomes[restart ? "restart" : "reload"];
        log.push_back(what.str());
        return;
    } else if (kind == 8 && Chance(0.2)) { // a folder takes an absent exchange file's place, or goes again
        const char* file = Chance(0.5) ? "config/Kovitmp.cfg" : "config/KovitmpT.cfg";
        struct stat st;
        if (stat(Path(file).c_str(), &st) != 0) {
            what << "folder " << file;
            mkdir(Path(file).c_str(), 0755);
        } else if (S_ISDIR(st.st_mode)) {
            what << "no folder " << file;
            rmdir(Path(file).c_str());
        }
    } else { // time passes
        const double steps[] = {0.05, 0.125, 0.2, 0.3};
        double dt = steps[Pick(4)];
        int count = 1 + Pick(4);
        what << "step " << dt << " x" << count;
        for (int i = 0; i < count; ++i)
            host().Step(dt);
    }
    log.push_back(what.str());
    CountOutcomes(huds);
}

std::map<std::string, int> CrewMoves::Census() {
    std::map<std::string, int> seen;
    bool carrierWaiting = false;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        char name[96] = {0};
        oapiGetObjectName(vessel, name, sizeof name);
        std::string vesselName = name;
        if (vesselName.rfind("KoviT", 0) == 0) {
            carrierWaiting = true;
        } else if (vesselName.rfind("Kovi_", 0) == 0) {
            ++seen[NameOfLabel(vesselName.substr(5))];
        } else {
            for (const std::string& value : Crew(vesselName)) {
                // misc-name-age-pulse-weight
                std::string rest = value.substr(value.find('-') + 1);
                ++seen[NameOfLabel(rest.substr(0, rest.find('-')))];
            }
        }
    }
    ExchangeRecord pending = ReadRecord("config/KovitmpT.cfg");
    if (carrierWaiting && pending.found) ++seen[NameOfLabel(std::string(pending.record.name).substr(5))];
    return seen;
}

std::string CrewMoves::Describe() {
    std::ostringstream text;
    for (const std::string& line : log)
        text << "  " << line << "\n";
    text << host().ScenarioText();
    return text.str();
}

void CrewMoves::RunOnce(uint32_t seed) {
    random.seed(seed);
    log.clear();
    ASSERT_NO_FATAL_FAILURE(StartRun());
    for (int a = 0; a < kActionsPerRun; ++a) {
        ASSERT_NO_FATAL_FAILURE(Act());
        std::map<std::string, int> seen = Census();
        for (int i = 0; i < kPeople; ++i) {
            ASSERT_EQ(seen[PersonName(i)], 1) << "seed " << seed << ": " << PersonName(i) << " after\n" << Describe();
        }
        ASSERT_EQ(seen.size(), (size_t)kPeople) << "seed " << seed << ": somebody unknown after\n" << Describe();
    }
}

TEST_F(CrewMoves, NobodyIsLostOrDoubled) {
    for (uint32_t seed = 1; seed <= kRuns; ++seed) {
        ASSERT_NO_FATAL_FAILURE(RunOnce(seed));
    }
    for (const char* kind :
         {"EVA OK", "Transfer to docked ship Ok", "EJECT OK", "entered into our ship", "was transfered to our ship",
          "still waiting", "is not a regular file", "reload", "restart"}) {
        EXPECT_GE(outcomes[kind], 10) << "the runs seldom reach: " << kind;
        std::printf("  %-28s %d\n", kind, outcomes[kind]);
    }
}

} // namespace
