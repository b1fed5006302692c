// A scenario in the host's own layout, with the real modules: it loads, runs,
// saves and loads again with nothing lost or changed.
#include "BoardingFixture.h"

namespace {

// The same expectations run after both loads, so a difference between the first file and the saved
// one shows up as a failure of the second call.
class HostLayoutTest : public BoardingFixture {
  protected:
    // What the scenario holds, whichever file it came from.
    void ExpectTheWorldOfTheFile() {
        const sim::DeviceContext* left = host().DrawMfd(Handle("Shuttle1"), sim::kLeftDisplay);
        // A fatal failure only leaves this helper, before the null page is read; the callers wrap
        // it in ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_NE(left, nullptr) << "the PAX page is open on the left display";
        EXPECT_EQ(left->RowText(7), "WELCOME AT GATE 3 OF");
        EXPECT_EQ(host().DrawMfd(Handle("Shuttle1"), sim::kRightDisplay), nullptr);
        EXPECT_EQ(oapiGetFocusObject(), Handle("Shuttle1"));
        EXPECT_EQ(DockStatus("Gate1"), Handle("Hopper"));
        EXPECT_EQ(DockStatus("Hopper"), Handle("Gate1"));
        // Standing at gate 3 of the tower's base does not pair a ship: nobody has pressed the
        // page's button.
        EXPECT_EQ(DockStatus("Shuttle1"), nullptr);
    }
};

TEST_F(HostLayoutTest, LoadsRunsSavesAndLoadsAgainWithNothingLostOrChanged) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding({}, true));
    const std::string original = ReadFile("scenarios/hostlayout.scn");
    std::string error;
    ASSERT_TRUE(host().LoadScenario(Path("scenarios/hostlayout.scn"), &error)) << error;
    ASSERT_NO_FATAL_FAILURE(ExpectTheWorldOfTheFile());
    for (int i = 0; i < 8; ++i)
        host().Step(0.25);

    const std::string saved = host().ScenarioText();
    const char* kept[] = {
        "BEGIN_DESC\nThe gate tower Gate1 at Luna Port with the ship Hopper docked at its port,\n"
        "and the ship Shuttle1 on pad 3 with its PAX page open.\nEND_DESC\n",
        "\nBEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 52014.825023148143\nEND_ENVIRONMENT\n", // two seconds on
        "\nBEGIN_FOCUS\n  Ship Shuttle1\nEND_FOCUS\n",
        "\nBEGIN_CAMERA\n  TARGET Shuttle1\n  MODE Cockpit\n  FOV 50.00\nEND_CAMERA\n",
        "\nBEGIN_HUD\n  TYPE Surface\nEND_HUD\n",
        "\nBEGIN_MFD Left\n  TYPE User\n  MODE PAX\nEND_MFD\n",
        "\nBEGIN_MFD Right\n  TYPE Surface\nEND_MFD\n",
        "\nBEGIN_PANEL\nEND_PANEL\n",
        "\nBEGIN_VC\nEND_VC\n",
        "\nBEGIN_FlightLog\n  Entries 0\nEND\n",
        "\nBEGIN_SHIPS\nGate1:KoviBase\n",
        "  KOVICREW Capt-Ann_Lee-30-70-75\n  KOVICREW -Bob_Stone-45-80-90\nEND\n",
        "  HEADING 270.000000\n  AFCMODE 7\n  PRPLEVEL 0:0.950000\n  NAVFREQ 0 0\n  XPDR 0\n  DOCKINFO 0:0,Gate1\n"
        "  KOVICREW Eng-Cara_Diaz-28-65-60\nEND\n",
        "Shuttle1:Lander\n  STATUS Landed Moon\n  BASE Luna Port:3\n  HEADING 0.000000\n"
        "  KOVICREW Plt-Dan_Ford-41-72-82\nEND\nEND_SHIPS\n",
    };
    size_t at = 0;
    for (const char* section : kept) { // each in its place, in the file's order
        size_t found = saved.find(section, at);
        EXPECT_NE(found, std::string::npos) << section << "\nin\n" << saved;
        if (found != std::string::npos) at = found + 1;
    }
    EXPECT_NE(saved.find("  HEADING 0.000000\n  DOCKINFO 0:0,Hopper\n  KOVICREW"), std::string::npos) << saved;

    ASSERT_TRUE(host().SaveScenario(Path("scenarios/saved.scn"), &error)) << error;
    ASSERT_TRUE(host().LoadScenario(Path("scenarios/saved.scn"), &error)) << error;
    ASSERT_NO_FATAL_FAILURE(ExpectTheWorldOfTheFile());
    EXPECT_EQ(host().ScenarioText(), saved);
    EXPECT_EQ(ReadFile("scenarios/hostlayout.scn"), original);
}

} // namespace
