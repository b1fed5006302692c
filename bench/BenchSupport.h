// What the benchmark programs share: a started host in the scratch folder,
// a crowd of vessels, the count of host calls per iteration and the modules'
// own share of a run's time.
#pragma once

#include "ScratchFolder.h"
#include "sim/Host.h"

#include <benchmark/benchmark.h>

// A crew ship scans its airlock on every 16th step, from a phase of its own:
// benchmarks of whole steps run whole scan periods, so that the host calls
// they count are the same from run to run.
constexpr int kScanPeriod = 16;
constexpr int kScanPeriodsTimed = 128;

#include <sys/time.h>

#include <csignal>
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

// The modules' own share of the time `work` takes, by sampling: a timer
// interrupts the program every 50 us of wall time and notes whether module
// code or host code runs (Host::MarkCodeSides). The share is of the
// samples, so the marking itself costs each host call only a few stores.
template <typename Work> double ModuleShare(Work work) {
    static const volatile std::sig_atomic_t* running;
    static volatile std::sig_atomic_t samples, inModule;
    running = sim::Host::Instance().MarkCodeSides(true);
    samples = 0;
    inModule = 0;
    struct sigaction action = {}, previous = {};
    action.sa_handler = [](int) {
        samples = samples + 1;
        if (*running) inModule = inModule + 1;
    };
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous);
    const itimerval every = {{0, 50}, {0, 50}}, off = {};
    setitimer(ITIMER_REAL, &every, nullptr);
    work();
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    sim::Host::Instance().MarkCodeSides(false);
    return samples ? static_cast<double>(inModule) / samples : 0.0;
}
