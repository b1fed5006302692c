// Frame maths: known values, round trips, and the VESSEL frame functions
// agreeing with each other for landed and free-flying vessels.
#include "sim/world/Frames.h"
#include "WorldTest.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// In metres. A landed vessel and the pads are expected at exactly this radius, so it has to equal
// the Moon's radius in the test world.
constexpr double kMoonRadius = 1737400.0;

// The tolerance holds for each component by itself, not for the length of the difference; 0 asks
// for equal values.
void ExpectNear(const VECTOR3& a, const VECTOR3& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Expanded along the first row.
double Determinant(const MATRIX3& m) {
    return m.m11 * (m.m22 * m.m33 - m.m23 * m.m32) - m.m12 * (m.m21 * m.m33 - m.m23 * m.m31) +
           m.m13 * (m.m21 * m.m32 - m.m22 * m.m31);
}

// Orthonormal columns alone would also admit a mirror image, whose determinant is -1; the
// determinant check rules that out.
void ExpectProperRotation(const MATRIX3& m) {
    EXPECT_NEAR(Determinant(m), 1.0, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(sim::Dot(sim::Column(m, i), sim::Column(m, j)), i == j ? 1.0 : 0.0, 1e-12);
}

TEST(Frames, SurfacePointsAndAxesHaveKnownValues) {
    ExpectNear(sim::SurfacePoint(0, 0, 2.0), {2, 0, 0}, 1e-15);
    ExpectNear(sim::SurfacePoint(kPi / 2, 0, 2.0), {0, 0, 2}, 1e-15);
    ExpectNear(sim::SurfacePoint(1.0, kPi / 2, 2.0), {0, 2, 0}, 1e-15);
    // At (0, 0) with heading 0: x east = +z, y up = +x, z north = +y.
    MATRIX3 r = sim::SurfaceRotation(0, 0, 0);
    // The columns are the vessel's own x, y and z axes seen in the body's frame.
    ExpectNear(sim::Column(r, 0), {0, 0, 1}, 1e-15);
    ExpectNear(sim::Column(r, 1), {1, 0, 0}, 1e-15);
    ExpectNear(sim::Column(r, 2), {0, 1, 0}, 1e-15);
    // Heading 90 degrees: z points east, x south.
    r = sim::SurfaceRotation(0, 0, kPi / 2);
    ExpectNear(sim::Column(r, 2), {0, 0, 1}, 1e-15);
    ExpectNear(sim::Column(r, 0), {0, -1, 0}, 1e-15);
}

TEST(Frames, SurfaceRotationsAreProperAndGiveBackTheirHeading) {
    // Longitude, latitude and heading in radians. Headings stay within plus or minus pi, so that
    // -3.0 is expected back as -3.0 and not as 3.28; latitude 1.5 lies close to the pole at 1.571.
    const double cases[][3] = {{0, 0, 0}, {0.3, 0.7, 1.0}, {-2.5, -1.2, -3.0}, {3.1, 1.5, 2.0}, {1.0, -0.2, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
        MATRIX3 r = sim::SurfaceRotation(c[0], c[1], c[2]);
        ExpectProperRotation(r);
        // A heading is measured against north and east at one place, so the position that built
        // the matrix has to be passed again.
        EXPECT_NEAR(sim::HeadingOf(r, c[0], c[1]), c[2], 1e-12);
        ExpectNear(sim::Column(r, 1), sim::SurfacePoint(c[0], c[1], 1.0), 1e-15); // y is up
    }
}

TEST(Frames, RotationAnglesRoundTrip) {
    // The middle angle stays inside plus or minus 90 degrees (-1.4 is the closest to it). Beyond
    // that another triple describes the same rotation, and the angles would not come back as
    // given.
    const VECTOR3 cases[] = {{0, 0, 0}, {0.1, 0.2, 0.3}, {-1.0, 0.5, 2.5}, {3.0, -1.4, -3.0}, {0, 0, kPi / 2}};
    for (const VECTOR3& a : cases) {
        SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
        MATRIX3 r = sim::RotationFromAngles(a);
        ExpectProperRotation(r);
        ExpectNear(sim::AnglesFromRotation(r), a, 1e-12);
    }
    // Known value: Rx(90 degrees) turns y into z.
    ExpectNear(sim::Apply(sim::RotationFromAngles({kPi / 2, 0, 0}), {0, 1, 0}), {0, 0, 1}, 1e-15);
    // Gimbal lock (a.y = 90 degrees): other angles, the same matrix.
    MATRIX3 locked = sim::RotationFromAngles({0.4, kPi / 2, 0.3});
    // With a.y at 90 degrees the first and last angles turn about the same axis, so only their
    // combination is fixed. That is why the matrices are compared and not the angles.
    MATRIX3 again = sim::RotationFromAngles(sim::AnglesFromRotation(locked));
    for (int i = 0; i < 3; ++i)
        ExpectNear(sim::Column(again, i), sim::Column(locked, i), 1e-9);
}

TEST(Frames, EquatorialPositionRoundTrip) {
    double lng, lat, radius;
    // The negative longitude checks that the result lies in plus or minus pi: -2.0 comes back, not
    // 4.28.
    sim::EquatorialFromPoint(sim::SurfacePoint(-2.0, 0.9, 5.0), &lng, &lat, &radius);
    EXPECT_NEAR(lng, -2.0, 1e-14);
    EXPECT_NEAR(lat, 0.9, 1e-14);
    EXPECT_NEAR(radius, 5.0, 1e-14);
}

class VesselFrames : public WorldTest {};

// Every frame call of one vessel tells the same story.
void ExpectConsistentFrames(VESSEL* v, OBJHANDLE body) {
    // The body has to be the vessel's own reference body, since status.rbody and the equatorial
    // position are compared with it below.
    VECTOR3 bodyPos, rel, global;
    oapiGetGlobalPos(body, &bodyPos);
    oapiGetGlobalPos(v->GetHandle(), &global);
    v->GetRelativePos(body, rel);
    ExpectNear(sim::Add(bodyPos, rel), global, 1e-6);

    VECTOR3 origin;
    v->Local2Rel({0, 0, 0}, origin);
    // The vessel's local origin is its position, so mapping it gives the relative position itself.
    ExpectNear(origin, rel, 1e-6);

    MATRIX3 r;
    v->GetRotationMatrix(r);
    ExpectProperRotation(r);
    const VECTOR3 local = {1.5, -2.0, 3.25};
    VECTOR3 moved, turned, back;
    v->Local2Rel(local, moved);
    v->GlobalRot(local, turned);
    // Local2Rel turns and then shifts; taking the shift away must leave what GlobalRot gives,
    // which turns only.
    ExpectNear(sim::Sub(moved, rel), turned, 1e-6);
    // Global2Local takes a global point, so the body's position is added before the way back to
    // the local point.
    v->Global2Local(sim::Add(bodyPos, moved), back);
    ExpectNear(back, local, 1e-6);

    double lng, lat, radius;
    v->GetEquPos(lng, lat, radius);
    // This holds only while the body's axes line up with the global ones: longitude and latitude
    // are turned straight into a relative vector, with no body rotation between.
    ExpectNear(sim::SurfacePoint(lng, lat, radius), rel, 1e-6);

    VESSELSTATUS status;
    v->GetStatus(status);
    EXPECT_EQ(status.rbody, body);
    ExpectNear(status.rpos, rel, 1e-6);
    // Different angles can stand for one rotation, so the status angles are turned into a matrix
    // before the comparison.
    MATRIX3 fromAngles = sim::RotationFromAngles(status.arot);
    for (int i = 0; i < 3; ++i)
        ExpectNear(sim::Column(fromAngles, i), sim::Column(r, i), 1e-12);
}

TEST_F(VesselFrames, LandedVesselStandsUprightOnItsPad) {
    // A fatal failure inside a helper only leaves that helper; the wrapper makes the test stop
    // too, before it uses a world that did not start.
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ship", "Plain", OnPad(3) + "  HEADING 30\n"))));
    VESSEL* v = Vessel("Ship");
    OBJHANDLE moon = oapiGetObjectByName(const_cast<char*>("Moon"));
    ExpectConsistentFrames(v, moon);

    double lng, lat, radius, padLng, padLat, padRad;
    v->GetEquPos(lng, lat, radius);
    // Scenario files count pads from 1 and the API from 0: OnPad(3) is index 2 here and in ex.port
    // below.
    ASSERT_TRUE(oapiGetBasePadEquPos(oapiGetObjectByName(const_cast<char*>("Luna Port")), 2, &padLng, &padLat, &padRad));
    EXPECT_DOUBLE_EQ(lng, padLng);
    EXPECT_DOUBLE_EQ(lat, padLat);
    EXPECT_DOUBLE_EQ(radius, kMoonRadius);

    VECTOR3 up;
    v->GlobalRot({0, 1, 0}, up);
    // The local y axis must point straight away from the Moon's centre at the vessel's own place.
    ExpectNear(up, sim::SurfacePoint(lng, lat, 1.0), 1e-12);

    VESSELSTATUS2 ex = {};
    // The caller sets the version before the call, as it tells GetStatusEx which status structure
    // it is given.
    ex.version = 2;
    v->GetStatusEx(&ex);
    // 1 is landed; the free-flying probe further down reports 0.
    EXPECT_EQ(ex.status, 1);
    EXPECT_EQ(ex.rbody, moon);
    EXPECT_EQ(ex.base, oapiGetObjectByName(const_cast<char*>("Luna Port")));
    EXPECT_EQ(ex.port, 2);
    EXPECT_DOUBLE_EQ(ex.surf_lng, lng);
    // HEADING is in degrees in the scenario, surf_hdg in radians.
    EXPECT_NEAR(ex.surf_hdg, 30.0 * kPi / 180.0, 1e-12);
}

// In a still world: the straight line exactly.
TEST_F(VesselFrames, FreeFlightMovesWithItsVelocityAndKeepsItsMatrix) {
    ASSERT_NO_FATAL_FAILURE(StartWorld(StillWorld()));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Probe", "Plain",
                                                    "  STATUS Orbiting Moon\n  RPOS 1800000 10 -20\n"
                                                    "  RVEL 1 2 3\n  AROT 10 20 30\n  VROT 0 0 5\n"))));
    VESSEL* v = Vessel("Probe");
    ExpectConsistentFrames(v, oapiGetObjectByName(const_cast<char*>("Moon")));
    host().Step(2.0);
    VESSELSTATUS status;
    v->GetStatus(status);
    EXPECT_EQ(status.status, 0);
    // Two seconds at velocity (1, 2, 3): 1800000 + 2, 10 + 4 and -20 + 6.
    ExpectNear(status.rpos, {1800002, 14, -14}, 1e-6);
    // The attitude is still the one loaded although VROT gives a spin of 5 degrees a second: the
    // step moves the vessel but does not turn it, and the spin is only reported back.
    ExpectNear(status.arot, {10 * kPi / 180, 20 * kPi / 180, 30 * kPi / 180}, 1e-12);
    VECTOR3 omega;
    v->GetAngularVel(omega);
    ExpectNear(omega, {0, 0, 5 * kPi / 180}, 1e-12);
    // Checked again after the step, so that no frame call still answers from the old position.
    ExpectConsistentFrames(v, oapiGetObjectByName(const_cast<char*>("Moon")));

    MATRIX3 turned = sim::RotationFromAngles({0.5, -0.25, 1.0});
    // The tolerance of 0 below means that the matrix comes back exactly as set; a detour through
    // angles would leave rounding errors.
    v->SetRotationMatrix(turned);
    MATRIX3 now;
    v->GetRotationMatrix(now);
    for (int i = 0; i < 3; ++i)
        ExpectNear(sim::Column(now, i), sim::Column(turned, i), 0);
}

// A landed vessel stays upright: a set matrix only turns its heading.
TEST_F(VesselFrames, SetRotationMatrixOnTheGroundTakesOnlyTheHeading) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ship", "Plain", OnPad(1)))));
    VESSEL* v = Vessel("Ship");
    double lng, lat, radius;
    v->GetEquPos(lng, lat, radius);
    // Built at the vessel's own longitude and latitude, the matrix is already upright there, and
    // the heading of 1.25 radians is all it can change.
    v->SetRotationMatrix(sim::SurfaceRotation(lng, lat, 1.25));
    VESSELSTATUS2 ex = {};
    ex.version = 2;
    v->GetStatusEx(&ex);
    EXPECT_NEAR(ex.surf_hdg, 1.25, 1e-12);
    ExpectConsistentFrames(v, oapiGetObjectByName(const_cast<char*>("Moon")));
}

// The status a vessel gives creates a vessel in the same place.
TEST_F(VesselFrames, StatusRoundTripsThroughCreation) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(
        Ships(Ship("Ship", "Plain", OnPad(2) + "  HEADING -45\n") + Ship("Probe", "Plain",
                                                                         "  STATUS Orbiting Moon\n  RPOS 0 1800000 0\n"
                                                                         "  RVEL 0 0 7\n  AROT 5 6 7\n"))));
    // One landed and one orbiting vessel, so that creation is tried from both kinds of status.
    for (const char* name : {"Ship", "Probe"}) {
        SCOPED_TRACE(name);
        VESSELSTATUS status;
        Vessel(name)->GetStatus(status);
        // The copy gets a name of its own and is made while the first vessel still stands in the
        // same place.
        OBJHANDLE copy = oapiCreateVessel((std::string(name) + "Copy").c_str(), "Plain", status);
        ASSERT_NE(copy, nullptr);
        VESSELSTATUS again;
        oapiGetVesselInterface(copy)->GetStatus(again);
        EXPECT_EQ(again.status, status.status);
        ExpectNear(again.rpos, status.rpos, 1e-6);
        ExpectNear(again.rvel, status.rvel, 1e-12);
        ExpectNear(again.arot, status.arot, 1e-9);
    }
}

// Pads given in metres lie that far from the base's reference, on the surface.
TEST_F(VesselFrames, WorldFilePadsLieWhereTheFileSays) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    OBJHANDLE moon = oapiGetObjectByName(const_cast<char*>("Moon"));
    OBJHANDLE port = oapiGetObjectByName(const_cast<char*>("Luna Port"));
    OBJHANDLE yard = oapiGetObjectByName(const_cast<char*>("Crater Yard"));
    ASSERT_EQ(oapiGetBaseCount(moon), 3u);
    EXPECT_EQ(oapiGetBaseByIndex(moon, 0), port);
    EXPECT_EQ(oapiGetBaseByIndex(moon, 1), yard);
    EXPECT_EQ(oapiGetBaseByIndex(moon, 2), oapiGetObjectByName(const_cast<char*>("Brighton Beach")));
    // The index just past the last base gives null, and a body without bases counts 0.
    EXPECT_EQ(oapiGetBaseByIndex(moon, 3), nullptr);
    EXPECT_EQ(oapiGetBaseCount(oapiGetObjectByName(const_cast<char*>("Earth"))), 0u);
    EXPECT_EQ(oapiGetBasePadCount(port), 4u);
    EXPECT_EQ(oapiGetBasePadCount(yard), 2u);

    VECTOR3 moonPos, portPos, yardPos;
    oapiGetGlobalPos(moon, &moonPos);
    oapiGetGlobalPos(port, &portPos);
    oapiGetGlobalPos(yard, &yardPos);
    // The straight line between two points 10 km apart on the Moon's surface is only about 1.4 cm
    // shorter than the arc, so the 100 m allowed is far more than the curvature needs.
    EXPECT_NEAR(sim::Length(sim::Sub(yardPos, portPos)), 10000.0, 100.0);
    for (DWORD pad = 0; pad < 4; ++pad) {
        double lng, lat, rad;
        ASSERT_TRUE(oapiGetBasePadEquPos(port, pad, &lng, &lat, &rad));
        EXPECT_DOUBLE_EQ(rad, kMoonRadius);
        // Pad coordinates are relative to the Moon, so its global position is added before the pad
        // is compared with the base.
        VECTOR3 padPos = sim::Add(moonPos, sim::SurfacePoint(lng, lat, rad));
        // The four pads lie 100, 160, 220 and 280 m from the base's reference; over such distances
        // the curvature is far below the 1 cm allowed.
        EXPECT_NEAR(sim::Length(sim::Sub(padPos, portPos)), 100.0 + 60.0 * pad, 0.01);
    }
    // Pads run from 0 to 3, so 4 is refused, and with null outputs the refusal must come before
    // anything is written.
    EXPECT_FALSE(oapiGetBasePadEquPos(port, 4, nullptr, nullptr, nullptr));
}

} // namespace
