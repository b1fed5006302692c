#include "sim/world/Motion.h"

#include "sim/world/Frames.h"
#include "sim/world/Scenario.h"

#include <cmath>

namespace sim {

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// The angle a motion of `period` seconds has made by clock t; the clock is
// taken modulo the period first, so the angle keeps its precision for ever.
double AngleAt(double period, double t) { return period > 0.0 ? kTwoPi * (std::fmod(t, period) / period) : 0.0; }

void Place(Planet& body, double t, bool still) {
    const bool turns = !still && body.period > 0.0;
    body.spin = turns ? kTwoPi / body.period : 0.0;
    body.turn = TurnAboutNorth(turns ? AngleAt(body.period, t) : 0.0);
    body.position = body.start;
    body.velocity = {0, 0, 0};
    if (still || !body.centre || !(body.orbitPeriod > 0.0)) return;
    const VECTOR3 offset = Apply(TurnAboutNorth(AngleAt(body.orbitPeriod, t)), Sub(body.start, body.centre->start));
    body.position = Add(body.centre->position, offset);
    body.velocity = Add(body.centre->velocity, Scale(VECTOR3{-offset.z, 0.0, offset.x}, kTwoPi / body.orbitPeriod));
}

VECTOR3 Pull(const Planet& body, const VECTOR3& relative) {
    const double r2 = Dot(relative, relative);
    if (!(r2 > 0.0) || !(body.gm > 0.0)) return {0, 0, 0};
    return Scale(relative, -body.gm / (r2 * std::sqrt(r2)));
}

// Where on the segment from `from` to `to` the body's sphere is first
// reached, 0..1 (0 when `from` is not above it); -1 when the segment stays
// above it. The segment counts, not its end alone: a long sub-step may carry a
// vessel through the body and out above its far side.
double GroundFraction(const VECTOR3& from, const VECTOR3& to, double radius) {
    const VECTOR3 d = Sub(to, from);
    const double a = Dot(d, d), b = 2.0 * Dot(from, d), c = Dot(from, from) - radius * radius;
    if (c <= 0.0) return 0.0;
    const bool ends = Dot(to, to) <= radius * radius;
    const double root = b * b - 4.0 * a * c;
    if (!(a > 0.0) || (!ends && !(root >= 0.0))) return ends ? 1.0 : -1.0;
    const double s = (-b - std::sqrt(root > 0.0 ? root : 0.0)) / (2.0 * a);
    if (!ends && !(s >= 0.0 && s <= 1.0)) return -1.0;
    return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
}

// At rest on the ground from now on, where it reached the ground at clock t
// (the body's axes as they stood then), upright, with the heading it had.
void Rest(VesselState* state, const VECTOR3& contact, double t, double elevation) {
    const Planet& body = *state->body;
    const MATRIX3 toBody = Transpose(TurnAboutNorth(body.spin > 0.0 ? AngleAt(body.period, t) : 0.0));
    double lng = 0.0, lat = 0.0, radius = 0.0;
    EquatorialFromPoint(Apply(toBody, contact), &lng, &lat, &radius);
    VesselState landed;
    landed.body = state->body;
    landed.landed = true;
    landed.lng = lng;
    landed.lat = lat;
    landed.heading = HeadingOf(Multiply(toBody, state->rotation), lng, lat);
    landed.elevation = elevation;
    if (WithinWorld(landed)) *state = landed;
}

// The body nearest to the vessel becomes its reference (its gravity pulls).
void TakeNearestBody(World& world, VesselState* state) {
    const VECTOR3 global = Add(state->body->position, state->rpos);
    Planet* nearest = state->body;
    double best = Length(state->rpos);
    for (const auto& planet : world.planets) {
        const double distance = Length(Sub(global, planet->position));
        if (distance < best) {
            best = distance;
            nearest = planet.get();
        }
    }
    if (nearest == state->body) return;
    VesselState next = *state;
    next.body = nearest;
    next.rpos = Sub(global, nearest->position);
    next.rvel = Sub(Add(state->rvel, state->body->velocity), nearest->velocity);
    if (WithinWorld(next)) *state = next;
}

// Its touchdown points reach the ground when its origin is `elevation` above it.
void Fall(World& world, VesselState* state, double dt, double elevation) {
    const Planet& body = *state->body;
    const double ground = body.radius + elevation;
    const double steps = std::ceil(dt / kFallSubStep);
    const int count = steps < 1.0 ? 1 : (steps > kMostFallSubSteps ? kMostFallSubSteps : static_cast<int>(steps));
    const double h = dt / count, start = WorldSeconds(world) - dt;
    VECTOR3 p = state->rpos, v = state->rvel;
    VECTOR3 a = Pull(body, p);
    for (int i = 0; i < count; ++i) {
        const VECTOR3 from = p;
        v = Add(v, Scale(a, 0.5 * h));
        Advance(&p, &v, h);
        a = Pull(body, p);
        v = Add(v, Scale(a, 0.5 * h));
        // A sub-step too long for the numbers ends the fall below where it began.
        const bool finite = std::isfinite(Dot(p, p)) && std::isfinite(Dot(v, v));
        const double s = finite ? GroundFraction(from, p, ground) : 0.0;
        if (s >= 0.0) {
            Rest(state, Add(from, Scale(Sub(p, from), s)), start + (i + s) * h, elevation);
            return;
        }
    }
    state->rpos = p;
    state->rvel = v;
    if (world.planets.size() > 1) TakeNearestBody(world, state);
}

} // namespace

void PlaceBodies(World& world) {
    // Centres first: a body that goes round another is placed after it.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& planet : world.planets)
            if ((planet->centre != nullptr) == (pass == 1))
                Place(*planet, WorldSeconds(world), world.options.stillWorld);
}

void SetWorldDate(World& world, double mjd) {
    // A date at the edge of reach may round a hair past the largest seconds.
    const double seconds = std::fmax(-DBL_MAX, std::fmin(DBL_MAX, (mjd - kMjdEpoch) * 86400.0));
    const double offset = seconds - world.simTime;
    if (!std::isfinite(offset)) return;
    world.clockOffset = offset;
    PlaceBodies(world);
}

VECTOR3 GroundVelocity(const Planet& body, const VECTOR3& relative) {
    return Scale(VECTOR3{-relative.z, 0.0, relative.x}, body.spin);
}

void MoveFreeVessels(World& world, double dt) {
    for (const auto& vessel : world.vessels) {
        VesselState& state = vessel->state;
        if (state.landed || StateAsLoaded(*vessel)) continue;
        if (world.options.stillWorld || !state.body) {
            Advance(&state.rpos, &state.rvel, dt);
            continue;
        }
        Fall(world, &state, dt, RestHeight(*vessel));
    }
}

} // namespace sim
