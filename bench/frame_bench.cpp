// One host step of the whole add-on: a gate tower, 20 crew ships, 1000
// vessels in all, two open PAX pages (the tower's and a ship's, redrawn every
// step) and one pair; FrameModuleShare gives the share of its CPU time spent
// in the module images' code ("module_pct", sampled by address). FrameHostOnly is the same world with every vessel
// a plain host vessel, no plug-in and no page.
#include "BenchSupport.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kVessels = 1000;
constexpr int kShips = 20;
constexpr double kFrame = 1.0 / 60.0;
// Frames whose instructions are counted (FrameInstructions): whole scan periods.
constexpr int kCountedFrames = 16 * kScanPeriod;

bool StartFrameWorld(benchmark::State& state, bool addOn) {
    const std::string tower = addOn ? "KoviBase" : "Shuttle";
    const std::string ship = addOn ? "Lander" : "Shuttle";
    std::string scenario = "BEGIN_SHIPS\nTower:" + tower + "\n  STATUS Landed Moon\n  BASE Luna Port:1\nEND\n";
    scenario += "Ship0:" + ship + "\n  STATUS Landed Moon\n  BASE Luna Port:2\nEND\n";
    for (int i = 1; i < kShips; ++i)
        scenario += "Ship" + std::to_string(i) + ":" + ship + "\n  STATUS Landed Moon\n  POS " +
                    std::to_string(10.0 + 0.01 * i) + " 20.1\nEND\n";
    scenario += "END_SHIPS\n";
    if (!StartBenchHost(state, "", addOn ? std::vector<std::string>{"PaxGate"} : std::vector<std::string>{}, scenario,
                        0.0))
        return false;
    sim::Host& host = sim::Host::Instance();
    AddCrowd(kVessels, host.FindVessel("Ship0"), false);
    if (addOn) {
        host.OpenMfd(host.FindVessel("Tower"), sim::kLeftDisplay, "PAX");
        host.OpenMfd(host.FindVessel("Ship0"), sim::kLeftDisplay, "PAX");
        host.MfdKey(host.FindVessel("Ship0"), sim::kLeftDisplay, OAPI_KEY_P);
        VESSEL* gate = oapiGetVesselInterface(host.FindVessel("Tower"));
        if (gate->GetDockStatus(gate->GetDockHandle(0)) != host.FindVessel("Ship0")) {
            state.SkipWithError("the pair does not answer");
            host.Stop();
            return false;
        }
    }
    host.Step(kFrame);
    return true;
}

void Frame(benchmark::State& state, bool addOn) {
    if (!StartFrameWorld(state, addOn)) return;
    sim::Host& host = sim::Host::Instance();
    HostCallMeter meter;
    for (auto _ : state)
        host.Step(kFrame);
    meter.Report(state);
    host.Stop();
}

void FrameWholeAddOn(benchmark::State& state) { Frame(state, true); }
void FrameHostOnly(benchmark::State& state) { Frame(state, false); }

// The modules' share of the whole add-on's frame, sampled over more steps
// than the timed cases run: the timer fires at the kernel's tick at best, so
// some seconds of CPU time give more than a thousand samples. Kept apart from
// the timed cases, so that their short repetitions interleave closely.
void FrameModuleShare(benchmark::State& state) {
    if (!StartFrameWorld(state, true)) return;
    sim::Host& host = sim::Host::Instance();
    int samples = 0;
    double share = 0.0;
    for (auto _ : state)
        share = ModuleShare(
            [&] {
                for (int i = 0; i < 16 * kScanPeriod * kScanPeriodsTimed; ++i)
                    host.Step(kFrame);
            },
            &samples);
    state.counters["module_pct"] = 100.0 * share;
    state.counters["samples"] = samples;
    host.Stop();
}

} // namespace

// Frames counted instruction by instruction: under callgrind (./gate bench
// runs it so), 256 frames of the add-on's world, or of the host's alone,
// with the counts collected over the frames only and dumped as "frames".
// What a busy machine does cannot change a count.
void FrameInstructions(benchmark::State& state) {
    const bool addOn = state.range(0) != 0;
    if (!StartFrameWorld(state, addOn)) return;
    sim::Host& host = sim::Host::Instance();
    for (auto _ : state) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
        for (int i = 0; i < kCountedFrames; ++i)
            host.Step(kFrame);
        CALLGRIND_DUMP_STATS_AT("frames");
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    host.Stop();
}

// The two frames differ by about a tenth of either, and the machine may be
// busy: many short repetitions, interleaved, and their fastest kept beside
// the median. A busy machine only adds time to a repetition, so the fastest
// of each lie nearest the frames' own cost, and their difference holds where
// that of two medians (each some per cent off) does not.
double Fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }
BENCHMARK(FrameWholeAddOn)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kScanPeriod* kScanPeriodsTimed)
    ->Repetitions(25)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(FrameHostOnly)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kScanPeriod* kScanPeriodsTimed)
    ->Repetitions(25)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(FrameModuleShare)->Unit(benchmark::kMillisecond)->Iterations(1);
