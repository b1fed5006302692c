// The shared fixture with the host's test modules linked into the scratch
// folder: modules/TestShip.dll (class "TestShip", its class file
// config/TestShip.cfg) and modules/plugin/TestPlugin.dll.
#pragma once

#include "HostFixture.h"
#include "host/HostApi.h"

#include <filesystem>
#include <sstream>
#include <string>

class WorldTest : public HostFixture {
  protected:
    void StartWorld(sim::HostOptions options = {}) {
        namespace fs = std::filesystem;
        LinkFile(fs::path(SIM_TEST_MODULES) / "TestShip.dll", Path("modules/TestShip.dll"));
        WriteFile("config/TestShip.cfg", "ClassName = TestShip\nModule = TestShip\n");
        LinkFile(fs::path(SIM_TEST_MODULES) / "TestPlugin.dll", Path("modules/plugin/TestPlugin.dll"));
        options.pluginsGiven = true; // only what the test asks for
        StartHost(options);
    }

    // A world in which the test hands the host stale or foreign values on
    // purpose: the host's reports go to `reports` instead of failing the test.
    void StartWorldWithBadHandles() {
        AllowBadHandles();
        sim::HostOptions options;
        options.traceOut = &reports;
        StartWorld(options);
    }
    std::ostringstream reports;

    // The record of a TestShip vessel, from its HUD line.
    std::string Hud(const std::string& vessel) { return host().HudText(Handle(vessel)); }
};

// Vessel blocks for scenarios.
inline std::string Ship(const std::string& name, const std::string& cls, const std::string& lines) {
    return name + ":" + cls + "\n" + lines + "END\n";
}
inline std::string Ships(const std::string& blocks) { return "BEGIN_SHIPS\n" + blocks + "END_SHIPS\n"; }
inline std::string OnPad(int pad) { return "  STATUS Landed Moon\n  BASE Luna Port:" + std::to_string(pad) + "\n"; }
