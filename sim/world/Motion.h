// How the stand-in's world moves with its clock: bodies turn about their
// north pole and may go round another body, landed vessels turn with their
// body, and vessels in free flight fall under the nearest body's gravity
// until they come to rest on its ground.
//
// A body's axes turn with it: at clock t a body of sidereal period T has
// turned by 2 pi t / T about its y axis (towards the east: the point of
// longitude lng lies where the point of longitude lng + 2 pi t / T lay at
// time 0). `Planet::turn` takes body axes to global axes; at time 0 they are
// the same. An orbit is a circle in the global x-z plane about its centre
// body, in the same sense, from where POSITION puts the body at time 0.
//
// Free flight: rpos and rvel relative to the body's centre, in global axes
// (the axes do not turn). Each host step is integrated in sub-steps of at
// most kFallSubStep (velocity Verlet), so a long step ends where as many
// short ones would. A vessel whose sub-step brings its touchdown points to
// the ground (its origin to the body's radius plus RestHeight) has reached
// it: it is landed there from then on, upright, with the heading it had, and
// turns with the body (the host treats a vessel at rest on the ground as
// landed). A vessel orbiting by the elements it was loaded with
// (StateAsLoaded) is held where it is: the stand-in computes no orbit.
//
// A still world (HostOptions::stillWorld): nothing turns or orbits and
// nothing falls; a free vessel moves on a straight line.
#pragma once

#include "sim/world/World.h"

#include <cfloat>
#include <cmath>

namespace sim {

// The date of the world file's time 0; a scenario's BEGIN_ENVIRONMENT line
// "Date MJD <days>" sets the date of its time, and a save writes it.
constexpr double kMjdEpoch = 51544.5;
inline double WorldSeconds(const World& world) { return world.simTime + world.clockOffset; }
inline double WorldDate(const World& world) { return kMjdEpoch + WorldSeconds(world) / 86400.0; }
// The days either side of the epoch that the clock's seconds can hold: every
// date a save writes is within them, rounding and all.
constexpr double kDateReach = DBL_MAX / 86400.0;
inline bool DateInReach(double mjd) { return std::isfinite(mjd) && std::fabs(mjd - kMjdEpoch) <= kDateReach; }
// The world's clock at that date from now on; the bodies move there.
void SetWorldDate(World& world, double mjd);

constexpr double kFallSubStep = 0.05; // seconds
// Per host step and vessel: steps beyond 20 s take longer sub-steps, so a
// command's work stays bounded (the runner bounds steps times vessels).
constexpr int kMostFallSubSteps = 400;

// Bodies where the world's clock puts them: turn, spin, position, velocity.
void PlaceBodies(World& world);
// The velocity of the ground (or of any point turning with the body) at a
// position relative to the body's centre, global axes.
VECTOR3 GroundVelocity(const Planet& body, const VECTOR3& relative);
// Free vessels through a step of dt that has just passed on the clock.
void MoveFreeVessels(World& world, double dt);

} // namespace sim
