// Whole scenario files. A file is either refused with "fuzz.scn:line: what
// is wrong", or loaded; a loaded world's save loads again and saves the same
// text. No input makes the host see a stale or foreign handle.
#include "fuzz/FuzzHost.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sim::HostOptions options;
    options.pluginsGiven = true; // plug-ins only as the scenario asks
    fuzz::StartHost(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::NewInput(data, size);
    fuzz::FreshRun(input);
    sim::Host& host = sim::Host::Instance();
    std::string error;
    if (host.LoadScenarioText(input, "fuzz.scn", &error))
        fuzz::ExpectSaveLoadsBack(input);
    else
        fuzz::ExpectRefusalNamesLine(error, "fuzz.scn", input);
    fuzz::ExpectNoBadHandles(input);
    return 0;
}
