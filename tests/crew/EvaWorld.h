// What the EVA, transfer and intake tests share: a started host with gate
// towers and Landers at Luna Port, people on foot and carriers made by hand,
// the exchange files as records, and the crews as their saved lines.
#pragma once

#include "HostFixture.h"
#include "crew/CrewManager.h"

#include <string>
#include <vector>

// The vessel blocks of the scenarios; `lines` go into the block as they are.
std::string TowerBlock(const std::string& name, const std::string& lines = "");
// A tower in free flight above the Moon, axes along the global axes: positions
// in its frame come back exactly, so a point on a face of its box is on it.
std::string FreeTowerBlock(const std::string& name, const std::string& lines = "");
std::string LanderBlock(const std::string& name, int pad, const std::string& lines = "");
std::string PlainBlock(const std::string& name, const std::string& className, int pad, const std::string& lines = "");

// A crew line of a saved block: "KOVICREW " + value.
std::string CrewLine(const std::string& miscId, const std::string& name, int age, int pulse, int weight);

// Crew lines for `count` people Pax0, Pax1, ... (30, 70, 70).
std::string Seats(int count);

// A transfer record by hand.
CrewTransferRecord Record(const char* name, int age, int pulse, int weight);

bool Gone(const std::string& vesselName);

struct ExchangeRecord {
    bool found = false; // exactly 104 bytes
    CrewTransferRecord record = {};
};

class EvaTest : public HostFixture {
  protected:
    void SetUp() override; // the test's own link table and record area as the module loads them

    // Starts the host and loads these vessel blocks.
    void StartWith(const std::string& ships, sim::HostOptions options = {});

    bool Key(const std::string& vessel, DWORD key); // a key-down; true when consumed
    std::string Hud(const std::string& vessel);
    // The KOVICREW values of the vessel's block as a save writes it, in roster order.
    std::vector<std::string> Crew(const std::string& vessel);
    ExchangeRecord ReadRecord(const std::string& relative);
    void WriteRecord(const std::string& relative, const CrewTransferRecord& record);

    // A person on foot of the crew add-on, next to `beside` (local (20, 0, 20)),
    // with the identity the hand-over record gives it; asking to go in adds its "K-Ov" point.
    OBJHANDLE MakeWalker(const std::string& vesselName, int age, int pulse, int weight, bool asksToGoIn,
                         const std::string& beside);
    // A crew vessel by hand: class `className`, no module of its own when the
    // class has none; parent points with these ids, the "K-Ov" one carrying (age, pulse, weight).
    OBJHANDLE MakeCrewVessel(const std::string& vesselName, const std::string& className,
                             const std::vector<std::string>& parentIds, const VECTOR3& figures,
                             const std::string& beside);
    // Places a vessel at a point of another's frame.
    void Place(OBJHANDLE vessel, const VECTOR3& local, const std::string& other);
    bool Dock(const std::string& a, const std::string& b); // port 0 to port 0

    // Every ship's scan comes due within one step of 0.3 s.
    void StepScan(int steps = 1);
    // Vessel's position in another's frame.
    VECTOR3 LocalPos(OBJHANDLE vessel, const std::string& frameOf);
};

// While it lives, the crew add-on stand-in keeps a carrier's "K-Ov" point
// across a save and a load (KOVI_KEEPS_CARRIER_POINTS), which a player's
// add-on does not: the tests of such a kinder add-on name it.
struct KinderCrewAddon {
    KinderCrewAddon();
    ~KinderCrewAddon();
};
