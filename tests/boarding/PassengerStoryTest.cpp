// One passenger, end to end, with the real modules: a Lander lands on the
// third pad of Luna Port, its PAX page pairs it with the gate tower, the
// tower's E key transfers a passenger across without docking, the Lander's
// intake takes them in, and a second PAX press dissolves the pair.
#include "BoardingFixture.h"

namespace {

class PassengerStoryTest : public BoardingFixture {};

TEST_F(PassengerStoryTest, PassengerBoardsALanderAtGate3WithoutDocking) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding({}, true));
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Gate1", "KoviBase", LandedAt(10.0, 20.0) + "  KOVICREW Pax-Ann_Lee-30-70-75\n") +
                           Block("Lander1", "Lander", AtPad("Luna Port", 3)))));

    const sim::DeviceContext& greeting = DrawPax("Lander1");
    EXPECT_EQ(greeting.RowText(7), "WELCOME AT GATE 3 OF");
    EXPECT_EQ(greeting.RowText(9), "LUNA PORT");
    EXPECT_EQ(greeting.RowText(26), "Press PAX for passenger operations");

    ASSERT_TRUE(PressButton("Lander1", 5));
    EXPECT_EQ(DrawPax("Lander1").RowText(13), "Ready for PAX");
    EXPECT_EQ(DrawPax("Gate1").RowText(13), "Lander1");

    EXPECT_TRUE(host().SendKey(Handle("Gate1"), OAPI_KEY_E, true));
    EXPECT_EQ(host().HudText(Handle("Gate1")), "Transfer to docked ship Ok - Ann Lee transfered");
    EXPECT_NE(host().FindVessel("KoviTLander1"), nullptr);

    for (int i = 0; i < 4; ++i)
        host().Step(0.1);
    EXPECT_EQ(host().FindVessel("KoviTLander1"), nullptr) << "the intake deleted the carrier";
    EXPECT_FALSE(FileExists("config/KovitmpT.cfg"));
    EXPECT_NE(host().VesselBlock(Handle("Lander1")).find("KOVICREW Pax-Ann_Lee-30-70-75"), std::string::npos);
    EXPECT_EQ(host().VesselBlock(Handle("Gate1")).find("KOVICREW"), std::string::npos);

    ASSERT_TRUE(PressButton("Lander1", 5));
    EXPECT_EQ(DockStatus("Gate1"), nullptr);
    EXPECT_EQ(DrawPax("Gate1").RowText(13), "No PAX");
    ASSERT_TRUE(host().TakeOff(Handle("Lander1"), 50.0));
    EXPECT_EQ(DrawPax("Lander1").RowText(13), "NO SERVICE");
}

} // namespace
