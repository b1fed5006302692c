// Scenarios: the round trip of vessels, classes, order, states and module
// lines, and the refusal of malformed files with nothing half-loaded.
#include "WorldTest.h"

namespace {

// Loads scenario text into a host, saves it again and compares the two, or checks the exact
// message with which a faulty text is refused. Each test calls StartWorld first, since loading,
// the oapi functions and the vessel lookups work on the world it sets up. The yardstick is
// ScenarioText, the whole world as one string: a save that loads and saves again unchanged shows
// that nothing was lost or made up. The refusal tests put a world in place beforehand and then
// look for the same vessels, text and clock, so a load must either replace the world completely or
// leave it standing.
class Scenarios : public WorldTest {};

// Each vessel covers another way to say where it is: a pad with a heading and a module line, a
// position with a turn rate, a full orbital state, and a bare pad for a vessel without a class
// whose name holds a blank. The focus is on the second vessel, so a focus that merely fell to the
// first one would show.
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

// The first load takes hand-written text, and its save brings numbers and blanks into the host's
// own form. Only from then on can the text be compared as a whole, so the second load is the one
// that must give back an identical string.
TEST_F(Scenarios, SaveAndLoadGiveBackTheSameWorld) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(kWorld));
    ASSERT_EQ(oapiGetVesselCount(), 4u);
    EXPECT_EQ(oapiGetFocusObject(), Handle("Beta"));
    const std::string saved = host().ScenarioText();
    // The block is compared whole, so the order counts too: the host's STATUS, BASE and HEADING
    // come first and the module's TESTLINE last. HEADING 12.5 comes back with six decimals.
    EXPECT_EQ(host().VesselBlock(Handle("Alpha")), "Alpha:TestShip\n  STATUS Landed Moon\n  BASE Luna Port:4\n"
                                                   "  HEADING 12.500000\n  TESTLINE keep me\nEND\n");
    // Without a class the header line still ends in its colon, which is what sets a vessel's name
    // apart from other text. A heading the scenario left out is written as zero.
    EXPECT_EQ(host().VesselBlock(Handle("Delta 4")),
              "Delta 4:\n  STATUS Landed Moon\n  BASE Crater Yard:2\n  HEADING 0.000000\nEND\n");
    // Longitude and latitude are written with ten decimals and the vectors with six. On a body the
    // size of the Moon a millionth of a degree is already about 3 cm, so six decimals would shift
    // a landed vessel visibly between saves.
    EXPECT_NE(saved.find("POS 10.0010000000 19.9990000000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("RPOS 7000000.000000 1.500000 -2.000000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("AROT 1.000000 2.000000 3.000000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("VROT 0.500000 0.000000 0.000000\n"), std::string::npos) << saved;

    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_EQ(host().ScenarioText(), saved);
    const char* order[] = {"Alpha", "Beta", "Gamma", "Delta 4"};
    // Delta 4 stands after Gamma in the file, so vessels sorted by name would fail here; the index
    // must follow the order of the file.
    for (int i = 0; i < 4; ++i) {
        char name[32];
        oapiGetObjectName(oapiGetVesselByIndex(i), name, sizeof name);
        EXPECT_STREQ(name, order[i]);
    }
    EXPECT_EQ(oapiGetFocusObject(), Handle("Beta"));
    EXPECT_STREQ(Vessel("Gamma")->GetClassNameA(), "TestShip");
    VECTOR3 omega;
    Vessel("Beta")->GetAngularVel(omega); // a landed vessel's turn rate comes back too
    // VROT is in degrees per second and GetAngularVel gives radians per second: 3 degrees become 3
    // * pi / 180, about 0.05236.
    EXPECT_NEAR(omega.z, 3.0 * 3.14159265358979323846 / 180.0, 1e-12);

    // The same round trip by way of a file. A null error pointer is allowed when the caller does
    // not want the message.
    ASSERT_TRUE(host().SaveScenario(Path("scenarios/saved.scn"), nullptr));
    std::string error;
    ASSERT_TRUE(host().LoadScenario(Path("scenarios/saved.scn"), &error)) << error;
    EXPECT_EQ(host().ScenarioText(), saved);
}

// The block mixes a tab, trailing blanks, CRLF, an empty line and blanks around the colon of BASE.
// All of these go, but the two blanks inside "two  words" stay: lines are trimmed at their ends
// and not squeezed in the middle.
TEST_F(Scenarios, ScenarioReaderGivesTrimmedLinesAndStopsAtEnd) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_SHIPS\nT:TestShip\n\t  STATUS Landed Moon   \r\n"
                                         "   TESTLINE  two  words \n\n  BASE Luna Port : 2\nEND\nEND_SHIPS\n"));
    EXPECT_EQ(host().VesselBlock(Handle("T")), "T:TestShip\n  STATUS Landed Moon\n  BASE Luna Port:2\n"
                                               "  HEADING 0.000000\n  TESTLINE  two  words\nEND\n");
    // The module logs how many lines it read, here three: STATUS, TESTLINE and BASE. The empty
    // line is not counted, and END stops the reading without being handed over.
    EXPECT_EQ(Hud("T"), "live=1 exits=0 count=-1 steps=0 log=caps,load3,post");
}

// One refusal: a label for the trace, the scenario text and the whole message expected.
struct BadScenario {
    const char* what;
    // A std::string because one case carries a NUL in the middle of its text, where a plain C
    // string would end.
    std::string text;
    const char* error;
};

// All cases run against the same running world with the single vessel Keep, so each also proves
// that the refusal before it left that world usable.
TEST_F(Scenarios, MalformedScenariosAreRefusedWithFileAndLine) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Keep", "TestShip", OnPad(1)))));
    const std::string pad = "  STATUS Landed Moon\n";
    const BadScenario cases[] = {
        {"stray line", "hello\n", "bad.scn:1: expected a section (BEGIN_...): hello"},
        {"unknown section left open", "BEGIN_CAMERA\n  TARGET A\n", "bad.scn:1: BEGIN_CAMERA has no END_CAMERA"},
        {"display left open", "BEGIN_MFD Left\n  TYPE User\n", "bad.scn:1: BEGIN_MFD has no END_MFD"},
        {"display without end before the next", "BEGIN_MFD Left\n  TYPE User\n  MODE X\nBEGIN_MFD Right\nEND_MFD\n",
         "bad.scn:1: BEGIN_MFD has no END_MFD"},
        {"kept section without end before the next",
         "BEGIN_ENVIRONMENT\n  System Sol\nBEGIN_FOCUS\n  Ship Keep\nEND_FOCUS\n" + Ships(Ship("A", "Plain", pad)),
         "bad.scn:1: BEGIN_ENVIRONMENT has no END_ENVIRONMENT"},
        {"a date that is no number of days", "BEGIN_ENVIRONMENT\n  Date MJD 51544.5x\nEND_ENVIRONMENT\n",
         "bad.scn:2: Date MJD needs a number of days: 51544.5x"},
        {"a date past what the clock can count", "BEGIN_ENVIRONMENT\n  Date MJD -1e304\nEND_ENVIRONMENT\n",
         "bad.scn:2: Date MJD -1e304 is further from MJD 51544.5 than the clock can count in seconds"},
        {"plug-in's section without END", "BEGIN_FlightLog\n  Entries 0\n" + Ships(Ship("A", "Plain", pad)),
         "bad.scn:1: BEGIN_FlightLog has no END_FlightLog"},
        {"vessels without END_SHIPS before the next",
         "BEGIN_SHIPS\nA:Plain\n" + pad + "END\nBEGIN_CAMERA\nEND_CAMERA\n", "bad.scn:1: BEGIN_SHIPS has no END_SHIPS"},
        {"no END before the next vessel",
         "BEGIN_SHIPS\nA:Plain\n" + pad + ";B:Plain is a comment\nB:Plain\n" + pad + "END\nEND_SHIPS\n",
         "bad.scn:2: vessel A has no END"},
        {"DOCKINFO port on two lines",
         Ships(Ship("A", "Plain", pad + "  DOCKINFO 0:0,B\n  DOCKINFO 0:0,C\n") + Ship("B", "Plain", pad) +
               Ship("C", "Plain", pad)),
         "bad.scn:5: DOCKINFO names port 0 twice"},
        {"DOCKINFO lines that disagree",
         Ships(Ship("A", "Plain", pad + "  DOCKINFO 0:0,B\n") + Ship("B", "Plain", pad + "  DOCKINFO 0:0,C\n") +
               Ship("C", "Plain", pad)),
         "bad.scn:8: DOCKINFO of B does not match the ports' docking"},
        {"tab shown", Ships(Ship("A", "Plain", pad + "  BASE Luna\tPort:1\n")),
         "bad.scn:4: unknown base Luna\\tPort: the bases are those of config/world.cfg (Luna Port, Crater Yard, "
         "Brighton Beach)"},
        {"escape shown", "\x1B[31mhello\n", "bad.scn:1: expected a section (BEGIN_...): \\x1B[31mhello"},
        {"NUL",
         "BEGIN_SHIPS\r\nA:Plain\r" + pad + "  KOVICREW A-B" + std::string(1, '\0') + "-30-70-75\nEND\nEND_SHIPS\n",
         "bad.scn:4: NUL character in the line"},
        {"DOCKINFO junk", Ships(Ship("A", "Plain", pad + "  DOCKINFO 0:0\n")),
         "bad.scn:4: DOCKINFO needs <port>:<mate's port>,<mate's name> for each docked port"},
        {"DOCKINFO unknown mate", Ships(Ship("A", "Plain", pad + "  DOCKINFO 0:0,Zed\n")),
         "bad.scn:4: docked vessel Zed is not in the scenario"},
        {"DOCKINFO to itself", Ships(Ship("A", "Plain", pad + "  DOCKINFO 0:0,A\n")),
         "bad.scn:4: vessel A docked to itself"},
        {"section left open", "BEGIN_FOCUS\n  SHIP A\n", "bad.scn:1: BEGIN_FOCUS has no END_FOCUS"},
        {"no END", "BEGIN_SHIPS\nA:Plain\n" + pad + "END_SHIPS\n", "bad.scn:2: vessel A has no END"},
        {"no END at all", "BEGIN_SHIPS\nA:Plain\n" + pad, "bad.scn:2: vessel A has no END"},
        {"name alone, not a class", "BEGIN_SHIPS\nA Plain\nEND\nEND_SHIPS\n", "bad.scn:2: bad class name \"A Plain\""},
        {"empty name", Ships(Ship("", "Plain", pad)), "bad.scn:2: bad vessel name \"\""},
        {"path in class", Ships(Ship("A", "../x", pad)), "bad.scn:2: bad class name \"../x\""},
        {"name twice", Ships(Ship("A", "Plain", pad) + Ship("A", "Plain", pad)), "bad.scn:5: vessel name A used twice"},
        {"no STATUS", Ships(Ship("A", "Plain", "  POS 1 2\n")), "bad.scn:2: vessel A has no STATUS line"},
        {"bad STATUS", Ships(Ship("A", "Plain", "  STATUS Flying Moon\n")),
         "bad.scn:3: STATUS needs Landed or Orbiting and a body"},
        {"unknown body", Ships(Ship("A", "Plain", "  STATUS Landed Mars\n")),
         "bad.scn:3: unknown body Mars: the bodies are those of config/world.cfg (Moon, Earth)"},
        {"body in another letter case", Ships(Ship("A", "Plain", "  STATUS Landed moon\n")),
         "bad.scn:3: unknown body moon: the bodies are those of config/world.cfg (Moon, Earth)"},
        {"unknown base", Ships(Ship("A", "Plain", pad + "  BASE Nowhere:1\n")),
         "bad.scn:4: unknown base Nowhere: the bases are those of config/world.cfg (Luna Port, Crater Yard, Brighton "
         "Beach)"},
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
        // Text right after a value is no comment: the refusal names it and the rule.
        {"HEADING, ';' without a blank", Ships(Ship("A", "Plain", pad + "  HEADING 90;east\n")),
         "bad.scn:4: HEADING needs degrees: extra text \";east\" after the value (a comment starts at \" ;\")"},
        {"HEADING, letters", Ships(Ship("A", "Plain", pad + "  HEADING 90.5xyz\n")),
         "bad.scn:4: HEADING needs degrees: extra text \"xyz\" after the value (a comment starts at \" ;\")"},
        {"POS, ';' without a blank", Ships(Ship("A", "Plain", pad + "  POS 10.0 20.0;y\n")),
         "bad.scn:4: POS needs longitude and latitude in degrees: extra text \";y\" after the value (a comment starts "
         "at \" ;\")"},
        {"BASE, ';' without a blank", Ships(Ship("A", "Plain", pad + "  BASE Luna Port:1;x\n")),
         "bad.scn:4: BASE needs <base>:<pad>, the pad numbered from 1: extra text \";x\" after the value (a comment "
         "starts at \" ;\")"},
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
        // EXPECT rather than ASSERT, so one wrong message does not hide the results of the cases
        // after it.
        EXPECT_FALSE(host().LoadScenarioText(c.text, "bad.scn", &error));
        // The message is compared whole. Changing its wording, or the bodies and bases it lists
        // from config/world.cfg, means changing the cases as well.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(oapiGetVesselCount(), 1u);
        EXPECT_NE(host().FindVessel("Keep"), nullptr);
    }
    // The log still shows the two lines of the first load, STATUS and BASE. A vessel put back from
    // a save would have had a HEADING line to read as well, so this is the vessel that was there
    // all along.
    EXPECT_EQ(Hud("Keep"), "live=1 exits=0 count=-1 steps=0 log=caps,load2,post");
}

// A vessel refused while the scenario is being created takes the ones before
// it along, and the running world comes back as a save would have written it.
TEST_F(Scenarios, RefusedCreationKeepsTheRunningWorld) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Keep", "Plain", OnPad(1)) + Ship("Focus", "Plain", OnPad(2)))));
    // The focus is moved by hand to the second vessel, so that the checks below can tell a kept
    // focus from one chosen afresh.
    oapiSetFocusObject(Handle("Focus"));
    // The clock must be off zero, or a clock started again could not be told from one that went
    // on. 2.5 is exact in binary, which lets the checks compare with EXPECT_EQ.
    host().Step(2.5);
    const std::string before = host().ScenarioText();
    std::string error;
    // TestShip refuses by the vessel's name. The refused one stands between two good ones, so a
    // vessel ahead of it has to be undone too.
    EXPECT_FALSE(host().LoadScenarioText(Ships(Ship("A", "TestShip", OnPad(1)) + Ship("Refuse2", "TestShip", OnPad(2)) +
                                               Ship("C", "TestShip", OnPad(3))),
                                         "mid.scn", &error));
    EXPECT_EQ(error, "mid.scn:6: class TestShip refused to create vessel Refuse2: the running world is kept");
    EXPECT_EQ(host().ScenarioText(), before);
    EXPECT_EQ(oapiGetFocusObject(), Handle("Focus"));
    EXPECT_EQ(oapiGetSimTime(), 2.5) << "the clock goes on from where it was";
    // A module that takes the vessel while the running world stands and
    // refuses it at the load itself: the world comes back from its save, and
    // the message does not claim more than that.
    EXPECT_FALSE(host().LoadScenarioText(Ships(Ship("A", "TestShip", OnPad(1)) + Ship("Fickle", "TestShip", OnPad(2))),
                                         "mid.scn", &error));
    EXPECT_EQ(error, "mid.scn:6: class TestShip refused to create vessel Fickle: the running world is put back as a "
                     "save holds it");
    EXPECT_EQ(host().ScenarioText(), before);
    // Here the world was built again from its save, and yet the clock must read as before and not
    // start from zero.
    EXPECT_EQ(oapiGetSimTime(), 2.5);
}

// The plug-in is checked to be absent first, so its presence afterwards can only come from the
// scenario's section. The save must list it again, or the next load would lack it.
TEST_F(Scenarios, PluginSectionLoadsThePlugin) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    EXPECT_FALSE(host().PluginLoaded("TestPlugin"));
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario("BEGIN_PLUGINS\n  PLUGIN TestPlugin\nEND_PLUGINS\n" + Ships(Ship("A", "Plain", OnPad(1)))));
    EXPECT_TRUE(host().PluginLoaded("TestPlugin"));
    EXPECT_NE(host().ScenarioText().find("BEGIN_PLUGINS\n  PLUGIN TestPlugin\nEND_PLUGINS\n"), std::string::npos);
}

// A save given a description writes it in place of the one loaded, which
// need no longer be true; a world loaded without one gets it first.
TEST_F(Scenarios, AGivenDescriptionTakesThePlaceOfTheOneLoaded) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const std::string ships = Ships(Ship("A", "Plain", OnPad(1)));
    // Two rounds, one with a description to replace and one with none, must end in the same place
    // in the file.
    for (const std::string& head : {std::string("BEGIN_DESC\n  Old words.\nEND_DESC\n"), std::string()}) {
        ASSERT_NO_FATAL_FAILURE(LoadScenario(head + ships));
        std::string error;
        ASSERT_TRUE(host().SaveScenario(Path("scenarios/described.scn"), &error, "After the landing.")) << error;
        const std::string saved = ReadFile("scenarios/described.scn");
        EXPECT_EQ(saved.find("Old words"), std::string::npos) << saved;
        // The file opens with a comment line and an empty line. The first line break is at index
        // 28, the empty line's at 29, and the description must start at 30, that is, two past the
        // first break and ahead of every other section.
        EXPECT_EQ(saved.find("BEGIN_DESC\nAfter the landing.\nEND_DESC\n"), saved.find("\n") + 2) << saved;
    }
}

// A description the loader would take for the block's end is refused, and
// nothing is written; one that only speaks of the end reads back.
TEST_F(Scenarios, ADescriptionThatWouldEndItsBlockIsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", OnPad(1)))));
    // Each pair holds a description and the piece of it the message must show. The loader ignores
    // letter case, blanks around the keyword and a comment after it, so the second one would end
    // the block just as the first does. The last needs its length given, or the string would stop
    // at the NUL and hold only "a".
    const std::pair<std::string, std::string> refused[] = {
        {"END_DESC", "\"END_DESC\""},
        {" end_desc ; said twice", "\" end_desc ; said twice\""},
        {"First.\nEND_DESC\nLast.", "\"END_DESC\""},
        {std::string("a\0b", 3), "NUL"},
    };
    for (const auto& [description, shown] : refused) {
        std::string error;
        EXPECT_FALSE(host().SaveScenario(Path("scenarios/d.scn"), &error, description));
        EXPECT_NE(error.find(shown), std::string::npos) << error;
        EXPECT_NE(error.find("the scenario is not written"), std::string::npos) << error;
        // This holds only while no save to this path has succeeded, so the accepted description
        // below must come after the loop.
        EXPECT_FALSE(std::filesystem::exists(Path("scenarios/d.scn")));
    }
    std::string error;
    // END_DESC counts only when it is the line's keyword, and a BEGIN_SHIPS inside the description
    // opens no section. Both must pass as plain words, or the load below would fail.
    ASSERT_TRUE(host().SaveScenario(Path("scenarios/d.scn"), &error, "Ends at END_DESC;\nBEGIN_SHIPS")) << error;
    ASSERT_TRUE(host().NewRun(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(LoadScenario(ReadFile("scenarios/d.scn")));
}

// A stock ship held in orbit by its elements: the stand-in computes no state
// from them, so the block saves back as read (no RPOS, RVEL or VROT made
// up) and stays where the load put it until the stand-in itself places it.
TEST_F(Scenarios, OrbitByElementsIsKeptAsReadUntilTheVesselIsMoved) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // The block has no HEADING, RPOS, RVEL, AROT or VROT. An orbiting vessel with a known state is
    // saved with the last four, so any of them turning up would show that a state had been
    // invented.
    const std::string block = "Station:StockStation\n  STATUS Orbiting Earth\n"
                              "  ELEMENTS 6778000 0.0005 51.6 0 0 0 51544.5\n  AFCMODE 7\n  IDS 0:588 10\nEND\n";
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(block + Ship("Other", "Plain", OnPad(1)))));
    EXPECT_EQ(host().VesselBlock(Handle("Station")), block);
    // The second load reads the host's own save, which shows that the kept lines survive being
    // written and not just being read.
    ASSERT_NO_FATAL_FAILURE(LoadScenario(host().ScenarioText()));
    EXPECT_EQ(host().VesselBlock(Handle("Station")), block) << "twice";
    // Time passing does not move it either: it neither falls from the body's
    // centre nor lands there.
    host().Step(10.0);
    EXPECT_EQ(host().VesselBlock(Handle("Station")), block) << "after a step";
    // Placing the vessel gives it a real position, and from here on the save must write that. The
    // elements read from the file no longer say where it is.
    ASSERT_TRUE(host().MoveTo(Handle("Station"), VECTOR3{0, 0, 50}, Handle("Other")));
    const std::string moved = host().VesselBlock(Handle("Station"));
    EXPECT_NE(moved.find("RPOS"), std::string::npos) << moved;
}

// The host's own files: keywords in any case, sections the stand-in does
// not use kept in their place, default lines it does not interpret kept.
TEST_F(Scenarios, HostLayoutKeepsWhatItDoesNotInterpretInItsPlace) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // No time passes between this load and the save, so the date has to come back exactly as
    // written.
    const std::string environment = "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 52014.825\nEND_ENVIRONMENT\n";
    const std::string camera = "BEGIN_CAMERA\n  TARGET Alpha\n  MODE Extern\n  FOV 40.00\nEND_CAMERA\n";
    // An unknown section may end in a bare END. Its empty line, its comment and its double blank
    // are kept as they are, since the host cannot know what they mean to the plug-in.
    const std::string own = "BEGIN_SomePlugin\n  anything  at all\n\n  ; even this\nEND\n";
    const std::string orbit = "BEGIN_MFD Right\n  TYPE Orbit\n  PROJ Ship\nEND_MFD\n";
    // The host's default lines, as many and in the order they came; a line
    // that neither the module nor the host takes (NOSUCH) goes.
    const std::string defaults = "  AFCMODE 7\n  PRPLEVEL 0:1.000000\n  THLEVEL 0:0.500000\n  NAVFREQ 0 0\n"
                                 "  IDS 0:588 10\n  NAVFREQ 402 94\n  XPDR 12\n  NAVMODE 1 3\n  FLIGHTSTATUS 0\n"
                                 "  ATTACHED 0:0,Beta\n  XPDR 12\n";
    // The keywords come in mixed letter case, and the description contains a line that looks like
    // the start of a section but must not open one.
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario("Begin_Desc\n  Free text\n  BEGIN_ANYTHING\nEnd_Desc\n" + environment +
                     "begin_focus\n  Ship Beta\nend_focus\n" + camera + orbit + own +
                     "Begin_Ships\nAlpha:TestShip\n  status landed Moon\n  base Luna Port:2\n" + defaults +
                     "  NOSUCH line\n  TESTLINE mine\nend\nBeta:Plain\n  Status Orbiting Moon\n  Rpos 2000000 0 0\n"
                     "  rvel 0 1 0\nEnd\nEnd_Ships\n"));
    EXPECT_EQ(oapiGetFocusObject(), Handle("Beta"));
    const std::string saved = host().ScenarioText();
    // Sections come back in the order of the file with an empty line between them. Those the host
    // understands, focus and ships, are rewritten with its own keywords, while the others keep
    // their text, down to the case of Begin_Desc. Within Alpha the given default lines follow
    // HEADING and come before the module's line, repeated ones included, and NOSUCH is gone.
    EXPECT_EQ(saved, "; saved by the stand-in host\n\nBegin_Desc\n  Free text\n  BEGIN_ANYTHING\nEnd_Desc\n\n" +
                         environment + "\nBEGIN_FOCUS\n  Ship Beta\nEND_FOCUS\n\n" + camera + "\n" + orbit + "\n" +
                         own +
                         "\nBEGIN_SHIPS\nAlpha:TestShip\n  STATUS Landed Moon\n  BASE Luna Port:2\n"
                         "  HEADING 0.000000\n" +
                         defaults +
                         "  TESTLINE mine\nEND\nBeta:Plain\n  STATUS Orbiting Moon\n"
                         "  RPOS 2000000.000000 0.000000 0.000000\n  RVEL 0.000000 1.000000 0.000000\n"
                         "  AROT 0.000000 0.000000 0.000000\n  VROT 0.000000 0.000000 0.000000\nEND\nEND_SHIPS\n");
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_EQ(host().ScenarioText(), saved);
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario("BEGIN_FOCUS\n  SHIP Alpha\nEND_FOCUS\n" + Ships(Ship("Alpha", "Plain", OnPad(1)))));
    EXPECT_EQ(oapiGetFocusObject(), Handle("Alpha")) << "the stand-in's own SHIP is read too";
}

// LF, CR and CRLF end lines, and tabs and spaces are the same blanks in every
// line: the same world whichever a file uses.
TEST_F(Scenarios, LineEndsAndBlanksAreAlikeEverywhere) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // '~' stands for the blanks between words; names keep their own.
    const std::string plain = "BEGIN_FOCUS\n~Ship~Alpha\nEND_FOCUS\nBEGIN_SHIPS\nAlpha:TestShip\n"
                              "~STATUS~Landed~Moon~\n~BASE~Luna Port:2\n~HEADING~30\nEND\n"
                              "Beta:Plain\n~STATUS~Orbiting~Moon\n~RPOS~2000000~0~0\n~DOCKINFO~0:0,Alpha\nEND\n"
                              "END_SHIPS\n";
    // Builds a new string character by character. What it puts in is not searched again, so a line
    // break can be replaced by CRLF, which contains one itself.
    auto replaced = [&](char from, const std::string& to, const std::string& text) {
        std::string result;
        for (char c : text)
            result += c == from ? to : std::string(1, c);
        return result;
    };
    ASSERT_NO_FATAL_FAILURE(LoadScenario(replaced('~', " ", plain)));
    const std::string expected = host().ScenarioText();
    // Without this check a docking lost in every variant would go unnoticed, because all of them
    // would still agree with one another.
    ASSERT_NE(expected.find("DOCKINFO 0:0,Alpha"), std::string::npos) << expected;
    // The byte order mark is a literal of its own, joined on at run time. Written directly before
    // BEGIN, its last hex escape would take in the letters B and E as further digits.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"CR", replaced('\n', "\r", replaced('~', " ", plain))},
        {"CRLF", replaced('\n', "\r\n", replaced('~', "  ", plain))},
        {"tabs", replaced('~', "\t", plain)},
        {"mixed blanks", replaced('~', " \t\v\f", plain)},
        {"byte order mark", "\xEF\xBB\xBF" + replaced('~', " ", plain)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // This check is needed beside the comparison: a refused load leaves the previous world
        // running, whose text equals the expected one, so the comparison alone would pass.
        EXPECT_TRUE(host().LoadScenarioText(c.text, "blanks.scn", &error)) << error;
        EXPECT_EQ(host().ScenarioText(), expected);
    }
}

// A save writes each docked port's mate, and a load docks the pairs again.
TEST_F(Scenarios, DockingPersists) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // One name holds a blank because DOCKINFO writes names without quotes. The third vessel stays
    // undocked as a control.
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Alpha", "Plain", OnPad(1)) + Ship("Two Words", "Plain", OnPad(2)) +
                                               Ship("Gamma", "Plain", OnPad(3)))));
    std::string error;
    // One call docks both sides, and the save then writes a line in each vessel's block, each
    // naming its port, the mate's port and the mate.
    ASSERT_TRUE(host().Dock(Handle("Alpha"), 0, Handle("Two Words"), 0, &error)) << error;
    const std::string saved = host().ScenarioText();
    EXPECT_NE(saved.find("BASE Luna Port:1\n  HEADING 0.000000\n  DOCKINFO 0:0,Two Words\nEND\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("DOCKINFO 0:0,Alpha\nEND\n"), std::string::npos) << saved;
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_EQ(Vessel("Alpha")->GetDockStatus(Vessel("Alpha")->GetDockHandle(0)), Handle("Two Words"));
    EXPECT_EQ(Vessel("Two Words")->GetDockStatus(Vessel("Two Words")->GetDockHandle(0)), Handle("Alpha"));
    // A free port reports a null mate, so the load docked the pair and nothing else.
    EXPECT_EQ(Vessel("Gamma")->GetDockStatus(Vessel("Gamma")->GetDockHandle(0)), nullptr);
    EXPECT_EQ(host().ScenarioText(), saved);

    const std::string pad = "  STATUS Landed Moon\n";
    // A class's module makes its ports: one of TestShip's it lacks refuses the load.
    EXPECT_FALSE(host().LoadScenarioText(Ships(Ship("A", "TestShip", pad + "  DOCKINFO 0:0,B\t1:0,Two Words\n") +
                                               Ship("B", "Plain", pad) + Ship("Two Words", "Plain", pad)),
                                         "dock.scn", &error));
    // The tab separates two entries on one line, and the second names a port TestShip does not
    // have. The running world is still the docked one from above.
    EXPECT_EQ(error, "dock.scn:4: A has no docking port 1: the running world is kept");
    EXPECT_EQ(host().ScenarioText(), saved) << "nothing half-loaded";
    EXPECT_FALSE(
        host().LoadScenarioText(Ships(Ship("A", "TestShip", pad + "  DOCKINFO 1:0,Two Words\n  DOCKINFO 0:0,B\n") +
                                      Ship("B", "Plain", pad) + Ship("Two Words", "Plain", pad)),
                                "dock.scn", &error));
    // The missing port is on the first of the two lines. If the second line replaced the first,
    // only port 0 would be left and the load would go through.
    EXPECT_EQ(error, "dock.scn:4: A has no docking port 1: the running world is kept") << "both lines are taken";
    EXPECT_FALSE(
        host().LoadScenarioText(Ships(Ship("A", "Plain", pad + "  DOCKINFO 0:0,B\n") + Ship("B", "Plain", pad) +
                                      Ship("C", "Plain", pad + "  DOCKINFO 0:0,B\n")),
                                "dock.scn", &error));
    // A and C both claim port 0 of B. A's line comes first and is met, so the fault is reported at
    // C's line, the eleventh: one for BEGIN_SHIPS, four for A, three for B, then C's header,
    // STATUS and DOCKINFO.
    EXPECT_EQ(error, "dock.scn:11: DOCKINFO of C does not match the ports' docking");
}

// Display sections open their mode on the focus vessel and come back from a
// save; one of another TYPE, or of a mode the stand-in lacks, is kept as it
// was until its display opens one of the host's modes.
TEST_F(Scenarios, DisplaySectionsRestoreTheFocusVesselsDisplays) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // The scenario below has no plug-in section, so the plug-in is loaded by hand before it. Saves
    // then list it, which is why the searches below expect BEGIN_PLUGINS right after the displays.
    ASSERT_TRUE(host().LoadPlugin("TestPlugin", nullptr));
    // Two reasons to keep a section unopened: a user mode that nobody provides, and a display type
    // other than User.
    const std::string kept[] = {"BEGIN_MFD Right\n  TYPE User\n  MODE NOSUCHMODE\nEND_MFD\n",
                                "BEGIN_MFD Right\n  TYPE Surface\nEND_MFD\n"};
    for (const std::string& right : kept) {
        SCOPED_TRACE(right);
        ASSERT_NO_FATAL_FAILURE(
            LoadScenario("BEGIN_FOCUS\n  Ship Beta\nEND_FOCUS\nbegin_mfd left\n  type user\n"
                         "  mode TESTMODE\nend_mfd\n" +
                         right + Ships(Ship("Alpha", "Plain", OnPad(1)) + Ship("Beta", "Plain", OnPad(2)))));
        // ASSERT, because the next line follows the pointer.
        ASSERT_NE(host().DrawMfd(Handle("Beta"), sim::kLeftDisplay), nullptr);
        EXPECT_EQ(host().DrawMfd(Handle("Beta"), sim::kLeftDisplay)->RowText(0), "page 1");
        // In the second round this also shows that the right display opened at the end of the
        // first one did not outlive the new load.
        EXPECT_EQ(host().DrawMfd(Handle("Beta"), sim::kRightDisplay), nullptr);
        EXPECT_EQ(host().DrawMfd(Handle("Alpha"), sim::kLeftDisplay), nullptr) << "only the focus vessel's";
        const std::string left = "BEGIN_MFD Left\n  TYPE User\n  MODE TESTMODE\nEND_MFD\n";
        std::string saved = host().ScenarioText();
        EXPECT_NE(saved.find("END_FOCUS\n\n" + left + "\n" + right + "\nBEGIN_PLUGINS"), std::string::npos) << saved;

        ASSERT_TRUE(host().OpenMfd(Handle("Beta"), sim::kRightDisplay, "TESTMODE"));
        saved = host().ScenarioText();
        EXPECT_NE(saved.find(left + "\n" + "BEGIN_MFD Right\n  TYPE User\n  MODE TESTMODE\nEND_MFD\n\nBEGIN_PLUGINS"),
                  std::string::npos)
            << "the open display takes the kept section's place: " << saved;
        // The first and the last occurrence are the same place, so there is exactly one; that
        // there is one at all was checked just before.
        EXPECT_EQ(saved.find("BEGIN_MFD Right"), saved.rfind("BEGIN_MFD Right")) << "one section per display";
        ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
        // The right display now opens from its section alone, which shows that the save recorded
        // the open mode and not the section it replaced.
        EXPECT_NE(host().DrawMfd(Handle("Beta"), sim::kRightDisplay), nullptr);
        EXPECT_EQ(host().ScenarioText(), saved);
    }
}

} // namespace
