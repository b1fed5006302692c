// The add-on on turning bodies with falling vessels: a transfer to a ship
// whose airlock stands high above the ground arrives at every step length on
// both bodies (up to the host's longest, at the greatest time acceleration),
// and a person leaving a ship starts where the ship puts them whatever the
// ground's speed.
#include "EvaWorld.h"
#include "host/HostApi.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

const std::string kJohn = CrewLine("CPT", "John Smith", 35, 70, 80);

std::string Landed(const std::string& name, const std::string& className, const char* body, double lng,
                   const std::string& lines = "") {
    return name + ":" + className + "\n  STATUS Landed " + body + "\n  POS " + std::to_string(lng) + " 0\n" + lines +
           "END\n";
}

double Distance(const VECTOR3& a, const VECTOR3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The receiver: a crew manager of the test's own on a plain ship, its airlock
// box 8 to 10 m above the ground (a tall lander's door).
class HighAirlock : public EvaTest {
  protected:
    void StartOn(const char* body) {
        ASSERT_NO_FATAL_FAILURE(
            StartWith(Landed("Gate1", "KoviBase", body, 0.0, kJohn) + Landed("Probe", "Plain", body, 0.001)));
        crew = CrewManager{};
        ASSERT_EQ(crew.Init(Handle("Probe")), 1);
        ASSERT_EQ(crew.DefineAirlock(1, -1, 1, 8, 10, -1, 1), 1);
        ASSERT_EQ(crew.SetMaxSeats(4), 1);
        ASSERT_TRUE(Dock("Gate1", "Probe"));
    }

    CrewManager crew = {};
};

TEST_F(HighAirlock, TransferArrivesAtEveryStepLengthOnBothBodies) {
    for (const char* body : {"Moon", "Earth"}) {
        for (double step : {0.01, 0.3, 2.0, 5.0, 20.0, 1667.0}) {
            SCOPED_TRACE(std::string(body) + ", steps of " + std::to_string(step) + " s");
            ASSERT_NO_FATAL_FAILURE(StartOn(body));
            ASSERT_TRUE(Key("Gate1", OAPI_KEY_E));
            ASSERT_EQ(Hud("Gate1"), "Transfer to docked ship Ok - John Smith transfered");
            int result = kIntakeNothing;
            for (int i = 0; i < 200 && result == kIntakeNothing && !Gone("KoviTProbe"); ++i) {
                host().Step(step);
                result = crew.ProcessIntake();
            }
            EXPECT_EQ(result, kIntakeTransferred);
            EXPECT_EQ(crew.count, 1);
            EXPECT_STREQ(crew.count == 1 ? crew.roster[0].name : "", "John Smith");
            EXPECT_TRUE(Gone("KoviTProbe"));
            host().Step(step);
            EXPECT_TRUE(Crew("Gate1").empty()) << "nobody handed back";
            EXPECT_TRUE(Gone("Kovi_CPT-John_Smith")) << "nobody on foot";
            TearDown();
            SetUp();
        }
    }
}

// A carrier addressed to the ship is taken in where it fell from the box,
// straight below it, and nowhere else: one beside the box's column, or above
// it, is somebody else's business.
TEST_F(HighAirlock, ACarrierCountsInTheBoxOrStraightBelowIt) {
    const struct {
        VECTOR3 local; // in the receiver's frame
        bool taken;
    } cases[] = {{{0, 9, 0}, true},    {{0, 0, 0}, true},    {{0.9, 2, -0.9}, true}, {{1.5, 0, 0}, true},
                 {{0, 10.9, 0}, true}, {{2.5, 0, 0}, false}, {{0, 0, -2.5}, false},  {{0, 12, 0}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.local.x << " " << c.local.y << " " << c.local.z);
        sim::HostOptions still = StillWorld(); // placed where it stays until the scan
        ASSERT_NO_FATAL_FAILURE(StartWith(Landed("Probe", "Plain", "Moon", 0.0), still));
        crew = CrewManager{};
        ASSERT_EQ(crew.Init(Handle("Probe")), 1);
        ASSERT_EQ(crew.DefineAirlock(1, -1, 1, 8, 10, -1, 1), 1);
        ASSERT_EQ(crew.SetMaxSeats(4), 1);
        OBJHANDLE carrier = MakeCrewVessel("KoviTProbe", "Kovi", {"K-Ov"}, VECTOR3{35, 70, 80}, "Probe");
        Place(carrier, c.local, "Probe");
        WriteRecord("config/KovitmpT.cfg", Record("Kovi_CPT-John Smith", 35, 70, 80));
        host().Step(0.3);
        host().Step(0.3);
        EXPECT_EQ(crew.ProcessIntake(), c.taken ? kIntakeTransferred : kIntakeNothing);
        EXPECT_EQ(Gone("KoviTProbe"), c.taken);
        TearDown();
        SetUp();
    }
}

// On the Earth's equator the ground moves at 465 m/s: the person still starts
// at the tower's EVA place, at rest beside it, and falls from there.
TEST_F(EvaTest, EvaOnTheTurningEarthStartsWhereTheShipPutsThePerson) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Landed("Gate1", "KoviBase", "Earth", 0.0, kJohn)));
    host().Step(600.0);
    ASSERT_TRUE(Key("Gate1", OAPI_KEY_E));
    ASSERT_EQ(Hud("Gate1"), "EVA OK - John Smith left the ship");
    OBJHANDLE john = Handle("Kovi_CPT-John_Smith");
    EXPECT_LT(Distance(LocalPos(john, "Gate1"), VECTOR3{0, 2, 0}), 1e-6);
    VESSELSTATUS tower, person;
    Vessel("Gate1")->GetStatus(tower);
    oapiGetVesselInterface(john)->GetStatus(person);
    EXPECT_GT(std::sqrt(tower.rvel.x * tower.rvel.x + tower.rvel.z * tower.rvel.z), 460.0);
    EXPECT_LT(Distance(person.rvel, tower.rvel), 1e-3) << "moving with the ground";
    host().Step(0.1);
    const VECTOR3 fallen = LocalPos(john, "Gate1");
    EXPECT_LT(Distance(fallen, VECTOR3{0, 2 - 0.5 * 9.8 * 0.01, 0}), 0.01);
    host().Step(5.0);
    EXPECT_LT(Distance(LocalPos(john, "Gate1"), VECTOR3{0, 0.9, 0}), 0.01) << "standing below the EVA place";
}

} // namespace
