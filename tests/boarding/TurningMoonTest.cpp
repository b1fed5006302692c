// The passenger story on a turning Moon: after a day of simulated time the
// page greets the ship at its gate, the pair holds for hours, a passenger
// crosses at a long step, and a ship that lifts off and falls back onto its
// pad is greeted again; a new run at another date finds the gate again.
#include "BoardingFixture.h"
#include "boarding/GateLocator.h"
#include "host/HostApi.h"

#include <cstdio>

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

// The plug-in outlives a run of the host: the next run, at another date,
// shows the Moon turned elsewhere at the same clock values, and a search
// there finds the ship's own base, not the one the last run's frame of the
// body put it near (at the very clock value of the last search, and within a
// second after it).
TEST_F(TurningMoonTest, ANewRunAtAnotherDateFindsTheShipsBase) {
    std::string world = "BODY Moon\nRADIUS 1737400\nROTATION_PERIOD 2360591.5\nGM 4.9048695e12\n";
    for (int b = 0; b < 8; ++b)
        world += "BASE B" + std::to_string(b) + "\nPOS " + std::to_string(b * 45) + " 0\nPAD 0 0\n";
    const std::string ship = Ships(Block("Ship", "Shuttle", AtPad("B0", 1)));
    for (double later : {0.0, 0.25}) {
        SCOPED_TRACE(testing::Message() << "searched again " << later << " s after the last run's last search");
        WriteFile("config/world.cfg", world);
        ASSERT_NO_FATAL_FAILURE(StartBoarding());
        ASSERT_NO_FATAL_FAILURE(LoadScenario(ship));
        OBJHANDLE base = 0;
        DWORD gate = 0;
        for (int i = 0; i < 3; ++i) {
            LocateGate(Vessel("Ship"), base, gate);
            ASSERT_EQ(base, oapiGetObjectByName(const_cast<char*>("B0")));
            host().Step(0.5);
        }
        std::string error;
        ASSERT_TRUE(host().NewRun(&error)) << error;
        char date[160];
        std::snprintf(date, sizeof date, "BEGIN_ENVIRONMENT\n  Date MJD %.9f\nEND_ENVIRONMENT\n",
                      51544.5 + 2360591.5 / 8 / 86400); // an eighth of a turn later
        ASSERT_NO_FATAL_FAILURE(LoadScenario(date + ship));
        host().Step(1.0 + later);
        LocateGate(Vessel("Ship"), base, gate);
        EXPECT_EQ(base, oapiGetObjectByName(const_cast<char*>("B0")));
        EXPECT_EQ(gate, 1u);
        TearDown();
        SetUp();
    }
}

} // namespace
