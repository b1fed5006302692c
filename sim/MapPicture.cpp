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

const Rgb kGround = {43, 43, 48}, kGrid = {54, 54, 60}, kPad = {88, 91, 97}, kPadEdge = {140, 144, 150},
          kText = {230, 230, 230}, kDim = {170, 170, 170}, kClosedAirlock = {208, 96, 96};
const Glyphs kSmall = {7, 13}, kLarge = {9, 16};
constexpr double kPadSide = 20.0; // metres, as drawn
constexpr double kPi = 3.14159265358979323846;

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

// Centred on the middle of the reference point and the pads; `half` gets
// the larger half-extent of that box.
MapFrame FrameAt(const Base& base, double metres, double* half = nullptr) {
    MapFrame frame;
    frame.origin = SurfacePoint(base.lng, base.lat, base.planet->radius);
    frame.east = VECTOR3{-std::sin(base.lng), 0.0, std::cos(base.lng)};
    frame.north =
        VECTOR3{-std::sin(base.lat) * std::cos(base.lng), std::cos(base.lat), -std::sin(base.lat) * std::sin(base.lng)};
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
    if (half) *half = std::max(eastMost - west, northMost - south) / 2;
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

void DrawGround(Picture& picture, const MapFrame& frame, double metres) {
    const double spacing = RoundLength(metres / 4);
    for (double d = -std::floor(metres / spacing) * spacing; d <= metres; d += spacing) {
        picture.Line(frame.X(d), 0, frame.X(d), kMapSize, kGrid);
        picture.Line(0, frame.Y(d), kMapSize, frame.Y(d), kGrid);
    }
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
    if (v.className == "Kovi") { // a person on foot
        picture.Disc(x, y, 4, kMapPerson);
        Label(picture, places, x, y, v.name, "", kMapPerson);
        return;
    }
    const Rgb colour = v.className == "KoviBase" ? kMapTower : kMapShip;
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

// Docked: the host's dock records. Paired: what the host's dock-status query
// answers (a plug-in may answer it) where the records say otherwise.
void DrawLinks(Picture& picture, const MapFrame& frame, const std::vector<Spot>& spots) {
    auto find = [&](OBJHANDLE handle) -> const Spot* {
        for (const Spot& spot : spots)
            if (spot.vessel->handle == handle) return &spot;
        return nullptr;
    };
    std::set<std::pair<const void*, const void*>> drawn;
    for (const Spot& spot : spots) {
        for (DockRecord* dock : spot.vessel->docks) {
            OBJHANDLE answer = spot.vessel->iface ? spot.vessel->iface->GetDockStatus(dock) : nullptr;
            for (OBJHANDLE other : {dock->mate, answer}) {
                const Spot* to = other ? find(other) : nullptr;
                if (!to || to == &spot) continue;
                const void* a = spot.vessel;
                const void* b = to->vessel;
                auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
                if (!drawn.insert(key).second) continue;
                const bool docked = other == dock->mate;
                picture.Line(frame.X(spot.e), frame.Y(spot.n), frame.X(to->e), frame.Y(to->n),
                             docked ? kMapDocked : kMapPaired, 2, docked ? 0 : 6);
            }
        }
    }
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

} // namespace

double MapReach(const std::string& baseName) {
    const Base* base = BaseByName(baseName);
    double half = 0;
    if (base && base->planet) FrameAt(*base, 1.0, &half);
    return std::max(100.0, half + kGateRadius + 30.0);
}

bool MapPicture(const std::string& baseName, double metres, Picture* picture, std::string* error) {
    const Base* base = BaseByName(baseName);
    if (!base || !base->planet) {
        *error = "unknown base \"" + baseName + "\"";
        return false;
    }
    if (!(metres >= kMapMinMetres && metres <= kMapMaxMetres)) {
        *error = "a map reaches 1 to 10000000 metres";
        return false;
    }
    *picture = Picture(kMapSize, kMapSize, kGround);
    const MapFrame frame = FrameAt(*base, metres);
    DrawGround(*picture, frame, metres);
    DrawPads(*picture, frame, *base);

    std::vector<Spot> spots;
    for (const auto& vessel : TheWorld().vessels) {
        if (vessel->state.body != base->planet) continue;
        Spot spot{vessel.get(), 0, 0, 0, 0};
        frame.Place(RelativePosition(vessel->state), &spot.e, &spot.n);
        if (std::hypot(spot.e - frame.centreEast, spot.n - frame.centreNorth) > metres * std::sqrt(2.0) + 20)
            continue; // off the picture
        if (!vessel->state.landed) spot.height = Length(RelativePosition(vessel->state)) - base->planet->radius;
        const VECTOR3 forward = Column(Rotation(vessel->state), 2);
        spot.heading = std::atan2(Dot(forward, frame.east), Dot(forward, frame.north));
        spots.push_back(spot);
    }
    CallScope scope; // the dock-status query may run a plug-in's code
    DrawLinks(*picture, frame, spots);
    for (const Spot& spot : spots)
        DrawAirlocks(*picture, frame, *spot.vessel);
    LabelPlaces places;
    for (const Spot& spot : spots)
        DrawVessel(*picture, frame, spot, places);

    std::ostringstream title;
    title << base->name << ", " << base->planet->name << "   t = " << std::fixed << std::setprecision(2)
          << TheWorld().simTime << " s";
    picture->Text(16, 12, title.str(), kText, kLarge);
    DrawScaleAndNorth(*picture, frame, metres);
    DrawLegend(*picture);
    return true;
}

} // namespace sim
