// The passenger story on a turning Moon: after a day of simulated time the
// page greets the ship at its gate, the pair holds for hours, a passenger
// crosses at a long step, and a ship that lifts off and falls back onto its
// pad is greeted again.
#include "BoardingFixture.h"
#include "host/HostApi.h"

namespace {

class TurningMoonTest : public BoardingFixture {
  protected:
    void StepFor(double seconds, double step) {
        for (double t = 0; t < seconds; t += step)
            host().Step(step);
    }
};

TEST_F(TurningMoonTest, PageAndPairReadTheSameAfterHoursOfTurning) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding({}, true));
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Gate1", "KoviBase", LandedAt(10.0, 20.0) + "  KOVICREW Pax-Ann_Lee-30-70-75\n") +
                           Block("Lander1", "Lander", AtPad("Luna Port", 3)))));
    VECTOR3 before, after;
    oapiGetGlobalPos(Handle("Lander1"), &before);
    StepFor(86400.0, 60.0);
    oapiGetGlobalPos(Handle("Lander1"), &after);
    const double dx = after.x - before.x, dy = after.y - before.y, dz = after.z - before.z;
    ASSERT_GT(dx * dx + dy * dy + dz * dz, 1e6 * 1e6) << "the Moon has carried the ship a thousand km";

    EXPECT_EQ(DrawPax("Lander1").RowText(7), "WELCOME AT GATE 3 OF");
    EXPECT_EQ(DrawPax("Lander1").RowText(9), "LUNA PORT");
    ASSERT_TRUE(PressButton("Lander1", 5));
    StepFor(6 * 3600.0, 60.0);
    EXPECT_EQ(DockStatus("Gate1"), Handle("Lander1"));
    EXPECT_EQ(DockStatus("Lander1"), Handle("Gate1"));
    EXPECT_EQ(DrawPax("Lander1").RowText(13), "Ready for PAX");

    EXPECT_TRUE(host().SendKey(Handle("Gate1"), OAPI_KEY_E, true));
    EXPECT_EQ(host().HudText(Handle("Gate1")), "Transfer to docked ship Ok - Ann Lee transfered");
    host().Step(20.0);
    EXPECT_EQ(host().FindVessel("KoviTLander1"), nullptr) << "the intake deleted the carrier";
    EXPECT_NE(host().VesselBlock(Handle("Lander1")).find("KOVICREW Pax-Ann_Lee-30-70-75"), std::string::npos);

    ASSERT_TRUE(host().TakeOff(Handle("Lander1"), 50.0));
    EXPECT_EQ(DrawPax("Lander1").RowText(13), "NO SERVICE");
    EXPECT_EQ(DockStatus("Gate1"), nullptr);
    StepFor(7.0, 1.0); // 50 m take 7.8 s
    EXPECT_EQ(DrawPax("Lander1").RowText(13), "NO SERVICE") << "still falling";
    StepFor(2.0, 1.0);
    EXPECT_EQ(DrawPax("Lander1").RowText(7), "WELCOME AT GATE 3 OF") << "back on its pad";
}

} // namespace
