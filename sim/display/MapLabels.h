// Where a map's labels go: beside their markers, clear of each other, of
// the markers, pads, pad numbers and title, of the lines drawn (links and
// the leader lines that join a label moved away to its marker), and inside
// the map; when no such place is near, in a column beside the map, joined
// by a leader line; when the column is full too, left out (and counted).
#pragma once

#include <vector>

namespace sim {

struct LabelBox {
    int x, y, w, h; // top left, size, pixels

    bool Overlaps(const LabelBox& other) const {
        return x < other.x + other.w && other.x < x + w && y < other.y + other.h && other.y < y + h;
    }
};

class LabelPlaces {
  public:
    // The map's area, from (0, 0); the column beside it.
    LabelPlaces(int mapWidth, int mapHeight, const LabelBox& sideColumn)
        : width(mapWidth), height(mapHeight), column(sideColumn), columnNext(sideColumn.y) {}

    // Space no label may cover: a marker, a pad number, the title.
    void Reserve(const LabelBox& box) { reserved.push_back(box); }
    // A line no label may cover: a docked or paired link.
    void ReserveLine(double x0, double y0, double x1, double y1) { lines.push_back({x0, y0, x1, y1}); }

    // A label w x h for the marker at (x, y): right of it if that is free,
    // else left, above or below, then a little further out each round; else
    // the column's next row. `leader` tells whether it went so far that a
    // line should join it to its marker (from the marker to the label's
    // nearest edge, *toX, *toY). False, with nothing placed, when the column
    // is full.
    bool Place(double x, double y, int w, int h, LabelBox* box, bool* leader, double* toX, double* toY);

    const std::vector<LabelBox>& Labels() const { return labels; }

  private:
    struct Segment {
        double x0, y0, x1, y1;
    };
    bool Inside(const LabelBox& box) const;
    bool Free(const LabelBox& box) const;
    bool Crosses(const Segment& line, const LabelBox& box) const;
    bool NearPlace(double x, double y, int w, int h, LabelBox* box, bool* leader, double* toX, double* toY);

    int width, height;
    LabelBox column;
    int columnNext; // the top of the column's next free row
    std::vector<LabelBox> reserved, labels;
    std::vector<Segment> lines;
};

} // namespace sim
