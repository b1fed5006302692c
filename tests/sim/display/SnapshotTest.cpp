// Pictures checked against what was recorded: a page's runs at their pixels,
// colours and font sizes, nothing outside the display; the map's placement
// of a vessel and the radius of a gate circle.
#include "HostGdi.h"
#include "sim/display/Snapshots.h"
#include "sim/world/MapPicture.h"
#include "tests/sim/world/WorldTest.h"

#include <cstdlib>
#include <cstring>

namespace {

using sim::DeviceContext;
using sim::Picture;
using sim::Rgb;

constexpr COLORREF kMagenta = 0xFF00FF; // no bezel, label or screen colour has red != green

void Draw(DeviceContext& dc, int font, COLORREF colour, int x, int y, const char* text) {
    dc.SelectFont(font);
    SetTextColor(dc.Handle(), colour);
    ASSERT_TRUE(TextOutA(dc.Handle(), x, y, text, static_cast<int>(std::strlen(text))));
}

// Inside a box of the picture: pixels of the run's magenta, wholly or
// blended over the black screen, those of exactly its colour, and any other.
struct BoxInk {
    int ink = 0, full = 0, foreign = 0;
};
BoxInk InkIn(const Picture& p, int x, int y, int w, int h, Rgb colour) {
    BoxInk box;
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column) {
            Rgb c = p.At(column, row);
            bool blend = c.g == 0 && c.r == c.b;
            if (blend && c.r > 0) ++box.ink;
            if (c == colour) ++box.full;
            if (!blend) ++box.foreign;
        }
    return box;
}

TEST(Snapshots, PageIsDrawnFromItsRunsAndStaysInsideTheDisplay) {
    std::string error;
    ASSERT_TRUE(sim::PictureFontReady(&error)) << error;
    DeviceContext dc(350, 280, 10, 10);
    Draw(dc, 0, kMagenta, 30, 20, "W");                                         // one glyph at column 3, row 2
    Draw(dc, 1, kMagenta, 10, 260, "Press PAX again after boarding completed"); // font 1, 8 pixels a glyph
    Draw(dc, 0, kMagenta, 330, 100, "EDGE");                                    // two glyphs past the right edge
    Draw(dc, 0, kMagenta, -15, 150, "LEFT");                                    // one and a half left of it
    Draw(dc, 2, kMagenta, 0, 272, "LOW");                                       // taller than what is left below
    const std::string labels[sim::kMfdButtons] = {"", "", "", "", "", "PAX"};
    for (int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const Picture p = sim::MfdPicture(dc, labels, "Ship, left display", scale);
        const sim::MfdPictureLayout at = sim::MfdLayout(dc, scale);
        const Rgb magenta = sim::FromColorref(kMagenta);
        auto box = [&](int x, int y, int w, int h) {
            return InkIn(p, at.displayX + x * scale, at.displayY + y * scale, w * scale, h * scale, magenta);
        };
        BoxInk glyph = box(30, 20, 10, 10);
        EXPECT_GT(glyph.ink, 10 * scale * scale) << "the W's cell is inked in the run's colour";
        if (scale > 1) {
            EXPECT_GT(glyph.full, 0) << "strokes wide enough for whole pixels";
        }
        EXPECT_EQ(glyph.foreign, 0);
        EXPECT_EQ(box(0, 0, 350, 18).ink, 0) << "nothing above the W (but an edge of it)";
        // The font-1 line ends in the last 8 pixels before x = 330, not beyond.
        EXPECT_GT(box(322, 260, 8, 10).ink, 0);
        EXPECT_EQ(box(330, 260, 20, 10).ink, 0);
        EXPECT_GT(box(330, 100, 20, 10).ink, 0) << "\"ED\" is shown";
        EXPECT_GT(box(5, 150, 20, 10).ink, 0) << "\"FT\" is shown";
        EXPECT_EQ(box(0, 150, 5, 10).ink, 0) << "the partly outside \"E\" is not drawn";
        // Outside the display every pixel is grey: bezel, buttons, labels, caption.
        int outside = 0;
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                bool inside = x >= at.displayX && x < at.displayX + at.displayWidth && y >= at.displayY &&
                              y < at.displayY + at.displayHeight;
                Rgb c = p.At(x, y);
                if (!inside && (c.r != c.g || c.g != c.b)) ++outside;
            }
        EXPECT_EQ(outside, 0);
    }
}

// The smallest display (35 x 28) is drawn large enough to read, its six
// buttons a side apart from one another and the caption whole.
TEST(Snapshots, SmallDisplayIsDrawnLargeEnough) {
    std::string error;
    ASSERT_TRUE(sim::PictureFontReady(&error)) << error;
    DeviceContext dc(35, 28, 1, 1);
    Draw(dc, 0, kMagenta, 0, 0, "W");
    const std::string labels[sim::kMfdButtons] = {"", "", "", "", "", "PAX"};
    const std::string caption = "Shuttle1, left display";
    const Picture p = sim::MfdPicture(dc, labels, caption, 2);
    const sim::MfdPictureLayout at = sim::MfdLayout(dc, 2);
    EXPECT_GE(at.displayHeight, 280);
    EXPECT_EQ(at.displayWidth, 35 * at.scale);
    EXPECT_GT(InkIn(p, at.displayX, at.displayY, at.scale, at.scale, sim::FromColorref(kMagenta)).ink, 0);
    const Rgb bezel = p.At(0, 0);
    const int x = (sim::kMfdButtonInset + 1) * at.unit; // inside the left buttons
    int buttons = 0;
    for (int y = 1; y < p.Height(); ++y)
        if (p.At(x, y) != bezel && p.At(x, y - 1) == bezel) ++buttons;
    EXPECT_EQ(buttons, 6);
    EXPECT_GE(p.Width(), at.displayX + static_cast<int>(caption.size()) * 7 * at.unit) << "the caption fits";
}

TEST(Snapshots, HudLineIsDrawnAtItsPixels) {
    DeviceContext hud(1024, 20, 8, 20);
    Draw(hud, 0, kMagenta, 0, 0, "EVA OK");
    const Picture p = sim::HudPicture(hud);
    EXPECT_EQ(p.Width(), 1024 + 2 * sim::kHudMargin);
    const Rgb magenta = sim::FromColorref(kMagenta);
    EXPECT_GT(InkIn(p, sim::kHudMargin, sim::kHudMargin, 6 * 8, 20, magenta).full, 0);
    EXPECT_EQ(InkIn(p, sim::kHudMargin + 6 * 8, sim::kHudMargin, 1024 - 6 * 8, 20, magenta).ink, 0);
}

class MapSnapshot : public WorldTest {};

// Luna Port: reference point and pads 100, 160, 220, 280 m east. A map with
// a range is centred on the reference point; at 200 m it shows 2 pixels a metre.
TEST_F(MapSnapshot, PlacesVesselsAndGateCirclesToScale) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Ship("Ref", "Plain", "  STATUS Landed Moon\n  POS 10.0 20.0\n  HEADING 0\n") +
                           Ship("Walker", "Plain", OnPad(4)))));
    ASSERT_TRUE(host().MoveTo(Handle("Walker"), VECTOR3{60, 0, -80}, Handle("Ref"))); // 60 m east, 80 m south
    Picture p(1, 1, Rgb{0, 0, 0});
    std::string error;
    ASSERT_TRUE(sim::MapPicture("Luna Port", 200, &p, &error)) << error;
    ASSERT_EQ(p.Width(), sim::kMapSize + sim::kMapPanel);
    const int centreX = 400, centreY = 400; // the reference point
    EXPECT_EQ(p.At(centreX + 60 * 2, centreY + 80 * 2), sim::kMapShip) << "Walker";
    EXPECT_EQ(p.At(centreX, centreY), sim::kMapShip) << "Ref";
    // A day later the Moon has turned; the map reads in its frame, unchanged.
    for (int hour = 0; hour < 24; ++hour)
        host().Step(3600.0);
    Picture later(1, 1, Rgb{0, 0, 0});
    ASSERT_TRUE(sim::MapPicture("Luna Port", 200, &later, &error)) << error;
    EXPECT_EQ(later.At(centreX + 60 * 2, centreY + 80 * 2), sim::kMapShip) << "Walker, a day later";
    EXPECT_EQ(later.At(centreX, centreY), sim::kMapShip) << "Ref, a day later";
    // Pad 1, 100 m east: its gate circle 50 m = 100 pixels around it, 2 pixels wide.
    const int padX = centreX + 100 * 2;
    EXPECT_EQ(p.At(padX, centreY - 100), sim::kMapGateCircle);
    EXPECT_EQ(p.At(padX, centreY + 99), sim::kMapGateCircle);
    for (int off : {90, 110})
        EXPECT_NE(p.At(padX, centreY - off), sim::kMapGateCircle) << off;
    EXPECT_FALSE(sim::MapPicture("Nowhere", 200, &p, &error));
    for (double metres : {0.0, 0.5, 2e7})
        EXPECT_FALSE(sim::MapPicture("Luna Port", metres, &p, &error)) << metres;
}

// The grid covers the whole picture, whether it is centred on the reference
// point or (the whole base) 140 m east of it.
TEST_F(MapSnapshot, GridReachesEveryEdge) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ref", "Plain", "  STATUS Landed Moon\n  POS 10.0 20.0\n"))));
    std::string error;
    for (double metres : {0.0, 10.0, 200.0}) {
        Picture p(1, 1, Rgb{0, 0, 0});
        ASSERT_TRUE(metres > 0 ? sim::MapPicture("Luna Port", metres, &p, &error)
                               : sim::MapPicture("Luna Port", &p, &error))
            << error;
        std::vector<int> columns, rows;
        for (int i = 0; i < sim::kMapSize; ++i) {
            if (p.At(i, 250) == sim::kMapGrid) columns.push_back(i);
            if (p.At(650, i) == sim::kMapGrid) rows.push_back(i);
        }
        for (const std::vector<int>* lines : {&columns, &rows}) {
            ASSERT_FALSE(lines->empty()) << metres;
            EXPECT_LT(lines->front(), sim::kMapSize / 4) << metres;
            EXPECT_GT(lines->back(), sim::kMapSize * 3 / 4) << metres;
        }
    }
}

// The legend stands beside the map: a ship in the map's corner where a legend
// might go is seen, and so are a crowd's markers under their labels.
TEST_F(MapSnapshot, NoLegendOrLabelHidesAMarker) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    std::string ships = Ship("Ref", "Plain", "  STATUS Landed Moon\n  POS 10.0 20.0\n  HEADING 0\n") +
                        Ship("Corner", "Plain", OnPad(4));
    for (int i = 0; i < 14; ++i)
        ships += Ship("Crowd_member_" + std::to_string(i), "Plain", OnPad(4));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(ships)));
    ASSERT_TRUE(host().MoveTo(Handle("Corner"), VECTOR3{180, 0, -180}, Handle("Ref")));
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(host().MoveTo(Handle("Crowd_member_" + std::to_string(i)), VECTOR3{i * 3.0, 0, 20}, Handle("Ref")));
    Picture p(1, 1, Rgb{0, 0, 0});
    std::string error;
    ASSERT_TRUE(sim::MapPicture("Luna Port", 200, &p, &error)) << error;
    EXPECT_EQ(p.At(400 + 360, 400 + 360), sim::kMapShip) << "Corner";
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(p.At(400 + 6 * i, 400 - 40), sim::kMapShip) << i;
}

// A docked pair whose other end lies beyond the picture is joined to the edge.
TEST_F(MapSnapshot, LinkToAVesselBeyondThePictureReachesTheEdge) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ref", "Plain", "  STATUS Landed Moon\n  POS 10.0 20.0\n") +
                                               Ship("Far", "Plain", OnPad(4))))); // 280 m east
    std::string error;
    ASSERT_TRUE(host().Dock(Handle("Ref"), 0, Handle("Far"), 0, &error)) << error;
    Picture p(1, 1, Rgb{0, 0, 0});
    ASSERT_TRUE(sim::MapPicture("Luna Port", 50, &p, &error)) << error;
    auto docked = [&](int x) { // the line's colour within a pixel or two of y = 400
        for (int y = 398; y <= 402; ++y) {
            const Rgb c = p.At(x, y);
            if (std::abs(c.r - sim::kMapDocked.r) <= 8 && c.r == c.g && c.g == c.b) return true;
        }
        return false;
    };
    for (int x : {450, 600, 795})
        EXPECT_TRUE(docked(x)) << x;
}

} // namespace
