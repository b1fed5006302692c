// Snapshots: pictures of a display with its buttons as a cockpit shows it,
// and of the HUD line (the map around a base is sim/world/MapPicture.h). Pages are drawn from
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

} // namespace sim
