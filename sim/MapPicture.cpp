// The top-down map around a base: where the pads, gates, vessels, airlocks
// and people are, and who is docked or paired with whom.
#include "sim/Frames.h"
#include "sim/Snapshots.h"
#include "sim/World.h"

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

// Label places taken so far: a label moves down, then up, a line at a time,
// until it overlaps none (or gives up after a few tries).
class LabelPlaces {
  public:
    int Place(int x, int y, int w, int h) {
        for (int k = 0; k < 9; ++k) {
            int step = (k + 1) / 2 * (k % 2 ? 1 : -1) * kSmall.height;
            if (Free(x, y + step, w, h) || k == 8) {
                taken.push_back({x, y + step, w, h});
                return y + step;
            }
        }
        return y;
    }

  private:
    struct Box {
        int x, y, w, h;
    };
    bool Free(int x, int y, int w, int h) const {
        for (const Box& b : taken)
            if (x < b.x + b.w && b.x < x + w && y < b.y + b.h && b.y < y + h) return false;
        return true;
    }
    std::vector<Box> taken;
};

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

void DrawPads(Picture& picture, const MapFrame& frame, const Base& base) {
    for (size_t i = 0; i < base.pads.size(); ++i) {
        double e = 0, n = 0;
        frame.Place(SurfacePoint(base.pads[i].lng, base.pads[i].lat, base.planet->radius), &e, &n);
        const double x = frame.X(e), y = frame.Y(n), half = kPadSide / 2 * frame.pixelsPerMetre;
        const double gate = kGateRadius * frame.pixelsPerMetre;
        if (std::hypot(x - kMapSize / 2.0, y - kMapSize / 2.0) > gate + kMapSize) continue; // off the picture
        const int left = static_cast<int>(std::lround(x - half)), top = static_cast<int>(std::lround(y - half));
        const int side = static_cast<int>(std::lround(2 * half));
        picture.Fill(left, top, side, side, kPad);
        picture.Frame(left, top, side, side, kPadEdge);
        picture.Circle(x, y, gate, kMapGateCircle, 2);
        const std::string number = std::to_string(i + 1); // the gate number, above the pad: a ship may stand on it
        picture.Text(static_cast<int>(x) - static_cast<int>(number.size()) * kLarge.advance / 2,
                     top - kLarge.height - 2, number, kText, kLarge);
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
    const VECTOR3 at = RelativePosition(vessel.state);
    const MATRIX3 rotation = Rotation(vessel.state);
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

// A label beside a marker, moved off the labels already placed; a thin line
// leads back to the marker when it moved.
void Label(Picture& picture, LabelPlaces& places, double x, double y, const std::string& first,
           const std::string& second, Rgb colour) {
    const int lines = second.empty() ? 1 : 2;
    const int width = static_cast<int>(std::max(first.size(), second.size())) * kSmall.advance;
    const int left = static_cast<int>(x) + 14, wanted = static_cast<int>(y) - kSmall.height;
    const int top = places.Place(left, wanted, width, lines * kSmall.height);
    if (top != wanted) picture.Line(x, y, left - 2, top + kSmall.height / 2.0, kDim);
    picture.Text(left, top, first, colour, kSmall);
    if (lines == 2) picture.Text(left, top + kSmall.height, second, kDim, kSmall);
}

void DrawVessel(Picture& picture, const MapFrame& frame, const Spot& spot, LabelPlaces& places) {
    const double x = frame.X(spot.e), y = frame.Y(spot.n);
    const VesselRecord& v = *spot.vessel;
    if (v.className == kPersonClass) { // a person on foot
        picture.Disc(x, y, 4, kMapPerson);
        Label(picture, places, x, y, v.name, "", kMapPerson);
        return;
    }
    const Rgb colour = v.className == kTowerClass ? kMapTower : kMapShip;
    const double dx = std::sin(spot.heading), dy = -std::cos(spot.heading); // picture axes, y down
    const double xs[3] = {x + 11 * dx, x - 7 * dx + 6 * dy, x - 7 * dx - 6 * dy};
    const double ys[3] = {y + 11 * dy, y - 7 * dy - 6 * dx, y - 7 * dy + 6 * dx};
    picture.Triangle(xs, ys, colour);
    picture.Disc(x, y, 2.5, colour);
    const long degrees = std::lround(spot.heading * 180.0 / kPi + 360.0) % 360;
    char heading[48];
    if (spot.height > 0.5) // in flight: how high too
        std::snprintf(heading, sizeof heading, "hdg %03ld, %ld m up", degrees, std::lround(std::min(spot.height, 1e9)));
    else
        std::snprintf(heading, sizeof heading, "hdg %03ld", degrees);
    Label(picture, places, x, y, v.name, heading, colour);
}

// Metres east and north of the base's reference point, and whether the
// vessel is on the base's planet at all.
bool Where(const MapFrame& frame, const Base& base, const VesselRecord& vessel, double* e, double* n) {
    if (vessel.deleted || vessel.state.body != base.planet) return false;
    frame.Place(RelativePosition(vessel.state), e, n);
    return true;
}

// Docked: the host's own dock records. Paired: what a gate tower's
// dock-status query answers. A picture only looks: a ship is never asked,
// since the plug-in ends the pair of a ship that asks after leaving its
// gate; a tower's query answers from the pair and ends none. Lines are drawn
// to the picture's edge when the other end lies beyond it.
void DrawLinks(Picture& picture, const MapFrame& frame, const Base& base) {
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

void DrawLegend(Picture& picture) {
    const int x = kMapSize - 190, y = kMapSize - 58;
    picture.Line(x, y + 6, x + 28, y + 6, kMapDocked, 2);
    picture.Text(x + 36, y, "docked", kDim, kSmall);
    picture.Line(x, y + 24, x + 28, y + 24, kMapPaired, 2, 6);
    picture.Text(x + 36, y + 18, "paired (PAX)", kDim, kSmall);
    picture.Circle(x + 14, y + 42, 6, kMapGateCircle, 2);
    picture.Text(x + 36, y + 36, "gate, 50 m", kDim, kSmall);
}

// The map of `base` in `frame`, `metres` from the centre to each edge.
void DrawMap(const Base& base, const MapFrame& frame, double metres, Picture* picture) {
    *picture = Picture(kMapSize, kMapSize, kGround);
    DrawGround(*picture, frame, metres);
    DrawPads(*picture, frame, base);

    std::vector<Spot> spots;
    for (const auto& vessel : TheWorld().vessels) {
        if (vessel->state.body != base.planet) continue;
        Spot spot{vessel.get(), 0, 0, 0, 0};
        frame.Place(RelativePosition(vessel->state), &spot.e, &spot.n);
        if (std::hypot(spot.e - frame.centreEast, spot.n - frame.centreNorth) > metres * std::sqrt(2.0) + 20)
            continue; // off the picture
        if (!vessel->state.landed) spot.height = Length(RelativePosition(vessel->state)) - base.planet->radius;
        const VECTOR3 forward = Column(Rotation(vessel->state), 2);
        spot.heading = std::atan2(Dot(forward, frame.east), Dot(forward, frame.north));
        spots.push_back(spot);
    }
    DrawLinks(*picture, frame, base);
    for (const Spot& spot : spots)
        DrawAirlocks(*picture, frame, *spot.vessel);
    LabelPlaces places;
    for (const Spot& spot : spots)
        DrawVessel(*picture, frame, spot, places);

    std::ostringstream title;
    title << base.name << ", " << base.planet->name << "   t = " << std::fixed << std::setprecision(2)
          << TheWorld().simTime << " s";
    picture->Text(16, 12, title.str(), kText, kLarge);
    DrawScaleAndNorth(*picture, frame, metres);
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

} // namespace sim
