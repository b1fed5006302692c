// A gate located afresh among many bases, as the first query after landing
// or after any move needs it: the ship's side (LocateGate, the base and its
// pads) and the tower's side (HomeBase, the base a tower stands at, as its
// own pairing looks for it), with the remembered answer beside them, and
// the PAX page of a ship at its gate redrawn. The plug-in's parts are
// called directly, in the host the plug-in runs in.
//
// Bases in four layouts (scattered over the body, on one meridian, on one
// parallel, a cluster), from 1 base to past the index's first level, to past
// both its levels; bodies past the index's room of bodies. Before each
// search the ship is another one, standing at another base: 64 ships on the
// last pads of bases spread over the list are asked in turn.
#include "BenchSupport.h"
#include "boarding/BoardingLimits.h"
#include "boarding/GateLocator.h"

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Layout { kScattered = 0, kMeridian = 1, kParallel = 2, kCluster = 3 };
constexpr int kShips = 64;

// The Moon with `bases` bases of 10 pads each on a ring of 100 m round the
// reference position (62 m apart: a ship on the last pad is at gate 10), a
// few hundred metres apart or more.
std::string WorldInLayout(int layout, int bases, bool turning) {
    std::ostringstream text;
    text.precision(12);
    text << "BODY Moon\nRADIUS 1737400\n";
    // The stand-in's world turns by default; a still body for the still cases.
    text << "ROTATION_PERIOD " << (turning ? 2360591.5 : 0.0) << "\n";
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int row = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(bases))));
    const double spacing = 0.01; // a cluster: a jittered grid about 300 m apart
    for (int b = 0; b < bases; ++b) {
        double lng = 0.0, lat = 0.0;
        const double f = (b + 0.5) / bases;
        switch (layout) {
        case kScattered:
            lng = -180.0 + 360.0 * unit(random);
            lat = std::asin(2.0 * unit(random) - 1.0) * 180.0 / 3.14159265358979 * 0.95;
            break;
        case kMeridian:
            lng = 20.0, lat = -85.0 + 170.0 * f;
            break;
        case kParallel:
            lng = -180.0 + 360.0 * f, lat = 30.0;
            break;
        default:
            lng = 5.0 + spacing * (b % row + 0.3 * unit(random));
            lat = 5.0 + spacing * (b / row + 0.3 * unit(random));
            break;
        }
        text << "BASE Base " << b + 1 << "\nPOS " << lng << " " << lat << "\n";
        for (int pad = 0; pad < 10; ++pad)
            text << "PAD " << 100.0 * std::cos(0.2 * 3.14159265358979 * pad) << " "
                 << 100.0 * std::sin(0.2 * 3.14159265358979 * pad) << "\n";
    }
    return text.str();
}

// kShips ships on the last pads of bases spread over the list, and a tower
// beside each of them (or, with `shipsOnly`, none, and a PAX page open on
// each ship: a page looks for the towers of its base): ship i's base is its
// nearest whatever the layout, so each search finds its gate. `turned` 0 or
// more: the body turns, and has turned that long after the first search.
bool StartBases(benchmark::State& state, int layout, int bases, std::vector<VESSEL*>& ships,
                std::vector<VESSEL*>& towers, bool shipsOnly = false, double turned = -1.0) {
    std::string scenario = "BEGIN_SHIPS\n";
    for (int i = 0; i < kShips; ++i) {
        scenario += "Ship" + std::to_string(i) + ":Shuttle\n  STATUS Landed Moon\n  POS 0 0\nEND\n";
        if (!shipsOnly) scenario += "Tower" + std::to_string(i) + ":KoviBase\n  STATUS Landed Moon\n  POS 0 0\nEND\n";
    }
    scenario += "END_SHIPS\n";
    if (!StartBenchHost(state, WorldInLayout(layout, bases, turned >= 0.0), {"PaxGate"}, scenario)) return false;
    sim::Host& host = sim::Host::Instance();
    ships.clear();
    towers.clear();
    for (int i = 0; i < kShips; ++i) {
        const int base = static_cast<int>((static_cast<long long>(i) * 7919) % bases);
        OBJHANDLE ship = host.FindVessel("Ship" + std::to_string(i));
        host.Land(ship, "Base " + std::to_string(base + 1), 10);
        ships.push_back(oapiGetVesselInterface(ship));
        if (shipsOnly) {
            host.OpenMfd(ship, sim::kLeftDisplay, "PAX");
            continue;
        }
        OBJHANDLE tower = host.FindVessel("Tower" + std::to_string(i));
        host.Land(tower, "Base " + std::to_string(base + 1), 1);
        towers.push_back(oapiGetVesselInterface(tower));
    }
    OBJHANDLE found = nullptr;
    DWORD gate = 0;
    // A turning body: the index is built, then the body turns for `turned` s.
    LocateGate(ships[0], found, gate);
    if (turned > 0.0) host.Step(turned);
    // Enough searches that the bodies of earlier cases give up their room.
    for (DWORD i = 0; i <= kIdleSearches; ++i)
        LocateGate(ships[i % kShips], found, gate);
    LocateGate(ships[0], found, gate);
    if (gate != 10 || (!shipsOnly && !HomeBase(towers[0]))) {
        state.SkipWithError("the first ship is not at its gate, or its tower not at its base");
        host.Stop();
        return false;
    }
    return true;
}

// side 0: the ship's gate; side 1: the tower's base.
void GateLocatedAfresh(benchmark::State& state) {
    const int bases = static_cast<int>(state.range(0));
    const bool towerSide = state.range(1) == 1;
    std::vector<VESSEL*> ships, towers;
    if (!StartBases(state, static_cast<int>(state.range(2)), bases, ships, towers)) return;
    HostCallMeter meter;
    int next = 0;
    DWORD builds0 = GateIndexBuilds();
    for (auto _ : state) {
        next = (next + 1) % kShips;
        if (towerSide) {
            benchmark::DoNotOptimize(HomeBase(towers[next]));
        } else {
            OBJHANDLE base = nullptr;
            DWORD gate = 0;
            LocateGate(ships[next], base, gate);
            benchmark::DoNotOptimize(gate);
        }
    }
    state.counters["builds"] = GateIndexBuilds() - builds0;
    meter.Report(state);
    sim::Host::Instance().Stop();
}

void GateRemembered(benchmark::State& state) {
    std::vector<VESSEL*> ships, towers;
    if (!StartBases(state, kParallel, static_cast<int>(state.range(0)), ships, towers)) return;
    GateMemo memo = {};
    HostCallMeter meter;
    for (auto _ : state) {
        OBJHANDLE base = nullptr;
        DWORD gate = 0;
        LocateGateRemembered(ships[0], memo, base, gate);
        benchmark::DoNotOptimize(gate);
    }
    meter.Report(state);
    sim::Host::Instance().Stop();
}

// A gate located afresh on a turning body (the Moon, once in 27.3 days),
// `turned` seconds after the index was built. clock_moves 1: the host steps
// by a 60 Hz frame before each search, so that every search is the first of
// its frame (the body's frame stands elsewhere, the caches hold the step's
// data); only the search is timed, by the clock around it. 0: the searches
// of one frame.
void GateOnTurningBody(benchmark::State& state) {
    std::vector<VESSEL*> ships, towers;
    const bool clockMoves = state.range(2) != 0;
    if (!StartBases(state, kScattered, static_cast<int>(state.range(0)), ships, towers, true,
                    static_cast<double>(state.range(1))))
        return;
    sim::Host& host = sim::Host::Instance();
    HostCallMeter meter;
    int next = 0;
    const DWORD builds0 = GateIndexBuilds();
    for (auto _ : state) {
        if (clockMoves) host.Step(1.0 / 60.0);
        next = (next + 1) % kShips;
        OBJHANDLE base = nullptr;
        DWORD gate = 0;
        const auto start = std::chrono::steady_clock::now();
        LocateGate(ships[next], base, gate);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(gate);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["builds"] = GateIndexBuilds() - builds0;
    meter.Report(state);
    host.Stop();
}

// Ships on `bodies` bodies of 20 bases each, one ship a body (at the last
// pad of a base of its own body), asked in turn: each search is on another
// body. Past the index's room of bodies the bodies that find no slot are
// walked.
void GateOnManyBodies(benchmark::State& state) {
    const int bodies = static_cast<int>(state.range(0));
    constexpr int kBasesEach = 20;
    std::ostringstream text;
    text.precision(12);
    for (int n = 0; n < bodies; ++n) {
        text << "BODY P" << n << "\nRADIUS 1000000\nPOSITION " << 1.0e8 * (n + 1) << " 0 0\n";
        std::mt19937 random(n + 1);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int b = 0; b < kBasesEach; ++b) {
            text << "BASE P" << n << "B" << b << "\nPOS " << -180.0 + 360.0 * unit(random) << " "
                 << -80.0 + 160.0 * unit(random) << "\n";
            for (int pad = 0; pad < 10; ++pad)
                text << "PAD " << 100.0 * std::cos(0.2 * 3.14159265358979 * pad) << " "
                     << 100.0 * std::sin(0.2 * 3.14159265358979 * pad) << "\n";
        }
    }
    std::string scenario = "BEGIN_SHIPS\n";
    for (int n = 0; n < bodies; ++n)
        scenario +=
            "Ship" + std::to_string(n) + ":Shuttle\n  STATUS Landed P" + std::to_string(n) + "\n  POS 0 0\nEND\n";
    scenario += "END_SHIPS\n";
    if (!StartBenchHost(state, text.str(), {"PaxGate"}, scenario)) return;
    sim::Host& host = sim::Host::Instance();
    std::vector<VESSEL*> ships;
    for (int n = 0; n < bodies; ++n) {
        OBJHANDLE ship = host.FindVessel("Ship" + std::to_string(n));
        host.Land(ship, "P" + std::to_string(n) + "B" + std::to_string(n % kBasesEach), 10);
        ships.push_back(oapiGetVesselInterface(ship));
    }
    OBJHANDLE found = nullptr;
    DWORD gate = 0;
    // Enough searches that the bodies of earlier cases give up their room,
    // then every body searched once.
    for (DWORD i = 0; i <= kIdleSearches; ++i)
        LocateGate(ships[0], found, gate);
    for (int n = 0; n < bodies; ++n)
        LocateGate(ships[n], found, gate);
    if (gate != 10) {
        state.SkipWithError("the last ship is not at its gate");
        host.Stop();
        return;
    }
    HostCallMeter meter;
    int next = 0;
    const DWORD builds0 = GateIndexBuilds();
    for (auto _ : state) {
        next = (next + 1) % bodies;
        LocateGate(ships[next], found, gate);
        benchmark::DoNotOptimize(gate);
    }
    state.counters["builds"] = GateIndexBuilds() - builds0;
    meter.Report(state);
    host.Stop();
}

// The PAX page of a ship at its gate redrawn, the ships asked in turn: each
// redraw locates the gate afresh.
void PaxRedraw(benchmark::State& state) {
    std::vector<VESSEL*> ships, towers;
    if (!StartBases(state, kScattered, static_cast<int>(state.range(0)), ships, towers, true)) return;
    sim::Host& host = sim::Host::Instance();
    // The plug-in's own index is built by its first redraw, not timed.
    for (VESSEL* ship : ships)
        host.DrawMfd(ship->GetHandle(), sim::kLeftDisplay);
    HostCallMeter meter;
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % kShips;
        benchmark::DoNotOptimize(host.DrawMfd(ships[next]->GetHandle(), sim::kLeftDisplay));
    }
    meter.Report(state);
    host.Stop();
}

} // namespace

// A few hundred nanoseconds a search: short runs, the median of the repetitions counts.
BENCHMARK(GateLocatedAfresh)
    ->ArgNames({"bases", "side", "layout"})
    ->ArgsProduct({{1, 10, 100, 1000, 4096, 4097, 10000}, {0, 1}, {kScattered, kMeridian, kParallel, kCluster}})
    ->MinTime(0.05);
// Past the first level's room: the bases beyond it are in the second level;
// past both levels' room they are walked.
BENCHMARK(GateLocatedAfresh)
    ->ArgNames({"bases", "side", "layout"})
    ->ArgsProduct({{kIndexedBases, kIndexedBases + 1, kIndexedBases + kIndexedBases / 20, 2 * kIndexedBases,
                    kIndexedBases + kCompactBases},
                   {0, 1},
                   {kScattered, kCluster}})
    ->MinTime(0.05);
BENCHMARK(GateLocatedAfresh)
    ->ArgNames({"bases", "side", "layout"})
    ->ArgsProduct({{kIndexedBases + kCompactBases + 1, kIndexedBases + kCompactBases + kIndexedBases / 20},
                   {0},
                   {kScattered}})
    ->MinTime(0.05);
BENCHMARK(GateOnManyBodies)
    ->ArgName("bodies")
    ->Arg(16)
    ->Arg(17)
    ->Arg(kIndexedBodies)
    ->Arg(2 * kIndexedBodies)
    ->MinTime(0.05);
BENCHMARK(GateOnTurningBody)
    ->ArgNames({"bases", "turned", "clock_moves"})
    ->ArgsProduct({{100, 1000, 10000}, {3600, 86400}, {0, 1}})
    ->UseManualTime()
    ->MinTime(0.05);
BENCHMARK(GateRemembered)->ArgName("bases")->Arg(100)->Arg(1000);
BENCHMARK(PaxRedraw)
    ->ArgName("bases")
    ->Arg(1)
    ->Arg(100)
    ->Arg(4097)
    ->Arg(10000)
    ->Arg(kIndexedBases + 1)
    ->Arg(2 * kIndexedBases)
    ->Arg(kIndexedBases + kCompactBases + 1)
    ->MinTime(0.05);
