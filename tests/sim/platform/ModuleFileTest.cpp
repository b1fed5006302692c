// Module files: loaded by path, entry points looked up in the file itself.
#include "sim/platform/FileCalls.h"
#include "sim/platform/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using sim::platform::LoadModuleFile;
using sim::platform::ModuleSymbol;
using sim::platform::UnloadModuleFile;

// Loads the built test module by path, calls one entry through the pointer it gets, then asks for
// names that must not be found. The module is unloaded last because entry points into its code.
TEST(ModuleFile, EntryPointsComeFromTheFileItself) {
    std::string error;
    void* module = LoadModuleFile(PLATFORM_TEST_MODULE, &error);
    ASSERT_NE(module, nullptr) << error;
    // The pointer comes back untyped, so the cast has to match PlatformTestEntry's real signature,
    // int with no arguments; nothing checks it at run time.
    auto entry = reinterpret_cast<int (*)()>(ModuleSymbol(module, "PlatformTestEntry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(), 42);
    // A plain dlsym on a handle also searches the libraries the file depends on and would find
    // strlen in the C library. The lookup must answer from this one file.
    EXPECT_EQ(ModuleSymbol(module, "strlen"), nullptr) << "a symbol of a library the file depends on";
    EXPECT_EQ(ModuleSymbol(module, "NoSuchEntry"), nullptr);
    EXPECT_EQ(ModuleSymbol(module, nullptr), nullptr);
    UnloadModuleFile(module);
}

TEST(ModuleFile, AMissingFileGivesAMessage) {
    std::string error;
    EXPECT_EQ(LoadModuleFile("/nonexistent/Missing.dll", &error), nullptr);
    EXPECT_NE(error.find("Missing.dll"), std::string::npos) << error;
    // A null module is a valid argument to both calls: the lookup finds nothing and the unload
    // below does nothing, so a failed load needs no special care.
    EXPECT_EQ(ModuleSymbol(nullptr, "ovcInit"), nullptr);
    UnloadModuleFile(nullptr);
}

// A module's own file calls go through the host, which notes those that
// fail on an exchange file (config\Kovitmp*) and nothing else.
TEST(ModuleFile, FileCallsThatFailOnAnExchangeFileAreNoted) {
    namespace fs = std::filesystem;
    namespace platform = sim::platform;
    std::string error;
    void* module = LoadModuleFile(PLATFORM_TEST_MODULE, &error);
    ASSERT_NE(module, nullptr) << error;
    auto calls =
        reinterpret_cast<int (*)(const char*, const char*, const char*)>(ModuleSymbol(module, "PlatformTestFileCalls"));
    ASSERT_NE(calls, nullptr);
    const fs::path before = fs::current_path();
    // The scratch folder is emptied first: a config folder left from an earlier run would let the
    // first case create its file.
    const fs::path scratch = before / "scratch-file-calls";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::current_path(scratch); // no config folder yet
#if defined(_WIN32)
    // File names are passed with the platform's own separator, while the expected notes spell them
    // with a backslash on every platform.
    const char* sep = "\\";
#else
    const char* sep = "/";
#endif
    const std::string temporary = std::string("config") + sep + "KovitmpT.cfg.new";
    const std::string file = std::string("config") + sep + "KovitmpT.cfg";
    const std::string other = std::string("config") + sep + "Other.cfg";
    const struct {
        const char* what;
        bool folder;
        const char *create, *from, *to;
        // The bits PlatformTestFileCalls returns: 1 for written and closed, 2 for renamed, so 3
        // means both. A null create or from skips that call.
        int done;
        std::vector<std::string> notes; // their start
    } cases[] = {
        {"created in no folder",
         false,
         temporary.c_str(),
         nullptr,
         nullptr,
         0,
         {"exchange file write failed: config\\KovitmpT.cfg.new cannot be created: "}},
        {"renamed from nothing",
         false,
         nullptr,
         temporary.c_str(),
         file.c_str(),
         0,
         {"exchange file write failed: config\\KovitmpT.cfg.new cannot take the name config\\KovitmpT.cfg: "}},
        {"not an exchange file", false, other.c_str(), other.c_str(), other.c_str(), 0, {}},
        {"written and renamed", true, temporary.c_str(), temporary.c_str(), file.c_str(), 3, {}},
    };
    // The order of the cases matters: the first three need the config folder to be absent, and
    // only the last creates it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder) fs::create_directory("config");
        // Notes pile up across calls, so they are cleared to leave only those of this case.
        platform::ForgetFileNotes();
        EXPECT_EQ(calls(c.create, c.from, c.to), c.done);
        std::vector<std::string> notes;
        for (int i = 0; i < platform::FileNoteCount(); ++i)
            notes.push_back(platform::FileNote(i));
        ASSERT_EQ(notes.size(), c.notes.size()) << (notes.empty() ? "" : notes[0]);
        // Only the start is compared, since the system's reason that follows differs between
        // platforms.
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(notes[i].rfind(c.notes[i], 0), 0u) << notes[i];
    }
    // The path is relative to the scratch folder, so this check comes before the working folder is
    // put back.
    EXPECT_TRUE(fs::is_regular_file(file));
    fs::current_path(before);
    fs::remove_all(scratch);
    UnloadModuleFile(module);
}

} // namespace
