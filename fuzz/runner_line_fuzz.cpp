// Runner script lines, run against the demonstration world. A line the
// runner refuses is reported as "fuzz.gsim:line: what is wrong"; no line
// makes the host see a stale or foreign handle; whatever the lines did, the
// world's save loads back and saves the same text. Some lines are left out for
// what they would do to the run, not because they are wrong: `save` of
// anything but a plain file name of the host folder (a fuzzer must not write
// files elsewhere), `load` (it restarts the host, and unloading instrumented
// modules pulls their coverage counters from under the fuzzer; the scenario
// harness covers loading), `snap` (it writes a file where its line says, and a
// picture takes seconds under the fuzzer's instrumentation; the runner's own
// picture tests cover it), and `step` of more than 100 steps.
#include "fuzz/FuzzHost.h"
#include "sim/runner/Runner.h"
#include "sim/runner/RunnerSupport.h"

#include <fstream>
#include <sstream>

namespace {

std::string demo;              // the demonstration scenario's text
constexpr int kMostLines = 12; // lines run per input: short scripts, many of them

bool PlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 40) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
    return name[0] != '.';
}

bool LeftOut(const std::string& line) {
    std::vector<sim::Token> tokens;
    std::string error;
    if (!sim::TokenizeLine(line, &tokens, &error) || tokens.empty()) return false;
    const std::string& command = tokens[0].text;
    if (command == "load" || command == "snap") return true;
    if (command == "save") return tokens.size() != 2 || !PlainFileName(tokens[1].text);
    if (command == "step" && tokens.size() >= 3) {
        long long count = 0;
        return !sim::ParseInteger(tokens[2].text, 1, 100, &count);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sim::HostOptions options;
    options.pluginsGiven = true;
    options.plugins = {"PaxGate"};
    fuzz::StartHost(options);
    std::ifstream file(fuzz::ScratchRoot() + "/scenarios/demo.scn");
    std::ostringstream text;
    text << file.rdbuf();
    demo = text.str();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::NewInput(data, size);
    fuzz::FreshRun(input);
    sim::Host& host = sim::Host::Instance();
    std::string error;
    if (!host.LoadScenarioText(demo, "demo.scn", &error)) fuzz::Finding("the demo does not load: " + error, input);
    std::ostringstream out, err;
    sim::Runner runner(host, host.Options(), fuzz::ScratchRoot(), out, err, false, false);
    std::istringstream lines(input);
    int number = 0;
    for (std::string line; std::getline(lines, line) && number < kMostLines;) {
        ++number;
        if (LeftOut(line)) continue;
        err.str("");
        if (runner.ExecuteLine("fuzz.gsim", number, line)) continue;
        fuzz::ExpectRefusalNamesLine(err.str(), "fuzz.gsim", input);
        if (err.str().rfind("fuzz.gsim:" + std::to_string(number) + ": ", 0) != 0)
            fuzz::Finding("a refusal names another line: " + err.str(), input);
    }
    if (runner.BadHandles() != 0) fuzz::Finding("the host saw a stale or foreign handle", input);
    fuzz::ExpectSaveLoadsBack(input);
    return 0;
}
