// A map's labels: a crowd of markers around a tower, a pad number and a
// link get labels that cover none of them, no other label, no line, and stay
// inside the map or go to the side column; a crowd too big for the column
// leaves labels out rather than pile them up.
#include "sim/display/MapLabels.h"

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

constexpr int kSize = 800;
const LabelBox kColumn = {808, 200, 232, 560};

TEST(MapLabels, KeepClearOfMarkersNumbersLinesAndEachOther) {
    sim::LabelPlaces places(kSize, kSize, kColumn);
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
        LabelBox box{};
        EXPECT_TRUE(places.Place(m.x, m.y, m.w, m.h, &box, &leader.drawn, &leader.x1, &leader.y1));
        EXPECT_EQ(box.w, m.w);
        leaders.push_back(leader);
    }
    const std::vector<LabelBox>& labels = places.Labels();
    ASSERT_EQ(labels.size(), std::size(markers));
    for (size_t i = 0; i < labels.size(); ++i) {
        const LabelBox& box = labels[i];
        EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.w <= kSize && box.y + box.h <= kSize) << i;
        EXPECT_FALSE(box.Overlaps(kColumn)) << i; // room enough near every marker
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

// Twenty people on one spot beside a tower, a column of room for twelve
// labels: the labels near the spot and in the column cover no marker and
// no other label; the rest are left out, none drawn anyhow.
TEST(MapLabels, ACrowdFillsTheColumnAndLeavesTheRestOut) {
    const LabelBox column = {808, 400, 232, 12 * 18};
    sim::LabelPlaces places(kSize, kSize, column);
    const LabelBox tower = {388, 388, 24, 24};
    places.Reserve(tower);
    std::vector<LabelBox> markers = {tower};
    for (int i = 0; i < 20; ++i) {
        markers.push_back({398 + i % 3, 398 + i % 2, 10, 10});
        places.Reserve(markers.back());
    }
    int shown = 0, inColumn = 0;
    for (int i = 0; i < 20; ++i) {
        LabelBox box{};
        bool leader = false;
        double toX = 0, toY = 0;
        if (!places.Place(403, 403, 100, 14, &box, &leader, &toX, &toY)) continue;
        ++shown;
        if (box.Overlaps(column)) {
            ++inColumn;
            EXPECT_TRUE(leader);
            EXPECT_TRUE(box.y + box.h <= column.y + column.h);
        }
    }
    const std::vector<LabelBox>& labels = places.Labels();
    EXPECT_EQ(labels.size(), static_cast<size_t>(shown));
    EXPECT_EQ(inColumn, 12);
    EXPECT_LT(shown, 20);
    for (size_t i = 0; i < labels.size(); ++i) {
        for (const LabelBox& marker : markers)
            EXPECT_FALSE(labels[i].Overlaps(marker)) << i;
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].Overlaps(labels[j])) << i << " and " << j;
    }
}

} // namespace
