// Pairing in a world of two bases about 30 km apart, each with gate towers:
// a ship pairs with a tower of the base whose gate it stands at, whatever
// the order of the vessel list, and a tower's own button pairs it only with
// another tower of its own base; a tower far from every pad stands at no
// base, and a pair ends when either side leaves its base.
#include "BoardingFixture.h"
#include "sim/runner/Runner.h"

#include <cmath>
#include <string>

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

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Degrees of longitude for `metres` east at Tycho Gate's latitude, as the
// locator measures (the flat longitude-latitude plane, the Moon's radius).
double EastDegrees(double metres) { return metres / 1737400.0 / kDegree; }

// A tower stands at a base only within 1 km of one of its pads; beyond, it
// pairs with nobody: not with a ship at the base's gate, nor with a tower
// that does stand there.
TEST_F(TwoBaseTest, ATowerBeyondTheReachOfEveryPadStandsAtNoBase) {
    const double pad2 = 11.0 + 160.0 / (1737400.0 * std::cos(20.0 * kDegree)) / kDegree; // Tycho Gate pad 2
    const struct {
        const char* where;
        std::string at;
        bool atBase;
    } cases[] = {
        {"on the base's reference position", kAtTychoGate, true},
        {"990 m east of pad 2", LandedAt(pad2 + EastDegrees(990.0), 20.0), true},
        {"1010 m east of pad 2", LandedAt(pad2 + EastDegrees(1010.0), 20.0), false},
        {"20 km north", LandedAt(11.0, 20.0 + 20000.0 / 1737400.0 / kDegree), false},
        {"1340 km east", LandedAt(60.0, 20.0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_NO_FATAL_FAILURE(Start(Block("Gate1", "KoviBase", kAtLunaPort) + Block("Lone", "KoviBase", c.at) +
                                      Block("Tower3", "KoviBase", kAtTychoGate) +
                                      Block("Ferry", "Shuttle", AtPad("Tycho Gate", 2))));
        ASSERT_TRUE(PressButton("Lone", 5));
        EXPECT_EQ(DockStatus("Lone"), c.atBase ? Handle("Tower3") : nullptr);
        EXPECT_EQ(DockStatus("Gate1"), nullptr);
        ASSERT_TRUE(PressButton("Tower3", 5)); // pairs anew, or ends the pair with Lone
        EXPECT_EQ(DockStatus("Lone"), nullptr);
        // With Tower3 gone, the ship's base has a tower only when Lone stands there.
        ASSERT_TRUE(oapiDeleteVessel(Handle("Tower3"), nullptr));
        host().Step(0.1);
        EXPECT_EQ(DrawPax("Ferry").RowText(13), c.atBase ? "" : "NO TOWER AT THIS BASE");
        ASSERT_TRUE(PressP("Ferry"));
        EXPECT_EQ(DockStatus("Ferry"), c.atBase ? Handle("Lone") : nullptr);
        EXPECT_EQ(DockStatus("Lone"), c.atBase ? Handle("Ferry") : nullptr);
        EXPECT_EQ(DockStatus("Gate1"), nullptr);
        host().Stop();
    }
}

// A pair holds while the ship stands at a gate of the tower's base and the
// tower at that base: a ship moved to another base, or a tower that lifts
// off or moves away, ends it at the next query of either side or the page.
TEST_F(TwoBaseTest, APairEndsWhenEitherSideLeavesThePairsBase) {
    const struct {
        const char* what;
        const char* mover;
        const char* base;  // landed at its pad 1; null: up 100 m
        const char* first; // the first to look
    } cases[] = {
        {"the ship at another base, the tower asks", "Hopper", "Tycho Gate", "Gate1"},
        {"the ship at another base, its page", "Hopper", "Tycho Gate", "page"},
        {"the tower up in the air, it asks", "Gate1", nullptr, "Gate1"},
        {"the tower up in the air, the ship asks", "Gate1", nullptr, "Hopper"},
        {"the tower at another base, the ship's page", "Gate1", "Tycho Gate", "page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(
            Start(Block("Gate1", "KoviBase", kAtLunaPort) + Block("Hopper", "Shuttle", AtPad("Luna Port", 1))));
        ASSERT_TRUE(PressP("Hopper"));
        ASSERT_EQ(DockStatus("Gate1"), Handle("Hopper"));
        ASSERT_TRUE(c.base ? host().Land(Handle(c.mover), c.base, 1) : host().TakeOff(Handle(c.mover), 100.0));
        if (std::string(c.first) == "page")
            EXPECT_NE(DrawPax("Hopper").RowText(13), "Ready for PAX");
        else
            EXPECT_EQ(DockStatus(c.first), nullptr);
        EXPECT_EQ(DockStatus("Gate1"), nullptr);
        EXPECT_EQ(DockStatus("Hopper"), nullptr);
        host().Stop();
    }
}

// The player's story of a ship that flies on: the tower it left behind
// sends its passenger out on foot, and at the new base the ship pairs with
// that base's tower.
TEST_F(TwoBaseTest, AShipThatFliesOnPairsAnewAtTheNextBase) {
    ASSERT_NO_FATAL_FAILURE(Start(Block("Gate1", "KoviBase", kAtLunaPort + "  KOVICREW Pax-Ann_Lee-30-70-75\n") +
                                      Block("Tower2", "KoviBase", kAtTychoGate) +
                                      Block("Hopper", "Lander", AtPad("Luna Port", 1)),
                                  true));
    ASSERT_TRUE(PressButton("Hopper", 5));
    ASSERT_TRUE(host().Land(Handle("Hopper"), "Tycho Gate", 1));
    host().Step(0.1);
    EXPECT_TRUE(host().SendKey(Handle("Gate1"), OAPI_KEY_E, true));
    EXPECT_EQ(host().HudText(Handle("Gate1")), "EVA OK - Ann Lee left the ship");
    EXPECT_EQ(DrawPax("Hopper").RowText(26), "Press PAX for passenger operations");
    ASSERT_TRUE(PressP("Hopper"));
    EXPECT_EQ(DockStatus("Tower2"), Handle("Hopper"));
    EXPECT_EQ(DockStatus("Hopper"), Handle("Tower2"));
}

} // namespace

// A vessel that has looked once and then stands at the very same place of
// another body is no longer at the pair's base: the coordinates alone do not
// keep the pair.
TEST_F(TwoBaseTest, APairEndsWhenASideLeavesWithoutMoving) {
    const char kTwinBodies[] = "BODY Moon\nRADIUS 1737400\nPOSITION 0 0 0\n"
                               "BASE Luna Port\nPOS 10.0 20.0\nPAD 100 0\nPAD 160 0\n"
                               "BODY Moon2\nRADIUS 1737400\nPOSITION 1000000000 0 0\n"
                               "BASE Twin Port\nPOS 10.0 20.0\nPAD 100 0\nPAD 160 0\n";
    const struct {
        const char* what;
        const char* mover;
        const char* asks;
    } cases[] = {
        {"the tower at the same place of another body, it asks", "Gate1", "Gate1"},
        {"the tower at the same place of another body, the ship asks", "Gate1", "Hopper"},
        {"the ship at the same place of another body, the tower asks", "Hopper", "Gate1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("config/world.cfg", kTwinBodies);
        ASSERT_NO_FATAL_FAILURE(StartBoarding({}, false));
        ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Gate1", "KoviBase", AtPad("Luna Port", 2)) +
                                                   Block("Hopper", "Shuttle", AtPad("Luna Port", 1)))));
        ASSERT_TRUE(PressP("Hopper"));
        ASSERT_EQ(DockStatus("Gate1"), Handle("Hopper"));
        ASSERT_EQ(DockStatus("Hopper"), Handle("Gate1"));
        const int pad = std::string(c.mover) == "Gate1" ? 2 : 1;
        ASSERT_TRUE(host().Land(Handle(c.mover), "Twin Port", pad));
        EXPECT_EQ(DockStatus(c.asks), nullptr);
        EXPECT_EQ(DockStatus("Gate1"), nullptr);
        EXPECT_EQ(DockStatus("Hopper"), nullptr);
        host().Stop();
    }
}

// A pad of one base can lie nearer to another base's reference point, by
// which the PAX page picks its base: `show vessels` says what the page makes
// of the ship, and the page agrees.
TEST_F(TwoBaseTest, ShowVesselsSaysWhichBaseThePageUsesForAPadOfAnother) {
    const struct {
        const char* padEast; // Far Field's pad, metres east of its reference point (1 km east of Luna Port's)
        const char* shown;
        const char* row7;
    } cases[] = {
        {"-800",
         "landed at Far Field pad 1; the PAX page: no gate (Luna Port, the base nearest by its reference "
         "point, has no pad within 50 m)\n",
         ""},
        {"-870",
         "landed at Far Field pad 1; the PAX page: gate 1 of Luna Port, the base nearest by its reference "
         "point\n",
         "WELCOME AT GATE 1 OF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.padEast);
        WriteFile("config/world.cfg", std::string("BODY Moon\nRADIUS 1737400\nBASE Luna Port\nPOS 10.0 20.0\nPAD "
                                                  "100 0\nBASE Far Field\nPOS ") +
                                          std::to_string(10.0 + EastDegrees(1000.0) / std::cos(20.0 * kDegree)) +
                                          " 20.0\nPAD " + c.padEast + " 0\n");
        ASSERT_NO_FATAL_FAILURE(StartBoarding());
        ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Ferry", "Shuttle", AtPad("Far Field", 1)))));
        std::ostringstream out, err;
        sim::Runner runner(host(), host().Options(), Path(""), out, err, false, false);
        ASSERT_TRUE(runner.ExecuteLine("<stdin>", 1, "show vessels")) << err.str();
        EXPECT_NE(out.str().find(c.shown), std::string::npos) << out.str();
        const sim::DeviceContext& page = DrawPax("Ferry");
        EXPECT_EQ(page.RowText(7), c.row7);
        EXPECT_EQ(page.RowText(13), std::string(c.row7).empty() ? "NO SERVICE" : "NO TOWER AT THIS BASE");
        host().Stop();
    }
}
