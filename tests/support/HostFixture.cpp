#include "HostFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file names of a test are kept to letters, digits, '-' and '_'.
std::string ScratchName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
    for (char& c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!plain) c = '_';
    }
    return name.substr(0, 80);
}

// Every regular file of `from` as a link in `to` (a real folder).
void LinkFiles(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    if (!fs::is_directory(from)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (entry.is_regular_file()) fs::create_symlink(fs::absolute(entry.path()), to / entry.path().filename());
    }
}

} // namespace

void HostFixture::MakeScratch() {
    if (!scratch.empty()) return;
    fs::create_directories(GATE_TEST_SCRATCH);
    std::string pattern = std::string(GATE_TEST_SCRATCH) + "/" + ScratchName() + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        ADD_FAILURE() << "cannot make a scratch folder " << pattern;
        return;
    }
    scratch = buffer.data();
    // The host folder's own files come from the sources, as the build assembles
    // them, so files that earlier runs left in the build's folder play no part.
    const fs::path files = GATE_TEST_FILES;
    const fs::path root = GATE_TEST_ROOT;
    for (const char* folder : {"config", "meshes", "scenarios"}) {
        fs::create_directories(fs::path(scratch) / folder);
        if (fs::is_directory(files / folder))
            fs::copy(files / folder, fs::path(scratch) / folder, fs::copy_options::recursive);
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
    if (!scratch.empty() && !std::getenv("GATE_KEEP_SCRATCH")) {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    scratch.clear();
}

void HostFixture::StartHost(sim::HostOptions options) {
    MakeScratch();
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
    return handle ? oapiGetVesselInterface(handle) : nullptr;
}

std::string HostFixture::Path(const std::string& relative) {
    MakeScratch();
    return (fs::path(scratch) / relative).string();
}

void HostFixture::RemoveModule(const std::string& relative) {
    std::error_code error;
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
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HostFixture::FileExists(const std::string& relative) { return fs::exists(Path(relative)); }

void HostFixture::AllowBadHandles() { badHandlesAllowed = true; }

sim::Host& HostFixture::host() { return sim::Host::Instance(); }
