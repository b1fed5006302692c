/*
 * Does the vector, matrix and sphere maths that places vessels on and around a body. Surface
 * positions come from longitude and latitude, and the east, up and north axes at that point turn a
 * heading into a rotation matrix and back. The functions share no state: they work on their
 * arguments alone, with angles in radians except where Radians and Degrees convert. Advance and
 * WithinWorld keep to the same limit, kWorldExtent, so a position that one cuts at the limit still
 * passes the other.
 */
#include "sim/world/Frames.h"

#include "sim/world/World.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

VECTOR3 Add(const VECTOR3& a, const VECTOR3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VECTOR3 Sub(const VECTOR3& a, const VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VECTOR3 Scale(const VECTOR3& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const VECTOR3& a) { return std::sqrt(Dot(a, a)); }

MATRIX3 Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

MATRIX3 Multiply(const MATRIX3& a, const MATRIX3& b) {
    return {a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31, a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32,
            a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33, a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31,
            a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32, a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33,
            a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31, a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32,
            a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33};
}

VECTOR3 Apply(const MATRIX3& m, const VECTOR3& v) {
    return {m.m11 * v.x + m.m12 * v.y + m.m13 * v.z, m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
            m.m31 * v.x + m.m32 * v.y + m.m33 * v.z};
}

VECTOR3 ApplyTransposed(const MATRIX3& m, const VECTOR3& v) {
    return {m.m11 * v.x + m.m21 * v.y + m.m31 * v.z, m.m12 * v.x + m.m22 * v.y + m.m32 * v.z,
            m.m13 * v.x + m.m23 * v.y + m.m33 * v.z};
}

MATRIX3 Transpose(const MATRIX3& m) { return {m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33}; }

// A quarter turn takes the x axis (longitude 0) to the z axis (longitude 90 degrees). The signs of
// s are opposite to those of ry in RotationFromAngles, so the two must not be exchanged.
MATRIX3 TurnAboutNorth(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c, 0, -s, 0, 1, 0, s, 0, c};
}

MATRIX3 FromColumns(const VECTOR3& x, const VECTOR3& y, const VECTOR3& z) {
    return {x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z};
}

VECTOR3 Column(const MATRIX3& m, int index) {
    if (index == 0) return {m.m11, m.m21, m.m31};
    if (index == 1) return {m.m12, m.m22, m.m32};
    return {m.m13, m.m23, m.m33};
}

MATRIX3 RotationFromAngles(const VECTOR3& a) {
    const double cx = std::cos(a.x), sx = std::sin(a.x);
    const double cy = std::cos(a.y), sy = std::sin(a.y);
    const double cz = std::cos(a.z), sz = std::sin(a.z);
    const MATRIX3 rx = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    const MATRIX3 ry = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    const MATRIX3 rz = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    return Multiply(rx, Multiply(ry, rz));
}

// R = Rx Ry Rz has m13 = sin y, m23 = -sin x cos y, m33 = cos x cos y,
// m12 = -cos y sin z, m11 = cos y cos z.
VECTOR3 AnglesFromRotation(const MATRIX3& r) {
    // Rounding can push m13 slightly past 1, where asin would give NaN.
    const double sy = r.m13 > 1.0 ? 1.0 : (r.m13 < -1.0 ? -1.0 : r.m13);
    VECTOR3 a;
    a.y = std::asin(sy);
    if (std::fabs(sy) < 1.0 - 1e-12) {
        a.x = std::atan2(-r.m23, r.m33);
        a.z = std::atan2(-r.m12, r.m11);
    } else { // gimbal lock: only x + z (or x - z) is defined; put it all in z
        // Angles (0.2, pi/2, 0.3) come back as (0, pi/2, 0.5): a different triple for the same
        // rotation.
        a.x = 0.0;
        a.z = std::atan2(r.m21, r.m22);
    }
    return a;
}

VECTOR3 SurfacePoint(double lng, double lat, double radius) {
    return {radius * std::cos(lat) * std::cos(lng), radius * std::sin(lat), radius * std::cos(lat) * std::sin(lng)};
}

void EquatorialFromPoint(const VECTOR3& p, double* lng, double* lat, double* radius) {
    const double r = Length(p);
    if (radius) *radius = r;
    if (lng) *lng = std::atan2(p.z, p.x);
    // The zero vector has no direction, so it gets latitude 0 instead of a division by zero.
    if (lat) *lat = r > 0.0 ? std::asin(p.y / r) : 0.0;
}

namespace {
void SurfaceAxes(double lng, double lat, VECTOR3* east, VECTOR3* up, VECTOR3* north) {
    *east = {-std::sin(lng), 0.0, std::cos(lng)};
    *up = SurfacePoint(lng, lat, 1.0);
    *north = {-std::sin(lat) * std::cos(lng), std::cos(lat), -std::sin(lat) * std::sin(lng)};
}
} // namespace

MATRIX3 SurfaceRotation(double lng, double lat, double heading) {
    VECTOR3 e, u, n;
    SurfaceAxes(lng, lat, &e, &u, &n);
    const double c = std::cos(heading), s = std::sin(heading);
    // Both horizontal axes turn by the same angle, which keeps x, u and z perpendicular and
    // right-handed. At 90 degrees c is 0 and s is 1, so z is east and x is south.
    const VECTOR3 z = Add(Scale(n, c), Scale(e, s));
    const VECTOR3 x = Sub(Scale(e, c), Scale(n, s));
    return FromColumns(x, u, z);
}

double HeadingOf(const MATRIX3& rotation, double lng, double lat) {
    VECTOR3 e, u, n;
    SurfaceAxes(lng, lat, &e, &u, &n);
    const VECTOR3 z = Column(rotation, 2);
    // The upward part of z drops out of both products, so a pitched vessel still has the heading
    // of its horizontal direction.
    return std::atan2(Dot(z, e), Dot(z, n));
}

double Radians(double degrees) { return degrees * (kPi / 180.0); }
double Degrees(double radians) { return radians * (180.0 / kPi); }

void Advance(VECTOR3* position, VECTOR3* velocity, double dt) {
    double* p[3] = {&position->x, &position->y, &position->z};
    double* v[3] = {&velocity->x, &velocity->y, &velocity->z};
    bool stopped = false;
    for (int i = 0; i < 3; ++i) {
        const double moved = *p[i] + *v[i] * dt;
        // A sum that is NaN leaves the coordinate where it was, or at 0 if it was NaN already.
        double next = std::isnan(moved) ? (std::isnan(*p[i]) ? 0.0 : *p[i]) : moved;
        next = std::fmax(-kWorldExtent, std::fmin(kWorldExtent, next));
        // From 9e19 at 1e19 per second, 5 seconds would reach 1.4e20: the coordinate becomes 1e20.
        // One stopped axis clears the velocity of all three, though the others still make this
        // step's move.
        if (!(next == moved)) stopped = true; // cut at the extent, or not a number
        *p[i] = next;
    }
    if (stopped) *velocity = VECTOR3{0, 0, 0};
}

namespace {
bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

// Position has a bound as well as having to be finite; the velocities, rotation and surface
// coordinates need only be finite.
bool WithinWorld(const VesselState& state) {
    const MATRIX3& r = state.rotation;
    const VECTOR3& p = state.rpos;
    return Finite(p) && std::fabs(p.x) <= kWorldExtent && std::fabs(p.y) <= kWorldExtent &&
           std::fabs(p.z) <= kWorldExtent && Finite(state.rvel) && Finite(state.vrot) &&
           Finite({r.m11, r.m12, r.m13}) && Finite({r.m21, r.m22, r.m23}) && Finite({r.m31, r.m32, r.m33}) &&
           std::isfinite(state.lng) && std::isfinite(state.lat) && std::isfinite(state.heading);
}

} // namespace sim
