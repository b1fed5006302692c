// A top-down map around a base, drawn from the world (it reads the world,
// so it lives in world/).
#pragma once

#include "sim/display/Picture.h"

#include <string>

namespace sim {

// A map of kMapSize x kMapSize pixels, north up, and right of it a panel
// kMapPanel wide with the legend and the labels that found no room beside
// their markers (and the count of any left out): pads with their gate
// numbers and gate circles, vessels in range with names and headings,
// airlock boxes to scale, people on foot as dots, docked and paired vessels
// joined (to the edge when the other end is beyond it), a scale bar and a
// north arrow. The first form shows the whole base: centred on the middle of
// the box that holds its reference point and its pads, with every gate
// circle and a margin. The second reaches `metres` from the centre to each
// edge around the base's reference point, where a gate tower stands, so that
// a small range shows the tower and who stands in its airlock. Drawing asks no ship anything: a picture changes
// nothing. False with a message for an unknown base or a range outside 1 to 10^7 metres.
constexpr int kMapSize = 800, kMapPanel = 248;
constexpr double kGateRadius = 50.0; // metres: a pad's gate reaches this far
constexpr double kMapMinMetres = 1.0, kMapMaxMetres = 1e7;
// Marker colours, so that a picture can be checked.
constexpr Rgb kMapShip = {240, 240, 240}, kMapTower = {64, 224, 255}, kMapPerson = {255, 160, 64},
              kMapGateCircle = {80, 160, 255}, kMapDocked = {200, 200, 200}, kMapPaired = {255, 208, 64},
              kMapAirlock = {96, 208, 96}, kMapGrid = {54, 54, 60};
bool MapPicture(const std::string& base, Picture* picture, std::string* error);
bool MapPicture(const std::string& base, double metres, Picture* picture, std::string* error);

} // namespace sim
