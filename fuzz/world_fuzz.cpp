// World files. A world is either refused with "config/world.cfg:line: what
// is wrong", or the host starts with it; then a vessel landed on every pad
// and taken off again saves a scenario that loads back and saves the same
// text.
#include "fuzz/FuzzHost.h"
#include "sim/world/World.h"

#include <fstream>

namespace {

constexpr int kMostPads = 12; // vessels landed per world

sim::HostOptions Options() {
    sim::HostOptions options;
    options.pluginsGiven = true;
    return options;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ScratchRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::NewInput(data, size);
    fuzz::FreshRun(input); // the host is started anew below
    sim::Host& host = sim::Host::Instance();
    {
        std::ofstream file(fuzz::ScratchRoot() + "/config/world.cfg", std::ios::binary | std::ios::trunc);
        file << input;
    }
    sim::HostOptions options = Options();
    options.root = fuzz::ScratchRoot();
    options.traceOut = nullptr;
    std::string error;
    const bool started = host.Start(options, &error);
    fuzz::StopAtExit();
    if (!started) {
        fuzz::ExpectRefusalNamesLine(error, "config/world.cfg", input);
        host.Stop();
        return 0;
    }
    std::string ships;
    int landed = 0;
    for (const auto& base : sim::TheWorld().bases) {
        for (size_t pad = 0; pad < base->pads.size() && landed < kMostPads; ++pad, ++landed)
            ships += "V" + std::to_string(landed) + ":Plain\n  STATUS Orbiting " + base->planet->name +
                     "\n  RPOS 0 0 0\n  RVEL 0 0 0\n  AROT 0 0 0\nEND\n";
    }
    if (!host.LoadScenarioText("BEGIN_SHIPS\n" + ships + "END_SHIPS\n", "pads.scn", &error))
        fuzz::Finding("vessels of the world's bodies do not load: " + error, input);
    landed = 0;
    for (const auto& base : sim::TheWorld().bases) {
        for (size_t pad = 0; pad < base->pads.size() && landed < kMostPads; ++pad, ++landed) {
            OBJHANDLE vessel = host.FindVessel("V" + std::to_string(landed));
            if (!host.Land(vessel, base->name, static_cast<int>(pad) + 1) || !host.TakeOff(vessel, 10))
                fuzz::Finding("no landing on pad " + std::to_string(pad + 1) + " of " + base->name, input);
        }
    }
    fuzz::ExpectSaveLoadsBack(input);
    fuzz::ExpectNoBadHandles(input);
    host.Stop();
    return 0;
}
