// The moving world: bodies turn and the Moon goes round the Earth, landed
// vessels and bases turn with their body, free vessels fall and come to
// rest, a scenario's date puts the bodies back, and a still world stands.
#include "WorldTest.h"
#include "sim/world/Frames.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMoonRadius = 1737400.0;
constexpr double kEarthDay = 86164.09, kMoonDay = 2360591.5;

std::string LandedOn(const char* body, double lng, double lat) {
    return std::string("  STATUS Landed ") + body + "\n  POS " + std::to_string(lng) + " " + std::to_string(lat) + "\n";
}

double Angle(const VECTOR3& a, const VECTOR3& b) {
    const double c = sim::Dot(a, b) / (sim::Length(a) * sim::Length(b));
    return std::acos(c > 1.0 ? 1.0 : c);
}

class Motion : public WorldTest {
  protected:
    VECTOR3 Global(const std::string& name) {
        VECTOR3 at;
        oapiGetGlobalPos(oapiGetObjectByName(const_cast<char*>(name.c_str())), &at);
        return at;
    }
    VECTOR3 FromCentre(const std::string& object, const std::string& body) {
        return sim::Sub(Global(object), Global(body));
    }
    int Status(const std::string& vessel) {
        VESSELSTATUS status;
        Vessel(vessel)->GetStatus(status);
        return status.status;
    }
    // Where a vessel is in its body's own (turning) frame.
    VECTOR3 OnBody(const std::string& vessel) {
        double lng, lat, radius;
        Vessel(vessel)->GetEquPos(lng, lat, radius);
        return sim::SurfacePoint(lng, lat, radius);
    }
    // A plain vessel in free flight `metres` above a landed one's origin, at
    // rest relative to the ground.
    void CreateAbove(const std::string& name, const std::string& landed, double metres) {
        VESSELSTATUS status;
        Vessel(landed)->GetStatus(status);
        Vessel(landed)->Local2Rel({0, metres, 0}, status.rpos);
        status.status = 0;
        ASSERT_NE(oapiCreateVessel(name.c_str(), "Plain", status), nullptr);
    }
};

// Six hours on the Earth turn a landed vessel by a quarter turn about the
// pole; every frame function follows, and its velocity is the ground's.
TEST_F(Motion, LandedVesselsAndBasesTurnWithTheirBody) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(
        Ships(Ship("Tall", "Plain", LandedOn("Earth", 0, 0)) + Ship("Ship", "Plain", OnPad(2) + "  HEADING 30\n"))));
    const VECTOR3 before = FromCentre("Tall", "Earth");
    const VECTOR3 baseBefore = FromCentre("Luna Port", "Moon");
    const VECTOR3 shipFromBase = sim::Sub(Global("Ship"), Global("Luna Port"));
    for (int i = 0; i < 360; ++i)
        host().Step(60.0);
    const VECTOR3 after = FromCentre("Tall", "Earth");
    EXPECT_NEAR(Angle(before, after), 2 * kPi * 21600 / kEarthDay, 1e-9); // 90.25 degrees
    EXPECT_NEAR(after.y, before.y, 1e-6);
    EXPECT_GT(sim::Length(sim::Sub(FromCentre("Luna Port", "Moon"), baseBefore)), 20000.0) << "the Moon turns too";
    EXPECT_NEAR(sim::Length(sim::Sub(Global("Ship"), Global("Luna Port"))), sim::Length(shipFromBase), 1e-6);
    EXPECT_LT(sim::Length(sim::Sub(OnBody("Tall"), sim::SurfacePoint(0, 0, 6371000.0))), 1e-6) << "its own place";

    for (const char* name : {"Tall", "Ship"}) {
        SCOPED_TRACE(name);
        VESSEL* v = Vessel(name);
        const bool earth = std::string(name) == "Tall";
        const std::string bodyName = earth ? "Earth" : "Moon";
        OBJHANDLE body = oapiGetObjectByName(const_cast<char*>(bodyName.c_str()));
        VECTOR3 rel, origin, moved, turned, back, up;
        const VECTOR3 local = {1.5, -2.0, 3.25};
        v->GetRelativePos(body, rel);
        EXPECT_LT(sim::Length(sim::Sub(rel, FromCentre(name, bodyName))), 1e-6);
        v->Local2Rel({0, 0, 0}, origin);
        EXPECT_LT(sim::Length(sim::Sub(origin, rel)), 1e-6);
        v->Local2Rel(local, moved);
        v->GlobalRot(local, turned);
        EXPECT_LT(sim::Length(sim::Sub(sim::Sub(moved, rel), turned)), 1e-6);
        v->Global2Local(sim::Add(Global(bodyName), moved), back);
        EXPECT_LT(sim::Length(sim::Sub(back, local)), 1e-6);
        v->GlobalRot({0, 1, 0}, up);
        EXPECT_NEAR(sim::Dot(up, rel) / sim::Length(rel), 1.0, 1e-12) << "upright on the turned ground";

        VESSELSTATUS status;
        v->GetStatus(status);
        EXPECT_EQ(status.status, 1);
        EXPECT_LT(sim::Length(sim::Sub(status.rpos, rel)), 1e-6);
        const double spin = 2 * kPi / (earth ? kEarthDay : kMoonDay);
        EXPECT_LT(sim::Length(sim::Sub(status.rvel, VECTOR3{-rel.z * spin, 0, rel.x * spin})), 1e-9);
        VESSELSTATUS2 ex = {};
        ex.version = 2;
        v->GetStatusEx(&ex);
        EXPECT_LT(sim::Length(sim::Sub(ex.rvel, status.rvel)), 1e-12);
        if (earth) {
            EXPECT_NEAR(sim::Length(status.rvel), 464.6, 0.1) << "the equator's speed";
        }
    }
}

TEST_F(Motion, AVesselDroppedFromAHundredMetresReachesTheMoonInElevenSecondsAndStays) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ship", "Plain", OnPad(2)))));
    ASSERT_NO_FATAL_FAILURE(CreateAbove("Drop", "Ship", 100.0));
    EXPECT_EQ(Status("Drop"), 0);
    EXPECT_NEAR(host().HeightAboveGround(Handle("Drop")), 100.0, 1e-6);
    double landedAt = 0;
    while (Status("Drop") == 0 && oapiGetSimTime() < 20.0)
        host().Step(0.1);
    landedAt = oapiGetSimTime();
    EXPECT_GT(landedAt, 11.0);
    EXPECT_LE(landedAt, 11.2); // sqrt(2 h / g) = 11.09 s
    const VECTOR3 restsAt = OnBody("Drop");
    EXPECT_NEAR(sim::Length(restsAt), kMoonRadius, 1e-6) << "its origin on the ground: no touchdown points";
    EXPECT_LT(sim::Length(sim::Sub(restsAt, OnBody("Ship"))), 0.01) << "straight below where it was let go";
    for (int i = 0; i < 60; ++i)
        host().Step(60.0);
    EXPECT_EQ(Status("Drop"), 1);
    EXPECT_EQ(host().HeightAboveGround(Handle("Drop")), 0.0);
    EXPECT_LT(sim::Length(sim::Sub(OnBody("Drop"), restsAt)), 1e-6);
    EXPECT_NE(host().VesselBlock(Handle("Drop")).find("STATUS Landed Moon"), std::string::npos);
}

// One step of 20 s ends where twenty of 1 s do, on both bodies, and where
// the fall under the body's gravity puts it.
TEST_F(Motion, OneLongStepFallsAsFarAsManyShortOnes) {
    const struct {
        const char* body;
        double gravity; // at the ground
    } bodies[] = {{"Moon", 4.9048695e12 / (1737400.0 * 1737400.0)},
                  {"Earth", 3.986004418e14 / (6371000.0 * 6371000.0)}};
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.body);
        VECTOR3 end[2];
        for (int run = 0; run < 2; ++run) {
            ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ship", "Plain", LandedOn(b.body, 30, 40)))));
            ASSERT_NO_FATAL_FAILURE(CreateAbove("Drop", "Ship", 3000.0));
            for (int i = 0; i < (run == 0 ? 1 : 20); ++i)
                host().Step(run == 0 ? 20.0 : 1.0);
            EXPECT_EQ(Status("Drop"), 0);
            end[run] = OnBody("Drop");
        }
        EXPECT_LT(sim::Length(sim::Sub(end[0], end[1])), 1e-3);
        // Less by the height's weaker pull and, on the Earth, the ground's turn.
        EXPECT_NEAR(host().HeightAboveGround(Handle("Drop")), 3000.0 - b.gravity * 200.0, 0.005 * b.gravity * 200.0);
        EXPECT_LT(sim::Length(sim::Sub(sim::Scale(end[0], 1.0 / sim::Length(end[0])),
                                       sim::Scale(OnBody("Ship"), 1.0 / sim::Length(OnBody("Ship"))))),
                  1e-6)
            << "it falls straight down on the turning body";
    }
}

// A step far longer than the fall (time acceleration, a long run of the
// clock) brings the vessel to rest below where it was let go: its sub-steps,
// longer than the fall too, never carry it through the body and out above
// the far side or off into space.
TEST_F(Motion, AStepFarLongerThanTheFallRestsTheVesselBelowWhereItWasLetGo) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    for (double step : {1667.0, 1e6, 1e9, 1e300}) {
        for (double metres : {10.0, 100000.0}) {
            SCOPED_TRACE(testing::Message() << metres << " m, a step of " << step << " s");
            ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ship", "Plain", OnPad(2)))));
            ASSERT_NO_FATAL_FAILURE(CreateAbove("Drop", "Ship", metres));
            host().Step(step);
            EXPECT_EQ(Status("Drop"), 1);
            EXPECT_LT(Angle(OnBody("Drop"), OnBody("Ship")), 1e-4) << "on the near side, below where it was let go";
        }
    }
}

TEST_F(Motion, ATakeOffFallsBackToWhereItStood) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ship", "Plain", OnPad(3)))));
    const VECTOR3 stood = OnBody("Ship");
    ASSERT_TRUE(host().TakeOff(Handle("Ship"), 10.0));
    EXPECT_EQ(Status("Ship"), 0);
    host().Step(3.0);
    EXPECT_EQ(Status("Ship"), 0) << "10 m take 3.5 s";
    host().Step(1.0);
    EXPECT_EQ(Status("Ship"), 1);
    EXPECT_LT(sim::Length(sim::Sub(OnBody("Ship"), stood)), 1e-3);
}

// The Moon goes round the Earth as it turns: it keeps its face to the Earth.
TEST_F(Motion, TheMoonGoesRoundTheEarthShowingItOneFace) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Near", "Plain", LandedOn("Moon", 0, 0)))));
    const VECTOR3 start = FromCentre("Moon", "Earth");
    for (double t : {kMoonDay / 4, kMoonDay / 4, kMoonDay / 4}) {
        host().Step(t);
        const VECTOR3 now = FromCentre("Moon", "Earth");
        EXPECT_NEAR(sim::Length(now), 384400000.0, 1e-3);
        EXPECT_NEAR(now.y, 0.0, 1e-6);
        EXPECT_LT(Angle(FromCentre("Near", "Moon"), sim::Scale(now, -1.0)), 1e-9) << "the near side faces the Earth";
    }
    EXPECT_NEAR(Angle(start, FromCentre("Moon", "Earth")), kPi / 2, 1e-9);
}

// Any time the clock can reach loads back from the save that wrote it.
TEST_F(Motion, ASaveAfterALongRunLoadsAgain) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    for (double seconds : {1e14, 1e15, 1e200, DBL_MAX}) {
        SCOPED_TRACE(seconds);
        ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Tall", "Plain", LandedOn("Earth", 10, 5)))));
        host().Step(seconds);
        const std::string saved = host().ScenarioText();
        ASSERT_NE(saved.find("Date MJD"), std::string::npos) << saved;
        std::string error;
        ASSERT_TRUE(host().NewRun(&error)) << error;
        ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
        EXPECT_EQ(host().ScenarioText(), saved);
    }
}

// A save writes the date; loading it puts the bodies where they stood, so a
// vessel in flight comes back over the same ground.
TEST_F(Motion, AScenariosDatePutsTheBodiesWhereTheyStood) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Tall", "Plain", LandedOn("Earth", 10, 5)))));
    for (int i = 0; i < 60; ++i)
        host().Step(60.0);
    ASSERT_NO_FATAL_FAILURE(CreateAbove("Drop", "Tall", 1000.0));
    const VECTOR3 tall = Global("Tall"), drop = OnBody("Drop");
    const std::string saved = host().ScenarioText();
    EXPECT_NE(saved.find("BEGIN_ENVIRONMENT\n  Date MJD 51544.541666666664\nEND_ENVIRONMENT\n"), std::string::npos)
        << saved;
    std::string error;
    ASSERT_TRUE(host().NewRun(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
    EXPECT_LT(sim::Length(sim::Sub(Global("Tall"), tall)), 1e-3);
    EXPECT_LT(sim::Length(sim::Sub(OnBody("Drop"), drop)), 1e-3);
    EXPECT_EQ(host().ScenarioText(), saved);
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Tall", "Plain", LandedOn("Earth", 10, 5)))));
    host().Step(0.0);
    EXPECT_EQ(host().ScenarioText().find("BEGIN_ENVIRONMENT"), std::string::npos) << "no date: the epoch";
}

TEST_F(Motion, AStillWorldNeitherTurnsNorFalls) {
    ASSERT_NO_FATAL_FAILURE(StartWorld(StillWorld()));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Tall", "Plain", LandedOn("Earth", 0, 0)))));
    const VECTOR3 tall = Global("Tall"), moon = Global("Moon");
    ASSERT_NO_FATAL_FAILURE(CreateAbove("Drop", "Tall", 100.0));
    for (int i = 0; i < 10; ++i)
        host().Step(60.0);
    EXPECT_EQ(sim::Length(sim::Sub(Global("Tall"), tall)), 0.0);
    EXPECT_EQ(sim::Length(sim::Sub(Global("Moon"), moon)), 0.0);
    EXPECT_EQ(Status("Drop"), 0);
    EXPECT_NEAR(host().HeightAboveGround(Handle("Drop")), 100.0, 1e-6);
    EXPECT_EQ(host().ScenarioText().find("BEGIN_ENVIRONMENT"), std::string::npos);
}

} // namespace
