// Completion at the runner's prompt: a command, then what it takes at each
// position: keywords, the running world's vessel and base names, key names.
#include "WorldTest.h"
#include "sim/Runner.h"

namespace {

using Words = std::vector<std::string>;

// Loads a small world and asks for completions with different words already typed before the
// partial one. Ship and base names come from the running world, so the scenario must be loaded
// before the table is run.
class Completion : public WorldTest {};

TEST_F(Completion, OffersWhatMayStandThere) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // Both names begin with "Sh", so one prefix can show that two ships are offered, and also that
    // none is where only bases fit.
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
        // Whole lists are compared, so order counts: "s" must give step, show, save, snap in just
        // that order. An empty list means that nothing fits, as after an unknown command.
        EXPECT_EQ(sim::CompleteWord(c.before, c.partial), c.offered) << line << c.partial;
    }
}

} // namespace
