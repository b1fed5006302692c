// Where a map's labels go: beside their markers, clear of each other, of
// the markers, pads, pad numbers and legend, of the lines drawn (links and
// the leader lines that join a label moved away to its marker), and inside
// the picture.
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
    LabelPlaces(int pictureWidth, int pictureHeight) : width(pictureWidth), height(pictureHeight) {}

    // Space no label may cover: a marker, a pad number, the legend.
    void Reserve(const LabelBox& box) { reserved.push_back(box); }
    // A line no label may cover: a docked or paired link.
    void ReserveLine(double x0, double y0, double x1, double y1) { lines.push_back({x0, y0, x1, y1}); }

    // A label w x h for the marker at (x, y): right of it if that is free,
    // else left, above or below, then a little further out each round.
    // `leader` tells whether it went so far that a line should join it to
    // its marker (from the marker to the label's nearest edge, *toX, *toY).
    LabelBox Place(double x, double y, int w, int h, bool* leader, double* toX, double* toY);

    const std::vector<LabelBox>& Labels() const { return labels; }

  private:
    struct Segment {
        double x0, y0, x1, y1;
    };
    bool Inside(const LabelBox& box) const;
    bool Free(const LabelBox& box) const;
    bool Crosses(const Segment& line, const LabelBox& box) const;

    int width, height;
    std::vector<LabelBox> reserved, labels;
    std::vector<Segment> lines;
};

} // namespace sim
