// What every fuzzing harness shares: one stand-in host for the whole run,
// started in a scratch copy of the built host folder, and the oracles'
// way of reporting a finding (a message, then abort: libFuzzer keeps the input).
#pragma once

#include "sim/world/Host.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The scratch host folder of this process, made on first use and removed at exit.
const std::string& ScratchRoot();
// Starts the host in the scratch folder (plug-ins as `options` say); a failure is a finding.
void StartHost(sim::HostOptions options = {});
// At exit: stop the host, remove the scratch folder. StartHost asks for it;
// a harness that starts the host itself calls it after the first start.
void StopAtExit();
// Host reports (bad handles, trace) of the current input.
std::string HostReports();
// The input as text; the host's reports start afresh with it.
std::string NewInput(const uint8_t* data, size_t size);
// Every input starts from the same state, so that a finding reproduces from
// its input alone: a new run of the running host (no vessels, no vessel
// modules, so none of their state; the clock at 0; the random numbers
// seeded), no exchange file left in the host folder. What a run carries
// from one input to the next is what the host itself keeps across runs:
// the plug-ins stay loaded (the host loads a plug-in once per process) and
// hear of the vessels' end as in the host.
void FreshRun(const std::string& input);

[[noreturn]] void Finding(const std::string& what, const std::string& input);
// The oracles every harness uses.
// A refusal names "<file>:<line>: " before what is wrong.
void ExpectRefusalNamesLine(const std::string& error, const std::string& file, const std::string& input);
// The host saw no stale or foreign handle since it started.
void ExpectNoBadHandles(const std::string& input);
// The world as saved now loads again, and saving it then gives the same text.
void ExpectSaveLoadsBack(const std::string& input);

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzz
