// The gatesim program: options, host start, scenario, script, status.
#include "sim/platform/Interrupts.h"
#include "sim/platform/TextLines.h"
#include "sim/runner/RunnerSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace sim {

namespace {

const char* const kDemoPictures = "demo-pictures"; // in the current directory

const char* const kPrompt = "gatesim> ";

// One line of the script, or of the person at the prompt; false at the end
// of input. What the last command printed is out before the prompt asks.
// Ctrl-C at the prompt drops the line being typed and asks again, as a shell
// does.
bool NextLine(std::istream& stream, TextLineReader& in, bool interactive, LineReader* prompt, std::string* line) {
    if (!interactive) return in.Next(line);
    for (;;) {
        std::cerr.flush();
        TakeInterrupt(); // one that came during the last command is spent
        bool read = false;
        if (prompt) {
            std::cout.flush();
            read = prompt->ReadLine(kPrompt, line);
        } else {
            std::cout << kPrompt << std::flush;
            read = in.Next(line);
        }
        if (TakeInterrupt()) {
            if (!read) {
                stream.clear(); // the interrupted read left standard input failed
                std::clearerr(stdin);
                std::cout << "\n";
            } else { // a console that finishes the line first (Wine's)
                std::cout << "Ctrl-C: the line is dropped\n";
            }
            continue;
        }
        // Ctrl-D or Ctrl-Z alone on a line is the end of input where the
        // terminal hands it over as a character (a Windows console).
        if (read && (*line == "\x04" || *line == "\x1A")) return false;
        return read;
    }
}

// Runs every line of `in`; false when a bad command ended the run. At the
// prompt a mistyped line is told and the session goes on: it is no failure
// of the run.
bool RunScript(Runner& runner, std::istream& in, const std::string& name, bool interactive, LineReader* prompt) {
    TextLineReader lines(in);
    int lineNumber = 0;
    for (;;) {
        std::string line;
        if (!NextLine(in, lines, interactive, prompt, &line)) break;
        const bool executed = runner.ExecuteLine(interactive ? std::string() : name, ++lineNumber, line);
        if (runner.Quitting()) break;
        if (!executed && !interactive) return false;
    }
    if (lines.FoundNul()) {
        std::cerr << NulRefusal(name, lines.Number()) << "\n";
        return false;
    }
    if (interactive && !runner.Quitting()) std::cout << "\n"; // past the prompt that Ctrl-D left
    return true;
}

bool StartHost(Host& host, const RunnerOptions& options, const std::string& scenarioPath) {
    std::string error;
    if (!host.Start(options.host, &error)) {
        std::cerr << "gatesim: the host did not start: " << error << "\n";
        return false;
    }
    if (!host.LoadScenario(scenarioPath, &error)) {
        std::cerr << error << "\n";
        return false;
    }
    for (const std::string& note : host.LoadNotes())
        std::cerr << note << "\n";
    return true;
}

// Settles paths before the host changes into its folder: the host folder,
// the scenario and the script as absolute paths.
bool ResolvePaths(RunnerOptions* o, const std::string& workDirectory, std::string* scenarioPath,
                  std::string* scriptPath) {
    std::error_code ec;
    fs::path root = fs::absolute(InWorkDirectory(workDirectory, o->host.root), ec);
    if (ec || !fs::is_directory(root, ec)) {
        std::cerr << "gatesim: no host folder " << o->host.root << "\n";
        return false;
    }
    o->host.root = root.lexically_normal().string();
    std::string error;
    if (o->scenario.empty()) { // the host folder's own demo world, whatever the current directory holds
        *scenarioPath = (root / "scenarios" / "demo.scn").string();
    } else if (!FindScenario(workDirectory, o->host.root, o->scenario, scenarioPath, &error)) {
        std::cerr << "gatesim: " << error << "\n";
        return false;
    }
    if (o->demo) *scriptPath = (root / "scenarios" / "demo.gsim").string();
    if (!o->script.empty()) *scriptPath = InWorkDirectory(workDirectory, o->script);
    return true;
}

// The pictures' folder as the user named it; the demo's own by default.
std::string SnapFolderName(const RunnerOptions& options) {
    if (!options.snapDir.empty()) return options.snapDir;
    return options.demo ? kDemoPictures : "";
}

int Finish(Host& host, const Runner& runner, bool clean, bool summary, const std::string& workDirectory) {
    host.Stop();
    int badHandles = runner.BadHandles();
    std::cout.flush();
    if (runner.ExpectFailures() > 0)
        std::cerr << "gatesim: " << runner.ExpectFailures() << " of " << runner.Expectations()
                  << " expectations failed\n";
    else if (summary && clean && runner.Expectations() == 0)
        std::cout << "gatesim: no expectations were checked\n";
    else if (summary && clean && runner.Expectations() == 1)
        std::cout << "gatesim: the 1 expectation was met\n";
    else if (summary && clean)
        std::cout << "gatesim: all " << runner.Expectations() << " expectations met\n";
    if (badHandles > 0) std::cerr << "gatesim: the host saw " << badHandles << " stale or foreign handles\n";
    // Last, so that the demo ends saying where its pictures are: a folder
    // within the current directory relative to it, any other as it is.
    for (const Runner::PictureFolder& counted : runner.PictureFolders()) {
        std::string folder = fs::path(counted.folder).lexically_relative(workDirectory).generic_string();
        if (folder.empty() || folder.compare(0, 2, "..") == 0) folder = fs::path(counted.folder).generic_string();
        if (folder.back() != '/') folder += '/';
        std::cout << "gatesim: " << counted.pictures << (counted.pictures == 1 ? " picture" : " pictures") << " in "
                  << folder << std::endl;
    }
    if (!clean) return kRunBadCommand;
    return runner.ExpectFailures() > 0 || badHandles > 0 ? kRunExpectFailed : kRunPassed;
}

} // namespace

int RunGatesim(int argc, const char* const* argv, const Terminal& terminal) {
    RunnerOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, &options, &error)) {
        std::cerr << "gatesim: " << error << "\n(gatesim --help tells the options)\n";
        return kRunBadCommand;
    }
    if (options.help) {
        std::cout << HelpText();
        return kRunPassed;
    }
    std::string workDirectory = fs::current_path().string();
    std::string scenarioPath, scriptPath;
    if (!ResolvePaths(&options, workDirectory, &scenarioPath, &scriptPath)) return kRunBadCommand;
    const std::string snapFolder = SnapFolderName(options);
    std::string reason;
    if (!snapFolder.empty() && !PictureFolderWritable(InWorkDirectory(workDirectory, snapFolder), &reason)) {
        std::cerr << "gatesim: cannot write pictures into " << snapFolder << ": " << reason << "\n";
        return kRunBadCommand;
    }
    std::ifstream scriptFile;
    if (!scriptPath.empty()) {
        // Only a regular file: a folder opens as an empty file on some
        // systems, a FIFO blocks the start.
        const std::string refusal = NotARegularFileRefusal(scriptPath, scriptPath);
        if (!refusal.empty()) {
            std::cerr << "gatesim: cannot read the script " << refusal << "\n";
            return kRunBadCommand;
        }
        scriptFile.open(scriptPath, std::ios::binary);
        if (!scriptFile.is_open()) {
            std::cerr << "gatesim: cannot read the script " << scriptPath << "\n";
            return kRunBadCommand;
        }
    }
    if (options.host.trace) options.host.traceOut = &std::cout;
    Host& host = Host::Instance();
    if (!StartHost(host, options, scenarioPath)) {
        host.Stop();
        return kRunBadCommand;
    }
    Runner runner(host, options.host, workDirectory, std::cout, std::cerr, terminal.colourOutput, options.echo);
    const std::string pictureFolder = snapFolder.empty() ? "" : InWorkDirectory(workDirectory, snapFolder);
    if (!pictureFolder.empty()) runner.SetSnapDirectory(pictureFolder);
    bool interactive = scriptPath.empty() && terminal.interactiveInput;
    std::string name = options.demo ? "demo.gsim" : options.script.empty() ? "<stdin>" : options.script;
    if (interactive) {
        CatchInterrupts(); // Ctrl-C stops a step or drops a line, and no longer ends the run
        SetCompletionFolders(workDirectory, (fs::path(options.host.root) / "scenarios").string(), pictureFolder);
        std::cout << "gatesim: type help for the commands; Ctrl-C stops a step, quit ends\n";
    }
    bool clean = scriptPath.empty() ? RunScript(runner, std::cin, name, interactive, terminal.prompt)
                                    : RunScript(runner, scriptFile, name, false, nullptr);
    return Finish(host, runner, clean, options.echo, workDirectory);
}

} // namespace sim
