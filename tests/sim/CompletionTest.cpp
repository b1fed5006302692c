// Completion at the runner's prompt: commands, keywords, the running world's
// vessel and base names, key names.
#include "WorldTest.h"
#include "sim/Runner.h"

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
        {{"help"}, "ex", {"expect"}},
        {{"show"},
         "",
         {"hud", "mfd", "vessels", "state", "scenario", "left", "right", "Shuttle1", "Ship2", "Luna Port",
          "Crater Yard", "ESC", "SPACE", "RETURN"}},
        {{"key"}, "Sh", {"Shuttle1", "Ship2"}},
        {{"key", "Shuttle1"}, "E", {"ESC"}},
        {{"snap", "map"}, "Lu", {"Luna Port"}},
        {{"mfd", "Ship2", "left"}, "o", {"open"}},
        {{"frobnicate"}, "zz", {}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& word : c.before)
            line += word + " ";
        EXPECT_EQ(sim::CompleteWord(c.before, c.partial), c.offered) << line << c.partial;
    }
}

} // namespace
