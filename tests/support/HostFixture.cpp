/*
 * Gives each test a private host folder, runs the process's single host in it and takes both down
 * afterwards. The folder is made on first need: StartHost and the file helpers that go through
 * Path end in MakeScratch, which does nothing once the folder exists, so files changed before
 * StartHost are the ones the host meets. Handle, Vessel and LoadScenario then work on the running
 * host. TearDown stops the host before it deletes the folder under it.
 */
#include "HostFixture.h"

#include "sim/platform/Platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fs = std::filesystem;

namespace {

// The file names of a test are kept to letters, digits, '-' and '_'.
std::string ScratchName() {
    // Null outside a running test; the plain name "test" stands in then.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
    // Parameterized tests carry '/' in their names, which would otherwise split the folder name
    // into subfolders.
    for (char& c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!plain) c = '_';
    }
    // Two tests that share their first 80 characters still get separate folders, because
    // MakeUniqueFolder adds its own ending.
    return name.substr(0, 80);
}

// Every regular file of `from` as a link in `to` (a real folder).
void LinkFiles(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    // The target folder is made before this check, so a missing source leaves an empty folder and
    // no error.
    if (!fs::is_directory(from)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        // Subfolders are skipped, so modules/plugin needs a LinkFiles call of its own in
        // MakeScratch.
        if (entry.is_regular_file()) LinkFile(entry.path(), to / entry.path().filename());
    }
}

// A new folder named `prefix` and a unique ending; "" when none can be made.
std::string MakeUniqueFolder(const std::string& prefix) {
#if defined(_WIN32)
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char ending[16];
        snprintf(ending, sizeof ending, "-%08x", static_cast<unsigned>(random()));
        std::error_code error;
        // create_directory returns false without an error when the folder already exists, so only
        // a folder made by this very call is accepted; otherwise another ending is tried.
        if (fs::create_directory(prefix + ending, error)) return prefix + ending;
    }
    return "";
#else
    std::string pattern = prefix + "-XXXXXX";
    // mkdtemp writes the chosen ending over the X's in place, so it needs a writable buffer with
    // its own terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? buffer.data() : "";
#endif
}

} // namespace

// Symbolic links do not work under Wine: there the file is copied.
void LinkFile(const fs::path& from, const fs::path& to) {
#if defined(_WIN32)
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
#else
    // A relative link target would be resolved from the link's own folder, not from the working
    // directory, hence the absolute path.
    fs::create_symlink(fs::absolute(from), to);
#endif
}

#if defined(_WIN32)
LoadedModule::LoadedModule(const std::string& path) {
    // GetModuleHandleA takes no reference on the module, so the destructor has nothing to release.
    module = reinterpret_cast<void*>(GetModuleHandleA(fs::path(path).filename().string().c_str()));
}
LoadedModule::~LoadedModule() {}
#else
// RTLD_NOLOAD never loads the file, but a successful call still adds a reference, which the
// destructor gives back with dlclose.
LoadedModule::LoadedModule(const std::string& path) { module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD); }
LoadedModule::~LoadedModule() {
    if (module) dlclose(module);
}
#endif

void* LoadedModule::Export(const char* name) const { return sim::platform::ModuleSymbol(module, name); }

void HostFixture::MakeScratch() {
    if (!scratch.empty()) return;
    fs::create_directories(GATE_TEST_SCRATCH);
    const std::string prefix = std::string(GATE_TEST_SCRATCH) + "/" + ScratchName();
    scratch = MakeUniqueFolder(prefix);
    if (scratch.empty()) {
        ADD_FAILURE() << "cannot make a scratch folder " << prefix;
        return;
    }
    // The host folder's own files come from the sources, as the build assembles
    // them, so files that earlier runs left in the build's folder play no part.
    const fs::path files = GATE_TEST_FILES;
    const fs::path root = GATE_TEST_ROOT;
    for (const char* folder : {"config", "meshes", "scenarios"}) {
        // Copied into a folder that does not exist yet (mingw's recursive copy
        // into an existing one throws).
        if (fs::is_directory(files / folder))
            fs::copy(files / folder, fs::path(scratch) / folder, fs::copy_options::recursive);
        else
            fs::create_directories(fs::path(scratch) / folder);
    }
    LinkFiles(root / "modules", fs::path(scratch) / "modules");
    LinkFiles(root / "modules" / "plugin", fs::path(scratch) / "modules" / "plugin");
}

void HostFixture::TearDown() {
    sim::Host& h = sim::Host::Instance();
    if (h.Running()) {
        h.SetTraceOut(nullptr); // the test's own stream may be gone
        h.Stop();
        if (!badHandlesAllowed) {
            EXPECT_EQ(h.BadHandleCount(), 0) << "stale or foreign handles reached the host";
        }
    }
    // The variable keeps the folder whatever its value, even an empty one. remove_all deletes
    // links without following them, so the build's module files stay.
    if (!scratch.empty() && !std::getenv("GATE_KEEP_SCRATCH")) {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    scratch.clear();
}

void HostFixture::StartHost(sim::HostOptions options) {
    MakeScratch();
    // MakeScratch reports its failure without ending the test, so the empty name is checked again
    // before the host starts.
    ASSERT_FALSE(scratch.empty());
    options.root = scratch;
    std::string error;
    ASSERT_TRUE(sim::Host::Instance().Start(options, &error)) << error;
}

void HostFixture::LoadScenario(const std::string& text) {
    std::string error;
    ASSERT_TRUE(host().LoadScenarioText(text, "test.scn", &error)) << error;
}

OBJHANDLE HostFixture::Handle(const std::string& vesselName) {
    OBJHANDLE handle = host().FindVessel(vesselName);
    if (!handle) ADD_FAILURE() << "no vessel " << vesselName;
    return handle;
}

VESSEL* HostFixture::Vessel(const std::string& vesselName) {
    OBJHANDLE handle = Handle(vesselName);
    // The failure recorded by Handle is not fatal: the test goes on and gets null here.
    return handle ? oapiGetVesselInterface(handle) : nullptr;
}

std::string HostFixture::Path(const std::string& relative) {
    MakeScratch();
    return (fs::path(scratch) / relative).string();
}

void HostFixture::RemoveModule(const std::string& relative) {
    std::error_code error;
    // remove returns false both for a missing file and for a failed removal, so either one fails
    // the test.
    if (!fs::remove(Path(relative), error)) ADD_FAILURE() << "no file " << relative << " to remove";
}

void HostFixture::WriteFile(const std::string& relative, const std::string& text) {
    fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string HostFixture::ReadFile(const std::string& relative) {
    // A file that cannot be opened yields "", the same as an empty file; FileExists tells the two
    // apart.
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HostFixture::FileExists(const std::string& relative) { return fs::exists(Path(relative)); }

void HostFixture::AllowBadHandles() { badHandlesAllowed = true; }

sim::Host& HostFixture::host() { return sim::Host::Instance(); }
