// The top-down map around a base: where the pads, gates, vessels, airlocks
// and people are, and who is docked or paired with whom.
#include "sim/display/MapLabels.h"
#include "sim/display/Snapshots.h"
#include "sim/world/MapPicture.h"
#include "sim/world/Frames.h"
#include "sim/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <set>
#include <sstream>
#include <utility>

namespace sim {
namespace {

const Rgb kGround = {43, 43, 48}, kPad = {88, 91, 97}, kPadEdge = {140, 144, 150}, kText = {230, 230, 230},
          kDim = {170, 170, 170}, kClosedAirlock = {208, 96, 96};
const Glyphs kSmall = {7, 13}, kLarge = {9, 16};
constexpr double kPadSide = 20.0; // metres, as drawn
constexpr double kPi = 3.14159265358979323846;
const char *const kTowerClass = "KoviBase", *const kPersonClass = "Kovi";

// The base's surface frame: east and north of its reference point, metres,
// and the picture pixel of a point.
struct MapFrame {
    VECTOR3 origin, east, north;
    double centreEast = 0, centreNorth = 0; // the picture's centre
    double pixelsPerMetre = 1;

    void Place(const VECTOR3& point, double* e, double* n) const {
        VECTOR3 d = Sub(point, origin);
        *e = Dot(d, east);
        *n = Dot(d, north);
    }
    double X(double e) const { return kMapSize / 2.0 + (e - centreEast) * pixelsPerMetre; }
    double Y(double n) const { return kMapSize / 2.0 - (n - centreNorth) * pixelsPerMetre; }
};

// The base's surface frame around its reference point, not yet centred.
MapFrame SurfaceFrame(const Base& base) {
    MapFrame frame;
    frame.origin = SurfacePoint(base.lng, base.lat, base.planet->radius);
    frame.east = VECTOR3{-std::sin(base.lng), 0.0, std::cos(base.lng)};
    frame.north =
        VECTOR3{-std::sin(base.lat) * std::cos(base.lng), std::cos(base.lat), -std::sin(base.lat) * std::sin(base.lng)};
    return frame;
}

// The whole base: centred on the middle of the box that holds the reference
// point and the pads, reaching every pad's gate circle with a margin.
MapFrame WholeBaseFrame(const Base& base, double* metres) {
    MapFrame frame = SurfaceFrame(base);
    double west = 0, eastMost = 0, south = 0, northMost = 0;
    for (const Pad& pad : base.pads) {
        double e = 0, n = 0;
        frame.Place(SurfacePoint(pad.lng, pad.lat, base.planet->radius), &e, &n);
        west = std::min(west, e);
        eastMost = std::max(eastMost, e);
        south = std::min(south, n);
        northMost = std::max(northMost, n);
    }
    frame.centreEast = (west + eastMost) / 2;
    frame.centreNorth = (south + northMost) / 2;
    *metres = std::max(100.0, std::max(eastMost - west, northMost - south) / 2 + kGateRadius + 30.0);
    frame.pixelsPerMetre = kMapSize / 2.0 / *metres;
    return frame;
}

// `metres` around the base's reference point, where its gate tower stands.
MapFrame CloseFrame(const Base& base, double metres) {
    MapFrame frame = SurfaceFrame(base);
    frame.pixelsPerMetre = kMapSize / 2.0 / metres;
    return frame;
}

// A length of 1, 2 or 5 times a power of ten, near `about` metres.
double RoundLength(double about) {
    double power = std::pow(10.0, std::floor(std::log10(about)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= about) return step * power;
    return power;
}

std::string LengthText(double metres) {
    char text[32];
    if (metres >= 1000)
        std::snprintf(text, sizeof text, "%g km", metres / 1000);
    else
        std::snprintf(text, sizeof text, "%g m", metres);
    return text;
}

// Grid lines at whole multiples of the spacing from the reference point,
// over the picture around its centre.
void DrawGround(Picture& picture, const MapFrame& frame, double metres) {
    const double spacing = RoundLength(metres / 4);
    for (double e = std::ceil((frame.centreEast - metres) / spacing) * spacing; e <= frame.centreEast + metres;
         e += spacing)
        picture.Line(frame.X(e), 0, frame.X(e), kMapSize, kMapGrid);
    for (double n = std::ceil((frame.centreNorth - metres) / spacing) * spacing; n <= frame.centreNorth + metres;
         n += spacing)
        picture.Line(0, frame.Y(n), kMapSize, frame.Y(n), kMapGrid);
}

// The gate number's place, above the pad: a ship may stand on it.
LabelBox GateNumberBox(size_t pad, double x, int top) {
    const int width = static_cast<int>(std::to_string(pad + 1).size()) * kLarge.advance;
    return {static_cast<int>(x) - width / 2, top - kLarge.height - 2, width, kLarge.height};
}

void DrawPads(Picture& picture, const MapFrame& frame, const Base& base, LabelPlaces& places) {
    for (size_t i = 0; i < base.pads.size(); ++i) {
        double e = 0, n = 0;
        frame.Place(SurfacePoint(base.pads[i].lng, base.pads[i].lat, base.planet->radius), &e, &n);
        const double x = frame.X(e), y = frame.Y(n), half = kPadSide / 2 * frame.pixelsPerMetre;
        const double gate = kGateRadius * frame.pixelsPerMetre;
        if (std::hypot(x - kMapSize / 2.0, y - kMapSize / 2.0) > gate + kMapSize) continue; // off the picture
        const int left = static_cast<int>(std::lround(x - half)), top = static_cast<int>(std::lround(y - half));
        const int side = static_cast<int>(std::lround(2 * half));
        if (side < kMapSize / 8) places.Reserve({left, top, side, side}); // a large pad is all ground
        picture.Fill(left, top, side, side, kPad);
        picture.Frame(left, top, side, side, kPadEdge);
        picture.Circle(x, y, gate, kMapGateCircle, 2);
        places.Reserve(GateNumberBox(i, x, top));
    }
}

// The gates' numbers are written after the leaders, which may cross a pad
// on their way to the side column: a number stays readable.
void DrawGateNumbers(Picture& picture, const MapFrame& frame, const Base& base) {
    for (size_t i = 0; i < base.pads.size(); ++i) {
        double e = 0, n = 0;
        frame.Place(SurfacePoint(base.pads[i].lng, base.pads[i].lat, base.planet->radius), &e, &n);
        const double x = frame.X(e), y = frame.Y(n), half = kPadSide / 2 * frame.pixelsPerMetre;
        if (std::hypot(x - kMapSize / 2.0, y - kMapSize / 2.0) > kGateRadius * frame.pixelsPerMetre + kMapSize)
            continue; // off the picture
        const LabelBox box = GateNumberBox(i, x, static_cast<int>(std::lround(y - half)));
        picture.Fill(box.x - 1, box.y, box.w + 2, box.h, kGround);
        picture.Text(box.x, box.y, std::to_string(i + 1), kText, kLarge);
    }
}

struct Spot {
    const VesselRecord* vessel;
    double e, n;    // metres from the base's reference point
    double heading; // radians from north towards east
    double height;  // metres above the ground, 0 when landed
};

// The "Kovi" attachment's box: pos (xMin, xMax, yMin), dir (yMax, zMin, zMax),
// rot.x the airlock state. Drawn as its footprint on the ground.
void DrawAirlocks(Picture& picture, const MapFrame& frame, const VesselRecord& vessel) {
    const VECTOR3 at = BodyPosition(vessel.state);
    const MATRIX3 rotation = BodyRotation(vessel.state);
    for (const AttachmentRecord* point : vessel.toChild) {
        if (std::string(point->id) != "Kovi") continue;
        const double xs[2] = {point->pos.x, point->pos.y}, zs[2] = {point->dir.y, point->dir.z};
        const VECTOR3 local[4] = {{xs[0], 0, zs[0]}, {xs[1], 0, zs[0]}, {xs[1], 0, zs[1]}, {xs[0], 0, zs[1]}};
        double px[4], py[4];
        for (int c = 0; c < 4; ++c) {
            double e = 0, n = 0;
            frame.Place(Add(at, Apply(rotation, local[c])), &e, &n);
            px[c] = frame.X(e);
            py[c] = frame.Y(n);
        }
        const bool open = point->rot.x != 0.0;
        for (int c = 0; c < 4; ++c)
            picture.Line(px[c], py[c], px[(c + 1) % 4], py[(c + 1) % 4], open ? kMapAirlock : kClosedAirlock, 1,
                         open ? 0 : 3);
    }
}

// The side panel right of the map: the legend at its top, below it the
// column of labels that found no room beside their markers, and at its foot
// the count of those left out.
constexpr int kPanelX = kMapSize + 8, kPanelWidth = kMapPanel - 16;
constexpr int kLegendRows = 10, kLegendRow = 18;
const LabelBox kLegend = {kPanelX, 12, kPanelWidth, kLegendRows* kLegendRow + 12};
const LabelBox kColumn = {kPanelX, kLegend.y + kLegend.h + 12, kPanelWidth,
                          kMapSize - (kLegend.y + kLegend.h + 12) - kSmall.height - 16};

// A vessel's label: its name, a ship's heading (and height in flight) below.
struct VesselLabel {
    double x = 0, y = 0; // the marker
    std::string first, second;
    Rgb colour = kText;
    LabelBox box = {0, 0, 0, 0};
    bool shown = false, leader = false;
    double toX = 0, toY = 0;
};

// Where a label goes: beside its marker if there is room, else in the
// panel's column (cut to its width), else nowhere.
void PlaceLabel(LabelPlaces& places, VesselLabel* label) {
    const int lines = label->second.empty() ? 1 : 2;
    const int width = static_cast<int>(std::max(label->first.size(), label->second.size())) * kSmall.advance + 2;
    label->shown = places.Place(label->x, label->y, std::min(width, kColumn.w), lines * kSmall.height + 2, &label->box,
                                &label->leader, &label->toX, &label->toY);
}

// On the ground's colour, so that no line under it hides a stroke (an
// underscore on an airlock's edge).
void DrawLabel(Picture& picture, const VesselLabel& label) {
    const LabelBox& box = label.box;
    picture.Fill(box.x, box.y, box.w, box.h, kGround);
    picture.Clip(box.x, box.y, box.w, box.h);
    picture.Text(box.x + 1, box.y + 1, label.first, label.colour, kSmall);
    if (!label.second.empty()) picture.Text(box.x + 1, box.y + 1 + kSmall.height, label.second, kDim, kSmall);
    picture.NoClip();
}

// The space a vessel's marker covers: a ship's triangle, a person's dot.
LabelBox MarkerBox(double x, double y, bool person) {
    const int half = person ? 5 : 12;
    return LabelBox{static_cast<int>(x) - half, static_cast<int>(y) - half, 2 * half, 2 * half};
}

// A person as a dot, a ship as a triangle that points ahead.
void DrawMarker(Picture& picture, const MapFrame& frame, const Spot& spot) {
    const double x = frame.X(spot.e), y = frame.Y(spot.n);
    const VesselRecord& v = *spot.vessel;
    if (v.className == kPersonClass) {
        picture.Disc(x, y, 4, kMapPerson);
        return;
    }
    const Rgb colour = v.className == kTowerClass ? kMapTower : kMapShip;
    const double dx = std::sin(spot.heading), dy = -std::cos(spot.heading); // picture axes, y down
    const double xs[3] = {x + 11 * dx, x - 7 * dx + 6 * dy, x - 7 * dx - 6 * dy};
    const double ys[3] = {y + 11 * dy, y - 7 * dy - 6 * dx, y - 7 * dy + 6 * dx};
    picture.Triangle(xs, ys, colour);
    picture.Disc(x, y, 2.5, colour);
}

VesselLabel LabelOf(const MapFrame& frame, const Spot& spot) {
    VesselLabel label;
    label.x = frame.X(spot.e);
    label.y = frame.Y(spot.n);
    const VesselRecord& v = *spot.vessel;
    label.first = v.name;
    if (v.className == kPersonClass) {
        label.colour = kMapPerson;
        return label;
    }
    label.colour = v.className == kTowerClass ? kMapTower : kMapShip;
    const long degrees = std::lround(spot.heading * 180.0 / kPi + 360.0) % 360;
    char heading[48];
    if (spot.height > 0.5) // in flight: how high too
        std::snprintf(heading, sizeof heading, "hdg %03ld, %ld m up", degrees, std::lround(std::min(spot.height, 1e9)));
    else
        std::snprintf(heading, sizeof heading, "hdg %03ld", degrees);
    label.second = heading;
    return label;
}

// Metres east and north of the base's reference point, and whether the
// vessel is on the base's planet at all.
bool Where(const MapFrame& frame, const Base& base, const VesselRecord& vessel, double* e, double* n) {
    if (vessel.deleted || vessel.state.body != base.planet) return false;
    frame.Place(BodyPosition(vessel.state), e, n);
    return true;
}

// Docked: the host's own dock records. Paired: what a gate tower's
// dock-status query answers. A picture only looks: a ship is never asked,
// since the plug-in ends the pair of a ship that asks after leaving its
// gate; a tower's query answers from the pair and ends none. Lines are drawn
// to the picture's edge when the other end lies beyond it.
void DrawLinks(Picture& picture, const MapFrame& frame, const Base& base, LabelPlaces& places) {
    const World& world = TheWorld();
    auto find = [&](OBJHANDLE handle) -> const VesselRecord* {
        for (const auto& vessel : world.vessels)
            if (vessel->handle == handle && !vessel->deleted) return vessel.get();
        return nullptr;
    };
    std::set<std::pair<const void*, const void*>> drawn;
    auto link = [&](const VesselRecord& from, OBJHANDLE other, bool docked) {
        const VesselRecord* to = other ? find(other) : nullptr;
        double e0 = 0, n0 = 0, e1 = 0, n1 = 0;
        if (!to || to == &from || !Where(frame, base, from, &e0, &n0) || !Where(frame, base, *to, &e1, &n1)) return;
        const void* a = &from;
        const void* b = to;
        if (!drawn.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a)).second) return;
        picture.Line(frame.X(e0), frame.Y(n0), frame.X(e1), frame.Y(n1), docked ? kMapDocked : kMapPaired, 2,
                     docked ? 0 : 6);
        places.ReserveLine(frame.X(e0), frame.Y(n0), frame.X(e1), frame.Y(n1));
    };
    for (const auto& vessel : world.vessels)
        for (DockRecord* dock : vessel->docks)
            link(*vessel, dock->mate, true);
    CallScope scope; // the tower's query runs the plug-in's code
    for (const auto& vessel : world.vessels)
        if (vessel->className == kTowerClass && vessel->iface && !vessel->deleted)
            for (DockRecord* dock : vessel->docks)
                link(*vessel, vessel->iface->GetDockStatus(dock), false);
}

void DrawScaleAndNorth(Picture& picture, const MapFrame& frame, double metres) {
    const double length = RoundLength(metres / 2.5);
    const double pixels = length * frame.pixelsPerMetre;
    const int x = 24, y = kMapSize - 28;
    picture.Fill(x, y, static_cast<int>(std::lround(pixels)), 3, kText);
    picture.Fill(x, y - 6, 2, 9, kText);
    picture.Fill(x + static_cast<int>(std::lround(pixels)) - 2, y - 6, 2, 9, kText);
    picture.Text(x, y - 6 - kSmall.height, LengthText(length), kText, kSmall);
    const double nx = kMapSize - 40, ny = 30;
    const double xs[3] = {nx, nx - 9, nx + 9}, ys[3] = {ny, ny + 26, ny + 26};
    picture.Triangle(xs, ys, kText);
    picture.Text(static_cast<int>(nx) - kLarge.advance / 2, static_cast<int>(ny) + 30, "N", kText, kLarge);
}

// Every colour and shape of the map, at the top of the side panel.
void DrawLegend(Picture& picture) {
    picture.Fill(kLegend.x, kLegend.y, kLegend.w, kLegend.h, kGround);
    picture.Frame(kLegend.x, kLegend.y, kLegend.w, kLegend.h, kMapGrid);
    const int x = kLegend.x + 10, textX = x + 36;
    int y = kLegend.y + 6;
    auto text = [&](const char* words) {
        picture.Text(textX, y, words, kDim, kSmall);
        y += kLegendRow;
    };
    auto triangle = [&](Rgb colour) {
        const double xs[3] = {x + 14.0, x + 8.0, x + 20.0}, ys[3] = {y - 1.0, y + 13.0, y + 13.0};
        picture.Triangle(xs, ys, colour);
    };
    triangle(kMapTower);
    text("gate tower (points ahead)");
    triangle(kMapShip);
    text("ship (points ahead)");
    picture.Disc(x + 14, y + 6, 4, kMapPerson);
    text("person on foot, carrier");
    picture.Fill(x + 7, y, 14, 13, kPad);
    picture.Frame(x + 7, y, 14, 13, kPadEdge);
    text("pad, its gate number");
    picture.Circle(x + 14, y + 6, 6, kMapGateCircle, 2);
    text("gate, 50 m around a pad");
    picture.Frame(x + 4, y + 1, 20, 11, kMapAirlock);
    text("airlock box, open");
    picture.Line(x + 4, y + 1, x + 24, y + 1, kClosedAirlock, 1, 3);
    picture.Line(x + 24, y + 1, x + 24, y + 12, kClosedAirlock, 1, 3);
    picture.Line(x + 24, y + 12, x + 4, y + 12, kClosedAirlock, 1, 3);
    picture.Line(x + 4, y + 12, x + 4, y + 1, kClosedAirlock, 1, 3);
    text("airlock box, closed");
    picture.Line(x, y + 6, x + 28, y + 6, kMapDocked, 2);
    text("docked");
    picture.Line(x, y + 6, x + 28, y + 6, kMapPaired, 2, 6);
    text("paired (PAX)");
    picture.Line(x, y + 6, x + 28, y + 6, kDim);
    text("leader: label to marker");
}

// The map of `base` in `frame`, `metres` from the centre to each edge.
void DrawMap(const Base& base, const MapFrame& frame, double metres, Picture* picture) {
    *picture = Picture(kMapSize + kMapPanel, kMapSize, kGround);
    picture->Clip(0, 0, kMapSize, kMapSize); // the map's lines stop at its edge
    DrawGround(*picture, frame, metres);
    // Labels keep clear of the title, the north arrow and the scale.
    LabelPlaces places(kMapSize, kMapSize, kColumn);
    places.Reserve({12, 8, 420, kLarge.height + 8});
    places.Reserve({kMapSize - 56, 24, 32, 58});
    places.Reserve({16, kMapSize - 56, 200, 36});
    DrawPads(*picture, frame, base, places);

    std::vector<Spot> spots;
    for (const auto& vessel : TheWorld().vessels) {
        if (vessel->state.body != base.planet) continue;
        Spot spot{vessel.get(), 0, 0, 0, 0};
        frame.Place(BodyPosition(vessel->state), &spot.e, &spot.n);
        if (std::hypot(spot.e - frame.centreEast, spot.n - frame.centreNorth) > metres * std::sqrt(2.0) + 20)
            continue; // off the picture
        if (!vessel->state.landed) spot.height = Length(BodyPosition(vessel->state)) - base.planet->radius;
        const VECTOR3 forward = Column(BodyRotation(vessel->state), 2);
        spot.heading = std::atan2(Dot(forward, frame.east), Dot(forward, frame.north));
        spots.push_back(spot);
    }
    DrawLinks(*picture, frame, base, places);
    for (const Spot& spot : spots)
        DrawAirlocks(*picture, frame, *spot.vessel);
    for (const Spot& spot : spots)
        places.Reserve(MarkerBox(frame.X(spot.e), frame.Y(spot.n), spot.vessel->className == kPersonClass));
    // Every label placed first, then the leaders under the markers, the
    // markers, and the labels over all: no line hides a marker.
    std::vector<VesselLabel> labels;
    int left = 0;
    for (const Spot& spot : spots) {
        labels.push_back(LabelOf(frame, spot));
        PlaceLabel(places, &labels.back());
        left += labels.back().shown ? 0 : 1;
    }
    picture->NoClip();
    for (const VesselLabel& label : labels)
        if (label.shown && label.leader) picture->Line(label.x, label.y, label.toX, label.toY, kDim);
    picture->Clip(0, 0, kMapSize, kMapSize);
    DrawGateNumbers(*picture, frame, base);
    for (const Spot& spot : spots)
        DrawMarker(*picture, frame, spot);
    picture->NoClip();
    for (const VesselLabel& label : labels)
        if (label.shown) DrawLabel(*picture, label);
    if (left > 0)
        picture->Text(kColumn.x, kColumn.y + kColumn.h + 4, "and " + std::to_string(left) + " more not labelled", kDim,
                      kSmall);

    std::ostringstream title;
    title << base.name << ", " << base.planet->name << "   t = " << std::fixed << std::setprecision(2)
          << TheWorld().simTime << " s";
    picture->Text(16, 12, title.str(), kText, kLarge);
    DrawScaleAndNorth(*picture, frame, metres);
    picture->Line(kMapSize, 0, kMapSize, kMapSize, kMapGrid);
    DrawLegend(*picture);
}

const Base* MapBase(const std::string& name, std::string* error) {
    const Base* base = BaseByName(name);
    if (!base || !base->planet) *error = "unknown base \"" + name + "\"";
    return base && base->planet ? base : nullptr;
}

} // namespace

bool MapPicture(const std::string& baseName, Picture* picture, std::string* error) {
    const Base* base = MapBase(baseName, error);
    if (!base) return false;
    double metres = 0;
    const MapFrame frame = WholeBaseFrame(*base, &metres);
    DrawMap(*base, frame, metres, picture);
    return true;
}

bool MapPicture(const std::string& baseName, double metres, Picture* picture, std::string* error) {
    const Base* base = MapBase(baseName, error);
    if (!base) return false;
    if (!(metres >= kMapMinMetres && metres <= kMapMaxMetres)) {
        *error = "a map reaches 1 to 10000000 metres";
        return false;
    }
    DrawMap(*base, CloseFrame(*base, metres), metres, picture);
    return true;
}

bool LabelPlaces::Inside(const LabelBox& box) const {
    return box.x >= 0 && box.y >= 0 && box.x + box.w <= width && box.y + box.h <= height;
}

bool LabelPlaces::Crosses(const Segment& line, const LabelBox& box) const {
    const double length = std::hypot(line.x1 - line.x0, line.y1 - line.y0);
    for (double t = 0; t <= length; t += 1.0) {
        const double x = line.x0 + (line.x1 - line.x0) * t / std::max(length, 1.0);
        const double y = line.y0 + (line.y1 - line.y0) * t / std::max(length, 1.0);
        if (x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h) return true;
    }
    return false;
}

bool LabelPlaces::Free(const LabelBox& box) const {
    for (const LabelBox& other : reserved)
        if (box.Overlaps(other)) return false;
    for (const LabelBox& other : labels)
        if (box.Overlaps(other)) return false;
    for (const Segment& line : lines)
        if (Crosses(line, box)) return false;
    return true;
}

bool LabelPlaces::Place(double x, double y, int w, int h, LabelBox* box, bool* leader, double* toX, double* toY) {
    if (NearPlace(x, y, w, h, box, leader, toX, toY)) return true;
    // Nowhere near: the column's next row, a leader to its left edge. The
    // leader may cross others; the label covers nothing.
    if (columnNext + h > column.y + column.h) return false;
    *box = LabelBox{column.x, columnNext, w, h};
    columnNext += h + 4;
    *leader = true;
    *toX = box->x;
    *toY = box->y + h / 2.0;
    labels.push_back(*box);
    return true;
}

bool LabelPlaces::NearPlace(double x, double y, int w, int h, LabelBox* placed, bool* leader, double* toX,
                            double* toY) {
    constexpr int kNear = 14, kRounds = 24, kStep = 8; // pixels
    // Directions in the order tried: right, left, above, below, then the corners.
    const int directions[8][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    for (int round = 0; round < kRounds; ++round) {
        const int out = kNear + round * kStep;
        for (const auto& d : directions) {
            const double ax = x + d[0] * out, ay = y + d[1] * out; // the corner or edge facing the marker
            LabelBox box{static_cast<int>(d[0] > 0   ? ax
                                          : d[0] < 0 ? ax - w
                                                     : ax - w / 2.0),
                         static_cast<int>(d[1] > 0   ? ay
                                          : d[1] < 0 ? ay - h
                                                     : ay - h / 2.0),
                         w, h};
            if (!Inside(box) || !Free(box)) continue;
            // Far off: a leader from the marker's edge to the label's nearest point.
            *leader = round > 0;
            *toX = std::clamp(x, static_cast<double>(box.x), static_cast<double>(box.x + box.w - 1));
            *toY = std::clamp(y, static_cast<double>(box.y), static_cast<double>(box.y + box.h - 1));
            if (*leader) {
                const double length = std::hypot(*toX - x, *toY - y), skip = std::min(length, 12.0) / length;
                const Segment line{x + (*toX - x) * skip, y + (*toY - y) * skip, *toX, *toY};
                bool clear = true;
                for (const LabelBox& other : labels)
                    clear = clear && !Crosses(line, other);
                for (const LabelBox& other : reserved)
                    clear = clear && (!Crosses(line, other) ||
                                      (x >= other.x && x < other.x + other.w && y >= other.y && y < other.y + other.h));
                if (!clear) continue;
                lines.push_back(line);
            }
            labels.push_back(box);
            *placed = box;
            return true;
        }
    }
    return false;
}

} // namespace sim
