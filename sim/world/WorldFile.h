// The host folder's configuration: the world file config/world.cfg (planets,
// bases, pads) and the host settings config/host.cfg (active plug-ins).
//
// Both are read as every host text file is (sim/platform/TextLines.h).
// world.cfg, one item per line, ';' starts a comment:
//   BODY <name>              a planet; the lines below describe it
//     RADIUS <metres>        required, above 0
//     POSITION <x> <y> <z>   global position at time 0, metres (default 0 0 0)
//     ROTATION_PERIOD <s>    sidereal rotation period, seconds (default 0: it does not turn)
//     GM <m3/s2>             gravitational parameter (default 0: nothing falls to it)
//     ORBIT <body> <s>       it goes round that body in that period, in the x-z
//                            plane, at the distance POSITION gives (the centre
//                            may not go round a body itself)
//   BASE <name>              a base of the last BODY; the name may hold spaces
//     POS <lng> <lat>        its reference position, degrees (required before pads)
//     PAD <east> <north>     a pad, metres east and north of the reference
//     PAD_POS <lng> <lat>    a pad, degrees
// Pads are numbered from 1 in the order given. Metres become angles on the
// body's surface: dlat = north / R, dlng = east / (R cos lat). How bodies
// turn and what falls: sim/world/Motion.h.
//
// host.cfg, one item per line, ';' starts a comment:
//   PLUGIN <name>            load modules/plugin/<name>.dll at start
#pragma once

#include "sim/world/World.h"

#include <string>
#include <vector>

namespace sim {

// Reads the world file into the world's planets and bases (handles given).
// False with "file:line: what is wrong".
bool ReadWorldFile(const std::string& path, std::string* error);
void ForgetWorldObjects();

// The plug-ins that host.cfg lists, with their lines; a missing file lists none.
bool ReadHostConfig(const std::string& path, std::vector<std::string>* plugins, std::vector<int>* numbers,
                    std::string* error);

} // namespace sim
