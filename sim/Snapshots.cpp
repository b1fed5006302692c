// Pictures of a display and of the HUD line, drawn from the recorded runs.
#include "sim/Snapshots.h"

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

// Bezel sizes in display pixels.
constexpr int kSide = 64, kTop = 16, kBottom = 28;

} // namespace

MfdPictureLayout MfdLayout(const DeviceContext& surface, int scale) {
    if (scale < 1) scale = 1;
    return MfdPictureLayout{scale, kSide * scale, kTop * scale, surface.Width() * scale, surface.Height() * scale};
}

Picture MfdPicture(const DeviceContext& surface, const std::string (&labels)[kMfdButtons], const std::string& caption,
                   int scale) {
    const MfdPictureLayout at = MfdLayout(surface, scale);
    const int s = at.scale;
    Picture picture(at.displayWidth + 2 * kSide * s, at.displayHeight + (kTop + kBottom) * s, kBezel);
    picture.Fill(at.displayX, at.displayY, at.displayWidth, at.displayHeight, kScreen);
    picture.Frame(at.displayX - 1, at.displayY - 1, at.displayWidth + 2, at.displayHeight + 2, kButtonEdge);
    const Glyphs labelGlyphs = {7 * s, 12 * s};
    const int buttonWidth = 14 * s, buttonHeight = 10 * s;
    for (int b = 0; b < kMfdButtons; ++b) {
        const bool left = b < kMfdButtons / 2;
        const int row = left ? b : b - kMfdButtons / 2;
        const int centreY = at.displayY + at.displayHeight * (2 * row + 1) / 12;
        const int buttonX = left ? 6 * s : picture.Width() - 6 * s - buttonWidth;
        picture.Fill(buttonX, centreY - buttonHeight / 2, buttonWidth, buttonHeight, kButton);
        picture.Frame(buttonX, centreY - buttonHeight / 2, buttonWidth, buttonHeight, kButtonEdge);
        const std::string label = labels[b].substr(0, 5); // what fits between button and display
        const int textWidth = static_cast<int>(label.size()) * labelGlyphs.advance;
        const int textX = left ? buttonX + buttonWidth + 3 * s : buttonX - 3 * s - textWidth;
        picture.Text(textX, centreY - labelGlyphs.height / 2, label, kLabel, labelGlyphs);
    }
    picture.Text(at.displayX, at.displayY + at.displayHeight + 8 * s, caption, kCaption, Glyphs{7 * s, 12 * s});
    DrawRuns(picture, surface, at.displayX, at.displayY, s);
    return picture;
}

Picture HudPicture(const DeviceContext& hud) {
    Picture picture(hud.Width() + 2 * kHudMargin, hud.Height() + 2 * kHudMargin, kBezel);
    picture.Fill(kHudMargin, kHudMargin, hud.Width(), hud.Height(), kHudSurface);
    DrawRuns(picture, hud, kHudMargin, kHudMargin, 1);
    return picture;
}

} // namespace sim
