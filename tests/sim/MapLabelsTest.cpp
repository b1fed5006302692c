// A map's labels: a crowd of markers around a tower, a pad number and a
// link get labels that cover none of them, no other label, no line, and stay
// inside the picture.
#include "sim/MapLabels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sim::LabelBox;

bool Contains(const LabelBox& box, double x, double y) {
    return x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
}

bool Crosses(const LabelBox& box, double x0, double y0, double x1, double y1) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    for (double t = 0; t <= 1.0; t += 1.0 / std::max(length, 1.0))
        if (Contains(box, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)) return true;
    return false;
}

TEST(MapLabels, KeepClearOfMarkersNumbersLinesAndEachOther) {
    constexpr int kSize = 800;
    sim::LabelPlaces places(kSize, kSize);
    // A tower, a ship beside it and a person between them; a carrier on a
    // pad next to its ship, the pad's number above; the pair's line from
    // the tower to the ship; one ship at the picture's right edge.
    const struct {
        double x, y;
        int w, h;
    } markers[] = {{145, 400, 40, 28}, {150, 402, 48, 28}, {148, 396, 120, 14},
                   {545, 398, 95, 14}, {545, 400, 60, 28}, {790, 400, 48, 28}};
    const LabelBox padNumber = {540, 366, 10, 16};
    places.Reserve(padNumber);
    for (const auto& m : markers)
        places.Reserve({static_cast<int>(m.x) - 5, static_cast<int>(m.y) - 5, 10, 10});
    places.ReserveLine(145, 400, 545, 400);
    struct Leader {
        bool drawn;
        double x0, y0, x1, y1;
    };
    std::vector<Leader> leaders;
    for (const auto& m : markers) {
        Leader leader{false, m.x, m.y, 0, 0};
        const LabelBox box = places.Place(m.x, m.y, m.w, m.h, &leader.drawn, &leader.x1, &leader.y1);
        EXPECT_EQ(box.w, m.w);
        leaders.push_back(leader);
    }
    const std::vector<LabelBox>& labels = places.Labels();
    ASSERT_EQ(labels.size(), std::size(markers));
    for (size_t i = 0; i < labels.size(); ++i) {
        const LabelBox& box = labels[i];
        EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.w <= kSize && box.y + box.h <= kSize) << i;
        EXPECT_FALSE(box.Overlaps(padNumber)) << i;
        EXPECT_FALSE(Crosses(box, 145, 400, 545, 400)) << i;
        for (size_t j = 0; j < labels.size(); ++j) {
            if (j == i) continue;
            EXPECT_FALSE(box.Overlaps(labels[j])) << i << " and " << j;
            EXPECT_FALSE(Contains(box, markers[j].x, markers[j].y)) << i << " over marker " << j;
            // Another label's leader runs past this label, never through it.
            const Leader& l = leaders[j];
            if (l.drawn) {
                EXPECT_FALSE(Crosses(box, l.x0 + (l.x1 - l.x0) * 0.5, l.y0 + (l.y1 - l.y0) * 0.5, l.x1, l.y1)) << i;
            }
        }
    }
}

} // namespace
