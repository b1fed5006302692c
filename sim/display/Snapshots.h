// Snapshots: pictures of a display with its buttons as a cockpit shows it,
// of the HUD line, and a top-down map around a base. Pages are drawn from
// their recorded text runs, at the runs' pixel positions, in their colours
// and font sizes, cut where the glyphs pass the display's edge.
#pragma once

#include "sim/display/DeviceContext.h"
#include "sim/display/Picture.h"

#include <string>

namespace sim {

// A display picture: the display at `scale` picture pixels a display pixel
// (more where that would draw it less than 280 pixels wide or tall), framed
// by a bezel with buttons 0-5 down the left and 6-11 down the right side,
// each with its label, and a caption below. Bezel, buttons and labels are
// measured in units that grow with the display as drawn (at least 1 pixel).
struct MfdPictureLayout {
    int scale;              // picture pixels a display pixel
    int unit;               // picture pixels a bezel unit
    int displayX, displayY; // the display's top left corner in the picture
    int displayWidth, displayHeight;
};
constexpr int kMfdButtons = 12;
// A button, in bezel units: its size, and its distance from the picture's side.
constexpr int kMfdButtonWidth = 14, kMfdButtonHeight = 10, kMfdButtonInset = 6;
MfdPictureLayout MfdLayout(const DeviceContext& surface, int scale);
Picture MfdPicture(const DeviceContext& surface, const std::string (&labels)[kMfdButtons], const std::string& caption,
                   int scale);

// The HUD line on its dark surface, with a margin of kHudMargin pixels.
constexpr int kHudMargin = 8;
Picture HudPicture(const DeviceContext& hud);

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
