// The sample ship: its set-up publishes its airlock and seats, S counts its
// own seats, a person stepping out is not taken back until they ask, and
// people cross between two Landers both ways.
#include "EquipWorld.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Each line in crewLines must end with its own newline: END is appended straight after it, and an
// empty string gives a ship with no crew.
std::string LanderBlock(const std::string& name, int pad, const std::string& crewLines) {
    return name + ":Lander\n  STATUS Landed Moon\n  BASE Luna Port:" + std::to_string(pad) + "\n" + crewLines + "END\n";
}

// The fields are split by dashes: rank, name, age, pulse, weight. Bob has no rank, so his entry
// opens with a dash; the underscore in Ann_Lee shows as a space on the HUD.
constexpr const char* kAnnAndBob = "  KOVICREW Capt-Ann_Lee-30-70-75\n  KOVICREW -Bob-45-80-90\n";

class LanderTest : public EquipTest {};

TEST_F(LanderTest, SetUpPublishesItsOpenAirlockAndEightSeats) {
    ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 1, "")));
    std::vector<PointSeen> points = PointsOf(Vessel("Lander1"), false);
    // Stops the test here on a wrong count, since both points are indexed below.
    ASSERT_EQ(points.size(), 2u) << "the \"Kovi\" point, then the receipt point";
    EXPECT_EQ(points[1].id, "KoviIn");
    const PointSeen& kovi = points[0];
    EXPECT_EQ(kovi.id, "Kovi");
    EXPECT_EQ(kovi.pos.x, -1);
    EXPECT_EQ(kovi.pos.y, 1);
    EXPECT_EQ(kovi.pos.z, 0);
    EXPECT_EQ(kovi.dir.x, 2.5);
    EXPECT_EQ(kovi.dir.y, 1);
    EXPECT_EQ(kovi.dir.z, 3);
    EXPECT_EQ(kovi.rot.x, 1) << "open";
    EXPECT_EQ(kovi.rot.y, 0);
    EXPECT_EQ(kovi.rot.z, 8) << "free seats";
    EXPECT_EQ(Vessel("Lander1")->DockCount(), 1u);
}

TEST_F(LanderTest, KeySCountsItsOwnFreeSeats) {
    struct Case {
        const char* crewLines;
        const char* text;
    };
    // Each crew line takes one of the eight seats: two people aboard leave 8 - 2 = 6.
    const Case cases[] = {
        {"", "0 souls aboard ship Lander1, 8 seats available"},
        {kAnnAndBob, "2 souls aboard ship Lander1, 6 seats available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 1, c.crewLines)));
        EXPECT_TRUE(host().SendKey(Handle("Lander1"), OAPI_KEY_S, true));
        EXPECT_THAT(host().HudText(Handle("Lander1")), HasSubstr(c.text));
        // Ends this case's host so that the next StartWith begins afresh. The framework calls
        // TearDown once more after the last case, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(LanderTest, PersonSteppingOutIsTakenBackOnlyAfterAskingToGoIn) {
    ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 1, "  KOVICREW Capt-Ann_Lee-30-70-75\n")));
    OBJHANDLE lander = Handle("Lander1");
    host().SendKey(lander, OAPI_KEY_E, true);
    EXPECT_THAT(host().HudText(lander), HasSubstr("EVA OK - Ann Lee left the ship"));
    OBJHANDLE ann = Handle("Kovi_Capt-Ann_Lee");
    ASSERT_NE(ann, nullptr);

    // Into the middle of the airlock box: still outside until she asks.
    ASSERT_TRUE(host().MoveTo(ann, {0, 1.25, 2}, lander));
    // About ten steps of 0.1 s inside the box, enough for a ship that takes people in unasked to
    // show itself.
    StepSeconds(1.0);
    EXPECT_NE(host().FindVessel("Kovi_Capt-Ann_Lee"), nullptr);
    EXPECT_TRUE(host().SendKey(lander, OAPI_KEY_S, true));
    EXPECT_THAT(host().HudText(lander), HasSubstr("0 souls aboard ship Lander1, 8 seats available"));

    // The key now goes to Ann's own vessel; sent to the ship, E lets somebody out. Her handle is
    // not used after the steps, when she is looked up by name.
    EXPECT_TRUE(host().SendKey(ann, OAPI_KEY_E, true));
    StepSeconds(0.5);
    EXPECT_EQ(host().FindVessel("Kovi_Capt-Ann_Lee"), nullptr);
    EXPECT_THAT(host().HudText(lander), HasSubstr("Capt \"Ann Lee\" aged 30 entered into our ship"));
    EXPECT_THAT(host().VesselBlock(lander), HasSubstr("KOVICREW Capt-Ann_Lee-30-70-75"));
}

TEST_F(LanderTest, PeopleCrossBetweenTwoLandersBothWays) {
    ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 1, kAnnAndBob) + LanderBlock("Lander2", 2, "")));
    OBJHANDLE one = Handle("Lander1"), two = Handle("Lander2");
    std::string error;
    // Docking has to come before the key: with no ship docked, E puts the person outside, as in
    // the test above.
    ASSERT_TRUE(host().Dock(two, 0, one, 0, &error)) << error;

    host().SendKey(one, OAPI_KEY_E, true);
    EXPECT_THAT(host().HudText(one), HasSubstr("Transfer to docked ship Ok - Ann Lee transfered"));
    // The sender reports at once, but the arrival is looked for on the other ship only after some
    // steps.
    StepSeconds(0.5);
    EXPECT_THAT(host().HudText(two), HasSubstr("Capt \"Ann Lee\" aged 30 was transfered to our ship"));
    EXPECT_EQ(host().FindVessel("KoviTLander2"), nullptr);

    // Ann is the only one aboard Lander2, so she must be the one who returns; Bob never left
    // Lander1.
    host().SendKey(two, OAPI_KEY_E, true);
    EXPECT_THAT(host().HudText(two), HasSubstr("Transfer to docked ship Ok - Ann Lee transfered"));
    StepSeconds(0.5);
    EXPECT_THAT(host().HudText(one), HasSubstr("Capt \"Ann Lee\" aged 30 was transfered to our ship"));
    EXPECT_THAT(host().VesselBlock(one), HasSubstr("KOVICREW Capt-Ann_Lee-30-70-75"));
    EXPECT_THAT(host().VesselBlock(two), ::testing::Not(HasSubstr("KOVICREW")));
}

} // namespace
