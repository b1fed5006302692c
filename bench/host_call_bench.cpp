// The cost of one checked host call: each looks its handle, interface, dock
// or attachment up (a stale or foreign one would be reported) before it
// answers. One iteration makes 1000 calls: for one vessel again and again
// (the cost of the check itself), or for each of 1000 vessels in turn (the
// same with the vessels' records coming from memory).
#include "BenchSupport.h"

#include <vector>

namespace {

constexpr int kVessels = 1000;

enum Checked { kHandle = 0, kInterface = 1, kDock = 2, kAttachment = 3 };

void CheckedHostCall(benchmark::State& state) {
    if (!StartBenchHost(state, "", {},
                        "BEGIN_SHIPS\nFirst:Shuttle\n  STATUS Landed Moon\n  POS 10 20\nEND\nEND_SHIPS\n"))
        return;
    AddCrowd(kVessels, sim::Host::Instance().FindVessel("First"), false);
    struct Target {
        OBJHANDLE handle;
        VESSEL* vessel;
        DOCKHANDLE dock;
        ATTACHMENTHANDLE point;
    };
    std::vector<Target> targets;
    const VECTOR3 zero = {0, 0, 0};
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        VESSEL* v = oapiGetVesselInterface(h);
        targets.push_back({h, v, v->GetDockHandle(0), v->CreateAttachment(false, zero, zero, zero, "Pt", false)});
    }
    if (state.range(1) == 1) targets.assign(targets.size(), targets.front());
    const int checked = static_cast<int>(state.range(0));
    HostCallMeter meter;
    for (auto _ : state) {
        for (const Target& t : targets) {
            switch (checked) {
            case kHandle: // a vessel handle
                benchmark::DoNotOptimize(oapiGetVesselInterface(t.handle));
                break;
            case kInterface: // a VESSEL* as the object of a member function
                benchmark::DoNotOptimize(t.vessel->GetHandle());
                break;
            case kDock: // the VESSEL* and a dock handle, then the host's code at 0x004217E0
                benchmark::DoNotOptimize(t.vessel->GetDockStatus(t.dock));
                break;
            default: // the VESSEL* and an attachment handle of that vessel
                benchmark::DoNotOptimize(t.vessel->GetAttachmentId(t.point));
                break;
            }
        }
    }
    meter.Report(state);
    sim::Host::Instance().Stop();
}

} // namespace

BENCHMARK(CheckedHostCall)
    ->ArgNames({"checks", "vessels"})
    ->ArgsProduct({{kHandle, kInterface, kDock, kAttachment}, {1, kVessels}})
    ->MinTime(0.1)
    ->Repetitions(9); // a few nanoseconds a call: the median of many short runs counts
