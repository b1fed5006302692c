// Module files: loaded by path, entry points looked up in the file itself.
#include "sim/platform/Platform.h"

#include <gtest/gtest.h>

namespace {

using sim::platform::LoadModuleFile;
using sim::platform::ModuleSymbol;
using sim::platform::UnloadModuleFile;

// A lookup that also searched the file's dependencies, as dlsym does, would find strlen.
// ModuleSymbol must give null for it, so that a module lacking an entry point isn't credited with
// a library's function of that name.
TEST(ModuleFile, EntryPointsComeFromTheFileItself) {
    std::string error;
    void* module = LoadModuleFile(PLATFORM_TEST_MODULE, &error);
    ASSERT_NE(module, nullptr) << error;
    auto entry = reinterpret_cast<int (*)()>(ModuleSymbol(module, "PlatformTestEntry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(), 42);
    EXPECT_EQ(ModuleSymbol(module, "strlen"), nullptr) << "a symbol of a library the file depends on";
    EXPECT_EQ(ModuleSymbol(module, "NoSuchEntry"), nullptr);
    EXPECT_EQ(ModuleSymbol(module, nullptr), nullptr);
    UnloadModuleFile(module);
}

TEST(ModuleFile, AMissingFileGivesAMessage) {
    std::string error;
    EXPECT_EQ(LoadModuleFile("/nonexistent/Missing.dll", &error), nullptr);
    EXPECT_NE(error.find("Missing.dll"), std::string::npos) << error;
    // A failed load gives null, so lookup and unload must both accept it. The unload has no result
    // to check; it passes by returning.
    EXPECT_EQ(ModuleSymbol(nullptr, "ovcInit"), nullptr);
    UnloadModuleFile(nullptr);
}

} // namespace
