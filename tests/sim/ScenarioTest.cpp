// Scenarios: the round trip of vessels, classes, order, states and module
// lines, and the refusal of malformed files with nothing half-loaded.
#include "WorldTest.h"

namespace {

// Loads scenario text into a running host and compares what comes back: saved text, single vessel
// blocks, handles and error messages. The good cases save a world, load the result and expect the
// same text again. The bad cases start from a loaded world and check what is left of it after the
// refusal. Text with a fault in it is turned down before the running world is touched, while a
// vessel refused during creation comes too late to keep the old world.
class Scenarios : public WorldTest {};

// The four vessels differ in how they are placed: on a pad with a heading, by position with a turn
// rate, in orbit with position, velocity and rotation, and on a pad with no heading. The last also
// has a space in its name and no class.
const std::string kWorld = "; a comment\n"
                           "BEGIN_DESC\n  Some words.\nEND_DESC\n"
                           "BEGIN_FOCUS\n  SHIP Beta\nEND_FOCUS\n" +
                           Ships(Ship("Alpha", "TestShip", OnPad(4) + "  HEADING 12.5\n  TESTLINE keep me\n") +
                                 Ship("Beta", "Plain",
                                      "  STATUS Landed Moon\n  POS 10.001 19.999\n"
                                      "  HEADING -30\n  VROT 0 0 3\n") +
                                 Ship("Gamma", "TestShip",
                                      "  STATUS Orbiting Earth\n  RPOS 7000000 1.5 -2\n  RVEL 0 7500 0\n"
                                      "  AROT 1 2 3\n  VROT 0.5 0 0\n") +
                                 Ship("Delta 4", "", "  STATUS Landed Moon\n  BASE Crater Yard:2\n"));

TEST_F(Scenarios, SaveAndLoadGiveBackTheSameWorld) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(kWorld));
    ASSERT_EQ(oapiGetVesselCount(), 4u);
    // Beta is the second vessel, so this can't pass by simply focusing on the first one.
    EXPECT_EQ(oapiGetFocusObject(), Handle("Beta"));
    const std::string saved = host().ScenarioText();
    // The host's own lines are written in a fixed form, so 12.5 becomes 12.500000. The module's
    // TESTLINE follows them unchanged.
    EXPECT_EQ(host().VesselBlock(Handle("Alpha")), "Alpha:TestShip\n  STATUS Landed Moon\n  BASE Luna Port:4\n"
                                                   "  HEADING 12.500000\n  TESTLINE keep me\nEND\n");
    // No heading was given for this vessel, yet one is saved, as zero.
    EXPECT_EQ(host().VesselBlock(Handle("Delta 4")),
              "Delta 4:\n  STATUS Landed Moon\n  BASE Crater Yard:2\n  HEADING 0.000000\nEND\n");
    // Surface positions are written with ten decimals, while orbit vectors below get six.
    EXPECT_NE(saved.find("POS 10.0010000000 19.9990000000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("RPOS 7000000.000000 1.500000 -2.000000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("AROT 1.000000 2.000000 3.000000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("VROT 0.500000 0.000000 0.000000\n"), std::string::npos) << saved;

    // The saved text is loaded over the world it came from. Equal text afterwards shows both that
    // nothing was lost and that the old vessels were replaced, not added to.
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_EQ(host().ScenarioText(), saved);
    const char* order[] = {"Alpha", "Beta", "Gamma", "Delta 4"};
    for (int i = 0; i < 4; ++i) {
        char name[32];
        oapiGetObjectName(oapiGetVesselByIndex(i), name, sizeof name);
        EXPECT_STREQ(name, order[i]);
    }
    EXPECT_EQ(oapiGetFocusObject(), Handle("Beta"));
    EXPECT_STREQ(Vessel("Gamma")->GetClassNameA(), "TestShip");
    VECTOR3 omega;
    Vessel("Beta")->GetAngularVel(omega); // a landed vessel's turn rate comes back too
    // VROT is in degrees and GetAngularVel gives radians, so 3 becomes about 0.05236.
    EXPECT_NEAR(omega.z, 3.0 * 3.14159265358979323846 / 180.0, 1e-12);

    // The same round trip once more, this time through a file on disk.
    ASSERT_TRUE(host().SaveScenario(Path("scenarios/saved.scn"), nullptr));
    std::string error;
    ASSERT_TRUE(host().LoadScenario(Path("scenarios/saved.scn"), &error)) << error;
    EXPECT_EQ(host().ScenarioText(), saved);
}

TEST_F(Scenarios, ScenarioReaderGivesTrimmedLinesAndStopsAtEnd) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // The input mixes a tab, trailing blanks, a carriage return, an empty line and spaces around
    // the pad's colon. The ends of lines are trimmed, but the double space inside "two  words" has
    // to survive because that text belongs to the module.
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\nT:TestShip\n\t  STATUS Landed Moon   \r\n"
                                         "   TESTLINE  two  words \n\n  BASE Luna Port : 2\nEND\nEND_SHIPS\n"));
    EXPECT_EQ(host().VesselBlock(Handle("T")), "T:TestShip\n  STATUS Landed Moon\n  BASE Luna Port:2\n"
                                               "  HEADING 0.000000\n  TESTLINE  two  words\nEND\n");
    // load3 matches the three lines of T's block that are not empty: STATUS, TESTLINE and BASE.
    EXPECT_EQ(Hud("T"), "live=1 exits=0 count=-1 steps=0 log=caps,load3,post");
}

struct BadScenario {
    const char* what;
    // A std::string, unlike the other two fields, because most texts are put together at run time
    // from helper calls.
    std::string text;
    const char* error;
};

TEST_F(Scenarios, MalformedScenariosAreRefusedWithFileAndLine) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Keep", "TestShip", OnPad(1)))));
    const std::string pad = "  STATUS Landed Moon\n";
    const BadScenario cases[] = {
        {"stray line", "hello\n", "bad.scn:1: expected a section (BEGIN_...): hello"},
        {"unknown section", "BEGIN_NOISE\nEND_NOISE\n", "bad.scn:1: unknown section BEGIN_NOISE"},
        {"section left open", "BEGIN_FOCUS\n  SHIP A\n", "bad.scn:1: BEGIN_FOCUS has no END_FOCUS"},
        {"no END", "BEGIN_SHIPS\nA:Plain\n" + pad + "END_SHIPS\n", "bad.scn:2: vessel A has no END"},
        {"no END at all", "BEGIN_SHIPS\nA:Plain\n" + pad, "bad.scn:2: vessel A has no END"},
        {"no class colon", "BEGIN_SHIPS\nA Plain\nEND\nEND_SHIPS\n",
         "bad.scn:2: expected <Name>:<Class>, found A Plain"},
        {"empty name", Ships(Ship("", "Plain", pad)), "bad.scn:2: bad vessel name \"\""},
        {"path in class", Ships(Ship("A", "../x", pad)), "bad.scn:2: bad class name \"../x\""},
        {"name twice", Ships(Ship("A", "Plain", pad) + Ship("A", "Plain", pad)), "bad.scn:5: vessel name A used twice"},
        {"no STATUS", Ships(Ship("A", "Plain", "  POS 1 2\n")), "bad.scn:2: vessel A has no STATUS line"},
        {"bad STATUS", Ships(Ship("A", "Plain", "  STATUS Flying Moon\n")),
         "bad.scn:3: STATUS needs Landed or Orbiting and a body"},
        {"unknown body", Ships(Ship("A", "Plain", "  STATUS Landed Mars\n")), "bad.scn:3: unknown body Mars"},
        {"unknown base", Ships(Ship("A", "Plain", pad + "  BASE Nowhere:1\n")), "bad.scn:4: unknown base Nowhere"},
        {"pad out of range", Ships(Ship("A", "Plain", pad + "  BASE Crater Yard:3\n")),
         "bad.scn:4: base Crater Yard has no pad 3"},
        {"pad zero", Ships(Ship("A", "Plain", pad + "  BASE Luna Port:0\n")),
         "bad.scn:4: BASE needs <base>:<pad>, the pad numbered from 1"},
        {"base on another body", Ships(Ship("A", "Plain", "  STATUS Landed Earth\n  BASE Luna Port:1\n")),
         "bad.scn:4: base Luna Port is not on Earth"},
        {"base in flight", Ships(Ship("A", "Plain", "  STATUS Orbiting Moon\n  BASE Luna Port:1\n")),
         "bad.scn:4: BASE needs STATUS Landed"},
        {"POS not numbers", Ships(Ship("A", "Plain", pad + "  POS east north\n")),
         "bad.scn:4: POS needs longitude and latitude in degrees"},
        {"POS latitude", Ships(Ship("A", "Plain", pad + "  POS 0 91\n")),
         "bad.scn:4: POS needs longitude and latitude in degrees"},
        {"HEADING", Ships(Ship("A", "Plain", pad + "  HEADING\n")), "bad.scn:4: HEADING needs degrees"},
        {"RPOS short", Ships(Ship("A", "Plain", "  STATUS Orbiting Moon\n  RPOS 1 2\n")),
         "bad.scn:4: RPOS needs three numbers"},
        {"RVEL junk", Ships(Ship("A", "Plain", "  STATUS Orbiting Moon\n  RVEL 1 2 3x\n")),
         "bad.scn:4: RVEL needs three numbers"},
        {"AROT not finite", Ships(Ship("A", "Plain", "  STATUS Orbiting Moon\n  AROT 1 nan 3\n")),
         "bad.scn:4: AROT needs three numbers"},
        {"focus unknown", "BEGIN_FOCUS\n  SHIP Zed\nEND_FOCUS\n" + Ships(Ship("A", "Plain", pad)),
         "bad.scn:2: focus vessel Zed is not in the scenario"},
        {"focus junk", "BEGIN_FOCUS\n  CAMERA A\nEND_FOCUS\n", "bad.scn:2: unexpected line in BEGIN_FOCUS: CAMERA A"},
        {"plug-in absent", "BEGIN_PLUGINS\n  PLUGIN Nothing\nEND_PLUGINS\n",
         "bad.scn:2: no plug-in file modules/plugin/Nothing.dll"},
        {"plug-in path", "BEGIN_PLUGINS\n  PLUGIN ../TestShip\nEND_PLUGINS\n",
         "bad.scn:2: bad plug-in name \"../TestShip\""},
    };
    for (const BadScenario& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(host().LoadScenarioText(c.text, "bad.scn", &error));
        EXPECT_EQ(error, c.error);
        // Keep is still the only vessel after each refusal, so the cases can share one world and
        // their order doesn't matter.
        EXPECT_EQ(oapiGetVesselCount(), 1u);
        EXPECT_NE(host().FindVessel("Keep"), nullptr);
    }
    // No exit and a single load in the log show that Keep was left running all along, not removed
    // and created again.
    EXPECT_EQ(Hud("Keep"), "live=1 exits=0 count=-1 steps=0 log=caps,load2,post");
}

// A vessel refused while the scenario is being created takes the ones before it along.
TEST_F(Scenarios, RefusedCreationLeavesNothingHalfLoaded) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Keep", "Plain", OnPad(1)))));
    std::string error;
    EXPECT_FALSE(host().LoadScenarioText(Ships(Ship("A", "TestShip", OnPad(1)) + Ship("Refuse2", "TestShip", OnPad(2)) +
                                               Ship("C", "TestShip", OnPad(3))),
                                         "mid.scn", &error));
    EXPECT_EQ(error, "mid.scn:6: class TestShip refused to create vessel Refuse2");
    // The count is zero, not one: Keep, from the scenario before, is gone as well as A.
    EXPECT_EQ(oapiGetVesselCount(), 0u);
    EXPECT_EQ(oapiGetFocusObject(), nullptr);
}

TEST_F(Scenarios, PluginSectionLoadsThePlugin) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // Checked first, so that the later check can only be met by the scenario's own section.
    EXPECT_FALSE(host().PluginLoaded("TestPlugin"));
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario("BEGIN_PLUGINS\n  PLUGIN TestPlugin\nEND_PLUGINS\n" + Ships(Ship("A", "Plain", OnPad(1)))));
    EXPECT_TRUE(host().PluginLoaded("TestPlugin"));
    // The section is written back too, so loading the saved text asks for the plug-in again.
    EXPECT_NE(host().ScenarioText().find("BEGIN_PLUGINS\n  PLUGIN TestPlugin\nEND_PLUGINS\n"), std::string::npos);
}

} // namespace
