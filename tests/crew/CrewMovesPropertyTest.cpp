// Random sequences of what users do with two gate towers, two Landers and
// people on foot: keys, walks, asking to go in, docking, pairing through the
// PAX page, take-offs and landings, steps, saves and loads (also of older
// saves, some edited by hand), receivers that fill up or are deleted while a
// carrier is on its way, senders deleted while their person is in flight, and
// a folder in place of an exchange file. Pairs of people share age, pulse and
// weight. After every action each person is in exactly one place (a roster, a
// person on foot, or a carrier: kept by its sender or by a ship that looks
// after its hand-over, or whose transfer file holds them), nobody transferred
// arrives at a ship they were not sent to, and no carrier waits longer than
// kCarrierBound.
//
// CREW_MOVES_RUNS, CREW_MOVES_ACTIONS and CREW_MOVES_FIRST_SEED raise the
// number of runs and actions for a long run by hand; CI runs the defaults.
// CREW_MOVES_TRACE prints the ships' crew lines, the carriers and the
// transfer file after every action of a run beside couriers.
#include "EvaWorld.h"
#include "crew/CrewLimits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr int kDefaultRuns = 200;
constexpr int kDefaultActions = 40;
// Sequences of up to four actions take a minute and a half in the plain
// build; under the sanitizers and Wine, where a step costs many times more,
// the default goes one or two actions less deep.
#if defined(_WIN32)
constexpr int kDefaultDepth = 2;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultDepth = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kDefaultDepth = 3;
#else
constexpr int kDefaultDepth = 4;
#endif
#else
constexpr int kDefaultDepth = 4;
#endif
constexpr int kPeople = 22;
// The sender hands a person back after 1 s; a ship that takes over the
// hand-over of a deleted sender, within that second, resolves it after 1 s
// more; a receiver resolves a carrier it has watched for 2 s. One scan
// interval and one step of slack on top.
constexpr double kCarrierBound = 2.0 + 0.3 + 0.3;
// With long steps the bounds are counted in steps: a sender gives up after
// three of its steps, a watcher after five of its scans; a few steps of slack.
constexpr int kCarrierStepBound = 8;
// A watcher resolves a carrier after six of its scans at most, and a scan
// comes due only once more than 0.25 s of steps have passed: with short
// steps the scans bound it, not the steps. Counted as scan intervals of the
// world's steps, with two of slack (a ship's scans may be one interval off
// the world's count, and its watch begins at a scan).
constexpr int kCarrierScanBound = kStrandedElsewhereScans + 2;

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
// The courier ships of another author (peer/) that the runs beside couriers add.
bool IsCourier(const std::string& ship) { return ship.rfind("Cour", 0) == 0; }
// A ship whose airlock is at its hatch, as a Lander's, and that lands on a pad of its own.
bool HasHatch(const std::string& ship) { return IsLander(ship) || IsCourier(ship); }
int PadOf(const std::string& ship) {
    return ship == "Lander1" ? kLanderPads[0] : ship == "Lander2" ? kLanderPads[1] : ship == "Cour1" ? 1 : 4;
}

std::string PersonName(int i) { return "P" + std::to_string(i); }
std::string PersonMiscId(int i) { return i % 3 == 0 ? "" : "C" + std::to_string(i); }
// Age, pulse and weight are 20, 60 and 60 plus this: P0 and P11 are alike, and so on.
int PersonFigure(int i) { return i % 11; }

// The person of a report "misc \"name\" aged N was transfered to our ship", else empty.
std::string TransferredIn(const std::string& hud) {
    if (hud.find("was transfered to our ship") == std::string::npos) return "";
    size_t open = hud.find('"');
    size_t close = open == std::string::npos ? open : hud.find('"', open + 1);
    return close == std::string::npos ? "" : hud.substr(open + 1, close - open - 1);
}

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
    // The exhaustive run: a small fixed world and an alphabet of actions.
    void StartSmallWorld();
    // Beside courier ships of another author (peer/): the world, its actions, one run.
    struct CourierRun;
    void StartCourierWorld(bool couriersOnly, uint32_t seed);
    void DoCourierAction(int action);
    void RunBesideCouriers(const std::vector<int>& sequence, bool couriersOnly, uint32_t seed, CourierRun& run);
    void CompareWithCouriersAlone(const std::vector<int>& sequence, uint32_t seed, struct CourierTally& tally);
    // The exhaustive and the random runs beside couriers, held to the rules given (CourierRule).
    void EveryCourierSequence(int rules);
    void RandomCourierRuns(int rules);
    // The shortest sequence found by dropping moves while this project's
    // ships still lose or double somebody they held (CREW_COURIER_SHRINK).
    std::vector<int> ShrinkCourierSequence(std::vector<int> sequence, uint32_t seed);
    std::map<std::string, std::multiset<std::string>> Rosters();
    // Who is not exactly once, and anybody unknown, as text; "" when all is well.
    std::string Faults();
    // People a roster or an in-flight line of this project's ships (towers, Landers) holds.
    std::set<std::string> ProjectHeld();
    // A person in flight from one of this project's ships: who sent them in which carrier.
    struct Flight {
        std::string sender, carrier;
        bool scannable = false; // a step has run since the send with the addressee's airlock open
        bool removed = false;   // other code removed its carrier, after those steps
    };
    std::map<std::string, Flight> ProjectFlights();
    bool SenderCannotTellRemovalFromIntake(const std::string& person, const Flight& flight);
    void DoAction(int action);
    void DeleteShip(const std::string& ship);
    void RunSequence(const std::vector<int>& sequence);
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
    // Edits a save as a user might by hand, keeping everybody once: a second
    // "KOVITRANSIT" line moved into another sender's block, a line that names
    // no carrier (its carrier gone from the save), a transit line put before
    // the crew lines, or a crew line the loader cannot read (its person then
    // held in that line for good). What was done, or null.
    const char* HandEdit(std::string& text);
    // The only carrier, when its sender's transfer line names it and the
    // transfer file holds its record: removing it leaves the person to the sender.
    OBJHANDLE LoneCarrierSentAndPosted();
    void CountOutcomes(const std::map<std::string, std::string>& before);
    // A person aboard a roster, and in flight in no ship's line, has ended
    // their journey: a courier that took them in sends them on without any
    // line of ours, so their old route no longer says where they may arrive.
    void EndJourneys();
    // Who is in flight to which ship, from the senders' and keepers' lines.
    void NoteAddressees();
    // Lines of a vessel's block that hold a person in flight: "<carrier> <crew value> <ms>".
    std::vector<std::string> InFlightValues(OBJHANDLE vessel);

    // Runs beside couriers: Cour1 and Cour2 join the world; only the people
    // this project's ships hold must stay exactly once (couriers lose people
    // by themselves), and only carriers of this project's ships are bounded.
    bool withCouriers = false;
    bool rearranged = false;             // the courier world's other docking
    std::set<std::string> heldBefore;    // held by this project's ships at the last check
    bool worldReplaced = false;          // a load since the last check
    std::map<std::string, int> outcomes; // what the runs did, so the test shows it reached its paths
    std::vector<std::string> log;
    std::vector<Save> saves;            // of this run
    std::set<std::string> people;       // who exists now
    std::map<OBJHANDLE, double> seen;   // carrier -> sim time it was first seen
    std::map<OBJHANDLE, long> seenStep; // carrier -> steps taken when it was first seen
    std::map<OBJHANDLE, long> seenScan; // carrier -> scan intervals passed when it was first seen
    long stepsTaken = 0;
    long scanIntervals = 0; // of the world's steps, as a scan timer counts them (due past 0.25 s)
    double scanClock = 0.0;
    void StepWorld(double dt) {
        host().Step(dt);
        ++stepsTaken;
        scanClock += dt;
        if (scanClock > 0.25) {
            ++scanIntervals;
            scanClock = 0.0;
        }
    }
    std::map<std::string, std::string> sentTo; // person in flight -> the ship their carrier is addressed to
    std::string misrouted;                     // a person who arrived where they were not sent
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
    std::remove(Path("config/Kovitmp.cfg").c_str()); // a file, or a folder left by the last run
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
        int f = PersonFigure(i);
        crew[place] += CrewLine(PersonMiscId(i), PersonName(i), 20 + f, 60 + f, 60 + f);
    }
    const std::string gate2 = "Gate2:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:4\n" + crew[1] + "END\n";
    std::string couriers;
    if (withCouriers) {
        std::string courierCrew[2];
        for (int i = kPeople; i < kPeople + 4; ++i) {
            people.insert(PersonName(i));
            int f = PersonFigure(i);
            courierCrew[(i - kPeople) / 2] += CrewLine(PersonMiscId(i), PersonName(i), 20 + f, 60 + f, 60 + f);
        }
        couriers = PlainBlock("Cour1", "Courier", PadOf("Cour1"), courierCrew[0]) +
                   PlainBlock("Cour2", "Courier2", PadOf("Cour2"), courierCrew[1]);
    }
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\n" + TowerBlock("Gate1", crew[0]) + gate2 +
                                         LanderBlock("Lander1", kLanderPads[0], crew[2]) +
                                         LanderBlock("Lander2", kLanderPads[1], crew[3]) + couriers + "END_SHIPS\n"));
    for (int i : onFoot) {
        std::string misc = PersonMiscId(i);
        std::string vesselName = "Kovi_" + (misc.empty() ? "" : misc + "-") + PersonName(i);
        int f = PersonFigure(i);
        MakeWalker(vesselName, 20 + f, 60 + f, 60 + f, Chance(0.5), kShips[Pick(kShipCount)]);
    }
    heldBefore = ProjectHeld();
    worldReplaced = false;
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

std::vector<std::string> CrewMoves::InFlightValues(OBJHANDLE vessel) {
    std::vector<std::string> values = BlockValues(vessel, "KOVITRANSIT");
    for (const std::string& value : BlockValues(vessel, "KOVIKEPT"))
        values.push_back(value);
    return values;
}

void CrewMoves::NoteAddressees() {
    for (const std::string& ship : LiveShips()) {
        for (const std::string& value : InFlightValues(Handle(ship))) {
            std::istringstream words(value);
            std::string carrier, person;
            words >> carrier >> person;
            sentTo[NameOfCrewValue(person)] = carrier.substr(5);
        }
    }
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
    if (withCouriers)
        for (const char* ship : {"Cour1", "Cour2"})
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
    worldReplaced = true;
    seen.clear();
    seenStep.clear();
    seenScan.clear();
    sentTo.clear();
    ++outcomes[outcome];
}

OBJHANDLE CrewMoves::LoneCarrierSentAndPosted() {
    std::vector<OBJHANDLE> carriers = VesselsNamed("KoviT");
    ExchangeRecord posted = ReadRecord("config/KovitmpT.cfg");
    if (carriers.size() != 1 || !posted.found) return nullptr;
    VESSEL* v = oapiGetVesselInterface(carriers[0]);
    DWORD points = v->AttachmentCount(true);
    if (points == 0) return nullptr;
    VECTOR3 figures, dir, rot;
    v->GetAttachmentParams(v->GetAttachmentHandle(true, points - 1), figures, dir, rot);
    if ((int)figures.x != posted.record.age || (int)figures.y != posted.record.pulse ||
        (int)figures.z != posted.record.weight)
        return nullptr;
    for (const std::string& ship : LiveShips())
        for (const std::string& value : BlockValues(Handle(ship), "KOVITRANSIT"))
            if (value.rfind(NameOf(carriers[0]) + " ", 0) == 0) return carriers[0];
    return nullptr;
}

const char* CrewMoves::HandEdit(std::string& text) {
    size_t transit = text.find("  KOVITRANSIT ");
    if (transit != std::string::npos && Chance(0.7)) { // the last round's format: another ship kept a copy
        std::string line = text.substr(transit, text.find('\n', transit) + 1 - transit);
        size_t blockEnd = text.find("\nEND\n");
        line.replace(line.find("KOVITRANSIT"), 11, "KOVIKEPT");
        text.insert(blockEnd + 1, line);
        return "kept copy of the last round";
    }
    if (Chance(0.2)) {
        std::vector<size_t> crew; // where each crew line's age starts
        for (size_t at = text.find("  KOVICREW "); at != std::string::npos; at = text.find("  KOVICREW ", at + 1)) {
            size_t second = text.find('-', text.find('-', at) + 1);
            if (second < text.find('\n', at)) crew.push_back(second + 1);
        }
        if (crew.empty()) return nullptr;
        text.insert(PickOf(crew), "99"); // an age of four digits or more: out of range
        return "crew line made unreadable";
    }
    std::vector<size_t> lines; // where each "  KOVITRANSIT" line starts
    for (size_t at = text.find("  KOVITRANSIT "); at != std::string::npos; at = text.find("  KOVITRANSIT ", at + 1))
        lines.push_back(at);
    if (lines.empty()) return nullptr;
    auto lineAt = [&](size_t at) { return text.substr(at, text.find('\n', at) + 1 - at); };
    if (lines.size() >= 2) {
        std::string moved = lineAt(lines[1]);
        text.erase(lines[1], moved.size());
        text.insert(lines[0], moved);
        return "two transit lines in one block";
    }
    std::string line = lineAt(lines[0]);
    size_t firstCrew = text.rfind("  KOVICREW ", lines[0]);
    size_t block = text.rfind("\nEND\n", lines[0]);
    if (Chance(0.3) && firstCrew != std::string::npos && (block == std::string::npos || firstCrew > block)) {
        while (true) { // the block's first crew line
            size_t before = text.rfind("  KOVICREW ", firstCrew - 1);
            if (before == std::string::npos || (block != std::string::npos && before < block)) break;
            firstCrew = before;
        }
        text.erase(lines[0], line.size());
        text.insert(firstCrew, line);
        return "transit line before the crew lines";
    }
    std::istringstream words(line);
    std::string key, carrier;
    words >> key >> carrier;
    if (carrier.rfind("KoviT", 0) != 0 || text.find("\n" + carrier + ":") == std::string::npos) return nullptr;
    text.replace(lines[0] + line.find(carrier), 5, ""); // the carrier name without "KoviT"
    size_t carrierBlock = text.find("\n" + carrier + ":");
    text.erase(carrierBlock + 1, text.find("\nEND\n", carrierBlock) + 5 - (carrierBlock + 1));
    return "transit line without a carrier";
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
                                        "carrier for the docked ship still exists",
                                        "same age, pulse and weight",
                                        "is not a regular file",
                                        "not understood or found no seat"};
    for (const auto& [ship, hud] : before) {
        if (!host().FindVessel(ship)) continue;
        std::string now = Hud(ship);
        if (now == hud) continue;
        std::string arrived = TransferredIn(now);
        auto sent = sentTo.find(arrived);
        if (sent != sentTo.end() && sent->second != ship && misrouted.empty())
            misrouted = arrived + " arrived in " + ship + ", sent to " + sent->second;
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
        if (HasHatch(ship)) landers.push_back(ship);
    std::vector<std::string> addressees = Addressees();
    std::vector<std::string> busy = addressees; // ships a transfer in flight concerns
    for (const std::string& ship : ships)
        if (!InFlightValues(Handle(ship)).empty()) busy.push_back(ship);
    NoteAddressees();
    std::vector<OBJHANDLE> walkers = VesselsNamed("Kovi_");
    std::ostringstream what;
    int kind = Pick(14);
    if (ships.empty()) kind = 13;
    if (kind <= 2) { // a key on a ship
        const std::string& ship = PickOf(ships);
        // A courier now and then opens or closes its airlock (O).
        DWORD key = withCouriers && IsCourier(ship) && Chance(0.15) ? OAPI_KEY_O : kShipKeys[Pick(7)];
        what << "key " << ship << " " << key;
        Key(ship, key);
    } else if (kind == 3 && !walkers.empty()) { // a walk into a box or away; often to a ship a transfer concerns
        OBJHANDLE walker = PickOf(walkers);
        std::string ship = !busy.empty() && Chance(0.6) ? PickOf(busy) : PickOf(ships);
        bool in = Chance(0.7);
        VECTOR3 local = in ? (HasHatch(ship) ? VECTOR3{0.2, 1, 2} : VECTOR3{0.5, 1, -0.5}) : VECTOR3{8, 0, 8};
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
            if (HasHatch(addressee) && Chance(0.7)) ship = addressee;
        OBJHANDLE handle = Handle(ship);
        if (host().HeightAboveGround(handle) > 1.0) {
            what << "land " << ship;
            host().Land(handle, "Luna Port", PadOf(ship));
        } else {
            what << "take off " << ship;
            host().TakeOff(handle, 50.0);
            for (const std::string& addressee : addressees)
                if (addressee == ship) ++outcomes["take-off while a carrier waits"];
        }
    } else if (kind == 9 && Chance(0.2) && LoneCarrierSentAndPosted()) { // removed by hand, not taken in
        OBJHANDLE carrier = LoneCarrierSentAndPosted();
        what << "delete carrier " << NameOf(carrier);
        oapiDeleteVessel(carrier, nullptr);
        ++outcomes["carrier removed in flight"];
    } else if (kind == 9 && !busy.empty() && Chance(0.4)) { // a receiver or a sender is deleted
        const std::string ship = PickOf(busy);
        bool sender = !InFlightValues(Handle(ship)).empty();
        what << (sender ? "delete sender " : "delete receiver ") << ship;
        DeleteShip(ship);
        ++outcomes[sender ? "sender deleted" : "receiver deleted"];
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
        Save save = saves[older];
        if (Chance(0.6)) {
            const char* edit = HandEdit(save.text);
            if (edit) {
                what << ", " << edit;
                ++outcomes[edit];
            }
        }
        ASSERT_NO_FATAL_FAILURE(LoadWorld(save, "older save loaded"));
        log.push_back(what.str());
        return;
    } else if (kind == 12 && Chance(0.3)) { // a folder takes an absent exchange file's place, or goes again
        const char* file = Chance(0.5) ? "config/Kovitmp.cfg" : "config/KovitmpT.cfg";
        struct stat st;
        if (stat(Path(file).c_str(), &st) != 0) {
            what << "folder " << file;
            std::error_code ec;
            std::filesystem::create_directory(Path(file), ec);
        } else if (S_ISDIR(st.st_mode)) {
            what << "no folder " << file;
            rmdir(Path(file).c_str());
        }
    } else { // time passes
        // Short steps, and now and then the long ones of time acceleration.
        const double steps[] = {0.05, 0.125, 0.2, 0.3, 0.01, 1.0, 1.67, 5.0, 20.0};
        double dt = Chance(0.8) ? steps[Pick(5)] : steps[5 + Pick(4)];
        int count = 1 + Pick(4);
        what << "step " << dt << " x" << count;
        if (dt > 1.0) ++outcomes["long step"];
        for (int i = 0; i < count; ++i)
            StepWorld(dt);
    }
    log.push_back(what.str());
    CountOutcomes(huds);
    EndJourneys();
}

void CrewMoves::EndJourneys() {
    std::set<std::string> aboard, inFlight;
    for (const std::string& ship : LiveShips()) {
        for (const std::string& value : BlockValues(Handle(ship), "KOVICREW"))
            aboard.insert(NameOfCrewValue(value));
        for (const std::string& value : InFlightValues(Handle(ship))) {
            std::istringstream words(value);
            std::string carrier, person;
            words >> carrier >> person;
            inFlight.insert(NameOfCrewValue(person));
        }
    }
    for (auto route = sentTo.begin(); route != sentTo.end();)
        route = aboard.count(route->first) && !inFlight.count(route->first) ? sentTo.erase(route) : std::next(route);
}

void CrewMoves::DeleteShip(const std::string& ship) {
    OBJHANDLE handle = Handle(ship);
    // Its crew goes with it; a person it keeps in flight does not.
    for (const std::string& value : BlockValues(handle, "KOVICREW"))
        people.erase(NameOfCrewValue(value));
    // A person it keeps in flight steps out on foot. When the crew add-on's
    // file cannot be written (a folder in its place), one whose carrier still
    // waits stays in it, with the transfer file, for a watcher; one whose
    // carrier is gone is lost.
    struct stat evaFile;
    if (stat(Path("config/Kovitmp.cfg").c_str(), &evaFile) == 0 && S_ISDIR(evaFile.st_mode))
        for (const std::string& value : BlockValues(handle, "KOVITRANSIT")) {
            std::istringstream words(value);
            std::string carrier, person;
            words >> carrier >> person;
            if (!host().FindVessel(carrier)) people.erase(NameOfCrewValue(person));
        }
    oapiDeleteVessel(handle, nullptr);
}

std::map<std::string, int> CrewMoves::Census() {
    std::map<std::string, int> places;
    // A carrier is one place, whoever keeps its person: its sender, a ship
    // that looks after its hand-over, or the transfer file.
    std::map<std::string, std::set<std::string>> inCarrier;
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
            for (const std::string& value : InFlightValues(vessel)) {
                std::istringstream words(value);
                std::string carrier, person;
                words >> carrier >> person;
                inCarrier[carrier].insert(NameOfCrewValue(person));
            }
        }
    }
    ExchangeRecord posted = ReadRecord("config/KovitmpT.cfg");
    for (OBJHANDLE carrier : carriers) {
        if (inCarrier.count(NameOf(carrier)) || !posted.found) continue;
        VESSEL* v = oapiGetVesselInterface(carrier);
        DWORD points = v->AttachmentCount(true);
        VECTOR3 figures, dir, rot;
        v->GetAttachmentParams(v->GetAttachmentHandle(true, points - 1), figures, dir, rot);
        if ((int)figures.x == posted.record.age && (int)figures.y == posted.record.pulse &&
            (int)figures.z == posted.record.weight)
            inCarrier[NameOf(carrier)].insert(NameOfLabel(std::string(posted.record.name).substr(5)));
    }
    for (const auto& [carrier, held] : inCarrier)
        for (const std::string& person : held)
            ++places[person];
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
    if (withCouriers) {
        if (!worldReplaced)
            for (const std::string& person : heldBefore) {
                if (!people.count(person)) continue; // went with a deleted ship
                ASSERT_EQ(places[person], 1)
                    << "seed " << seed << ": " << person << ", held by this project's ships, after\n"
                    << Describe();
            }
        heldBefore = ProjectHeld();
        worldReplaced = false;
    } else {
        for (const std::string& person : people) {
            ASSERT_EQ(places[person], 1) << "seed " << seed << ": " << person << " after\n" << Describe();
        }
        ASSERT_EQ(places.size(), people.size()) << "seed " << seed << ": somebody unknown after\n" << Describe();
    }
    ASSERT_EQ(misrouted, "") << "seed " << seed << " after\n" << Describe();
    ASSERT_EQ(host().BadHandleCount(), 0) << "seed " << seed << ": a stale or foreign handle after\n" << Describe();

    double now = oapiGetSimTime();
    std::map<OBJHANDLE, double> still;
    std::map<OBJHANDLE, long> stillStep, stillScan;
    std::set<std::string> projectCarriers; // named in a project ship's in-flight line
    if (withCouriers)
        for (const std::string& ship : LiveShips())
            for (const std::string& value : InFlightValues(Handle(ship)))
                projectCarriers.insert(value.substr(0, value.find(' ')));
    for (OBJHANDLE carrier : VesselsNamed("KoviT")) {
        // Beside couriers, a carrier between couriers may stand as long as they let it.
        if (withCouriers && !projectCarriers.count(NameOf(carrier)) && IsCourier(NameOf(carrier).substr(5))) continue;
        double since = seen.count(carrier) ? seen[carrier] : now;
        long sinceStep = seenStep.count(carrier) ? seenStep[carrier] : stepsTaken;
        long sinceScan = seenScan.count(carrier) ? seenScan[carrier] : scanIntervals;
        // A person who can only step out on foot waits while the crew add-on's file cannot be written.
        struct stat evaFile;
        bool evaBlocked = stat(Path("config/Kovitmp.cfg").c_str(), &evaFile) == 0 && S_ISDIR(evaFile.st_mode);
        if (evaBlocked) {
            since = now;
            sinceStep = stepsTaken;
            sinceScan = scanIntervals;
        }
        bool overdue = now - since > kCarrierBound && stepsTaken - sinceStep > kCarrierStepBound &&
                       scanIntervals - sinceScan > kCarrierScanBound;
        ASSERT_FALSE(overdue) << "seed " << seed << ": " << NameOf(carrier) << " unresolved after\n" << Describe();
        still[carrier] = since;
        stillStep[carrier] = sinceStep;
        stillScan[carrier] = sinceScan;
    }
    seen = still;
    seenStep = stillStep;
    seenScan = stillScan;
}

void CrewMoves::RunOnce(uint32_t seed) {
    random.seed(seed);
    log.clear();
    saves.clear();
    seen.clear();
    seenStep.clear();
    seenScan.clear();
    sentTo.clear();
    misrouted.clear();
    ASSERT_NO_FATAL_FAILURE(StartRun());
    int actions = EnvOr("CREW_MOVES_ACTIONS", kDefaultActions);
    for (int a = 0; a < actions; ++a) {
        ASSERT_NO_FATAL_FAILURE(Act());
        if (withCouriers && std::getenv("CREW_MOVES_TRACE")) {
            std::istringstream lines(host().ScenarioText());
            std::printf("--- %s file=%s\n", log.empty() ? "" : log.back().c_str(),
                        ReadRecord("config/KovitmpT.cfg").found ? ReadRecord("config/KovitmpT.cfg").record.name : "-");
            for (std::string line; std::getline(lines, line);)
                if ((line.find(':') != std::string::npos && line[0] != ' ' && line[0] != ';') ||
                    line.find("KOVI") != std::string::npos)
                    std::printf("%s\n", line.c_str());
        }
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
    // back, and hand-edited saves, are seldom reached (TransitTest has them).
    for (const char* kind : {"EVA OK", "Transfer to docked ship Ok", "EJECT OK", "entered into our ship",
                             "was transfered to our ship", "is back aboard", "reload", "restart", "older save loaded",
                             "saved while a carrier waits", "older save with a carrier loaded", "receiver deleted",
                             "sender deleted", "take-off while a carrier waits", "PAX pressed", "is not a regular file",
                             "carrier removed in flight", "long step", "kept copy of the last round"})
        EXPECT_GE(outcomes[kind], 3) << "the runs seldom reach: " << kind;
}

// The same runs with two courier ships (Cour1, Cour2) in the world: whatever
// the couriers do, nobody this project's ships hold is lost or doubled, and
// their carriers and those addressed to them keep the bound.
TEST_F(CrewMoves, NobodyOfThisProjectsShipsIsLostBesideCouriers) {
    withCouriers = true;
    int runs = EnvOr("CREW_MOVES_RUNS", kDefaultRuns);
    uint32_t first = (uint32_t)EnvOr("CREW_MOVES_FIRST_SEED", 1);
    for (uint32_t seed = first; seed < first + (uint32_t)runs; ++seed) {
        ASSERT_NO_FATAL_FAILURE(RunOnce(seed));
    }
    std::printf("  %-42s %d\n", "runs", runs);
    for (const auto& [kind, count] : outcomes)
        std::printf("  %-42s %d\n", kind.c_str(), count);
}

// ---- Every short sequence ---------------------------------------------------

// Gate1 (two people) docked to Lander1 (one), Gate2, a second tower of the
// module (one), docked to Lander2 (none); nobody on foot.
void CrewMoves::StartSmallWorld() {
    if (host().Running()) host().Stop();
    std::remove(Path("config/Kovitmp.cfg").c_str());
    std::remove(Path("config/KovitmpT.cfg").c_str());
    ASSERT_NO_FATAL_FAILURE(Restart());
    const std::string gate2 =
        "Gate2:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:4\n" + CrewLine("", "P2", 22, 62, 62) + "END\n";
    ASSERT_NO_FATAL_FAILURE(LoadScenario(
        "BEGIN_SHIPS\n" + TowerBlock("Gate1", CrewLine("C0", "P0", 20, 60, 60) + CrewLine("", "P1", 21, 61, 61)) +
        gate2 + LanderBlock("Lander1", kLanderPads[0], CrewLine("C3", "P3", 23, 63, 63)) +
        LanderBlock("Lander2", kLanderPads[1], "") + "END_SHIPS\n"));
    std::string error;
    ASSERT_TRUE(host().Dock(Handle("Gate1"), 0, Handle("Lander1"), 0, &error)) << error;
    ASSERT_TRUE(host().Dock(Handle("Gate2"), 0, Handle("Lander2"), 0, &error)) << error;
    people = {"P0", "P1", "P2", "P3"};
}

enum SmallAction {
    kSendGate1,   // Gate1 -> Lander1
    kSendLander1, // Lander1 -> Gate1
    kSendGate2,   // Gate2 -> Lander2, across Gate1's transfers
    kEject,       // Gate2 sends its first person out on foot (ESC)
    kWalkIn,      // the first person on foot walks into Lander2 and asks to go in
    kShortStep,
    kLongStep,
    kSave,
    kLoadOlder,     // the first save of the sequence
    kLoadLastRound, // a save of the last round's format: a transfer line and another ship's kept copy
    kRemoveCarrier,
    kRemoveSender,
    kRemoveReceiver,
    kCrossRemoved, // Lander1 sends, its carrier is removed, Gate1 asks to send across it
    kSmallActions
};

void CrewMoves::DoAction(int action) {
    auto exists = [&](const char* ship) { return host().FindVessel(ship) != nullptr; };
    NoteAddressees();
    switch (action) {
    case kSendGate1:
    case kSendLander1:
    case kSendGate2: {
        const char* ship = action == kSendGate1 ? "Gate1" : action == kSendLander1 ? "Lander1" : "Gate2";
        if (exists(ship)) Key(ship, OAPI_KEY_E);
        break;
    }
    case kEject:
        if (exists("Gate2")) Key("Gate2", OAPI_KEY_ESCAPE);
        break;
    case kWalkIn: {
        std::vector<OBJHANDLE> walkers = VesselsNamed("Kovi_");
        if (walkers.empty() || !exists("Lander2")) break;
        host().MoveTo(walkers[0], VECTOR3{0.2, 1, 2}, Handle("Lander2"));
        host().SendKey(walkers[0], OAPI_KEY_E, true);
        break;
    }
    case kShortStep:
        StepWorld(0.05);
        break;
    case kLongStep:
        StepWorld(5.0);
        break;
    case kSave:
        saves.push_back(Save{host().ScenarioText(), people});
        break;
    case kLoadOlder:
        if (!saves.empty()) {
            Save older = saves.front();
            ASSERT_NO_FATAL_FAILURE(LoadWorld(older, "older save loaded"));
        }
        break;
    case kLoadLastRound: {
        const std::string p0 = "C0-P0-20-60-60";
        const std::string text =
            "BEGIN_SHIPS\n" +
            TowerBlock("Gate1", CrewLine("", "P1", 21, 61, 61) + "  KOVITRANSIT KoviTLander1 " + p0 + " 250\n") +
            "Gate2:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:4\n" + CrewLine("", "P2", 22, 62, 62) +
            "  KOVIKEPT KoviTLander1 " + p0 + " 250\nEND\n" +
            LanderBlock("Lander1", kLanderPads[0], CrewLine("C3", "P3", 23, 63, 63)) +
            LanderBlock("Lander2", kLanderPads[1], "") +
            PlainBlock("KoviTLander1", "Kovi", kLanderPads[0], "  KOVI_CARRIES 20 60 60\n") + "END_SHIPS\n";
        ASSERT_NO_FATAL_FAILURE(LoadWorld(Save{text, {"P0", "P1", "P2", "P3"}}, "last round's save loaded"));
        break;
    }
    case kRemoveCarrier: {
        std::vector<OBJHANDLE> carriers = VesselsNamed("KoviT");
        if (!carriers.empty()) oapiDeleteVessel(carriers[0], nullptr);
        break;
    }
    case kRemoveSender:
        for (const std::string& ship : LiveShips())
            if (!InFlightValues(Handle(ship)).empty()) {
                DeleteShip(ship);
                break;
            }
        break;
    case kRemoveReceiver: {
        std::vector<std::string> addressees = Addressees();
        if (!addressees.empty()) DeleteShip(addressees[0]);
        break;
    }
    case kCrossRemoved:
        if (!exists("Lander1") || !exists("Gate1")) break;
        Key("Lander1", OAPI_KEY_E);
        if (OBJHANDLE carrier = host().FindVessel("KoviTGate1")) oapiDeleteVessel(carrier, nullptr);
        Key("Gate1", OAPI_KEY_E);
        break;
    }
}

void CrewMoves::RunSequence(const std::vector<int>& sequence) {
    uint32_t code = 0;
    for (int action : sequence)
        code = code * kSmallActions + (uint32_t)action;
    log.clear();
    saves.clear();
    seen.clear();
    seenStep.clear();
    seenScan.clear();
    sentTo.clear();
    misrouted.clear();
    ASSERT_NO_FATAL_FAILURE(StartSmallWorld());
    for (int action : sequence) {
        log.push_back("action " + std::to_string(action));
        ASSERT_NO_FATAL_FAILURE(DoAction(action));
        if (std::getenv("CREW_MOVES_DEBUG")) {
            std::printf("after %d:\n%s\n", action, host().ScenarioText().c_str());
            std::printf("again:\n%s\n", host().ScenarioText().c_str());
        }
        ASSERT_NO_FATAL_FAILURE(Check(code));
    }
    // Settled: every carrier resolved, whatever the steps.
    for (int i = 0; i < 4; ++i) {
        StepWorld(i % 2 ? 20.0 : 0.3);
        ASSERT_NO_FATAL_FAILURE(Check(code));
    }
    ASSERT_TRUE(VesselsNamed("KoviT").empty()) << "sequence " << code << ": a carrier after settling\n" << Describe();
    // CREW_MOVES_OUTCOMES names a file that gets each sequence's settled world
    // (a hash of the saved scenario, HUD lines included), to compare two builds' outcomes.
    if (const char* outcomeFile = std::getenv("CREW_MOVES_OUTCOMES")) {
        std::string world = host().ScenarioText();
        for (const char* ship : kShips)
            if (OBJHANDLE vessel = host().FindVessel(ship)) world += host().HudText(vessel);
        if (FILE* file = std::fopen(outcomeFile, "a")) {
            std::fprintf(file, "%u %zx\n", code, std::hash<std::string>{}(world));
            std::fclose(file);
        }
    }
}

// Every sequence of up to CREW_MOVES_DEPTH (kDefaultDepth) actions of the small alphabet,
// each checked after every action and after settling.
TEST_F(CrewMoves, EverySequenceOfFewActionsKeepsEverybodyOnce) {
    int depth = EnvOr("CREW_MOVES_DEPTH", kDefaultDepth);
    // One sequence, by the number a failure names: its actions as base-14 digits.
    if (const char* only = std::getenv("CREW_MOVES_SEQUENCE")) {
        std::vector<int> actions;
        for (long code = std::atol(only); code > 0; code /= kSmallActions)
            actions.insert(actions.begin(), (int)(code % kSmallActions));
        ASSERT_NO_FATAL_FAILURE(RunSequence(actions));
        return;
    }
    long sequences = 0;
    std::vector<int> sequence;
    for (int length = 1; length <= depth; ++length) {
        sequence.assign((size_t)length, 0);
        while (true) {
            ASSERT_NO_FATAL_FAILURE(RunSequence(sequence));
            ++sequences;
            size_t i = 0;
            while (i < sequence.size() && ++sequence[i] == kSmallActions)
                sequence[i++] = 0;
            if (i == sequence.size()) break;
        }
    }
    std::printf("  %-42s %ld\n", "sequences", sequences);
}

// ---- Beside courier ships ----------------------------------------------------
//
// Couriers (peer/) carry the published crew library as it stands; they lose
// and double people by themselves (PeerTransferTest names how). The rule for
// this project's ships beside them, for every sequence of moves: where the
// same moves in a world of couriers alone (every tower and Lander replaced
// by a courier of the same name) lose and double nobody, the mixed world
// loses and doubles nobody; and whatever the couriers do, nobody that a
// roster or an in-flight line of this project's ships holds is lost or
// doubled by the next move. The worlds are compared once they have settled:
// a courier keeps the person it sent only in its module's record area, which
// no census sees, and often gets them back from there. A person who comes
// aboard a ship they were neither sent to nor from came with another's
// record (two persons swapped under their names): that counts as a loss.
//
// The world: Gate1 (a tower: P0, P1) docked to Cour1 (Courier: P4), Lander1
// (P3) docked to Cour2 (Courier2: P5); rearranged, Cour1 is docked to Cour2
// and Gate1 to Lander1. Alone, Gate1 becomes a Courier2 and
// Lander1 a Courier, so that every docked pair spans two modules as in the
// mixed world.

enum CourierAction {
    kCourSendGate1,   // Gate1 -> Cour1
    kCourSendCour1,   // Cour1 -> Gate1
    kCourSendLander1, // Lander1 -> Cour2
    kCourSendCour2,   // Cour2 -> Lander1
    kCourDoorCour2,   // Cour2 closes its airlock, or opens it again
    kCourShortStep,
    kCourLongStep,
    kCourLongestStep, // time acceleration: 1667 s
    kCourSave,
    kCourLoadOlder, // the first save of the sequence, as a crew add-on that keeps nothing of a carrier loads it
    kCourRemoveCarrier,
    kCourLeftoverFile, // a transfer file of an earlier run, where none is
    kCourRearrange,    // Cour1 docks to Cour2 and Gate1 to Lander1, or back
    kCourierActions
};

struct CrewMoves::CourierRun {
    std::string fault;        // who is not exactly once when the world has settled, or else the misroute
    std::string misroute;     // the first person who came aboard a ship they were neither sent to nor from
    std::string projectFault; // the first person held by this project's ships lost or doubled
    bool undecidable = false; // one was lost where the sender cannot tell (SenderCannotTellRemovalFromIntake)
};

struct CourierTally {
    long sequences = 0;
    long couriersAloneFaulted = 0; // sequences where couriers alone lose or double somebody
    long mixedFaulted = 0;
    long worseThanAlone = 0; // the mixed world faulted where couriers alone did not
    long projectLost = 0;    // somebody this project's ships held lost or doubled
    long undecidable = 0;    // lost only where the sender cannot tell a removal from an intake
    std::vector<std::string> examples;
};

std::string CrewMoves::Faults() {
    std::map<std::string, int> places = Census();
    std::ostringstream wrong;
    for (const std::string& person : people)
        if (places[person] != 1) wrong << person << " in " << places[person] << " places; ";
    for (const auto& [person, count] : places)
        if (!people.count(person) && count > 0) wrong << "unknown \"" << person << "\" in " << count << " places; ";
    return wrong.str();
}

std::set<std::string> CrewMoves::ProjectHeld() {
    std::set<std::string> held;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        VESSEL* v = oapiGetVesselInterface(vessel);
        const char* className = v ? v->GetClassNameA() : nullptr;
        if (!className || (std::strcmp(className, "KoviBase") != 0 && std::strcmp(className, "Lander") != 0)) continue;
        for (const std::string& value : BlockValues(vessel, "KOVICREW"))
            held.insert(NameOfCrewValue(value));
        for (const std::string& value : InFlightValues(vessel)) {
            std::istringstream words(value);
            std::string carrier, person;
            words >> carrier >> person;
            held.insert(NameOfCrewValue(person));
        }
    }
    return held;
}

std::map<std::string, CrewMoves::Flight> CrewMoves::ProjectFlights() {
    std::map<std::string, Flight> flights;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        VESSEL* v = oapiGetVesselInterface(vessel);
        const char* className = v ? v->GetClassNameA() : nullptr;
        if (!className || (std::strcmp(className, "KoviBase") != 0 && std::strcmp(className, "Lander") != 0)) continue;
        for (const std::string& value : BlockValues(vessel, "KOVITRANSIT")) {
            std::istringstream words(value);
            std::string carrier, person;
            words >> carrier >> person;
            flights[NameOfCrewValue(person)] = Flight{NameOf(vessel), carrier};
        }
    }
    return flights;
}

// The ship publishes its airlock open on its "Kovi" point.
bool AirlockPublishedOpen(OBJHANDLE ship) {
    VESSEL* v = ship ? oapiGetVesselInterface(ship) : nullptr;
    for (DWORD i = 0; v && i < v->AttachmentCount(false); ++i) {
        ATTACHMENTHANDLE point = v->GetAttachmentHandle(false, i);
        const char* id = point ? v->GetAttachmentId(point) : nullptr;
        if (!id || std::strcmp(id, "Kovi") != 0) continue;
        VECTOR3 pos, dir, rot;
        v->GetAttachmentParams(point, pos, dir, rot);
        return rot.x != 0.0;
    }
    return false;
}

// The one case the sender cannot decide. Other code removes the carrier of
// one of this project's senders after a step in which its addressee, a
// courier after the sender in the vessel list with its airlock open, could
// have scanned after the sender's look, and a courier's send replaces the
// hand-over in the file (before or after the removal, before the sender's
// next look). Had the courier taken the person in at that
// step and then sent, the sender would see the very same world: its carrier
// gone, the file holding the courier's unmarked record, nothing of the
// courier's roster. Handing the person back would double them in that
// world, so the sender counts them delivered; in this one they are lost, as
// the same removal loses them among couriers alone (the sender's ship a
// courier too). PeerTransferTest shows both worlds.
bool CrewMoves::SenderCannotTellRemovalFromIntake(const std::string& person, const Flight& flight) {
    const std::string addressee = flight.carrier.substr(5);
    if (!flight.removed || host().FindVessel(flight.carrier.c_str()) || !IsCourier(addressee) || !flight.scannable)
        return false;
    int senderAt = -1, addresseeAt = -1;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        const std::string name = NameOf(oapiGetVesselByIndex((int)i));
        if (name == flight.sender) senderAt = (int)i;
        if (name == addressee) addresseeAt = (int)i;
    }
    if (senderAt < 0 || addresseeAt < senderAt) return false;
    ExchangeRecord posted = ReadRecord("config/KovitmpT.cfg");
    if (!posted.found) return false;
    std::string label = std::string(posted.record.name).substr(5);
    const size_t dash = label.find('-');
    const std::string postedPerson = dash == std::string::npos ? label : label.substr(dash + 1);
    return posted.record.transferMark == 0 && postedPerson != person;
}

void CrewMoves::StartCourierWorld(bool couriersOnly, uint32_t seed) {
    if (host().Running()) host().Stop();
    std::remove(Path("config/Kovitmp.cfg").c_str());
    std::remove(Path("config/KovitmpT.cfg").c_str());
    random.seed(seed); // the same phases of the scans in both worlds
    ASSERT_NO_FATAL_FAILURE(Restart());
    const std::string gate1 = CrewLine("C0", "P0", 20, 60, 60) + CrewLine("", "P1", 21, 61, 61);
    const std::string lander1 = CrewLine("C3", "P3", 23, 63, 63);
    ASSERT_NO_FATAL_FAILURE(LoadScenario(
        "BEGIN_SHIPS\n" + (couriersOnly ? PlainBlock("Gate1", "Courier2", 1, gate1) : TowerBlock("Gate1", gate1)) +
        PlainBlock("Cour1", "Courier", 2, CrewLine("C4", "P4", 24, 64, 64)) +
        PlainBlock("Lander1", couriersOnly ? "Courier" : "Lander", 3, lander1) +
        PlainBlock("Cour2", "Courier2", 4, CrewLine("", "P5", 25, 65, 65)) + "END_SHIPS\n"));
    std::string error;
    ASSERT_TRUE(host().Dock(Handle("Gate1"), 0, Handle("Cour1"), 0, &error)) << error;
    ASSERT_TRUE(host().Dock(Handle("Lander1"), 0, Handle("Cour2"), 0, &error)) << error;
    people = {"P0", "P1", "P3", "P4", "P5"};
    rearranged = false;
}

void CrewMoves::DoCourierAction(int action) {
    switch (action) {
    case kCourSendGate1:
    case kCourSendCour1:
    case kCourSendLander1:
    case kCourSendCour2: {
        const char* const senders[] = {"Gate1", "Cour1", "Lander1", "Cour2"};
        Key(senders[action - kCourSendGate1], OAPI_KEY_E);
        break;
    }
    case kCourDoorCour2:
        Key("Cour2", OAPI_KEY_O);
        break;
    case kCourShortStep:
        StepWorld(0.05);
        break;
    case kCourLongStep:
        StepWorld(5.0);
        break;
    case kCourLongestStep:
        StepWorld(1667.0);
        break;
    case kCourSave:
        saves.push_back(Save{host().ScenarioText(), people});
        break;
    case kCourLoadOlder:
        if (!saves.empty()) {
            // The crew add-on a player has keeps nothing of a carrier's "K-Ov" point.
            Save older = saves.front();
            std::string text;
            std::istringstream lines(older.text);
            for (std::string line; std::getline(lines, line);)
                if (line.find("KOVI_CARRIES") == std::string::npos) text += line + "\n";
            older.text = text;
            ASSERT_NO_FATAL_FAILURE(LoadWorld(older, "older save loaded"));
            rearranged =
                host().FindVessel("Cour1") &&
                Vessel("Cour1")->GetDockStatus(Vessel("Cour1")->GetDockHandle(0)) == host().FindVessel("Cour2");
        }
        break;
    case kCourRearrange: {
        for (const char* ship : {"Gate1", "Cour1", "Lander1", "Cour2"})
            host().Undock(Handle(ship), 0);
        std::string error;
        if (rearranged) {
            host().Dock(Handle("Gate1"), 0, Handle("Cour1"), 0, &error);
            host().Dock(Handle("Lander1"), 0, Handle("Cour2"), 0, &error);
        } else {
            host().Dock(Handle("Cour1"), 0, Handle("Cour2"), 0, &error);
            host().Dock(Handle("Gate1"), 0, Handle("Lander1"), 0, &error);
        }
        rearranged = !rearranged;
        break;
    }
    case kCourRemoveCarrier: {
        std::vector<OBJHANDLE> carriers = VesselsNamed("KoviT");
        if (!carriers.empty()) oapiDeleteVessel(carriers[0], nullptr);
        break;
    }
    case kCourLeftoverFile:
        if (!FileExists("config/KovitmpT.cfg"))
            WriteRecord("config/KovitmpT.cfg", Record("Kovi_Old Timer", 60, 70, 80));
        break;
    }
}

// The names in each ship's roster.
std::map<std::string, std::multiset<std::string>> CrewMoves::Rosters() {
    std::map<std::string, std::multiset<std::string>> rosters;
    for (const char* ship : {"Gate1", "Cour1", "Lander1", "Cour2"})
        if (OBJHANDLE handle = host().FindVessel(ship))
            for (const std::string& value : BlockValues(handle, "KOVICREW"))
                rosters[ship].insert(NameOfCrewValue(value));
    return rosters;
}

void CrewMoves::RunBesideCouriers(const std::vector<int>& sequence, bool couriersOnly, uint32_t seed, CourierRun& run) {
    log.clear();
    saves.clear();
    ASSERT_NO_FATAL_FAILURE(StartCourierWorld(couriersOnly, seed));
    std::set<std::string> held = couriersOnly ? std::set<std::string>{} : ProjectHeld();
    std::map<std::string, Flight> flights;
    std::set<std::string> undecidable; // held, but lost in the one case the sender cannot decide
    // People the couriers had in two places or more while none of this
    // project's ships held them (a crossing of two couriers doubles a person
    // by itself): when one of ours takes one of them in later, the other
    // stays where the couriers left it, and it is not this project's double.
    std::set<std::string> doubledByCouriers;
    // Who is on the way, from which ship to which: a person who comes aboard
    // any other ship carries somebody else's record, and its own is lost.
    std::map<std::string, std::pair<std::string, std::string>> routes;
    std::map<std::string, std::multiset<std::string>> rosters = Rosters();
    std::set<OBJHANDLE> carriers;
    for (OBJHANDLE carrier : VesselsNamed("KoviT"))
        carriers.insert(carrier);
    auto look = [&](const std::string& when, const char* sender) {
        std::map<std::string, int> places = Census();
        if (std::getenv("CREW_MOVES_TRACE")) {
            ExchangeRecord posted = ReadRecord("config/KovitmpT.cfg");
            std::printf("--- %s %s file=%s carriers:", couriersOnly ? "alone" : "mixed", when.c_str(),
                        posted.found ? posted.record.name : "-");
            for (OBJHANDLE c : VesselsNamed("KoviT"))
                std::printf(" %s", NameOf(c).c_str());
            std::printf("\n");
            std::istringstream lines(host().ScenarioText());
            for (std::string line; std::getline(lines, line);)
                if (line.find(':') != std::string::npos && line[0] != ' ' && line[0] != ';')
                    std::printf("%s\n", line.c_str());
                else if (line.find("KOVI") != std::string::npos)
                    std::printf("%s\n", line.c_str());
        }
        if (!couriersOnly) {
            const std::set<std::string> heldNow = ProjectHeld();
            for (const auto& [person, count] : places)
                if (count > 1 && !held.count(person) && !heldNow.count(person)) doubledByCouriers.insert(person);
        }
        for (const std::string& person : held) {
            if (doubledByCouriers.count(person)) continue;
            if (places[person] != 1 && undecidable.count(person)) {
                run.undecidable = true;
                continue;
            }
            if (places[person] != 1 && run.projectFault.empty())
                run.projectFault = when + ": " + person + ", held by this project's ships, in " +
                                   std::to_string(places[person]) + " places";
        }
        if (!couriersOnly) held = ProjectHeld();
        std::map<std::string, std::multiset<std::string>> now = Rosters();
        std::set<OBJHANDLE> nowCarriers;
        for (OBJHANDLE carrier : VesselsNamed("KoviT"))
            nowCarriers.insert(carrier);
        if (sender) {
            for (OBJHANDLE carrier : nowCarriers)
                if (!carriers.count(carrier))
                    for (const std::string& person : rosters[sender])
                        if (now[sender].count(person) < rosters[sender].count(person))
                            routes[person] = {sender, NameOf(carrier).substr(5)};
        }
        for (const auto& [ship, crew] : now)
            for (const std::string& person : crew) {
                if (crew.count(person) <= rosters[ship].count(person)) continue;
                auto route = routes.find(person);
                if (route == routes.end()) continue;
                if (ship != route->second.first && ship != route->second.second && run.misroute.empty())
                    run.misroute = when + ": " + person + ", sent from " + route->second.first + " to " +
                                   route->second.second + ", came aboard " + ship;
                routes.erase(route);
            }
        rosters = now;
        carriers = nowCarriers;
    };
    for (size_t i = 0; i < sequence.size(); ++i) {
        const int action = sequence[i];
        const bool loads = action == kCourLoadOlder && !saves.empty();
        ASSERT_NO_FATAL_FAILURE(DoCourierAction(action));
        undecidable.clear();
        if (!couriersOnly) {
            const bool stepped = action == kCourShortStep || action == kCourLongStep || action == kCourLongestStep;
            for (auto& [person, flight] : flights) {
                if (stepped && !flight.removed &&
                    AirlockPublishedOpen(host().FindVessel(flight.carrier.substr(5).c_str())))
                    flight.scannable = true;
                if (action == kCourRemoveCarrier && !host().FindVessel(flight.carrier.c_str())) flight.removed = true;
                if (SenderCannotTellRemovalFromIntake(person, flight)) undecidable.insert(person);
            }
            std::map<std::string, Flight> now = ProjectFlights();
            for (auto& [person, flight] : now) {
                auto known = flights.find(person);
                if (known == flights.end() || known->second.carrier != flight.carrier || loads) continue;
                flight.scannable = known->second.scannable;
                flight.removed = known->second.removed;
            }
            flights = now;
        }
        // A load replaces the world: who this project's ships held before it
        // is nobody's concern now (the transfer file is no part of a save, so
        // a courier's hand-over taken in after the save is gone with it);
        // they hold whom the save gives them.
        if (action == kCourLoadOlder && !saves.empty()) {
            routes.clear();
            if (!couriersOnly) held = ProjectHeld();
        }
        const char* const senders[] = {"Gate1", "Cour1", "Lander1", "Cour2"};
        const bool sends = action >= kCourSendGate1 && action <= kCourSendCour2;
        look("after action " + std::to_string(i + 1) + " (" + std::to_string(action) + ")",
             sends ? senders[action - kCourSendGate1] : nullptr);
        ASSERT_EQ(host().BadHandleCount(), 0) << "a stale or foreign handle\n" << Describe();
    }
    for (int i = 0; i < 4; ++i) {
        StepWorld(i % 2 ? 20.0 : 0.3);
        look("settling", nullptr);
    }
    std::string faults = Faults();
    if (std::getenv("CREW_MOVES_DEBUG"))
        std::printf("%s world settled: %s misroute: %s\n%s\n", couriersOnly ? "couriers'" : "mixed", faults.c_str(),
                    run.misroute.c_str(), Describe().c_str());
    if (!faults.empty())
        run.fault = "settled: " + faults;
    else if (!run.misroute.empty())
        run.fault = run.misroute;
}

void CrewMoves::CompareWithCouriersAlone(const std::vector<int>& sequence, uint32_t seed, CourierTally& tally) {
    CourierRun alone, mixed;
    ASSERT_NO_FATAL_FAILURE(RunBesideCouriers(sequence, true, seed, alone));
    ASSERT_NO_FATAL_FAILURE(RunBesideCouriers(sequence, false, seed, mixed));
    ++tally.sequences;
    if (!alone.fault.empty()) ++tally.couriersAloneFaulted;
    if (!mixed.fault.empty()) ++tally.mixedFaulted;
    const bool worse = alone.fault.empty() && !mixed.fault.empty();
    if (worse) ++tally.worseThanAlone;
    if (!mixed.projectFault.empty()) ++tally.projectLost;
    if (mixed.undecidable && mixed.projectFault.empty()) ++tally.undecidable;
    if ((worse || !mixed.projectFault.empty()) && (int)tally.examples.size() < EnvOr("CREW_COURIER_EXAMPLES", 5)) {
        std::ostringstream text;
        text << "CREW_COURIER_SEQUENCE=";
        for (size_t i = 0; i < sequence.size(); ++i)
            text << (i ? "," : "") << sequence[i];
        text << " CREW_COURIER_SEED=" << seed << ": " << (worse ? mixed.fault : mixed.projectFault);
        if (!alone.fault.empty()) text << "; couriers alone: " << alone.fault;
        if (tally.examples.empty()) text << "\n" << host().ScenarioText();
        tally.examples.push_back(text.str());
    }
}

// Which rule a run holds the tally to: the mixed world is no worse than
// couriers alone, and nobody this project's ships hold is lost or doubled.
enum CourierRule { kNoWorseThanAlone = 1, kProjectKeepsItsOwn = 2 };

void ReportCouriers(const CourierTally& tally, int rules) {
    std::printf("  %-42s %ld\n", "sequences", tally.sequences);
    std::printf("  %-42s %ld\n", "couriers alone lose or double somebody", tally.couriersAloneFaulted);
    std::printf("  %-42s %ld\n", "mixed world loses or doubles somebody", tally.mixedFaulted);
    std::printf("  %-42s %ld\n", "mixed world worse than couriers alone", tally.worseThanAlone);
    std::printf("  %-42s %ld\n", "a person of this project's ships lost", tally.projectLost);
    std::printf("  %-42s %ld\n", "... but where the sender cannot tell", tally.undecidable);
    for (const std::string& example : tally.examples)
        std::printf("%s\n", example.c_str());
    if (rules & kNoWorseThanAlone) {
        EXPECT_EQ(tally.worseThanAlone, 0);
    }
    if (rules & kProjectKeepsItsOwn) {
        EXPECT_EQ(tally.projectLost, 0);
    }
}

// Every sequence of up to CREW_MOVES_DEPTH actions beside couriers, each run
// twice: in the mixed world and with couriers alone. CREW_COURIER_SEQUENCE
// (actions with commas, "0,1,5") and CREW_COURIER_SEED run one.
void CrewMoves::EveryCourierSequence(int rules) {
    int depth = EnvOr("CREW_MOVES_DEPTH", kDefaultDepth);
    CourierTally tally;
    if (const char* only = std::getenv("CREW_COURIER_SEQUENCE")) {
        std::vector<int> actions;
        for (const char* at = only; *at != '\0'; ++at)
            if (*at >= '0' && *at <= '9' && (at == only || at[-1] < '0' || at[-1] > '9'))
                actions.push_back(std::atoi(at));
        ASSERT_NO_FATAL_FAILURE(CompareWithCouriersAlone(actions, (uint32_t)EnvOr("CREW_COURIER_SEED", 1), tally));
        if (std::getenv("CREW_COURIER_SHRINK") && tally.projectLost > 0)
            ShrinkCourierSequence(actions, (uint32_t)EnvOr("CREW_COURIER_SEED", 1));
        ReportCouriers(tally, rules);
        return;
    }
    std::vector<int> sequence;
    for (int length = 1; length <= depth; ++length) {
        sequence.assign((size_t)length, 0);
        while (true) {
            uint32_t code = 0;
            for (int action : sequence)
                code = code * kCourierActions + (uint32_t)action;
            ASSERT_NO_FATAL_FAILURE(CompareWithCouriersAlone(sequence, code + 1, tally));
            size_t i = 0;
            while (i < sequence.size() && ++sequence[i] == kCourierActions)
                sequence[i++] = 0;
            if (i == sequence.size()) break;
        }
    }
    ReportCouriers(tally, rules);
}

std::vector<int> CrewMoves::ShrinkCourierSequence(std::vector<int> sequence, uint32_t seed) {
    auto fails = [&](const std::vector<int>& moves, std::string& fault) {
        CourierRun run;
        RunBesideCouriers(moves, false, seed, run);
        fault = run.projectFault;
        return !fault.empty();
    };
    std::string fault;
    fails(sequence, fault);
    // Drop runs of moves, halving their length, until no single move can go.
    for (size_t chunk = sequence.size() / 2, last = sequence.size() + 1; chunk >= 1;) {
        for (size_t at = 0; at + chunk <= sequence.size();) {
            std::vector<int> shorter(sequence);
            shorter.erase(shorter.begin() + (long)at, shorter.begin() + (long)(at + chunk));
            std::string shorterFault;
            if (fails(shorter, shorterFault)) {
                sequence = shorter;
                fault = shorterFault;
            } else {
                at += chunk;
            }
        }
        if (chunk > 1) {
            chunk /= 2;
        } else if (sequence.size() < last) {
            last = sequence.size(); // single moves again, until none goes
        } else {
            break;
        }
    }
    std::printf("shrunk: CREW_COURIER_SEQUENCE=");
    for (size_t i = 0; i < sequence.size(); ++i)
        std::printf("%s%d", i ? "," : "", sequence[i]);
    std::printf(" CREW_COURIER_SEED=%u: %s\n", seed, fault.c_str());
    return sequence;
}

// Long random sequences of the same actions, compared the same way.
void CrewMoves::RandomCourierRuns(int rules) {
    int runs = EnvOr("CREW_MOVES_RUNS", kDefaultRuns);
    int actions = EnvOr("CREW_MOVES_ACTIONS", kDefaultActions);
    uint32_t first = (uint32_t)EnvOr("CREW_MOVES_FIRST_SEED", 1);
    CourierTally tally;
    for (uint32_t seed = first; seed < first + (uint32_t)runs; ++seed) {
        std::mt19937 pick(seed);
        std::vector<int> sequence;
        for (int a = 0; a < actions; ++a)
            sequence.push_back(std::uniform_int_distribution<int>(0, kCourierActions - 1)(pick));
        long lostBefore = tally.projectLost;
        ASSERT_NO_FATAL_FAILURE(CompareWithCouriersAlone(sequence, seed, tally));
        if (std::getenv("CREW_COURIER_SHRINK") && tally.projectLost > lostBefore) ShrinkCourierSequence(sequence, seed);
    }
    ReportCouriers(tally, rules);
}

TEST_F(CrewMoves, EverySequenceBesideCouriersIsNoWorseThanCouriersAlone) { EveryCourierSequence(kNoWorseThanAlone); }

TEST_F(CrewMoves, LongRandomRunsBesideCouriersAreNoWorseThanCouriersAlone) { RandomCourierRuns(kNoWorseThanAlone); }

// Nobody a roster or an in-flight line of this project's ships holds is,
// after the next move, in no place or in two, but for the one case the
// sender cannot decide (SenderCannotTellRemovalFromIntake).
TEST_F(CrewMoves, EverySequenceBesideCouriersKeepsThisProjectsPeople) { EveryCourierSequence(kProjectKeepsItsOwn); }

// The same over long random runs (CREW_COURIER_SHRINK=1 shrinks a failing
// one to its shortest sequence of moves).
TEST_F(CrewMoves, LongRandomRunsBesideCouriersKeepThisProjectsPeople) { RandomCourierRuns(kProjectKeepsItsOwn); }

} // namespace
