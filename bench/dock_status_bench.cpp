// VESSEL::GetDockStatus through the host's code at 0x004217E0: the host's
// own code, and the PaxGate patch for an unpaired vessel, a paired tower and
// a paired ship standing at a gate, among 1000 vessels. DockStatusFloor
// calls the code at the address itself, as the host does, without the host
// layer's checks.
#include "BenchSupport.h"

#include <string>

namespace {

constexpr int kVessels = 1000;

// A crowd first, then a gate tower beside base 1's reference position and a
// ship at its last pad (the end of the vessel list, where a walk of the list
// finds them last), with or without the plug-in.
bool StartWorld(benchmark::State& state, int bases, bool plugin) {
    std::string scenario = "BEGIN_SHIPS\nFirst:Shuttle\n  STATUS Landed Moon\n  POS 0 45\nEND\nEND_SHIPS\n";
    if (!StartBenchHost(state, WorldOfBases(bases),
                        plugin ? std::vector<std::string>{"PaxGate"} : std::vector<std::string>{}, scenario))
        return false;
    sim::Host& host = sim::Host::Instance();
    AddCrowd(kVessels - 2, host.FindVessel("First"), false);
    VESSELSTATUS status = {};
    oapiGetVesselInterface(host.FindVessel("First"))->GetStatus(status);
    oapiCreateVessel("Tower", "KoviBase", status);
    oapiCreateVessel("Ship", "Shuttle", status);
    host.LandAt(host.FindVessel("Tower"), 0.001, 0.001);
    host.Land(host.FindVessel("Ship"), "Base 1", 10);
    return true;
}

void Pair(const char* ship) {
    sim::Host& host = sim::Host::Instance();
    host.OpenMfd(host.FindVessel(ship), sim::kLeftDisplay, "PAX");
    host.MfdKey(host.FindVessel(ship), sim::kLeftDisplay, OAPI_KEY_P);
}

// Port 0 of the vessel; with `partner`, only when the query is answered with
// it (so the paired path, not a dissolved pair, is measured).
bool Port(benchmark::State& state, const char* vesselName, const char* partner, VESSEL** vessel, DOCKHANDLE* dock) {
    sim::Host& host = sim::Host::Instance();
    *vessel = oapiGetVesselInterface(host.FindVessel(vesselName));
    *dock = (*vessel)->GetDockHandle(0);
    if (partner && (*vessel)->GetDockStatus(*dock) != host.FindVessel(partner)) {
        state.SkipWithError("the pair does not answer");
        host.Stop();
        return false;
    }
    return true;
}

void Query(benchmark::State& state, const char* vesselName, const char* partner = nullptr) {
    VESSEL* vessel = nullptr;
    DOCKHANDLE dock = nullptr;
    if (!Port(state, vesselName, partner, &vessel, &dock)) return;
    HostCallMeter meter;
    for (auto _ : state)
        benchmark::DoNotOptimize(vessel->GetDockStatus(dock));
    meter.Report(state);
    sim::Host::Instance().Stop();
}

void Unpatched(benchmark::State& state) {
    if (StartWorld(state, 1, false)) Query(state, "Ship");
}

void PatchedUnpaired(benchmark::State& state) {
    if (StartWorld(state, 1, true)) Query(state, "Ship");
}

void PatchedPairedTower(benchmark::State& state) {
    if (!StartWorld(state, static_cast<int>(state.range(0)), true)) return;
    Pair("Ship");
    Query(state, "Tower", "Ship");
}

// Every query of the paired ship locates its gate among `bases` bases.
void PatchedPairedShipAtGate(benchmark::State& state) {
    if (!StartWorld(state, static_cast<int>(state.range(0)), true)) return;
    Pair("Ship");
    Query(state, "Ship", "Tower");
}

// The code at 0x004217E0 called directly with the host's member-function
// convention (object in ECX, the dock handle on the stack, popped by the
// callee). 0: the host's code; 1: patched, no pair at all; 2: patched, the
// vessel unpaired while another pair exists.
void DockStatusFloor(benchmark::State& state) {
    const int patch = static_cast<int>(state.range(0));
    if (!StartWorld(state, 1, patch != 0)) return;
    if (patch == 2) Pair("Ship");
    VESSEL* vessel = nullptr;
    DOCKHANDLE dock = nullptr;
    if (!Port(state, patch == 2 ? "First" : "Ship", nullptr, &vessel, &dock)) return;
    typedef OBJHANDLE(__attribute__((thiscall)) * DockStatusCode)(const VESSEL*, DOCKHANDLE);
    DockStatusCode code = reinterpret_cast<DockStatusCode>(static_cast<uintptr_t>(sim::Host::kDockStatusAddress));
    HostCallMeter meter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vessel);
        benchmark::DoNotOptimize(code(vessel, dock));
    }
    meter.Report(state);
    sim::Host::Instance().Stop();
}

} // namespace

BENCHMARK(Unpatched);
BENCHMARK(PatchedUnpaired);
BENCHMARK(PatchedPairedTower)->ArgName("bases")->Arg(100);
BENCHMARK(PatchedPairedShipAtGate)->ArgName("bases")->Arg(1)->Arg(10)->Arg(100);
// A few nanoseconds a call, which a busy machine disturbs: many short
// repetitions, of which the median counts.
BENCHMARK(DockStatusFloor)->ArgName("patch")->Arg(0)->Arg(1)->Arg(2)->MinTime(0.1)->Repetitions(15);
