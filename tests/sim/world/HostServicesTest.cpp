// Time, keys, focus, masses, chance, plug-ins and the trace.
#include "WorldTest.h"
#include "sim/platform/FileCalls.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// Checks the host's services through two doors: the `oapi` calls that a module would make and the
// methods of `host()`. The usual path is to start the world, load a scenario built from `Ship`
// lines, drive it with steps, keys or deletions, then read the result back. Tests of configuration
// write their files first, since the host reads them while it starts. Where a test calls
// `host().Start` itself, it sets `options.root` to the test folder, and a host that runs already
// is stopped before it starts again.
class HostServices : public WorldTest {};

TEST_F(HostServices, TimeAdvancesByEachStep) {
    // A fatal check inside a helper only leaves that helper, so the wrapper is what ends the test
    // here when the start fails; otherwise the lines below would run without a world.
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T", "TestShip", OnPad(1)))));
    EXPECT_EQ(oapiGetSimTime(), 0.0);
    EXPECT_EQ(oapiGetSimStep(), 0.0);
    // Both steps are exact binary fractions. The time is their sum, 0.25 + 0.5 = 0.75, while the
    // step reads back as the latest one alone, 0.5.
    host().Step(0.25);
    host().Step(0.5);
    EXPECT_DOUBLE_EQ(oapiGetSimTime(), 0.75);
    EXPECT_DOUBLE_EQ(oapiGetSimStep(), 0.5);
    // The HUD text carries the ship's own count of steps and its log of callbacks, so this also
    // proves that each of the two steps reached it once and that loading ran in the order caps,
    // load2, post.
    EXPECT_EQ(Hud("T"), "live=1 exits=0 count=-1 steps=2 log=caps,load2,post");
}

TEST_F(HostServices, KeysReachTheVesselDownAndUpWithZeroedKeyState) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T", "TestShip", OnPad(1)) + Ship("P", "Plain", OnPad(2)))));
    // False means that the vessel did not consume the key.
    EXPECT_FALSE(host().SendKey(Handle("T"), OAPI_KEY_A, true));
    EXPECT_FALSE(host().SendKey(Handle("T"), OAPI_KEY_D, false)); // a release: TestShip ignores it
    // Neither key may cost the vessel its place in the world.
    EXPECT_NE(host().FindVessel("T"), nullptr);
    EXPECT_FALSE(host().SendKey(Handle("P"), OAPI_KEY_1, true));                // the host's default consumes nothing
    EXPECT_EQ(Hud("T"), "live=1 exits=0 count=-1 steps=0 log=caps,load2,post"); // no "kstate" complaint
}

TEST_F(HostServices, FocusAndEmptyMass) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(
        Ships(Ship("A", "Plain", OnPad(1)) + Ship("B", "Plain", OnPad(2)) + Ship("C", "Plain", OnPad(3)))));
    EXPECT_EQ(oapiGetFocusObject(), Handle("A")); // no focus section: the first vessel
    // The call returns the vessel that had the focus before: A here, and B itself when B is set
    // again below.
    EXPECT_EQ(oapiSetFocusObject(Handle("B")), Handle("A"));
    EXPECT_EQ(oapiSetFocusObject(Handle("B")), Handle("B"));
    EXPECT_EQ(oapiGetFocusObject(), Handle("B"));
    ASSERT_TRUE(oapiDeleteVessel(Handle("B"), Handle("C"))); // the alternative target takes the focus
    EXPECT_EQ(oapiGetFocusObject(), Handle("C"));
    ASSERT_TRUE(oapiDeleteVessel(Handle("C"), nullptr)); // else the first vessel
    EXPECT_EQ(oapiGetFocusObject(), Handle("A"));

    OBJHANDLE a = Handle("A");
    // The mass is set once through the API and once through the vessel, and both times read
    // through the API, so the two ways must share one value. It must come back exactly: even 1e-6
    // is not rounded or raised to some minimum.
    oapiSetEmptyMass(a, 1234.5);
    EXPECT_EQ(oapiGetEmptyMass(a), 1234.5);
    Vessel("A")->SetEmptyMass(1e-6);
    EXPECT_EQ(oapiGetEmptyMass(a), 1e-6);
}

// Keeps the draws in order, so that two runs can be compared number by number with one `==`.
std::vector<double> Draws(int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(oapiRand());
    return values;
}

// The same seed must repeat the whole sequence after a restart, and another seed must change it.
// The equality is exact, with no tolerance, because a repeated run has to give the same doubles.
TEST_F(HostServices, RandomNumbersFollowTheSeed) {
    sim::HostOptions options;
    options.seed = 7;
    ASSERT_NO_FATAL_FAILURE(StartWorld(options));
    std::vector<double> first = Draws(100);
    // The range is half open: 0 may be drawn, 1 may not.
    for (double value : first) {
        EXPECT_GE(value, 0.0);
        EXPECT_LT(value, 1.0);
    }
    host().Stop();
    std::string error;
    // `Start` is called directly from here on, so the options must name the test folder
    // themselves.
    options.root = Path("");
    ASSERT_TRUE(host().Start(options, &error)) << error;
    EXPECT_EQ(Draws(100), first);
    host().Stop();
    options.seed = 8;
    ASSERT_TRUE(host().Start(options, &error)) << error;
    // With a hundred draws compared, two different sequences cannot be taken for equal because a
    // few values happen to match.
    EXPECT_NE(Draws(100), first);
}

TEST_F(HostServices, PluginStartsAndEndsThroughItsEntryPointsAndItsPagesClose) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", OnPad(1)))));
    std::string error;
    // The mode is unknown until the plug-in registers it, so opening it must fail first; that
    // makes the success below proof of the registration.
    EXPECT_FALSE(host().OpenMfd(Handle("A"), sim::kLeftDisplay, "TESTMODE"));
    ASSERT_TRUE(host().LoadPlugin("TestPlugin", &error)) << error;
    ASSERT_TRUE(host().OpenMfd(Handle("A"), sim::kLeftDisplay, "TESTMODE")); // registered by InitModule
    // A second page of the same mode is open when the plug-in goes, so the unload has to close
    // more than one.
    ASSERT_TRUE(host().OpenMfd(Handle("A"), sim::kRightDisplay, "TESTMODE"));
    const sim::DeviceContext* page = host().DrawMfd(Handle("A"), sim::kLeftDisplay);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->RowText(0), "page 2");
    host().UnloadPlugin("TestPlugin"); // the pages close before the module goes
    EXPECT_FALSE(host().PluginLoaded("TestPlugin"));
    // A display with no open page draws as null.
    EXPECT_EQ(host().DrawMfd(Handle("A"), sim::kLeftDisplay), nullptr);
    EXPECT_EQ(host().DrawMfd(Handle("A"), sim::kRightDisplay), nullptr);
    ASSERT_TRUE(host().LoadPlugin("TestPlugin", &error)) << error; // ExitModule unregistered the old mode
    EXPECT_TRUE(host().OpenMfd(Handle("A"), sim::kLeftDisplay, "TESTMODE"));

    // A failed load reports the path that was tried, relative to the root, with the folder and the
    // extension added to the plain name.
    EXPECT_FALSE(host().LoadPlugin("Missing", &error));
    EXPECT_EQ(error, "no plug-in file modules/plugin/Missing.dll");
}

// The step's display refresh runs module code that may grow the vessel list.
TEST_F(HostServices, PageRedrawnByAStepMayCreateVessels) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Spawner", "Plain", OnPad(1)) + Ship("B", "Plain", OnPad(2)))));
    std::string error;
    ASSERT_TRUE(host().LoadPlugin("TestPlugin", &error)) << error;
    ASSERT_TRUE(host().OpenMfd(Handle("Spawner"), sim::kLeftDisplay, "TESTMODE"));
    ASSERT_TRUE(host().OpenMfd(Handle("B"), sim::kRightDisplay, "TESTMODE"));
    // One step redraws both pages, and drawing the Spawner's adds 8 vessels to the 2 loaded,
    // giving 10. A loop over the vessels that held on to iterators or references while the list
    // grew would break here.
    host().Step(1.0);
    EXPECT_EQ(oapiGetVesselCount(), 10u);
    EXPECT_NE(host().FindVessel("Spawner-7"), nullptr);
    // B's page must still be found and drawn after the list has grown.
    EXPECT_EQ(host().DrawMfd(Handle("B"), sim::kRightDisplay)->RowText(0), "page 2");
}

TEST_F(HostServices, HostConfigListsThePluginsToStart) {
    // A semicolon starts a comment, on a line of its own or after an entry, so the plug-in's name
    // must be read without the blank and the words behind it.
    WriteFile("config/host.cfg", "; test settings\nPLUGIN TestPlugin ; the test's own\n");
    namespace fs = std::filesystem;
    // The module has to be in place before the start, because the host loads the listed plug-ins
    // then.
    LinkFile(fs::path(SIM_TEST_MODULES) / "TestPlugin.dll", Path("modules/plugin/TestPlugin.dll"));
    ASSERT_NO_FATAL_FAILURE(StartHost());
    EXPECT_TRUE(host().PluginLoaded("TestPlugin"));
}

TEST_F(HostServices, BadConfigurationStopsTheStart) {
    struct Case {
        const char* file;
        // A `std::string`, not a `char` pointer, because some texts hold a NUL and must keep what
        // follows it. Such a text needs its length given: the 21 in the table counts 11 characters
        // for the first line, NUL and newline included, and 10 for the second.
        std::string text;
        const char* error;
    };
    // Each text breaks one rule, and the error must name the file and the line. For the pad past
    // the pole, 2000 m on a radius of 1737400 m is about 0.066 degrees, and 89.99 + 0.066 exceeds
    // 90. With a radius of 1e-320, 100 m divided by it overflows to infinity. ORBIT names are
    // looked up among later bodies too: with Earth defined below the ORBIT line, the complaint is
    // about the position, not the name. A letter after `\x01` must not be a hex digit, or the
    // compiler takes it into the escape.
    const Case cases[] = {
        {"config/host.cfg", "LOAD\tTestPlugin\n", "config/host.cfg:1: expected PLUGIN <name>, found LOAD\\tTestPlugin"},
        {"config/host.cfg", "PLUGIN Missing\n", "config/host.cfg:1: no plug-in file modules/plugin/Missing.dll"},
        {"config/host.cfg", "; lone CR ends lines\rPLUGIN Missing\r",
         "config/host.cfg:2: no plug-in file modules/plugin/Missing.dll"},
        {"config/host.cfg", "PLUGIN Pax\x01Gate\n", "config/host.cfg:1: bad plug-in name \"Pax\\x01Gate\""},
        {"config/world.cfg", "BODY Moon\rRADIUS 10\rBODY Moon\rRADIUS 10\r",
         "config/world.cfg:3: name Moon used twice"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10" + std::string(1, '\0') + " 9\n",
         "config/world.cfg:2: NUL character in the line"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nS\x01PIN 1\n", "config/world.cfg:3: unexpected line: S\\x01PIN 1"},
        {"config/world.cfg", "BASE Lonely\n", "config/world.cfg:1: BASE before any BODY"},
        {"config/world.cfg", "BODY Moon\nRADIUS -1\n",
         "config/world.cfg:2: RADIUS needs metres above 0, at most 1e+20 m"},
        {"config/world.cfg", "BODY Moon\nRADIUS 1e21\n",
         "config/world.cfg:2: RADIUS needs metres above 0, at most 1e+20 m"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nPOSITION 0 -1e300 0\n",
         "config/world.cfg:3: POSITION needs x y z in metres, each within 1e+20 m"},
        // Pads whose offsets leave the sphere: past the pole, or at an infinite longitude.
        {"config/world.cfg", "BODY Moon\nRADIUS 1737400\nBASE B\nPOS 0 89.99\nPAD 0 2000\n",
         "config/world.cfg:5: PAD lies off the body: it needs a latitude within -90..90 and a finite longitude"},
        {"config/world.cfg", "BODY Moon\nRADIUS 1e-320\nBASE B\nPOS 0 0\nPAD 100 0\n",
         "config/world.cfg:5: PAD lies off the body: it needs a latitude within -90..90 and a finite longitude"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nBASE B\nPOS 0 90.001\n",
         "config/world.cfg:4: POS needs lng lat in degrees, the latitude within -90..90"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nBASE B\nPAD_POS 0 -90.001\n",
         "config/world.cfg:4: PAD_POS latitude must lie within -90..90"},
        {"config/world.cfg", "BODY Moon\n", "config/world.cfg:1: body Moon has no RADIUS"},
        // Names go into scenario lines: a NUL or another control character in them is refused.
        {"config/world.cfg", std::string("BODY \0Moon\nRADIUS 10\n", 21),
         "config/world.cfg:1: NUL character in the line"},
        {"config/world.cfg", "BODY Mo\x01on\nRADIUS 10\n", "config/world.cfg:1: a control character in the name"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nBASE Luna\tPort\n",
         "config/world.cfg:3: a control character in the name"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nBASE B\nPAD 1 1\n",
         "config/world.cfg:4: PAD needs the base's POS first"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nBODY Moon\nRADIUS 10\n",
         "config/world.cfg:3: name Moon used twice"},
        // How bodies move: a period and a pull of 0 or more; an orbit round another body of the file,
        // from a place apart from it, about a centre that stays where it is.
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nROTATION_PERIOD -1\n",
         "config/world.cfg:3: ROTATION_PERIOD needs seconds, 0 or more (0: the body does not turn)"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nGM 1e12 x\n", "config/world.cfg:3: GM needs m^3/s^2, 0 or more"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nORBIT Earth\n",
         "config/world.cfg:3: ORBIT needs the centre body's name and the period in seconds, above 0"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nORBIT Earth 100\n",
         "config/world.cfg:3: ORBIT names no body of this file: Earth"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nORBIT Moon 100\n",
         "config/world.cfg:3: a body cannot go round itself"},
        {"config/world.cfg", "BODY Moon\nRADIUS 10\nORBIT Earth 100\nBODY Earth\nRADIUS 10\n",
         "config/world.cfg:3: ORBIT needs the body's POSITION away from its centre's"},
        {"config/world.cfg",
         "BODY A\nRADIUS 1\nORBIT B 10\nBODY B\nRADIUS 1\nPOSITION 9 0 0\nORBIT C 10\nBODY C\nRADIUS 1\nPOSITION 99 0 "
         "0\n",
         "config/world.cfg:3: ORBIT's centre B goes round a body itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only one of the two files is bad at a time. The original is put back after each case, so
        // that the next one, which may spoil the other file, fails for its own reason.
        const std::string original = ReadFile(c.file);
        WriteFile(c.file, c.text);
        sim::HostOptions options;
        options.root = Path("");
        std::string error;
        EXPECT_FALSE(host().Start(options, &error));
        // The whole message is compared, so a change of wording or of line counting shows up here.
        // Control characters appear escaped in it: a tab as `\t`, the byte 1 as `\x01`.
        EXPECT_EQ(error, c.error);
        // A refused start must leave the host stopped, which also lets the next case call `Start`
        // again.
        EXPECT_FALSE(host().Running());
        WriteFile(c.file, original);
    }
}

// Anything but a regular file in place of a host file is refused with its
// path and what it is: a FIFO used to hang the start, a save or a load, and a
// directory read as an empty world.
TEST_F(HostServices, HostFilesThatAreNoRegularFilesAreRefused) {
    const struct {
        const char* kind;
        // Returns 0 on success, as `mkfifo` does. Lambdas without captures convert to this plain
        // function pointer.
        int (*make)(const char*);
    } kinds[] = {
        {"a directory",
         [](const char* path) {
             // The overload with an error code reports failure without throwing, so the check on
             // the result can name the kind at fault.
             std::error_code ec;
             return std::filesystem::create_directory(path, ec) ? 0 : -1;
         }},
#if !defined(_WIN32) // Windows has no FIFOs
        {"a FIFO", [](const char* path) { return mkfifo(path, 0644); }},
#endif
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        for (const char* file : {"config/world.cfg", "config/host.cfg"}) {
            const std::string original = ReadFile(file);
            // The regular file has to go first: neither a directory nor a FIFO can be made under a
            // name that is taken.
            std::remove(Path(file).c_str());
            ASSERT_EQ(kind.make(Path(file).c_str()), 0);
            sim::HostOptions options;
            options.root = Path("");
            std::string error;
            EXPECT_FALSE(host().Start(options, &error));
            EXPECT_EQ(error, std::string(file) + ": " + kind.kind + ", not a regular file");
            // Unlike `std::remove` on some platforms, this removes an empty directory as well as a
            // FIFO, which clears the name for the original file.
            std::filesystem::remove(Path(file));
            WriteFile(file, original);
        }
    }
    // The start needs both configuration files restored. Scenario files are tested on a running
    // host, since they are opened by a load or a save, not by the start.
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        ASSERT_EQ(kind.make(Path("odd.scn").c_str()), 0);
        std::string error;
        EXPECT_FALSE(host().LoadScenario(Path("odd.scn"), &error));
        EXPECT_EQ(error, Path("odd.scn") + ": " + kind.kind + ", not a regular file");
        // Saving must refuse too, instead of replacing whatever stands under that name, and its
        // message adds that nothing was written.
        EXPECT_FALSE(host().SaveScenario(Path("odd.scn"), &error));
        EXPECT_EQ(error, Path("odd.scn") + ": " + kind.kind + ", not a regular file: the scenario is not written");
        std::filesystem::remove(Path("odd.scn"));
    }
}

// Pads in metres at a high latitude: east metres are angles scaled by 1/cos(lat).
TEST_F(HostServices, OwnWorldFileWithPadsInDegreesAndMetres) {
    // PAD gives metres east and north of the base, PAD_POS gives longitude and latitude in
    // degrees. Both kinds share one numbering in file order, so the three pads are 0, 1 and 2.
    WriteFile("config/world.cfg", "BODY Ball\n RADIUS 1000\nBASE North\n POS 0 60\n PAD 10 0\n PAD 0 10\n"
                                  " PAD_POS 1.5 -2\n");
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    OBJHANDLE base = oapiGetObjectByName(const_cast<char*>("North"));
    ASSERT_EQ(oapiGetBasePadCount(base), 3u);
    double lng, lat, rad;
    ASSERT_TRUE(oapiGetBasePadEquPos(base, 0, &lng, &lat, &rad));
    // cos 60° is 0.5, so the circle of latitude has a radius of 500 m and 10 m east make 10 / 500
    // = 0.02 radians.
    EXPECT_NEAR(lng, 10.0 / (1000.0 * 0.5), 1e-12);
    ASSERT_TRUE(oapiGetBasePadEquPos(base, 1, &lng, &lat, &rad));
    // North needs no such scaling: 10 m on a radius of 1000 m are 0.01 radians, added to the
    // base's 60 degrees.
    EXPECT_NEAR(lat, 60.0 * 3.14159265358979323846 / 180.0 + 0.01, 1e-12);
    ASSERT_TRUE(oapiGetBasePadEquPos(base, 2, &lng, &lat, &rad));
    // PAD_POS is absolute, not an offset from the base: 1.5 degrees are simply turned into
    // radians.
    EXPECT_NEAR(lng, 1.5 * 3.14159265358979323846 / 180.0, 1e-12);
    EXPECT_EQ(rad, 1000.0);
}

// The poles are on the body: a base and its pads may stand there.
TEST_F(HostServices, BasesAndPadsMayStandAtThePoles) {
    // Exactly 90 and -90 must pass, the limits that 90.001 and -90.001 overstep in the refused
    // files. North also has a PAD with no offset, so the conversion from metres is tried where the
    // cosine of the latitude all but vanishes.
    WriteFile("config/world.cfg", "BODY Ball\n RADIUS 1000\nBASE North\n POS 10 90\n PAD_POS 10 90\n PAD 0 0\n"
                                  "BASE South\n POS 10 -90\n PAD_POS 0 -90\n");
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const double halfPi = 3.14159265358979323846 / 2;
    for (const char* name : {"North", "South"}) {
        SCOPED_TRACE(name);
        OBJHANDLE base = oapiGetObjectByName(const_cast<char*>(name));
        ASSERT_TRUE(base);
        for (DWORD pad = 0; pad < oapiGetBasePadCount(base); ++pad) {
            double lng, lat, rad;
            ASSERT_TRUE(oapiGetBasePadEquPos(base, pad, &lng, &lat, &rad));
            // The absolute value lets one check serve both poles. The longitude is not checked, as
            // it makes no difference to the place there.
            EXPECT_NEAR(std::fabs(lat), halfPi, 1e-12);
        }
    }
}

TEST_F(HostServices, TraceTellsVesselsFocusAndExchangeFiles) {
    std::ostringstream trace;
    sim::HostOptions options;
    options.trace = true;
    options.traceOut = &trace;
    ASSERT_NO_FATAL_FAILURE(StartWorld(options));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T", "TestShip", OnPad(1)) + Ship("P", "Plain", OnPad(2)))));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // step looks for it.
    std::ofstream(Path("config/KovitmpT.cfg")) << "record";
    // Exchange files are noticed by steps: this one finds the new file, and the one after the
    // deletion finds it gone.
    host().Step(0.1);
    std::remove(Path("config/KovitmpT.cfg").c_str());
    host().Step(0.1);
    // A folder in the file's place is no exchange file, coming or going:
    // it is told once as what no module reads or writes.
    ASSERT_TRUE(std::filesystem::create_directory(Path("config/Kovitmp.cfg")));
    host().Step(0.1);
    // The folder is still there, but this second step must add no line.
    host().Step(0.1);
    // A module's removal of an exchange file that fails is told (the folder
    // stands in for a read-only config folder, which the superuser ignores).
#if defined(_WIN32)
    const std::string removal = "remove";
#else
    // The replacement is looked up under the name by which modules import the call, which differs
    // between the platforms.
    const std::string removal = "unlink";
#endif
    int count = 0, why = 0;
    const sim::platform::ImportRedirect* calls = sim::platform::ModuleFileCalls(&count);
    for (int i = 0; i < count; ++i)
        if (calls[i].name == removal) {
            // The table holds untyped replacements, so the pointer is cast back to the signature
            // of `remove` and `unlink` before the call. Calling it directly takes the path of a
            // module's own removal, and the folder makes it fail.
            EXPECT_NE(reinterpret_cast<int (*)(const char*)>(calls[i].replacement)("config/Kovitmp.cfg"), 0);
            // Read at once, before another library call can change it. The expected trace is built
            // from this value because the reason for the failure may differ between systems.
            why = errno;
        }
    // Zero means that no entry of that name was called, and the expected text below would then
    // have no reason to quote.
    ASSERT_NE(why, 0) << "no " << removal << " among the module's file calls";
    host().Step(0.1);
    std::filesystem::remove(Path("config/Kovitmp.cfg"));
    // The folder was never counted as an exchange file, so its going must not be told as a
    // removal.
    host().Step(0.1);
    // T holds the focus as the first vessel, so deleting it must also trace the move of the focus
    // to P, after the deletion.
    ASSERT_TRUE(oapiDeleteVessel(Handle("T"), nullptr));
    // The whole trace is compared, so an extra, missing or misplaced line fails the test. Paths
    // are told with backslashes on every platform, although the test makes the files with forward
    // slashes.
    EXPECT_EQ(trace.str(),
              "trace: vessel created T TestShip\n"
              "trace: focus T\n"
              "trace: vessel created P Plain\n"
              "trace: exchange file written config\\KovitmpT.cfg\n"
              "trace: exchange file removed config\\KovitmpT.cfg\n"
              "trace: exchange file config\\Kovitmp.cfg is not a regular file: no module reads or writes it\n"
              "trace: exchange file remove failed: config\\Kovitmp.cfg stays: " +
                  std::string(std::strerror(why)) +
                  "\n"
                  "trace: vessel deleted T\n"
                  "trace: focus P\n");
}

} // namespace
