// What the benchmark programs share: a started host in the scratch folder,
// a crowd of vessels, the count of host calls per iteration and the modules'
// own share of a run's time.
#pragma once

#include "ScratchFolder.h"
#include "sim/world/Host.h"

#include <benchmark/benchmark.h>

// A crew ship scans its airlock on every 16th step, from a phase of its own:
// benchmarks of whole steps run whole scan periods, so that the host calls
// they count are the same from run to run.
constexpr int kScanPeriod = 16;
constexpr int kScanPeriodsTimed = 128;

#include <link.h>
#include <sys/time.h>
#include <ucontext.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

// The Moon with `bases` bases of 10 pads each, about 3 km apart along the
// equator (the last ones wrap round it).
inline std::string WorldOfBases(int bases) {
    std::string text = "BODY Moon\nRADIUS 1737400\n";
    for (int b = 0; b < bases; ++b) {
        text += "BASE Base " + std::to_string(b + 1) + "\nPOS " + std::to_string(0.1 * b) + " 0\n";
        for (int pad = 0; pad < 10; ++pad)
            text += "PAD " + std::to_string(100 + 60 * pad) + " 0\n";
    }
    return text;
}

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

// The module images' code: the executable segments of every module file the
// host loaded (the vessel modules and the plug-in, "*.dll" in the host folder).
struct ModuleCode {
    static constexpr int kMostRanges = 32;
    uintptr_t begin[kMostRanges], end[kMostRanges];
    int ranges = 0;
    bool Holds(uintptr_t address) const {
        for (int i = 0; i < ranges; ++i)
            if (address >= begin[i] && address < end[i]) return true;
        return false;
    }
};

inline ModuleCode FindModuleCode() {
    ModuleCode code;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& found = *static_cast<ModuleCode*>(data);
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dll") != 0) return 0;
            for (int i = 0; i < info->dlpi_phnum && found.ranges < ModuleCode::kMostRanges; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
                found.begin[found.ranges] = info->dlpi_addr + segment.p_vaddr;
                found.end[found.ranges] = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
                ++found.ranges;
            }
            return 0;
        },
        &code);
    return code;
}

// The modules' own share of the CPU time `work` takes, by sampling: a timer
// on the process's CPU time (ITIMER_PROF) interrupts it, and a sample counts
// for the modules when the interrupted instruction lies in a module image.
// Host code, the C library and the kernel count for the rest. Nothing runs
// between samples, so the sampled code runs as it does unsampled.
template <typename Work> double ModuleShare(Work work, int* samplesTaken = nullptr) {
    static ModuleCode code;
    static volatile std::sig_atomic_t samples, inModule;
    code = FindModuleCode();
    samples = 0;
    inModule = 0;
    struct sigaction action = {}, previous = {};
    action.sa_sigaction = [](int, siginfo_t*, void* context) {
        const auto* interrupted = static_cast<const ucontext_t*>(context);
        samples = samples + 1;
        if (code.Holds(static_cast<uintptr_t>(interrupted->uc_mcontext.gregs[REG_EIP]))) inModule = inModule + 1;
    };
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, &previous);
    const itimerval every = {{0, 200}, {0, 200}}, off = {}; // as often as the kernel gives
    setitimer(ITIMER_PROF, &every, nullptr);
    work();
    setitimer(ITIMER_PROF, &off, nullptr);
    sigaction(SIGPROF, &previous, nullptr);
    if (samplesTaken) *samplesTaken = samples;
    return samples ? static_cast<double>(inModule) / samples : 0.0;
}
