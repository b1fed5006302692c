// What the tests of the equipment (Kovi, Lander) share: a base with plain
// ships, persons on foot made as a ship would make them, and a look at a
// vessel's attachment points.
#pragma once

#include "HostFixture.h"

#include <string>
#include <vector>

struct PointSeen {
    std::string id;
    VECTOR3 pos, dir, rot;
};

// Every attachment point of one list, in index order.
std::vector<PointSeen> PointsOf(VESSEL* vessel, bool toParent);

// The 104-byte hand-over record as a ship writes it.
std::string PersonRecord(const char* name, int age, int pulse, int weight);

class EquipTest : public HostFixture {
  protected:
    // Starts the host and loads `ships` (vessel blocks) at the base.
    void StartWith(const std::string& ships);
    // Creates a vessel of class Kovi in free flight beside `beside`.
    OBJHANDLE CreateKovi(const std::string& name, const std::string& beside);
    // Several host steps of 0.1 s.
    void StepSeconds(double seconds);
};

constexpr const char* kPlainShip = "Ship1:Cargo\n  STATUS Landed Moon\n  BASE Luna Port:1\nEND\n";
