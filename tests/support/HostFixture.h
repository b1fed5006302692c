// A scratch copy of the assembled host folder, and a started host in it.
//
// Every test gets its own folder (config/, meshes/, scenarios/ copied;
// modules/ and modules/plugin/ real folders whose files are links to the
// build's module files, copies on Windows), so a test may remove a module or write its own world
// file before it starts the host, and tests may run in parallel.
//
// A trace stream given in the options may be a local of the test body:
// TearDown sends reports back to stderr before it stops the host.
//
// StartHost and LoadScenario fail the test with a fatal failure; call them
// under ASSERT_NO_FATAL_FAILURE(...) when the rest of the test needs them.
#pragma once

#include "sim/world/Host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// `to` shows the file `from`: a symbolic link, or a copy where links do not work.
void LinkFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The loaded module file at `path`, as the loader knows it (null when not
// loaded), and one of its own exports (null when it has none of that name).
class LoadedModule {
  public:
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    bool Loaded() const { return module != nullptr; }
    void* Export(const char* name) const;

  private:
    void* module = nullptr;
};

// Options of a still world (sim/world/Motion.h), for the few tests whose
// point is exact still geometry.
inline sim::HostOptions StillWorld() {
    sim::HostOptions options;
    options.stillWorld = true;
    return options;
}

class HostFixture : public ::testing::Test {
  protected:
    // Host::Stop, expect BadHandleCount()==0 unless AllowBadHandles(), remove scratch.
    void TearDown() override;
    // Makes the scratch host folder (from the build's host folder) and starts the host there.
    void StartHost(sim::HostOptions options = {});
    // Loads scenario text; fails the test with the host's error text.
    void LoadScenario(const std::string& text);
    OBJHANDLE Handle(const std::string& vesselName); // fails the test if absent
    VESSEL* Vessel(const std::string& vesselName);   // fails the test if absent
    std::string Path(const std::string& relative);   // file in the scratch folder
    // The scratch folder loses that file, e.g. "modules/Kovi.dll" (before StartHost).
    void RemoveModule(const std::string& relative);
    // Writes a file of the scratch folder, e.g. a custom config/world.cfg (before StartHost).
    void WriteFile(const std::string& relative, const std::string& text);
    std::string ReadFile(const std::string& relative); // "" when absent
    bool FileExists(const std::string& relative);
    void AllowBadHandles();
    sim::Host& host();

  private:
    void MakeScratch();

    std::string scratch;
    bool badHandlesAllowed = false;
};
