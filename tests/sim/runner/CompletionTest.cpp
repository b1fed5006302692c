// Completion at the runner's prompt: a command, then what it takes at each
// position: keywords, the running world's vessel and base names, key names,
// file names.
#include "sim/runner/Runner.h"
#include "tests/sim/world/WorldTest.h"

#include <filesystem>
#include <fstream>

namespace {

using Words = std::vector<std::string>;

class Completion : public WorldTest {};

TEST_F(Completion, OffersWhatMayStandThere) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Ship("Shuttle1", "Plain", OnPad(1)) + Ship("Ship2", "Plain", OnPad(2)))));
    const struct {
        Words before;
        std::string partial;
        Words offered;
    } cases[] = {
        {{}, "sh", {"show"}},
        {{}, "s", {"step", "show", "save", "snap"}},
        {{"help"}, "ex", {"exit", "expect"}},
        {{"show"}, "", {"hud", "mfd", "vessels", "state", "scenario"}},
        {{"show", "hud"}, "Sh", {"Shuttle1", "Ship2"}},
        {{"show", "mfd", "Ship2"}, "", {"left", "right"}},
        {{"show", "vessels"}, "", {}},
        {{"key"}, "Sh", {"Shuttle1", "Ship2"}},
        {{"key", "Shuttle1"}, "E", {"ESC"}},
        {{"land", "Ship2"}, "", {"Luna Port", "Crater Yard", "Brighton Beach"}},
        {{"snap", "map"}, "Lu", {"Luna Port"}},
        {{"snap", "map"}, "Sh", {}},
        {{"mfd", "Ship2", "left"}, "", {"open", "button", "key"}},
        {{"mfd", "Ship2", "up"}, "", {}},
        {{"expect", "hud", "Ship2"}, "s", {"starts"}},
        {{"dock", "Ship2"}, "S", {}},
        {{"dock", "Ship2", "0"}, "Sh", {"Shuttle1", "Ship2"}},
        {{"step"}, "", {}},
        {{"frobnicate"}, "zz", {}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& word : c.before)
            line += word + " ";
        EXPECT_EQ(sim::CompleteWord(c.before, c.partial), c.offered) << line << c.partial;
    }
}

// A vessel's own keys where the world shows them: a ship carrying the crew
// library (its "Kovi" point) and a person on foot; any other gets them all.
TEST_F(Completion, OffersAVesselsOwnKeys) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Gate1", "KoviBase", OnPad(1)) +
                                               Ship("Hopper", "Lander", OnPad(2)) + Ship("Cargo", "Plain", OnPad(3)))));
    EXPECT_EQ(sim::CompleteWord({"key", "Gate1"}, ""), (Words{"1", "2", "S", "E", "ESC"}));
    EXPECT_EQ(sim::CompleteWord({"key", "Hopper"}, "E"), (Words{"E", "ESC"}));
    EXPECT_EQ(sim::CompleteWord({"key", "Cargo"}, "E"), (Words{"ESC"}));
    EXPECT_EQ(sim::CompleteWord({"mfd", "Gate1", "left", "key"}, "E"), (Words{"ESC"}))
        << "a display's keys are its page's";
}

// Files where a command takes one: in the work folder, a scenario also in
// the host folder's scenarios/; a folder ends in / so that the name goes on.
TEST_F(Completion, OffersFileNames) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const std::string work = Path("work");
    std::filesystem::create_directories(work + "/saves");
    for (const char* file : {"/demo-copy.scn", "/notes.txt", "/saves/one.scn", "/north.png"})
        std::ofstream(work + file) << "\n";
    sim::SetCompletionFolders(work, Path("scenarios"));
    const struct {
        Words before;
        std::string partial;
        Words offered;
    } cases[] = {
        {{"save"}, "", {"demo-copy.scn", "north.png", "notes.txt", "saves/"}},
        {{"load"}, "d", {"demo-copy.scn", "demo.scn"}}, // scenarios only, not scripts
        {{"load"}, "saves/", {"saves/one.scn"}},
        {{"snap", "hud", "Gate1"}, "sa", {"saves/"}},
        {{"snap", "map", "Luna Port"}, "n", {"north.png"}}, // a picture is a PNG file
        {{"snap", "map", "Luna Port", "x.png"}, "", {}}, // the metres
        {{"save", "x.scn"}, "", {}},
        {{"save"}, work + "/sa", {work + "/saves/"}},
        {{"save"}, "nowhere/x", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim::CompleteWord(c.before, c.partial), c.offered) << c.before[0] << " " << c.partial;
    // A picture goes into the pictures' folder when there is one.
    std::filesystem::create_directories(work + "/pictures/maps");
    sim::SetCompletionFolders(work, Path("scenarios"), work + "/pictures");
    EXPECT_EQ(sim::CompleteWord({"snap", "hud", "Gate1"}, "ma"), Words{"maps/"});
    EXPECT_EQ(sim::CompleteWord({"save"}, "sa"), Words{"saves/"});
    sim::SetCompletionFolders("", "");
}

// The line editor breaks words at blanks: a quoted name with blanks is
// completed as one word, and a folder is left open to go on into it.
TEST_F(Completion, CompletesQuotedNamesWithBlanks) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const std::string work = Path("work");
    std::filesystem::create_directories(work + "/my scen/sub dir");
    std::ofstream(work + "/my scen/plain.scn") << "\n";
    sim::SetCompletionFolders(work, Path("scenarios"));
    const struct {
        std::string line; // the word being completed starts after the last blank or quote
        Words offered;
        bool goesOn;
    } cases[] = {
        {"load my", {"\"my scen/"}, true},
        {"load \"my scen/", {"scen/plain.scn\"", "scen/sub dir/"}, true},
        {"load \"my scen/p", {"scen/plain.scn\""}, false},
        {"load \"my scen/sub dir/", {}, false},
        {"land Shuttle1 \"Luna P", {"Port\""}, false},
        {"land Shuttle1 Lu", {"\"Luna Port\""}, false},
        {"land Shuttle1 \"Luna Port\" ", {}, false},
    };
    for (const auto& c : cases) {
        const size_t start = c.line.find_last_of(" \"") + 1;
        bool goesOn = false;
        EXPECT_EQ(sim::CompleteInLine(c.line, start, c.line.substr(start), &goesOn), c.offered) << c.line;
        EXPECT_EQ(goesOn, c.goesOn) << c.line;
    }
    sim::SetCompletionFolders("", "");
}

} // namespace
