// What the benchmark programs share: a started host in the scratch folder,
// a crowd of vessels, and the count of host calls per iteration.
#pragma once

#include "ScratchFolder.h"
#include "sim/Host.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

// Starts the host in the scratch folder with `world` (or the folder's own
// world when empty), the given plug-ins and scenario text. False (and the
// benchmark skipped with the reason) on failure.
inline bool StartBenchHost(benchmark::State& state, const std::string& world, const std::vector<std::string>& plugins,
                           const std::string& scenario, double displayRefresh = 1e9) {
    static std::string ownWorld;
    if (ownWorld.empty()) {
        std::ifstream in(Scratch().path + "/config/world.cfg");
        ownWorld.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Scratch().WriteWorld(world.empty() ? ownWorld : world);
    sim::HostOptions options;
    options.root = Scratch().path;
    options.pluginsGiven = true;
    options.plugins = plugins;
    options.displayRefresh = displayRefresh;
    std::string error;
    sim::Host& host = sim::Host::Instance();
    if (!host.Start(options, &error) || !host.LoadScenarioText(scenario, "bench.scn", &error)) {
        state.SkipWithError(error.c_str());
        host.Stop();
        return false;
    }
    return true;
}

// Plain vessels (or, with `walkers`, people on foot of a "Kovi" class with
// their "K-Ov" point) on a grid beside the vessel `beside`, up to `total` vessels in all.
inline void AddCrowd(int total, OBJHANDLE beside, bool walkers) {
    sim::Host& host = sim::Host::Instance();
    VESSELSTATUS status = {};
    if (beside) oapiGetVesselInterface(beside)->GetStatus(status);
    status.status = 0;
    const VECTOR3 zero = {0, 0, 0}, figures = {30, 70, 70};
    for (int i = static_cast<int>(oapiGetVesselCount()); i < total; ++i) {
        std::string name = (walkers ? "Kovi_P" : "Other") + std::to_string(i);
        OBJHANDLE other = oapiCreateVessel(name.c_str(), walkers ? "KoviX" : "Shuttle", status);
        VESSEL* v = oapiGetVesselInterface(other);
        if (walkers) {
            v->CreateAttachment(true, zero, zero, zero, "Seat", false);
            v->CreateAttachment(true, figures, zero, zero, "K-Ov", false);
        }
        if (beside) host.MoveTo(other, VECTOR3{10.0 + 3 * (i % 30), 0, 10.0 + 3 * (i / 30)}, beside);
    }
}

// Host calls made by module code (and by the benchmark itself) between its
// creation and Report, given per iteration as the counter "host_calls".
class HostCallMeter {
  public:
    HostCallMeter() : start(sim::Host::Instance().HostCallTotal()) {}
    void Report(benchmark::State& state) const {
        double calls = static_cast<double>(sim::Host::Instance().HostCallTotal() - start);
        state.counters["host_calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    }

  private:
    uint64_t start;
};
