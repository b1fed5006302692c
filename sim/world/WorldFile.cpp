/*
 * Reads the world file into the running world's planets and bases, and the host's plug-in list
 * from its configuration. A reader object takes the world file line by line, and the latest BODY
 * and BASE lines decide what the following lines apply to. Objects enter the world and get their
 * handles as soon as their line is read, so a failure part way leaves the earlier ones in place
 * until ForgetWorldObjects. Orbits are the exception: they wait until the whole file is read,
 * since a centre may come later. Errors carry the file's name, most with a line number.
 */
#include "sim/world/WorldFile.h"

#include "sim/platform/TextLines.h"
#include "sim/world/Frames.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace sim {

namespace {

// The line without its comment, as key and the rest.
void SplitLine(const std::string& raw, std::string* key, std::string* rest) {
    // Without a ';' find gives npos, and substr then takes the whole line.
    SplitWord(raw.substr(0, raw.find(';')), key, rest);
}

// Exactly `count` numbers separated by blanks, with nothing but blanks after them: for a count of
// 2, "1 2" passes while "1" and "1 2 x" fail. The isfinite test refuses "nan", "inf" and values
// too large for a double. On failure `out` may be partly written.
bool Numbers(const std::string& text, double* out, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        out[i] = std::strtod(p, &end);
        if (end == p || !std::isfinite(out[i])) return false;
        p = end;
    }
    while (IsTextBlank(*p))
        ++p;
    return *p == '\0';
}

// The limit itself is allowed. A NaN would pass, as it compares false, so callers run Numbers
// first.
bool WithinWorld(const double* v, int count) {
    for (int i = 0; i < count; ++i)
        if (std::fabs(v[i]) > kWorldExtent) return false;
    return true;
}

std::string Metres(double metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%g m", metres);
    return text;
}

class WorldReader {
  public:
    // Names already in the world count as taken, so a file cannot repeat one of them either.
    WorldReader(const std::string& path_, std::string* error_) : path(path_), error(error_) {
        for (const auto& known : TheWorld().planets)
            names.insert(known->name);
        for (const auto& known : TheWorld().bases)
            names.insert(known->name);
    }

    // Returns false so that a caller can report and give up in one statement.
    bool Fail(int line, const std::string& what) {
        *error = path + ":" + std::to_string(line) + ": " + Visible(what);
        return false;
    }

    bool Line(int number, const std::string& key, const std::string& rest) {
        // Names go into scenario lines as they are: no control character (blanks but the space included).
        if (key == "BODY" || key == "BASE") {
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
            // be negative there and count as control characters.
            for (char c : rest)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    return Fail(number, "a control character in the name");
        }
        double v[3];
        if (key == "BODY") return Body(number, rest);
        if (key == "BASE") return NewBase(number, rest);
        // A body's own lines are taken only before its first BASE, because `base` stays set until
        // the next BODY. A RADIUS after a BASE thus ends as an unexpected line, and the radius
        // cannot change once pads have been worked out from it.
        if (key == "RADIUS" && planet && !base) {
            if (!Numbers(rest, v, 1) || v[0] <= 0.0 || v[0] > kWorldExtent)
                return Fail(number, "RADIUS needs metres above 0, at most " + Metres(kWorldExtent));
            planet->radius = v[0];
            return true;
        }
        if (key == "POSITION" && planet && !base) {
            if (!Numbers(rest, v, 3) || !WithinWorld(v, 3))
                return Fail(number, "POSITION needs x y z in metres, each within " + Metres(kWorldExtent));
            planet->start = {v[0], v[1], v[2]};
            return true;
        }
        if (key == "ROTATION_PERIOD" && planet && !base) {
            if (!Numbers(rest, v, 1) || v[0] < 0.0)
                return Fail(number, "ROTATION_PERIOD needs seconds, 0 or more (0: the body does not turn)");
            planet->period = v[0];
            return true;
        }
        if (key == "GM" && planet && !base) {
            if (!Numbers(rest, v, 1) || v[0] < 0.0) return Fail(number, "GM needs m^3/s^2, 0 or more");
            planet->gm = v[0];
            return true;
        }
        if (key == "ORBIT" && planet && !base) return Orbit(number, rest);
        if (key == "POS" && base) {
            if (!Numbers(rest, v, 2) || std::fabs(v[1]) > 90.0)
                return Fail(number, "POS needs lng lat in degrees, the latitude within -90..90");
            base->lng = Radians(v[0]);
            base->lat = Radians(v[1]);
            basePlaced = true;
            return true;
        }
        if ((key == "PAD" || key == "PAD_POS") && base) return NewPad(number, key, rest);
        return Fail(number, "unexpected line: " + key + (rest.empty() ? "" : " " + rest));
    }

    // Runs when the next BODY line closes a body and once more at the end of the file, so the line
    // reported is that one and not the body's own. With no body yet there is nothing to check.
    bool Finish(int lastLine) {
        if (planet && planet->radius <= 0.0) return Fail(lastLine, "body " + planet->name + " has no RADIUS");
        return true;
    }

    // Orbits name their centre, which may come later in the file.
    bool FinishOrbits() {
        for (const Pending& orbit : orbits) {
            Planet* centre = PlanetByName(orbit.centre);
            if (!centre) return Fail(orbit.line, "ORBIT names no body of this file: " + orbit.centre);
            if (centre == orbit.body) return Fail(orbit.line, "a body cannot go round itself");
            orbit.body->centre = centre;
        }
        // This needs a second pass: only when every centre is set is it known whether a centre has
        // one itself. With A round B and B round C, A is refused wherever B's ORBIT line stands;
        // two bodies round each other are refused too.
        for (const Pending& orbit : orbits) {
            if (orbit.body->centre->centre)
                return Fail(orbit.line, "ORBIT's centre " + orbit.centre + " goes round a body itself");
            // Written as a negated comparison so that a NaN distance is refused as well.
            if (!(Length(Sub(orbit.body->start, orbit.body->centre->start)) > 0.0))
                return Fail(orbit.line, "ORBIT needs the body's POSITION away from its centre's");
        }
        return true;
    }

  private:
    // An ORBIT line waiting for FinishOrbits, with its line number kept for the error message.
    struct Pending {
        Planet* body;
        std::string centre;
        int line;
    };

    bool Orbit(int number, const std::string& rest) {
        std::string centre, period;
        SplitWord(rest, &centre, &period);
        double v[1];
        if (centre.empty() || !Numbers(period, v, 1) || !(v[0] > 0.0))
            return Fail(number, "ORBIT needs the centre body's name and the period in seconds, above 0");
        planet->orbitPeriod = v[0];
        orbits.push_back({planet, centre, number});
        return true;
    }

    bool Body(int number, const std::string& name) {
        // The previous body must be complete before `planet` moves on to the new one.
        if (!Finish(number)) return false;
        if (name.empty()) return Fail(number, "BODY needs a name");
        if (!names.insert(name).second) return Fail(number, "name " + name + " used twice");
        World& world = TheWorld();
        world.planets.push_back(std::make_unique<Planet>());
        // The world holds each planet by unique_ptr, so this pointer and the one in the handle
        // table stay good while the vector grows.
        planet = world.planets.back().get();
        planet->name = name;
        planet->handle = NewHandle();
        RegisterObject(planet->handle, planet);
        base = nullptr;
        return true;
    }

    bool NewBase(int number, const std::string& name) {
        if (!planet) return Fail(number, "BASE before any BODY");
        if (name.empty()) return Fail(number, "BASE needs a name");
        if (!names.insert(name).second) return Fail(number, "name " + name + " used twice");
        World& world = TheWorld();
        world.bases.push_back(std::make_unique<Base>());
        base = world.bases.back().get();
        base->name = name;
        base->planet = planet;
        base->handle = NewHandle();
        RegisterObject(base->handle, base);
        planet->bases.push_back(base);
        basePlaced = false;
        return true;
    }

    // PAD gives metres east and north of the base's reference position; PAD_POS gives longitude
    // and latitude in degrees and needs neither POS nor RADIUS.
    bool NewPad(int number, const std::string& key, const std::string& rest) {
        double v[2];
        if (!Numbers(rest, v, 2)) return Fail(number, key + " needs two numbers");
        if (key == "PAD_POS") {
            if (std::fabs(v[1]) > 90.0) return Fail(number, "PAD_POS latitude must lie within -90..90");
            base->pads.push_back({Radians(v[0]), Radians(v[1])});
            return true;
        }
        if (!basePlaced) return Fail(number, "PAD needs the base's POS first");
        if (planet->radius <= 0.0) return Fail(number, "PAD needs the body's RADIUS first");
        const double lat = base->lat + v[1] / planet->radius;
        // A circle of latitude shrinks with the cosine of the latitude, here the pad's own, which
        // is why `lat` comes first. With a radius of 1000000 m and a pad at 60 degrees, 100 m east
        // is 100 / (1000000 * 0.5) = 0.0002 radians.
        const double lng = base->lng + v[0] / (planet->radius * std::cos(lat));
        // The offsets must leave the pad on the body: not past a pole, at a finite longitude.
        if (!(std::fabs(lat) <= Radians(90.0)) || !std::isfinite(lng))
            return Fail(number, "PAD lies off the body: it needs a latitude within -90..90 and a finite longitude");
        base->pads.push_back({lng, lat});
        return true;
    }

    std::string path;
    std::string* error;
    Planet* planet = nullptr;
    Base* base = nullptr;
    // Whether the current base has had its POS; 0, 0 is a valid position, so the coordinates
    // cannot tell.
    bool basePlaced = false;
    std::vector<Pending> orbits;
    // Every body's and base's name so far: a world of many bases is read in
    // a time linear in its size.
    std::unordered_set<std::string> names;
};

} // namespace

bool ReadWorldFile(const std::string& path, std::string* error) {
    std::vector<std::string> lines;
    bool opened = false;
    if (!ReadTextFile(path, &lines, &opened, error)) {
        // A file that opened but could not be read keeps the reason ReadTextFile gave.
        if (!opened) *error = path + ": cannot open the world file";
        return false;
    }
    WorldReader reader(path, error);
    std::string key, rest;
    for (size_t i = 0; i < lines.size(); ++i) {
        SplitLine(lines[i], &key, &rest);
        if (!key.empty() && !reader.Line(static_cast<int>(i) + 1, key, rest)) return false;
    }
    // A file with no bodies passes both checks and adds nothing.
    return reader.Finish(static_cast<int>(lines.size())) && reader.FinishOrbits();
}

// Handles go first, while the records they are read from still exist; the handle table holds plain
// pointers to them. Vessel states point to planets and bases too, so none may be used with its old
// body afterwards.
void ForgetWorldObjects() {
    World& world = TheWorld();
    for (const auto& base : world.bases)
        ForgetObject(base->handle);
    for (const auto& planet : world.planets)
        ForgetObject(planet->handle);
    world.bases.clear();
    world.planets.clear();
}

// Fills two parallel lists: the plug-in names in file order, repeats included, and the line number
// of each, counted from 1. On a bad line they keep the entries before it.
bool ReadHostConfig(const std::string& path, std::vector<std::string>* plugins, std::vector<int>* numbers,
                    std::string* error) {
    plugins->clear();
    numbers->clear();
    std::vector<std::string> lines;
    bool opened = false;
    // A file that cannot be opened counts as an empty list and succeeds; one that opens but fails
    // to read is an error.
    if (!ReadTextFile(path, &lines, &opened, error)) return !opened;
    std::string key, rest;
    for (size_t i = 0; i < lines.size(); ++i) {
        SplitLine(lines[i], &key, &rest);
        if (key.empty()) continue;
        if (key != "PLUGIN" || rest.empty()) {
            *error =
                path + ":" + std::to_string(i + 1) + ": expected PLUGIN <name>, found " + Visible(TrimBlanks(lines[i]));
            return false;
        }
        plugins->push_back(rest);
        numbers->push_back(static_cast<int>(i) + 1);
    }
    return true;
}

} // namespace sim
