// A gate located afresh among many bases, as the first query after landing
// or after any move needs it: the ship's side (LocateGate, the base and its
// pads) and the tower's side (HomeBase, the base a tower stands at, as its
// own pairing looks for it), with the remembered answer beside them. The
// plug-in's parts are called directly, in the host the plug-in runs in.
#include "BenchSupport.h"
#include "boarding/GateLocator.h"

#include <string>

namespace {

// A ship on the last pad and a tower beside the reference position of the
// middle base, so that neither is found first by a walk.
bool StartBases(benchmark::State& state, int bases, VESSEL** ship, VESSEL** tower) {
    std::string scenario = "BEGIN_SHIPS\nShip:Shuttle\n  STATUS Landed Moon\n  POS 0 0\nEND\n"
                           "Tower:KoviBase\n  STATUS Landed Moon\n  POS " +
                           std::to_string(0.1 * (bases / 2) + 0.001) + " 0.001\nEND\nEND_SHIPS\n";
    if (!StartBenchHost(state, WorldOfBases(bases), {"PaxGate"}, scenario)) return false;
    sim::Host& host = sim::Host::Instance();
    host.Land(host.FindVessel("Ship"), "Base " + std::to_string(bases / 2 + 1), 10);
    *ship = oapiGetVesselInterface(host.FindVessel("Ship"));
    *tower = oapiGetVesselInterface(host.FindVessel("Tower"));
    OBJHANDLE base = nullptr;
    DWORD gate = 0;
    LocateGate(*ship, base, gate);
    if (gate != 10 || HomeBase(*tower) != oapiGetBaseByIndex(oapiGetObjectByName(const_cast<char*>("Moon")), bases / 2)) {
        state.SkipWithError("the ship is not at its gate, or the tower not at its base");
        host.Stop();
        return false;
    }
    return true;
}

// side 0: the ship's gate; side 1: the tower's base. remembered 1: through
// a memo, as the dock-status hook asks for a paired ship standing still.
void GateLocatedAfresh(benchmark::State& state) {
    const int bases = static_cast<int>(state.range(0));
    const bool towerSide = state.range(1) == 1;
    VESSEL* ship = nullptr;
    VESSEL* tower = nullptr;
    if (!StartBases(state, bases, &ship, &tower)) return;
    HostCallMeter meter;
    for (auto _ : state) {
        if (towerSide) {
            benchmark::DoNotOptimize(HomeBase(tower));
        } else {
            OBJHANDLE base = nullptr;
            DWORD gate = 0;
            LocateGate(ship, base, gate);
            benchmark::DoNotOptimize(gate);
        }
    }
    meter.Report(state);
    sim::Host::Instance().Stop();
}

void GateRemembered(benchmark::State& state) {
    VESSEL* ship = nullptr;
    VESSEL* tower = nullptr;
    if (!StartBases(state, static_cast<int>(state.range(0)), &ship, &tower)) return;
    GateMemo memo = {};
    HostCallMeter meter;
    for (auto _ : state) {
        OBJHANDLE base = nullptr;
        DWORD gate = 0;
        LocateGateRemembered(ship, memo, base, gate);
        benchmark::DoNotOptimize(gate);
    }
    meter.Report(state);
    sim::Host::Instance().Stop();
}

} // namespace

BENCHMARK(GateLocatedAfresh)->ArgNames({"bases", "side"})->ArgsProduct({{100, 1000}, {0, 1}});
BENCHMARK(GateRemembered)->ArgName("bases")->Arg(100)->Arg(1000);
