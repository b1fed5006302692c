// Pairing in a world of two bases about 30 km apart, each with gate towers:
// a ship pairs with a tower of the base whose gate it stands at, whatever
// the order of the vessel list, and a tower's own button pairs it only with
// another tower of its own base.
#include "BoardingFixture.h"

namespace {

// Luna Port with four pads, and Tycho Gate with two, a degree east of it.
const char kTwoBases[] = "BODY Moon\nRADIUS 1737400\n"
                         "BASE Luna Port\nPOS 10.0 20.0\nPAD 100 0\nPAD 160 0\nPAD 220 0\nPAD 280 0\n"
                         "BASE Tycho Gate\nPOS 11.0 20.0\nPAD 100 0\nPAD 160 0\n";

const std::string kAtLunaPort = LandedAt(10.0, 20.0);
const std::string kAtTychoGate = LandedAt(11.0, 20.0);

class TwoBaseTest : public BoardingFixture {
  protected:
    void Start(const std::string& blocks, bool realTowers = false) {
        WriteFile("config/world.cfg", kTwoBases);
        ASSERT_NO_FATAL_FAILURE(StartBoarding({}, realTowers));
        ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(blocks)));
    }
};

TEST_F(TwoBaseTest, EachShipPairsWithTheTowerOfItsOwnBaseInEitherListOrder) {
    const std::string gate1 = Block("Gate1", "KoviBase", kAtLunaPort);
    const std::string tower2 = Block("Tower2", "KoviBase", kAtTychoGate);
    const std::string ships =
        Block("Ferry", "Shuttle", AtPad("Tycho Gate", 2)) + Block("Hopper", "Shuttle", AtPad("Luna Port", 3));
    for (const std::string& blocks : {gate1 + tower2 + ships, tower2 + gate1 + ships, ships + gate1 + tower2}) {
        ASSERT_NO_FATAL_FAILURE(Start(blocks));
        ASSERT_TRUE(PressP("Ferry"));
        ASSERT_TRUE(PressP("Hopper"));
        EXPECT_EQ(DockStatus("Ferry"), Handle("Tower2"));
        EXPECT_EQ(DockStatus("Tower2"), Handle("Ferry"));
        EXPECT_EQ(DockStatus("Hopper"), Handle("Gate1"));
        EXPECT_EQ(DockStatus("Gate1"), Handle("Hopper"));
        EXPECT_EQ(DrawPax("Tower2").RowText(13), "Ferry");
        EXPECT_EQ(DrawPax("Ferry").RowText(9), "TYCHO GATE");
        EXPECT_EQ(DrawPax("Ferry").RowText(13), "Ready for PAX");
        host().Stop();
    }
}

// Of two towers at the ship's base the nearer one; a tower at the other
// base, nearer in the list, is never taken.
TEST_F(TwoBaseTest, TheNearestTowerOfTheShipsBaseIsTaken) {
    ASSERT_NO_FATAL_FAILURE(
        Start(Block("Gate1", "KoviBase", kAtLunaPort) + Block("Far", "KoviBase", LandedAt(11.0, 20.2)) +
              Block("Near", "KoviBase", LandedAt(11.01, 20.0)) + Block("Ferry", "Shuttle", AtPad("Tycho Gate", 1))));
    ASSERT_TRUE(PressP("Ferry"));
    EXPECT_EQ(DockStatus("Ferry"), Handle("Near"));
    EXPECT_EQ(DockStatus("Far"), nullptr);
    EXPECT_EQ(DockStatus("Gate1"), nullptr);
}

TEST_F(TwoBaseTest, AtABaseWithoutATowerThePageSaysSoAndNothingIsPaired) {
    ASSERT_NO_FATAL_FAILURE(
        Start(Block("Gate1", "KoviBase", kAtLunaPort) + Block("Ferry", "Shuttle", AtPad("Tycho Gate", 2))));
    EXPECT_EQ(DrawPax("Ferry").RowText(13), "NO TOWER AT THIS BASE");
    EXPECT_TRUE(PressP("Ferry"));
    const sim::DeviceContext& page = DrawPax("Ferry");
    EXPECT_EQ(page.RowText(7), "WELCOME AT GATE 2 OF");
    EXPECT_EQ(page.RowText(13), "NO TOWER AT THIS BASE");
    EXPECT_EQ(page.RowText(26), "");
    EXPECT_EQ(DockStatus("Ferry"), nullptr);
    EXPECT_EQ(DockStatus("Gate1"), nullptr);
}

TEST_F(TwoBaseTest, TowersButtonPairsOnlyWithAnotherTowerOfItsOwnBase) {
    ASSERT_NO_FATAL_FAILURE(Start(Block("Gate1", "KoviBase", kAtLunaPort) + Block("Tower2", "KoviBase", kAtTychoGate) +
                                  Block("Tower3", "KoviBase", LandedAt(11.01, 20.0))));
    ASSERT_TRUE(PressButton("Tower2", 5));
    EXPECT_EQ(DockStatus("Tower2"), Handle("Tower3"));
    EXPECT_EQ(DockStatus("Tower3"), Handle("Tower2"));
    EXPECT_EQ(DockStatus("Gate1"), nullptr);
    // Alone at its base, Gate1 pairs with nobody.
    ASSERT_TRUE(PressButton("Gate1", 5));
    EXPECT_EQ(DockStatus("Gate1"), nullptr);
    EXPECT_EQ(DrawPax("Gate1").RowText(13), "No PAX");
}

// The player's story: the tower at the ferry's own gate sends its passenger
// across, not out on foot.
TEST_F(TwoBaseTest, TheTowerAtTheShipsGateTransfersThroughThePair) {
    ASSERT_NO_FATAL_FAILURE(Start(Block("Gate1", "KoviBase", kAtLunaPort) +
                                      Block("Tower2", "KoviBase",
                                            kAtTychoGate + "  KOVICREW Pax-Eve_Moss-30-70-75\n"
                                                           "  KOVICREW Pax-Al_Ray-40-80-80\n") +
                                      Block("Ferry", "Lander", AtPad("Tycho Gate", 2)),
                                  true));
    ASSERT_TRUE(PressButton("Ferry", 5));
    EXPECT_EQ(DrawPax("Tower2").RowText(13), "Ferry");
    EXPECT_EQ(DrawPax("Gate1").RowText(13), "No PAX");
    EXPECT_TRUE(host().SendKey(Handle("Tower2"), OAPI_KEY_E, true));
    EXPECT_EQ(host().HudText(Handle("Tower2")), "Transfer to docked ship Ok - Eve Moss transfered");
    for (int i = 0; i < 4; ++i)
        host().Step(0.1);
    EXPECT_NE(host().VesselBlock(Handle("Ferry")).find("KOVICREW Pax-Eve_Moss-30-70-75"), std::string::npos);
}

} // namespace
