// Worlds of gate towers and Landers beside courier ships of another author
// (modules/Courier.dll and modules/Courier2.dll, peer/), which carry the crew
// library as published, weaknesses included. Where everybody is: a census of
// the rosters, the people on foot and the carriers of the whole world.
#pragma once

#include "EvaWorld.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// A courier ship's block, landed on a pad of Luna Port; className is
// "Courier" or "Courier2", the two modules of the same ship.
std::string CourierBlock(const std::string& name, const std::string& className, int pad, const std::string& lines = "");

// The name of a person in a crew value "misc-name-age-pulse-weight".
std::string PersonOfCrewValue(const std::string& value);
// The name of a person in a label "misc-name" or "name", '_' read as a space.
std::string PersonOfLabel(std::string label);

// Every place that holds a person, by name: a roster's crew line, a person on
// foot ("Kovi_" + label), and a carrier ("KoviT" + ship): the person a
// sender's or a keeper's in-flight line names for it ("KOVITRANSIT",
// "KOVIKEPT"), or else the person of the transfer file when the file's
// figures are the carrier's "K-Ov" figures. A carrier that neither names
// holds nobody: whoever takes it in gets somebody else's record.
std::map<std::string, int> WorldCensus();
// The people of `expected` found other than once, and anybody unknown, as text; "" when none.
std::string LostOrDoubled(const std::set<std::string>& expected);

std::vector<OBJHANDLE> VesselsNamed(const std::string& prefix);
std::string NameOf(OBJHANDLE vessel);

class PeerTest : public EvaTest {
  protected:
    // Steps that let every scan come due and every bound pass: 0.3 s steps, then long ones.
    void Settle();
    bool Refused(const std::string& ship) { return Hud(ship).rfind("Error", 0) == 0; }
    // The scratch folder's config/ can be written or not; false when this
    // machine cannot make it read-only (then the test is skipped).
    bool SetConfigWritable(bool writable);
    void TearDown() override;

  private:
    bool configLocked = false;
};
