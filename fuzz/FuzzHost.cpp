/*
 * Keeps one simulated host running in a private copy of the host folder and turns a broken
 * expectation into a printed report and an abort. The first call of ScratchRoot makes that copy,
 * and StartHost points the host at it and at a shared report stream. For each input a harness
 * calls NewInput, which empties that stream, then FreshRun, then its checks, which end in Finding
 * when they fail.
 */
#include "fuzz/FuzzHost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

std::ostringstream reports;
std::string scratch;
std::string startFolder; // where the process was started, before the host entered its folder

// Runs as an exit handler. The host is stopped first, so that it no longer works in the folder
// being deleted.
void RemoveScratch() {
    sim::Host::Instance().Stop();
    std::error_code ec;
    if (scratch.empty()) return;
    // libFuzzer's workers (-jobs) write their logs, fuzz-N.log, where the
    // process that runs them is: in its host folder. They are kept.
    for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kept;
        // A failed copy sets `kept` and not `ec`, so the loop still goes on to the remaining logs.
        if (name.rfind("fuzz-", 0) == 0 && it->path().extension() == ".log")
            fs::copy_file(it->path(), fs::path(startFolder) / name, fs::copy_options::overwrite_existing, kept);
    }
    fs::remove_all(scratch, ec);
}

// Bytes as a C string literal, so a finding's input can be read in the log.
std::string Escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n') {
            out += "\\n\n";
        } else if (c == '\\' || c < 0x20 || c >= 0x7f) {
            char hex[8];
            // Byte 0x1b becomes the four characters \x1b, and a backslash is doubled.
            std::snprintf(hex, sizeof hex, c == '\\' ? "\\\\" : "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

void StopAtExit() {
    static bool registered = false;
    if (registered) return;
    std::atexit(RemoveScratch);
    registered = true;
}

const std::string& ScratchRoot() {
    if (!scratch.empty()) return scratch;
    startFolder = fs::current_path().string();
    // In memory where the system has it: the harnesses rewrite host files
    // with every input, and a file system on disk flushes each truncated file.
    std::error_code ec;
    const std::string parent = fs::is_directory("/dev/shm", ec) ? "/dev/shm/gate-fuzz" : GATE_FUZZ_SCRATCH;
    fs::create_directories(parent, ec);
    std::string pattern = parent + "/root-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp writes the final name over the X characters, hence the writable, null-terminated
    // buffer.
    if (!mkdtemp(buffer.data())) Finding("cannot make a scratch folder " + pattern, "");
    scratch = buffer.data();
    fs::copy(GATE_DEFAULT_ROOT, scratch, fs::copy_options::recursive);
    return scratch;
}

void StartHost(sim::HostOptions options) {
    options.root = ScratchRoot();
    options.traceOut = &reports;
    std::string error;
    if (!sim::Host::Instance().Start(options, &error)) Finding("the host did not start: " + error, "");
    // Exit handlers run in reverse order of registration. Registered after the start, the cleanup
    // runs before the destructors of statics first built during it.
    StopAtExit();
}

std::string HostReports() { return reports.str(); }

std::string NewInput(const uint8_t* data, size_t size) {
    reports.str("");
    // str("") empties only the text; clear() resets the stream's error flags, which would
    // otherwise block later reports.
    reports.clear();
    return std::string(reinterpret_cast<const char*>(data), size);
}

void FreshRun(const std::string& input) {
    sim::Host& host = sim::Host::Instance();
    std::string error;
    if (host.Running() && !host.NewRun(&error)) Finding("no new run: " + error, input);
    std::error_code ignored;
    for (const char* file : {"/config/Kovitmp.cfg", "/config/KovitmpT.cfg"})
        fs::remove(ScratchRoot() + file, ignored);
}

void Finding(const std::string& what, const std::string& input) {
    const std::string text = "\n==== finding: " + Escaped(what) + "\n==== input:\n" + Escaped(input) +
                             "\n==== host reports:\n" + Escaped(HostReports()) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    // abort runs no exit handlers, so the scratch folder stays after a finding.
    std::abort();
}

void ExpectRefusalNamesLine(const std::string& error, const std::string& file, const std::string& input) {
    const std::string prefix = file + ":";
    size_t i = prefix.size();
    // With file "fuzz.gsim" and error "fuzz.gsim:12: bad", i starts at 10, stops at 12 after the
    // digits, finds ": " there and needs text from 14 on. A first digit of 0 is refused.
    bool named = error.compare(0, prefix.size(), prefix) == 0 && i < error.size() && error[i] >= '1' && error[i] <= '9';
    while (named && i < error.size() && error[i] >= '0' && error[i] <= '9')
        ++i;
    named = named && error.compare(i, 2, ": ") == 0 && error.size() > i + 2;
    if (!named) Finding("a refusal that does not name " + file + ":line: " + error, input);
}

void ExpectNoBadHandles(const std::string& input) {
    if (sim::Host::Instance().BadHandleCount() != 0) Finding("the host saw a stale or foreign handle", input);
}

void ExpectSaveLoadsBack(const std::string& input) {
    sim::Host& host = sim::Host::Instance();
    const std::string saved = host.ScenarioText();
    std::string error;
    // The load replaces the world, so a caller goes on in the reloaded one and must look its
    // vessels up again.
    if (!host.LoadScenarioText(saved, "saved.scn", &error))
        Finding("the host refuses its own save: " + error + "\n---- save:\n" + saved, input);
    const std::string again = host.ScenarioText();
    if (again != saved)
        Finding("save -> load -> save differs:\n---- first:\n" + saved + "---- second:\n" + again, input);
}

} // namespace fuzz
