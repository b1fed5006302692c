// VESSEL::GetDockStatus through the host's code at 0x004217E0: the host's
// own code, and the PaxGate patch for an unpaired vessel, a paired tower and
// a paired ship standing at a gate (the gate is located on every query).
#include "ScratchFolder.h"
#include "sim/Host.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The Moon with `bases` bases of 10 pads each, about 3 km apart.
std::string WorldWithBases(int bases) {
    std::string text = "BODY Moon\nRADIUS 1737400\n";
    for (int b = 0; b < bases; ++b) {
        text += "BASE Base " + std::to_string(b + 1) + "\nPOS " + std::to_string(0.1 * b) + " 0\n";
        for (int pad = 0; pad < 10; ++pad)
            text += "PAD " + std::to_string(100 + 60 * pad) + " 0\n";
    }
    return text;
}

const char kLunaWorld[] = "BODY Moon\nRADIUS 1737400\nBASE Luna Port\nPOS 10 20\nPAD 100 0\nPAD 160 0\nPAD 220 0\n";

// A ship at a gate and a gate tower, with or without the plug-in.
bool StartWorld(benchmark::State& state, const std::string& world, bool plugin, const std::string& shipBase) {
    Scratch().WriteWorld(world);
    sim::HostOptions options;
    options.root = Scratch().path;
    options.pluginsGiven = true;
    if (plugin) options.plugins = {"PaxGate"};
    options.displayRefresh = 1e9;
    std::string error;
    std::string scenario = "BEGIN_SHIPS\n"
                           "Tower:KoviBase\n  STATUS Landed Moon\n  POS 0 45\nEND\n"
                           "Ship:Shuttle\n  STATUS Landed Moon\n  BASE " +
                           shipBase + "\nEND\nEND_SHIPS\n";
    sim::Host& host = sim::Host::Instance();
    if (!host.Start(options, &error) || !host.LoadScenarioText(scenario, "bench.scn", &error)) {
        state.SkipWithError(error.c_str());
        host.Stop();
        return false;
    }
    return true;
}

void Pair(const char* ship) {
    sim::Host& host = sim::Host::Instance();
    host.OpenMfd(host.FindVessel(ship), sim::kLeftDisplay, "PAX");
    host.MfdKey(host.FindVessel(ship), sim::kLeftDisplay, OAPI_KEY_P);
}

// Queries port 0 of the vessel; with `partner`, only when the query is
// answered with it (so the paired path, not a dissolved pair, is measured).
void Query(benchmark::State& state, const char* vesselName, const char* partner = nullptr) {
    sim::Host& host = sim::Host::Instance();
    VESSEL* vessel = oapiGetVesselInterface(host.FindVessel(vesselName));
    DOCKHANDLE dock = vessel->GetDockHandle(0);
    if (partner && vessel->GetDockStatus(dock) != host.FindVessel(partner)) {
        state.SkipWithError("the pair does not answer");
        host.Stop();
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vessel->GetDockStatus(dock));
    sim::Host::Instance().Stop();
}

void Unpatched(benchmark::State& state) {
    if (StartWorld(state, kLunaWorld, false, "Luna Port:3")) Query(state, "Ship");
}

void PatchedUnpaired(benchmark::State& state) {
    if (StartWorld(state, kLunaWorld, true, "Luna Port:3")) Query(state, "Ship");
}

void PatchedPairedTower(benchmark::State& state) {
    if (!StartWorld(state, kLunaWorld, true, "Luna Port:3")) return;
    Pair("Ship");
    Query(state, "Tower", "Ship");
}

// The ship stands at the last pad of a base with 10 pads; every query finds
// the nearest of `bases` bases and walks its pads.
void PatchedPairedShipAtGate(benchmark::State& state) {
    if (!StartWorld(state, WorldWithBases(static_cast<int>(state.range(0))), true, "Base 1:10")) return;
    Pair("Ship");
    Query(state, "Ship", "Tower");
}

} // namespace

BENCHMARK(Unpatched);
BENCHMARK(PatchedUnpaired);
BENCHMARK(PatchedPairedTower);
BENCHMARK(PatchedPairedShipAtGate)->ArgName("bases")->Arg(1)->Arg(10)->Arg(100);

BENCHMARK_MAIN();
