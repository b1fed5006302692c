// A program that ends without Host::Stop: the host's registries, the world
// and the plug-in's own unload (its ExitModule runs after every static
// destructor) must meet intact objects whatever order the statics were made in.
#include "HostFixture.h"
#include "sim/display/DeviceContext.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class Teardown : public HostFixture {
  protected:
    // The demo world with the plug-in loaded and PAX pages open on two
    // vessels, then exit() without Stop.
    void RunAndExit() {
        sim::HostOptions options;
        options.trace = true; // the plug-in's unload shows as the host code written back
        StartHost(options);
        std::ifstream in(Path("scenarios/demo.scn"));
        std::ostringstream text;
        text << in.rdbuf();
        LoadScenario(text.str());
        host().OpenMfd(Handle("Gate1"), sim::kRightDisplay, "PAX");
        host().OpenMfd(Handle("Shuttle1"), sim::kLeftDisplay, "PAX");
        host().MfdButton(Handle("Shuttle1"), sim::kLeftDisplay, 5); // paired
        host().DrawMfd(Handle("Shuttle1"), sim::kLeftDisplay);
        host().DrawHud(Handle("Gate1"));
        std::error_code ignored;
        std::filesystem::remove_all(Path(""), ignored); // no TearDown in this process
        std::exit(0);
    }
};

// The trace line of the plug-in's ExitModule putting the host's code back:
// written only when the unload met an intact host.
const char* const kHostCodeRestored = "trace: host code at 0x004217E0 written: 8B 44 24 04";

// Each death test runs in a fresh process (threadsafe style), so the order in
// which the statics come to life is the one the test body makes.
TEST_F(Teardown, ExitWithoutStopWhenTheWorldCameFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(), ::testing::ExitedWithCode(0), kHostCodeRestored);
}

TEST_F(Teardown, ExitWithoutStopWhenADeviceContextCameFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sim::DeviceContext first(350, 280, 10, 10); // the context registry before the world
    EXPECT_EXIT(RunAndExit(), ::testing::ExitedWithCode(0), kHostCodeRestored);
}

} // namespace
