// Random sequences of what users do with two gate towers, two Landers and
// people on foot: keys, walks, asking to go in, docking, pairing through the
// PAX page, take-offs and landings, steps, saves and loads (also of older
// saves), and receivers that fill up or are deleted while a carrier is on its
// way. After every action each person is in exactly one place (a roster, a
// transfer in flight kept by its sender, a person on foot, or a carrier
// nobody keeps whose transfer file holds them), and no carrier waits longer
// than kCarrierBound.
//
// CREW_MOVES_RUNS, CREW_MOVES_ACTIONS and CREW_MOVES_FIRST_SEED raise the
// number of runs and actions for a long run by hand; CI runs the defaults.
#include "EvaWorld.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

constexpr int kDefaultRuns = 200;
constexpr int kDefaultActions = 40;
constexpr int kPeople = 22;
// The sender hands a person back after 1 s, a receiver resolves a carrier it
// has watched for 2 s; one scan interval and one step of slack on top.
constexpr double kCarrierBound = 2.0 + 0.3 + 0.3;

const char* const kShips[] = {"Gate1", "Gate2", "Lander1", "Lander2"};
constexpr int kShipCount = 4;
const int kLanderPads[] = {2, 3};
const DWORD kShipKeys[] = {OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_E, OAPI_KEY_E, OAPI_KEY_E, OAPI_KEY_ESCAPE, OAPI_KEY_S};

int EnvOr(const char* name, int fallback) {
    const char* text = std::getenv(name);
    int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

std::string NameOf(OBJHANDLE vessel) {
    char name[96] = {0};
    oapiGetObjectName(vessel, name, sizeof name);
    return name;
}

bool IsLander(const std::string& ship) { return ship.rfind("Lander", 0) == 0; }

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

// The name in a crew value "misc-name-age-pulse-weight".
std::string NameOfCrewValue(const std::string& value) {
    std::string rest = value.substr(value.find('-') + 1);
    return NameOfLabel(rest.substr(0, rest.find('-')));
}

struct Save {
    std::string text;
    std::set<std::string> people; // who exists in that world
};

class CrewMoves : public EvaTest {
  protected:
    void RunOnce(uint32_t seed);
    void StartRun();
    void Restart();
    void Act();
    void Check(uint32_t seed);
    // Where everybody is: name -> number of places holding them.
    std::map<std::string, int> Census();
    std::string Describe();

    // Lines of a vessel's saved block with this key: their values after the key.
    std::vector<std::string> BlockValues(OBJHANDLE vessel, const std::string& key);
    std::vector<OBJHANDLE> VesselsNamed(const char* prefix);
    std::vector<std::string> LiveShips();
    // Ships a carrier is on its way to.
    std::vector<std::string> Addressees();
    void LoadWorld(const Save& save, const char* outcome);
    void CountOutcomes(const std::map<std::string, std::string>& before);

    std::map<std::string, int> outcomes; // what the runs did, so the test shows it reached its paths
    std::vector<std::string> log;
    std::vector<Save> saves;          // of this run
    std::set<std::string> people;     // who exists now
    std::map<OBJHANDLE, double> seen; // carrier -> sim time it was first seen
    std::mt19937 random;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }
    template <typename T> const T& PickOf(const std::vector<T>& from) { return from[(size_t)Pick((int)from.size())]; }
};

void CrewMoves::Restart() {
    if (host().Running()) host().Stop();
    sim::HostOptions options;
    options.seed = (uint32_t)random();
    options.pluginsGiven = true;
    options.plugins = {"PaxGate"};
    options.displayRefresh = 1e9; // pages are drawn only on demand
    ASSERT_NO_FATAL_FAILURE(StartHost(options));
}

void CrewMoves::StartRun() {
    if (host().Running()) host().Stop();
    std::remove(Path("config/Kovitmp.cfg").c_str());
    std::remove(Path("config/KovitmpT.cfg").c_str());
    ASSERT_NO_FATAL_FAILURE(Restart());

    std::string crew[kShipCount];
    std::vector<int> onFoot;
    int seats[kShipCount] = {100, 100, 8, 8};
    people.clear();
    for (int i = 0; i < kPeople; ++i) {
        people.insert(PersonName(i));
        int place = Pick(kShipCount + 2); // Landers get more people, so that they fill up
        if (place >= kShipCount) place = 2 + place % 2;
        if (Chance(0.15) || seats[place] == 0) {
            onFoot.push_back(i);
            continue;
        }
        --seats[place];
        crew[place] += CrewLine(PersonMiscId(i), PersonName(i), 20 + i, 60 + i, 60 + i);
    }
    const std::string gate2 = "Gate2:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:4\n" + crew[1] + "END\n";
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + TowerBlock("Gate1", crew[0]) + gate2 +
                                         LanderBlock("Lander1", kLanderPads[0], crew[2]) +
                                         LanderBlock("Lander2", kLanderPads[1], crew[3]) + "END_SHIPS\n"));
    for (int i : onFoot) {
        std::string misc = PersonMiscId(i);
        std::string vesselName = "Kovi_" + (misc.empty() ? "" : misc + "-") + PersonName(i);
        MakeWalker(vesselName, 20 + i, 60 + i, 60 + i, Chance(0.5), kShips[Pick(kShipCount)]);
    }
}

std::vector<std::string> CrewMoves::BlockValues(OBJHANDLE vessel, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream block(host().VesselBlock(vessel));
    for (std::string line; std::getline(block, line);) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != key) continue;
        std::string rest;
        std::getline(words, rest);
        values.push_back(rest.substr(rest.find_first_not_of(' ')));
    }
    return values;
}

std::vector<OBJHANDLE> CrewMoves::VesselsNamed(const char* prefix) {
    std::vector<OBJHANDLE> found;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (NameOf(vessel).rfind(prefix, 0) == 0) found.push_back(vessel);
    }
    return found;
}

std::vector<std::string> CrewMoves::LiveShips() {
    std::vector<std::string> live;
    for (const char* ship : kShips)
        if (host().FindVessel(ship)) live.push_back(ship);
    return live;
}

std::vector<std::string> CrewMoves::Addressees() {
    std::vector<std::string> names;
    for (OBJHANDLE carrier : VesselsNamed("KoviT")) {
        std::string addressee = NameOf(carrier).substr(5);
        if (host().FindVessel(addressee)) names.push_back(addressee);
    }
    return names;
}

void CrewMoves::LoadWorld(const Save& save, const char* outcome) {
    ASSERT_NO_FATAL_FAILURE(LoadScenario(save.text));
    people = save.people;
    seen.clear();
    ++outcomes[outcome];
}

void CrewMoves::CountOutcomes(const std::map<std::string, std::string>& before) {
    static const char* const kinds[] = {"EVA OK",
                                        "Transfer to docked ship Ok",
                                        "EJECT OK",
                                        "entered into our ship",
                                        "was transfered to our ship",
                                        "is back aboard",
                                        "no seat left",
                                        "was stranded in",
                                        "held nobody known",
                                        "still waiting",
                                        "carrier for the docked ship still exists"};
    for (const auto& [ship, hud] : before) {
        if (!host().FindVessel(ship)) continue;
        std::string now = Hud(ship);
        if (now == hud) continue;
        for (const char* kind : kinds)
            if (now.find(kind) != std::string::npos) ++outcomes[kind];
    }
}

void CrewMoves::Act() {
    std::vector<std::string> ships = LiveShips();
    std::map<std::string, std::string> huds;
    for (const std::string& ship : ships)
        huds[ship] = Hud(ship);
    std::vector<std::string> landers;
    for (const std::string& ship : ships)
        if (IsLander(ship)) landers.push_back(ship);
    std::vector<std::string> addressees = Addressees();
    std::vector<std::string> busy = addressees; // ships a transfer in flight concerns
    for (const std::string& ship : ships)
        if (!BlockValues(Handle(ship), "KOVITRANSIT").empty()) busy.push_back(ship);
    std::vector<OBJHANDLE> walkers = VesselsNamed("Kovi_");
    std::ostringstream what;
    int kind = Pick(14);
    if (ships.empty()) kind = 13;
    if (kind <= 2) { // a key on a ship
        const std::string& ship = PickOf(ships);
        DWORD key = kShipKeys[Pick(7)];
        what << "key " << ship << " " << key;
        Key(ship, key);
    } else if (kind == 3 && !walkers.empty()) { // a walk into a box or away; often to a ship a transfer concerns
        OBJHANDLE walker = PickOf(walkers);
        std::string ship = !busy.empty() && Chance(0.6) ? PickOf(busy) : PickOf(ships);
        bool in = Chance(0.7);
        VECTOR3 local = in ? (IsLander(ship) ? VECTOR3{0.2, 1, 2} : VECTOR3{0.5, 1, -0.5}) : VECTOR3{8, 0, 8};
        what << "walk " << NameOf(walker) << (in ? " into " : " beside ") << ship;
        host().MoveTo(walker, local, Handle(ship));
    } else if (kind == 4 && !walkers.empty()) { // a person asks to go in
        OBJHANDLE walker = PickOf(walkers);
        what << "walker E " << NameOf(walker);
        host().SendKey(walker, OAPI_KEY_E, true);
    } else if (kind == 5 && ships.size() > 1) { // docking
        const std::string& a = PickOf(ships);
        const std::string& b = PickOf(ships);
        what << "dock " << a << " " << b;
        std::string error;
        if (a != b) host().Dock(Handle(a), 0, Handle(b), 0, &error);
    } else if (kind == 6) {
        const std::string& ship = PickOf(ships);
        what << "undock " << ship;
        host().Undock(Handle(ship), 0);
    } else if (kind == 7 && !landers.empty()) { // pairing through the PAX page of a ship at its gate
        const std::string& ship = PickOf(landers);
        what << "PAX button 5 on " << ship;
        host().OpenMfd(Handle(ship), sim::kLeftDisplay, "PAX");
        host().MfdButton(Handle(ship), sim::kLeftDisplay, 5);
        ++outcomes["PAX pressed"];
    } else if (kind == 8 && !landers.empty()) { // off the ground, often while a carrier is on its way to it
        std::string ship = PickOf(landers);
        for (const std::string& addressee : addressees)
            if (IsLander(addressee) && Chance(0.7)) ship = addressee;
        OBJHANDLE handle = Handle(ship);
        if (host().HeightAboveGround(handle) > 1.0) {
            what << "land " << ship;
            host().Land(handle, "Luna Port", ship == "Lander1" ? kLanderPads[0] : kLanderPads[1]);
        } else {
            what << "take off " << ship;
            host().TakeOff(handle, 50.0);
            for (const std::string& addressee : addressees)
                if (addressee == ship) ++outcomes["take-off while a carrier waits"];
        }
    } else if (kind == 9 && !addressees.empty() && Chance(0.4)) { // a receiver is deleted
        const std::string ship = PickOf(addressees);
        OBJHANDLE handle = Handle(ship);
        // A sender's person in flight is not lost with it here: that is the sender's own to resolve.
        if (!BlockValues(handle, "KOVITRANSIT").empty()) return;
        what << "delete receiver " << ship;
        for (const std::string& value : BlockValues(handle, "KOVICREW"))
            people.erase(NameOfCrewValue(value));
        oapiDeleteVessel(handle, nullptr);
        ++outcomes["receiver deleted"];
    } else if (kind == 10 && Chance(0.5)) { // save, then later load it, an older one, or the same in a new run
        saves.push_back(Save{host().ScenarioText(), people});
        if (saves.back().text.find("KOVITRANSIT") != std::string::npos) ++outcomes["saved while a carrier waits"];
        int choice = Pick(3);
        what << (choice == 0 ? "save" : choice == 1 ? "save, load" : "save, restart, load");
        if (choice == 2) {
            ASSERT_NO_FATAL_FAILURE(Restart());
        }
        if (choice > 0) {
            ASSERT_NO_FATAL_FAILURE(LoadWorld(saves.back(), choice == 1 ? "reload" : "restart"));
        }
        log.push_back(what.str());
        return;
    } else if (kind == 11 && !saves.empty() && Chance(0.5)) { // a save of this run, taken some actions ago
        // Often one taken while a carrier waited, whose transfer has completed since.
        std::vector<size_t> waiting;
        for (size_t i = 0; i < saves.size(); ++i)
            if (saves[i].text.find("KOVITRANSIT") != std::string::npos) waiting.push_back(i);
        size_t older = !waiting.empty() && Chance(0.6) ? PickOf(waiting) : (size_t)Pick((int)saves.size());
        what << "load older save " << older;
        if (saves[older].text.find("KOVITRANSIT") != std::string::npos) ++outcomes["older save with a carrier loaded"];
        ASSERT_NO_FATAL_FAILURE(LoadWorld(saves[older], "older save loaded"));
        log.push_back(what.str());
        return;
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
    std::map<std::string, int> places;
    std::set<std::string> kept; // carriers whose person a sender keeps
    std::vector<OBJHANDLE> carriers;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        std::string vesselName = NameOf(vessel);
        if (vesselName.rfind("KoviT", 0) == 0) {
            carriers.push_back(vessel);
        } else if (vesselName.rfind("Kovi_", 0) == 0) {
            ++places[NameOfLabel(vesselName.substr(5))];
        } else {
            for (const std::string& value : BlockValues(vessel, "KOVICREW"))
                ++places[NameOfCrewValue(value)];
            // "<carrier> <crew value> <ms>"
            for (const std::string& value : BlockValues(vessel, "KOVITRANSIT")) {
                std::istringstream words(value);
                std::string carrier, person;
                words >> carrier >> person;
                kept.insert(carrier);
                ++places[NameOfCrewValue(person)];
            }
        }
    }
    ExchangeRecord posted = ReadRecord("config/KovitmpT.cfg");
    for (OBJHANDLE carrier : carriers) {
        if (kept.count(NameOf(carrier)) || !posted.found) continue;
        VESSEL* v = oapiGetVesselInterface(carrier);
        DWORD points = v->AttachmentCount(true);
        VECTOR3 figures, dir, rot;
        v->GetAttachmentParams(v->GetAttachmentHandle(true, points - 1), figures, dir, rot);
        if ((int)figures.x == posted.record.age && (int)figures.y == posted.record.pulse &&
            (int)figures.z == posted.record.weight)
            ++places[NameOfLabel(std::string(posted.record.name).substr(5))];
    }
    return places;
}

std::string CrewMoves::Describe() {
    std::ostringstream text;
    for (const std::string& line : log)
        text << "  " << line << "\n";
    text << host().ScenarioText();
    return text.str();
}

void CrewMoves::Check(uint32_t seed) {
    std::map<std::string, int> places = Census();
    for (const std::string& person : people) {
        ASSERT_EQ(places[person], 1) << "seed " << seed << ": " << person << " after\n" << Describe();
    }
    ASSERT_EQ(places.size(), people.size()) << "seed " << seed << ": somebody unknown after\n" << Describe();

    double now = oapiGetSimTime();
    std::map<OBJHANDLE, double> still;
    for (OBJHANDLE carrier : VesselsNamed("KoviT")) {
        double since = seen.count(carrier) ? seen[carrier] : now;
        ASSERT_LE(now - since, kCarrierBound) << "seed " << seed << ": " << NameOf(carrier) << " unresolved after\n"
                                              << Describe();
        still[carrier] = since;
    }
    seen = still;
}

void CrewMoves::RunOnce(uint32_t seed) {
    random.seed(seed);
    log.clear();
    saves.clear();
    seen.clear();
    ASSERT_NO_FATAL_FAILURE(StartRun());
    int actions = EnvOr("CREW_MOVES_ACTIONS", kDefaultActions);
    for (int a = 0; a < actions; ++a) {
        ASSERT_NO_FATAL_FAILURE(Act());
        ASSERT_NO_FATAL_FAILURE(Check(seed));
        ++outcomes["actions"];
    }
}

TEST_F(CrewMoves, NobodyIsLostOrDoubledAndNoCarrierWaitsLong) {
    int runs = EnvOr("CREW_MOVES_RUNS", kDefaultRuns);
    uint32_t first = (uint32_t)EnvOr("CREW_MOVES_FIRST_SEED", 1);
    for (uint32_t seed = first; seed < first + (uint32_t)runs; ++seed) {
        ASSERT_NO_FATAL_FAILURE(RunOnce(seed));
    }
    std::printf("  %-42s %d\n", "runs", runs);
    for (const auto& [kind, count] : outcomes)
        std::printf("  %-42s %d\n", kind.c_str(), count);
    // Reached by the default run. A sender that is full when its person comes
    // back is seldom reached (TransitTest has it); the stranded carriers of a
    // sender that is gone are left to TransitTest too: no sender is deleted here.
    for (const char* kind :
         {"EVA OK", "Transfer to docked ship Ok", "EJECT OK", "entered into our ship", "was transfered to our ship",
          "is back aboard", "reload", "restart", "older save loaded", "saved while a carrier waits",
          "older save with a carrier loaded", "receiver deleted", "take-off while a carrier waits", "PAX pressed"})
        EXPECT_GE(outcomes[kind], 3) << "the runs seldom reach: " << kind;
}

} // namespace
