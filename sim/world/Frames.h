// Vector and frame maths of the stand-in host's world.
//
// Body frame: the planet's own axes, which turn with it (sim/world/Motion.h;
// at time 0, and in a still world, they are the global axes). The point of
// longitude lng, latitude lat and radius r lies at
// r (cos lat cos lng, sin lat, cos lat sin lng): y points to the north pole.
//
// Surface frame at (lng, lat): east e = (-sin lng, 0, cos lng), up u (the
// radial direction), north n = (-sin lat cos lng, cos lat, -sin lat sin lng);
// (e, u, n) is right-handed. A landed vessel's local axes are x, y = u, z,
// turned about u by its heading: heading 0 puts z north and x east, heading
// 90 degrees puts z east. Its rotation matrix (local to global, g = R l) has
// those axes as columns.
//
// Rotation angles a (VESSELSTATUS::arot): R = Rx(a.x) Ry(a.y) Rz(a.z), with
// the right-handed rotations Rx(t) = [1 0 0; 0 c -s; 0 s c] and so on.
#pragma once

#include "host/HostApi.h"

namespace sim {

VECTOR3 Add(const VECTOR3& a, const VECTOR3& b);
VECTOR3 Sub(const VECTOR3& a, const VECTOR3& b);
VECTOR3 Scale(const VECTOR3& a, double f);
double Dot(const VECTOR3& a, const VECTOR3& b);
double Length(const VECTOR3& a);

MATRIX3 Identity();
MATRIX3 Multiply(const MATRIX3& a, const MATRIX3& b);
VECTOR3 Apply(const MATRIX3& m, const VECTOR3& v);           // m v
VECTOR3 ApplyTransposed(const MATRIX3& m, const VECTOR3& v); // m^T v
MATRIX3 Transpose(const MATRIX3& m);
// The turn by `angle` about the north pole (y) towards the east: the point of
// longitude lng goes to longitude lng + angle.
MATRIX3 TurnAboutNorth(double angle);
MATRIX3 FromColumns(const VECTOR3& x, const VECTOR3& y, const VECTOR3& z);
VECTOR3 Column(const MATRIX3& m, int index); // 0, 1, 2

MATRIX3 RotationFromAngles(const VECTOR3& angles);
VECTOR3 AnglesFromRotation(const MATRIX3& rotation); // a.y in -pi/2..pi/2

// Position on a body (body axes) of a surface point, and back.
VECTOR3 SurfacePoint(double lng, double lat, double radius);
void EquatorialFromPoint(const VECTOR3& point, double* lng, double* lat, double* radius);

// Local-to-global rotation of a vessel standing at (lng, lat) with a heading.
MATRIX3 SurfaceRotation(double lng, double lat, double heading);
// Heading of a local-to-global rotation at (lng, lat): the angle of its z axis
// from north towards east, in -pi..pi.
double HeadingOf(const MATRIX3& rotation, double lng, double lat);

// The extent of the world, metres: every body lies and every vessel moves
// within this distance of the origin in each axis, so positions stay finite.
constexpr double kWorldExtent = 1e20;
// The motion of one step: `position` + `velocity` dt, stopped at the
// world's extent (the velocity then becomes 0) and never made non-finite.
void Advance(VECTOR3* position, VECTOR3* velocity, double dt);

// Degrees and radians.
double Radians(double degrees);
double Degrees(double radians);

} // namespace sim
