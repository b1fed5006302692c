// Pictures of a display and of the HUD line, drawn from the recorded runs.
#include "sim/display/Snapshots.h"

#include <algorithm>

namespace sim {
namespace {

// Greys only around the display, so that no page colour can pass for them.
const Rgb kBezel = {60, 60, 60}, kButton = {110, 110, 110}, kButtonEdge = {30, 30, 30}, kLabel = {224, 224, 224},
          kCaption = {160, 160, 160}, kScreen = {0, 0, 0}, kHudSurface = {16, 16, 16};

// Every run of `surface`, as much of it as shows, drawn with the display's
// top left corner at (x, y), each display pixel `scale` picture pixels.
void DrawRuns(Picture& picture, const DeviceContext& surface, int x, int y, int scale) {
    picture.Clip(x, y, surface.Width() * scale, surface.Height() * scale);
    for (const TextRun& run : surface.Runs()) {
        size_t first = 0;
        const std::string shown = surface.VisibleText(run, &first);
        const Glyphs glyphs = surface.FontGlyphs(run.font);
        const int left = run.x + glyphs.advance * static_cast<int>(first);
        picture.Text(x + left * scale, y + run.y * scale, shown, FromColorref(run.colour),
                     Glyphs{glyphs.advance * scale, glyphs.height * scale});
    }
    picture.NoClip();
}

// Bezel sizes in bezel units. A unit is a picture pixel for each 280 pixels
// of the display's height as drawn, and at least one, so that buttons and
// labels keep their proportion on a large display and their size on a small one.
constexpr int kSide = 64, kTop = 16, kBottom = 28;
constexpr int kDisplayPixelsPerUnit = 280;
// However small the display, it is drawn at least this wide and tall.
constexpr int kMinDisplayPixels = 280;

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

} // namespace

MfdPictureLayout MfdLayout(const DeviceContext& surface, int scale) {
    const int width = std::max(1, surface.Width()), height = std::max(1, surface.Height());
    scale = std::max({1, scale, CeilDiv(kMinDisplayPixels, width), CeilDiv(kMinDisplayPixels, height)});
    const int unit = std::max(1, (height * scale + kDisplayPixelsPerUnit / 2) / kDisplayPixelsPerUnit);
    return MfdPictureLayout{scale, unit, kSide * unit, kTop * unit, width * scale, height * scale};
}

Picture MfdPicture(const DeviceContext& surface, const std::string (&labels)[kMfdButtons], const std::string& caption,
                   int scale) {
    const MfdPictureLayout at = MfdLayout(surface, scale);
    const int u = at.unit;
    Picture picture(at.displayWidth + 2 * kSide * u, at.displayHeight + (kTop + kBottom) * u, kBezel);
    picture.Fill(at.displayX, at.displayY, at.displayWidth, at.displayHeight, kScreen);
    picture.Frame(at.displayX - 1, at.displayY - 1, at.displayWidth + 2, at.displayHeight + 2, kButtonEdge);
    const Glyphs labelGlyphs = {7 * u, 12 * u};
    for (int b = 0; b < kMfdButtons; ++b) {
        const bool left = b < kMfdButtons / 2;
        const int row = left ? b : b - kMfdButtons / 2;
        const int centreY = at.displayY + at.displayHeight * (2 * row + 1) / 12;
        const int buttonX = left ? kMfdButtonInset * u : picture.Width() - (kMfdButtonInset + kMfdButtonWidth) * u;
        const int top = centreY - kMfdButtonHeight * u / 2;
        picture.Fill(buttonX, top, kMfdButtonWidth * u, kMfdButtonHeight * u, kButton);
        picture.Frame(buttonX, top, kMfdButtonWidth * u, kMfdButtonHeight * u, kButtonEdge);
        const std::string label = labels[b].substr(0, 5); // what fits between button and display
        const int textWidth = static_cast<int>(label.size()) * labelGlyphs.advance;
        const int textX = left ? buttonX + (kMfdButtonWidth + 3) * u : buttonX - 3 * u - textWidth;
        picture.Text(textX, centreY - labelGlyphs.height / 2, label, kLabel, labelGlyphs);
    }
    picture.Text(at.displayX, at.displayY + at.displayHeight + 8 * u, caption, kCaption, labelGlyphs);
    DrawRuns(picture, surface, at.displayX, at.displayY, at.scale);
    return picture;
}

Picture HudPicture(const DeviceContext& hud) {
    Picture picture(hud.Width() + 2 * kHudMargin, hud.Height() + 2 * kHudMargin, kBezel);
    picture.Fill(kHudMargin, kHudMargin, hud.Width(), hud.Height(), kHudSurface);
    DrawRuns(picture, hud, kHudMargin, kHudMargin, 1);
    return picture;
}

} // namespace sim
