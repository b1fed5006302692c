// The roster in scenario lines: the parse table on a manager directly, and
// the round trip through the gate tower module (load, save, load again).
#include "CrewWorld.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks how roster lines are taken, refused, held and written back. The first group hands single
// strings to a CrewManager set up on a plain vessel and compares its roster, total weight, the
// vessel's empty mass and the published count of free seats. The second group loads scenario text
// with a gate tower in it and compares what the host saves with what went in, often over a second
// load. One rule joins them: a crew line that cannot become a seated person is held as text and
// saved behind the roster, as long as there is room for it.
class CrewLineTest : public CrewTest {
  protected:
    // The order matters: the host must run before a vessel can be created, and the manager needs
    // that vessel's handle. A fatal failure here makes GoogleTest skip the test body, so no test
    // runs on a half-built manager.
    void SetUp() override {
        CrewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWith());
        ship = CreatePlain("Ship1");
        ASSERT_NO_FATAL_FAILURE(SetUpLikeTower(*crew, ship));
    }
    OBJHANDLE ship = nullptr;
    // GoogleTest builds a new fixture for each test, so every test starts with an empty roster and
    // a manager that has not yet seen a line.
    std::unique_ptr<CrewManager> crew = std::make_unique<CrewManager>();
};

// What a line should give. For a refused line the fields after `accepted` are only filler, since
// ParseTable goes on to the next row before it reads them.
struct LineCase {
    const char* line;
    bool accepted;
    const char* miscId;
    // The name as stored, not as written: underscores and the apostrophe become blanks, and a
    // longer name is cut to 25 characters.
    const char* name;
    int age, pulse, weight;
};

// A value is misc id, name, age, pulse and weight, joined by hyphens; the misc id may be empty,
// the name may not. The rows pin both ends of each range: age 1 to 140, pulse 1 to 180, weight 5
// to 300. Numbers are read leniently: "75.9" gives 75, and "000030" gives 3, as if only its first
// five characters, "00003", were read. The rows run in order on one manager and nobody is removed,
// so the accepted ones together must stay within its 100 seats.
const LineCase kLineCases[] = {
    {"KOVICREW Capt-Ann_Lee-30-70-75", true, "Capt", "Ann Lee", 30, 70, 75},
    {"kovicrew Capt-Ann_Lee-30-70-75", true, "Capt", "Ann Lee", 30, 70, 75},
    {"KoviCrew\tCapt-Ann-30-70-75", true, "Capt", "Ann", 30, 70, 75},
    {"KOVICREX Capt-Ann-30-70-75", false, "", "", 0, 0, 0},
    {"KOVICRE", false, "", "", 0, 0, 0},
    {"KOVICREW", false, "", "", 0, 0, 0},
    {"KOVICREW Capt", false, "", "", 0, 0, 0},
    {"KOVICREW -Bob-45-80-90", true, "", "Bob", 45, 80, 90},
    {"KOVICREW Captain-Ann-30-70-75", true, "Capt", "Ann", 30, 70, 75},
    {"KOVICREW Cpt-Ann-30-70-75", true, "Cpt", "Ann", 30, 70, 75},
    {"KOVICREW A_B-Ann-30-70-75", true, "A_B", "Ann", 30, 70, 75},
    // Hand-edited misc ids are cleaned as AddMember cleans them.
    {"KOVICREW C\x7fpt-Ann_Lee-30-70-75", true, "C_pt", "Ann Lee", 30, 70, 75},
    {"KOVICREW C\x01pt-Ann_Lee-30-70-75", true, "C_pt", "Ann Lee", 30, 70, 75},
    {"KOVICREW C:pt-Ann_Lee-30-70-75", true, "C_pt", "Ann Lee", 30, 70, 75},
    {"KOVICREW Capt--30-70-75", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-__-30-70-75", true, "Capt", "  ", 30, 70, 75},
    {"KOVICREW Capt-O'Hara-30-70-75", true, "Capt", "O Hara", 30, 70, 75},
    {"KOVICREW X-ABCDEFGHIJKLMNOPQRSTUVWXYZabcd-30-70-75", true, "X", "ABCDEFGHIJKLMNOPQRSTUVWXY", 30, 70, 75},
    {"KOVICREW Capt-Ann-030-70-75", true, "Capt", "Ann", 30, 70, 75},
    {"KOVICREW Capt-Ann-+30-70-75", true, "Capt", "Ann", 30, 70, 75},
    {"KOVICREW Capt-Ann-30-70-75.9", true, "Capt", "Ann", 30, 70, 75},
    {"KOVICREW Capt-Ann-30-70-75-more", true, "Capt", "Ann", 30, 70, 75},
    {"KOVICREW Capt-Ann-000030-70-75", true, "Capt", "Ann", 3, 70, 75},
    {"KOVICREW Capt-Ann-140-180-300", true, "Capt", "Ann", 140, 180, 300},
    {"KOVICREW Capt-Ann-1-1-5", true, "Capt", "Ann", 1, 1, 5},
    {"KOVICREW Capt-Ann-0-70-75", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann-141-70-75", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann-abc-70-75", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann-30-0-75", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann-30-181-75", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann-30-70-4", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann-30-70-301", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann_Lee-30-70", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann_Lee-30", false, "", "", 0, 0, 0},
    {"KOVICREW Capt-Ann Lee-30-70-75", false, "", "", 0, 0, 0},
};

// Each row is judged by the change it makes, because the people of the earlier accepted rows are
// still aboard.
TEST_F(CrewLineTest, ParseTable) {
    for (const LineCase& c : kLineCases) {
        int before = crew->count;
        double weightBefore = crew->totalWeight;
        double massBefore = oapiGetEmptyMass(ship);
        int result = crew->LoadCrewLine(c.line);
        ASSERT_EQ(result, c.accepted ? 1 : 0) << c.line;
        if (!c.accepted) {
            EXPECT_EQ(crew->count, before) << c.line;
            EXPECT_EQ(crew->totalWeight, weightBefore) << c.line;
            // A line is parsed into the slot just behind the last person. The count did not move,
            // so `roster[count]` is that slot, and anything left in it would show up as remains of
            // a refused person.
            const CrewMember& cleared = crew->roster[crew->count];
            EXPECT_EQ(cleared.name[0], '\0') << c.line << ": the begun entry is cleared";
            EXPECT_EQ(cleared.miscId[0], '\0') << c.line;
            EXPECT_EQ(cleared.age, 0) << c.line;
            continue;
        }
        ASSERT_EQ(crew->count, before + 1) << c.line;
        // A new person is appended, so the count before the call is the new slot's index.
        int slot = before;
        EXPECT_STREQ(crew->GetMiscIdBySlot(slot), c.miscId) << c.line;
        EXPECT_STREQ(crew->GetNameBySlot(slot), c.name) << c.line;
        EXPECT_EQ(crew->GetAgeBySlot(slot), c.age) << c.line;
        EXPECT_EQ(crew->GetPulseBySlot(slot), c.pulse) << c.line;
        EXPECT_EQ(crew->roster[slot].weight, (double)c.weight) << c.line;
        EXPECT_DOUBLE_EQ(crew->totalWeight, weightBefore + c.weight) << c.line;
        // The person's weight must also reach the vessel's own mass. The tolerance allows for
        // rounding as weights are added to it one after another.
        EXPECT_NEAR(oapiGetEmptyMass(ship), massBefore + c.weight, 1e-9) << c.line;
        // The published point carries the free seats in `rot.z`: with 100 seats and 3 people
        // aboard it reads 97.
        EXPECT_DOUBLE_EQ(ReadKoviPoint(ship).rot.z, 100 - crew->count) << c.line;
    }
    // Refused rows are not counted, and everyone aboard came from a line, so the two counts agree.
    EXPECT_EQ(crew->scenarioLineCount, crew->count);
}

// The first line of any key, even one the manager does not take, empties the roster, so people
// added before a load do not mix with those of the scenario.
TEST_F(CrewLineTest, TheFirstLineResetsTheRosterOnce) {
    ASSERT_EQ(crew->AddMember("Old", 30, 70, 80, nullptr), 1);
    double mass = oapiGetEmptyMass(ship);
    EXPECT_EQ(crew->LoadCrewLine("STATUS Landed Moon"), 0);
    EXPECT_EQ(crew->count, 0);
    EXPECT_EQ(crew->totalWeight, 0.0);
    EXPECT_EQ(crew->scenarioLineCount, 0);
    // Old's 80 must leave the vessel's mass together with the roster entry, or the ship would stay
    // too heavy after each load.
    EXPECT_NEAR(oapiGetEmptyMass(ship), mass - 80, 1e-9);
    EXPECT_DOUBLE_EQ(ReadKoviPoint(ship).rot.z, 100);
    // An empty slot gives an empty string, not null.
    EXPECT_STREQ(crew->GetNameBySlot(0), "");

    ASSERT_EQ(crew->LoadCrewLine("KOVICREW -Ann-30-70-75"), 1);
    ASSERT_EQ(crew->AddMember("New", 30, 70, 80, nullptr), 1);
    EXPECT_EQ(crew->LoadCrewLine("KOVICREW -Bob-30-70-75"), 1);
    // New, added between two lines, stays aboard: Ann, New and Bob make 3, while only Ann and Bob
    // count as scenario lines, which makes 2.
    EXPECT_EQ(crew->count, 3) << "no second reset";
    EXPECT_EQ(crew->scenarioLineCount, 2);
}

// The same person a hundred times over also shows that equal names are no reason to refuse a line.
TEST_F(CrewLineTest, LinesBeyondTheSeatLimitAreRefused) {
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(crew->LoadCrewLine("KOVICREW -Ann-30-70-75"), 1) << i;
    EXPECT_EQ(crew->LoadCrewLine("KOVICREW -Ann-30-70-75"), 0);
    EXPECT_EQ(crew->count, 100);
    EXPECT_DOUBLE_EQ(ReadKoviPoint(ship).rot.z, 0);
    EXPECT_EQ(crew->heldLineCount, 1) << "the person without a seat is kept to be saved back";
}

TEST_F(CrewLineTest, AnUnreadyManagerTakesNoLine) {
    // Without Init the manager has no vessel to put people on, so it can only hold the line.
    auto unready = std::make_unique<CrewManager>();
    EXPECT_EQ(unready->LoadCrewLine("KOVICREW -Ann-30-70-75"), 0);
    EXPECT_EQ(unready->count, 0);
    EXPECT_EQ(unready->heldLineCount, 1) << "kept to be saved back";
    EXPECT_EQ(crew->LoadCrewLine(nullptr), 0);
    // The count is -1 until a first line has been seen. Null leaves it there, so the reset is
    // still to come with the first real line.
    EXPECT_EQ(crew->scenarioLineCount, -1) << "a null line is no first line";
}

// Holding goes by the key, not by whether the value can be read: the third line has no name and is
// held all the same.
TEST_F(CrewLineTest, HeldLinesKeepKeyAndValue) {
    auto unready = std::make_unique<CrewManager>();
    const char* lines[] = {"KOVICREW Capt-Ann_Lee-30-70-75", "kovicrew -Bob-45-80-90", "KOVICREW Capt--30-70-75",
                           "STATUS Landed Moon", "KOVICREX -Tom-30-70-75"};
    for (const char* line : lines)
        EXPECT_EQ(unready->LoadCrewLine(line), 0);
    // Of the five lines only the first three are held. STATUS and the misspelt KOVICREX are not
    // this manager's keys, so it leaves them to its caller.
    ASSERT_EQ(unready->heldLineCount, 3);
    EXPECT_STREQ(unready->heldLines[0].key, "KOVICREW");
    EXPECT_STREQ(unready->heldLines[0].value, "Capt-Ann_Lee-30-70-75");
    // The key keeps its own spelling, so the line can be saved just as it was written.
    EXPECT_STREQ(unready->heldLines[1].key, "kovicrew");
    EXPECT_STREQ(unready->heldLines[1].value, "-Bob-45-80-90");
    EXPECT_STREQ(unready->heldLines[2].value, "Capt--30-70-75");

    const std::string huge = "KOVICREW " + std::string(400, 'x');
    EXPECT_EQ(unready->LoadCrewLine(huge.c_str()), 0);
    // An overlong value is cut at the limit instead of being refused; this is the fourth held
    // line, hence index 3.
    EXPECT_EQ(std::string(unready->heldLines[3].value), std::string(kHeldCrewLineChars, 'x'));
    // A long line that a ready manager takes is kept whole, so its person survives the save.
    const std::string longValue = "Capt" + std::string(300, 'x') + "-Ann-30-70-75";
    // The value has 4 + 300 + 13 = 317 characters. The misc id is cut only when a person is made
    // of the line, so the text must be held in full: a cut would take the name and numbers at its
    // end.
    const std::string longLine = "KOVICREW " + longValue;
    EXPECT_EQ(unready->LoadCrewLine(longLine.c_str()), 0);
    EXPECT_EQ(std::string(unready->heldLines[4].value), longValue);
    const std::string saved = std::string(unready->heldLines[4].key) + " " + unready->heldLines[4].value;
    // Key and value joined by a blank must form a line that a ready manager accepts, as happens
    // when a held line is saved and loaded again.
    EXPECT_EQ(crew->LoadCrewLine(saved.c_str()), 1);
    EXPECT_STREQ(crew->GetNameBySlot(0), "Ann");
    for (int i = 0; i < 120; ++i)
        unready->LoadCrewLine("KOVICREW -Ann-30-70-75");
    // Five lines were held already, and the 120 more would pass the limit: the count must stop at
    // `kMaxCrew`.
    EXPECT_EQ(unready->heldLineCount, kMaxCrew);
}

// ---- Through the gate tower --------------------------------------------------

// The lines of a vessel block that begin with the key.
std::vector<std::string> LinesWith(const std::string& block, const std::string& key) {
    std::vector<std::string> found;
    std::istringstream in(block);
    std::string line;
    while (std::getline(in, line)) {
        // The indent is dropped before comparing. The match is by prefix and case-sensitive, so
        // "KOVICREW" does not find "kovicrew", and an empty key returns every line that is not
        // blank.
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, key.size(), key) == 0)
            found.push_back(line.substr(start));
    }
    return found;
}

// There is no SetUp here: each test starts the host itself, because some must take the crew module
// away first.
class TowerLinesTest : public CrewTest {};

// Found by the scenario fuzzer: a refused line held while seats were free came
// back after the roster at the next load, found the seats taken and was lost.
TEST_F(TowerLinesTest, HeldLinesSurviveEverySaveAndLoad) {
    // The literal is split because a hex escape takes in all hex digits that follow, and the "70"
    // would become part of it. The line is refused, as its odd bytes stand where a hyphen belongs
    // and leave it one field short.
    std::string lines = "  KOVICREW -Pax-30\xA3\xA3"
                        "70-70\n";
    for (int i = 0; i < 100; ++i)
        lines += "  KOVICREW -Ann-30-70-75\n";
    lines += "  KOVICREW -Bob-45-80-90\n"; // no seat left
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", lines)));
    const std::string first = host().ScenarioText();
    std::string error;
    ASSERT_TRUE(host().LoadScenarioText(first, "first.scn", &error)) << error;
    const std::string second = host().ScenarioText();
    EXPECT_EQ(second, first);
    // 100 seated people and two held lines, the unreadable one and Bob's, make 102.
    EXPECT_EQ(LinesWith(host().VesselBlock(Handle("Gate1")), "KOVICREW").size(), 102u);
}

// Found by the scenario fuzzer: a held line cut at its length limit just after
// a blank was saved with a trailing blank, which the next load trimmed, so the
// second save differed from the first.
TEST_F(TowerLinesTest, AHeldLineCutAtABlankSavesAsItLoadsBack) {
    for (const char* tail : {" KOVICREW -Bob-45-80-90", "\t\tx", "  "}) {
        SCOPED_TRACE(tail);
        // The last character within the limit is the blank or tab that starts the tail, so a plain
        // cut would leave it at the end of the value.
        const std::string cut = std::string(kHeldCrewLineChars - 1, 'x') + tail;
        ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", "  KOVICREW " + cut + "\n")));
        const std::string first = host().ScenarioText();
        // The newline right after the last x proves that the blank is gone from the first save
        // already.
        EXPECT_NE(first.find("KOVICREW " + std::string(kHeldCrewLineChars - 1, 'x') + "\n"), std::string::npos);
        std::string error;
        ASSERT_TRUE(host().LoadScenarioText(first, "first.scn", &error)) << error;
        EXPECT_EQ(host().ScenarioText(), first);
        host().Stop();
    }
}

// Found by an outside try: lines beyond the room for held lines were dropped
// while the HUD said they were kept. The HUD says how many were dropped.
TEST_F(TowerLinesTest, LinesBeyondTheHeldRoomAreReportedDropped) {
    struct Case {
        const char* what;
        int lines;
        bool crewAddOn;
        int saved;
        // Empty when nothing was dropped: without the add-on, lines that are merely held are not
        // reported.
        const char* hud;
    } cases[] = {
        {"250 people for 100 seats", 250, true, 200,
         "150 crew lines were not understood or found no seat; 100 are kept as they stand, 50 were dropped (a ship "
         "keeps at most 100)"},
        {"150 people without the crew add-on", 150, false, 100,
         "50 crew lines were dropped: a ship keeps at most 100 lines it cannot read"},
        {"101 people without the crew add-on", 101, false, 100,
         "1 crew line was dropped: a ship keeps at most 100 lines it cannot read"},
        {"100 people without the crew add-on", 100, false, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The module has to be gone before the host starts and the tower sets up its manager.
        if (!c.crewAddOn) RemoveModule("modules/Kovi.dll");
        std::string lines;
        for (int i = 0; i < c.lines; ++i)
            lines += "  KOVICREW -P" + std::to_string(i) + "-30-70-75\n";
        ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", lines)));
        OBJHANDLE tower = Handle("Gate1");
        EXPECT_EQ(LinesWith(host().VesselBlock(tower), "KOVICREW").size(), (size_t)c.saved);
        // The report reaches the HUD only with a simulation step after the load.
        host().Step(0.1);
        EXPECT_EQ(host().HudText(tower), c.hud);
        host().Stop();
        if (!c.crewAddOn) RestoreCrewAddon();
    }
}

// Found by an outside try: a tower without the crew add-on saved the transit
// line it could not keep before the others, so every load gave another line
// the spare place and every save shifted them by one.
TEST_F(TowerLinesTest, WithoutTheCrewAddOnTransitLinesKeepTheirOrder) {
    RemoveModule("modules/Kovi.dll");
    std::string lines = "  KOVICREW -Bob-45-80-90\n";
    for (int i = 0; i < 10; ++i)
        lines += "  KOVITRANSIT KoviTG" + std::to_string(i) + " -P" + std::to_string(i) + "-30-70-75 0\n";
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", lines)));
    const std::string first = host().ScenarioText();
    // The lines are sought as one unbroken piece of text, so a line that is lost, moved or has
    // another put before it fails the test.
    EXPECT_NE(first.find(lines), std::string::npos) << first;
    std::string error;
    ASSERT_TRUE(host().LoadScenarioText(first, "first.scn", &error)) << error;
    EXPECT_EQ(host().ScenarioText(), first);
    host().Stop();
    RestoreCrewAddon();
}

TEST_F(TowerLinesTest, SaveWritesTheRosterAfterTheDefaultLinesAndLoadsItBack) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", "  KOVICREW Capt-Ann_Lee-30-70-75.9\n"
                                                          "  KOVICREW Capt--30-70-75\n"
                                                          "  KOVICREW -Bob-45-80-90\n")));
    OBJHANDLE tower = Handle("Gate1");
    EXPECT_DOUBLE_EQ(ReadKoviPoint(tower).rot.z, 98);
    // 75 + 90 = 165: the weight written as 75.9 counts as 75, and the refused line adds nothing.
    EXPECT_NEAR(oapiGetEmptyMass(tower), 165 + 1e-6, 1e-9);
    const std::string block = host().VesselBlock(tower);
    // A hand-edited line the loader refuses is written back as it stands, after the roster.
    EXPECT_EQ(LinesWith(block, "KOVICREW"),
              (std::vector<std::string>{"KOVICREW Capt-Ann_Lee-30-70-75", "KOVICREW -Bob-45-80-90",
                                        "KOVICREW Capt--30-70-75"}));
    // Reported once on the HUD after the load.
    host().Step(0.1);
    EXPECT_EQ(host().HudText(tower), "1 crew line was not understood or found no seat; it is kept as it stands");
    EXPECT_TRUE(host().SendKey(tower, OAPI_KEY_S, true));
    host().Step(0.1);
    // `rfind` with position 0 tests only the start of the text. That the answer to the key still
    // stands after another step shows that the load report does not come back over it.
    EXPECT_EQ(host().HudText(tower).rfind("2 souls aboard", 0), 0u) << host().HudText(tower);
    EXPECT_LT(block.find("STATUS"), block.find("KOVICREW")) << block;

    const std::string saved = host().ScenarioText();
    // A new host starts from the text alone, so nobody can survive merely by still being in
    // memory.
    host().Stop();
    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_EQ(host().VesselBlock(Handle("Gate1")), block);
    EXPECT_DOUBLE_EQ(ReadKoviPoint(Handle("Gate1")).rot.z, 98);
}

// A misspelt key of the crew library's family loses nobody: the line is
// kept as it stands, saved back, and reported with the crew lines the tower
// could not read; lines of other keys are still the host's.
TEST_F(TowerLinesTest, AMisspeltCrewKeyIsKeptAsItStands) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", "  KOVICRWE Capt-Ann_Lee-30-70-75\n"
                                                          "  KOVICREW -Bob-45-80-90\n"
                                                          "  kovimember -Cy-50-70-70 ; hand-edited\n")));
    OBJHANDLE tower = Handle("Gate1");
    const std::string block = host().VesselBlock(tower);
    // The search includes line break and indent, so the whole line must be unchanged; in the next
    // one even the remark after the semicolon has to stay.
    EXPECT_NE(block.find("\n  KOVICRWE Capt-Ann_Lee-30-70-75\n"), std::string::npos) << block;
    EXPECT_NE(block.find("\n  kovimember -Cy-50-70-70 ; hand-edited\n"), std::string::npos) << block;
    EXPECT_EQ(LinesWith(block, "KOVICREW"), std::vector<std::string>{"KOVICREW -Bob-45-80-90"});
    host().Step(0.1);
    EXPECT_EQ(host().HudText(tower), "2 crew lines were not understood or found no seat; they are kept as they stand");

    const std::string saved = host().ScenarioText();
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_EQ(host().ScenarioText(), saved);
}

TEST_F(TowerLinesTest, AnEmptyTowerWritesNoCrewLine) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", "")));
    EXPECT_TRUE(LinesWith(host().VesselBlock(Handle("Gate1")), "KOVICREW").empty());
    // A ready tower publishes its free seats even when nobody is aboard.
    EXPECT_DOUBLE_EQ(ReadKoviPoint(Handle("Gate1")).rot.z, 100);
}

TEST_F(TowerLinesTest, WithoutTheCrewAddOnTheTowerKeepsItsCrewLines) {
    const std::string crewLines = "  KOVICREW Capt-Ann_Lee-30-70-75\n"
                                  "  kovicrew -Bob-45-80-90\n"
                                  "  KOVICREW Capt--30-70-75\n";
    RemoveModule("modules/Kovi.dll");
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", crewLines)));
    OBJHANDLE tower = Handle("Gate1");
    EXPECT_FALSE(ReadKoviPoint(tower).found) << "an unready manager publishes nothing";
    EXPECT_TRUE(host().SendKey(tower, OAPI_KEY_S, true));
    // Held lines are no people: the count stays 0 though three lines wait to be saved.
    EXPECT_EQ(host().HudText(tower), "0 souls aboard ship Gate1, 100 seats available");
    // Every line is fetched and filtered below, because a search for one spelling of the key would
    // miss the other.
    const std::vector<std::string> kept = LinesWith(host().VesselBlock(tower), "");
    const std::vector<std::string> expected = {"KOVICREW Capt-Ann_Lee-30-70-75", "kovicrew -Bob-45-80-90",
                                               "KOVICREW Capt--30-70-75"};
    std::vector<std::string> keptCrew;
    for (const std::string& line : kept)
        if (line.size() >= 8 && (line.compare(0, 8, "KOVICREW") == 0 || line.compare(0, 8, "kovicrew") == 0))
            keptCrew.push_back(line);
    EXPECT_EQ(keptCrew, expected);

    // With the add-on back, the saved scenario loads the same people.
    const std::string saved = host().ScenarioText();
    host().Stop();
    RestoreCrewAddon();
    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    tower = Handle("Gate1");
    // Bob's key is now in capitals, because his line is written anew from the roster, while the
    // refused line is again held and comes last.
    EXPECT_EQ(LinesWith(host().VesselBlock(tower), "KOVICREW"),
              (std::vector<std::string>{"KOVICREW Capt-Ann_Lee-30-70-75", "KOVICREW -Bob-45-80-90",
                                        "KOVICREW Capt--30-70-75"}));
    EXPECT_DOUBLE_EQ(ReadKoviPoint(tower).rot.z, 98);
}

} // namespace
