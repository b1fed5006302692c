// Loading and tearing down a world of many plain vessels: the scenario is
// read, checked and every vessel created; then every vessel is deleted (by
// loading an empty scenario). Both should grow linearly with the count.
#include "BenchSupport.h"

#include <string>

namespace {

std::string ManyVessels(int count) {
    std::string text = "BEGIN_SHIPS\n";
    for (int i = 0; i < count; ++i)
        text += "V" + std::to_string(i) + ":Shuttle\n  STATUS Landed Moon\n  POS 10 " +
                std::to_string(20.0 + 1e-5 * i) + "\nEND\n";
    return text + "END_SHIPS\n";
}

const char kEmpty[] = "BEGIN_SHIPS\nEND_SHIPS\n";

// 0: the load is timed; 1: the teardown is.
void WorldOfVessels(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool teardown = state.range(1) != 0;
    const std::string text = ManyVessels(count);
    if (!StartBenchHost(state, "", {}, kEmpty)) return;
    sim::Host& host = sim::Host::Instance();
    std::string error;
    HostCallMeter meter;
    for (auto _ : state) {
        if (teardown) state.PauseTiming();
        bool loaded = host.LoadScenarioText(text, "many.scn", &error);
        if (teardown) state.ResumeTiming();
        if (!teardown) state.PauseTiming();
        bool emptied = host.LoadScenarioText(kEmpty, "empty.scn", &error);
        if (!teardown) state.ResumeTiming();
        if (!loaded || !emptied) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    meter.Report(state);
    state.counters["vessels"] = count;
    host.Stop();
}

} // namespace

BENCHMARK(WorldOfVessels)
    ->ArgNames({"vessels", "teardown"})
    ->ArgsProduct({{2500, 5000, 10000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
