/*
 * Builds a count of where each person is by scanning the whole simulated world, and compares it
 * with the people a test expects. The census sorts vessels by name prefix into people on foot,
 * carriers and ships, and reads the ships' saved blocks for rosters and in-flight lines. Carriers
 * are resolved last, first from those lines and then from the transfer file. The fixture methods
 * at the end advance time and lock the config folder, with a flag telling teardown to unlock it.
 */
#include "PeerWorld.h"

#include <cstring>
#include <fstream>
#include <sstream>

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::string CourierBlock(const std::string& name, const std::string& className, int pad, const std::string& lines) {
    return PlainBlock(name, className, pad, lines);
}

// Cuts at the first dash only: "misc-ann_lee" gives "ann lee", and a label with no dash is kept
// whole.
std::string PersonOfLabel(std::string label) {
    size_t dash = label.find('-');
    if (dash != std::string::npos) label = label.substr(dash + 1);
    for (char& c : label)
        if (c == '_') c = ' ';
    return label;
}

// "misc-ann_lee-40-70-70" loses "misc-", then everything from the next dash on. With no dash, npos
// + 1 wraps to 0 and the whole value stays.
std::string PersonOfCrewValue(const std::string& value) {
    std::string rest = value.substr(value.find('-') + 1);
    return PersonOfLabel(rest.substr(0, rest.find('-')));
}

std::string NameOf(OBJHANDLE vessel) {
    char name[96] = {0};
    oapiGetObjectName(vessel, name, sizeof name);
    return name;
}

std::vector<OBJHANDLE> VesselsNamed(const std::string& prefix) {
    std::vector<OBJHANDLE> found;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        if (NameOf(vessel).rfind(prefix, 0) == 0) found.push_back(vessel);
    }
    return found;
}

namespace {

// Values of the lines of a vessel's saved block with this key.
std::vector<std::string> LinesOf(OBJHANDLE vessel, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream block(sim::Host::Instance().VesselBlock(vessel));
    for (std::string line; std::getline(block, line);) {
        std::istringstream words(line);
        std::string word, rest;
        // The key must equal the whole first word, so a longer key that merely starts with it is
        // not taken.
        if (!(words >> word) || word != key) continue;
        std::getline(words, rest);
        size_t start = rest.find_first_not_of(' ');
        values.push_back(start == std::string::npos ? "" : rest.substr(start));
    }
    return values;
}

// The three figures travel as the position vector of the last parent attachment point. The outputs
// are written only when the result is true.
bool FiguresOf(OBJHANDLE carrier, int& age, int& pulse, int& weight) {
    VESSEL* v = oapiGetVesselInterface(carrier);
    DWORD points = v ? v->AttachmentCount(true) : 0;
    if (points == 0) return false;
    ATTACHMENTHANDLE last = v->GetAttachmentHandle(true, points - 1);
    const char* id = v->GetAttachmentId(last);
    if (!id || std::strcmp(id, "K-Ov") != 0) return false;
    VECTOR3 figures, dir, rot;
    v->GetAttachmentParams(last, figures, dir, rot);
    age = (int)figures.x;
    pulse = (int)figures.y;
    weight = (int)figures.z;
    return true;
}

} // namespace

std::map<std::string, int> WorldCensus() {
    std::map<std::string, int> places;
    std::map<std::string, std::set<std::string>> inCarrier;
    std::vector<OBJHANDLE> carriers;
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        std::string vesselName = NameOf(vessel);
        if (vesselName.rfind("KoviT", 0) == 0) {
            // Held back until the loop ends, since the ship whose line names this carrier may come
            // later in the list.
            carriers.push_back(vessel);
        } else if (vesselName.rfind("Kovi_", 0) == 0) {
            ++places[PersonOfLabel(vesselName.substr(5))];
        } else {
            for (const std::string& value : LinesOf(vessel, "KOVICREW"))
                ++places[PersonOfCrewValue(value)];
            for (const char* key : {"KOVITRANSIT", "KOVIKEPT"})
                for (const std::string& value : LinesOf(vessel, key)) {
                    std::istringstream words(value);
                    std::string carrier, person;
                    words >> carrier >> person;
                    // A set, so a sender and a keeper naming the same person for one carrier count
                    // as one place.
                    inCarrier[carrier].insert(PersonOfCrewValue(person));
                }
        }
    }
    CrewTransferRecord posted = {};
    std::string bytes;
    {
        std::ifstream in("config/KovitmpT.cfg", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        bytes = all.str();
    }
    // A missing file reads as empty and fails this test too, so the record is copied only at its
    // exact size.
    const bool filed = bytes.size() == sizeof posted;
    if (filed) std::memcpy(&posted, bytes.data(), sizeof posted);
    for (OBJHANDLE carrier : carriers) {
        int age, pulse, weight;
        // A ship's line takes precedence over the file. FiguresOf comes last, and the figures are
        // read only after it has filled them.
        if (inCarrier.count(NameOf(carrier)) || !filed || !FiguresOf(carrier, age, pulse, weight)) continue;
        if (age == posted.age && pulse == posted.pulse && weight == posted.weight) {
            // The length is bounded because a name filling the array has no terminating zero.
            std::string name(posted.name, strnlen(posted.name, sizeof posted.name));
            inCarrier[NameOf(carrier)].insert(PersonOfLabel(name.size() > 5 ? name.substr(5) : ""));
        }
    }
    for (const auto& [carrier, held] : inCarrier)
        for (const std::string& person : held)
            ++places[person];
    return places;
}

std::string LostOrDoubled(const std::set<std::string>& expected) {
    std::map<std::string, int> places = WorldCensus();
    std::ostringstream wrong;
    for (const std::string& person : expected)
        if (places[person] != 1) wrong << person << " in " << places[person] << " places; ";
    // An unnamed person shows up here as unknown "".
    for (const auto& [person, count] : places)
        if (!expected.count(person) && count > 0) wrong << "unknown \"" << person << "\" in " << count << " places; ";
    return wrong.str();
}

// Covers 12 x 0.3 + 3 x 20 = 63.6 simulated seconds.
void PeerTest::Settle() {
    for (int i = 0; i < 12; ++i)
        host().Step(0.3);
    for (int i = 0; i < 3; ++i)
        host().Step(20.0);
}

bool PeerTest::SetConfigWritable(bool writable) {
#if defined(_WIN32)
    return writable;
#else
    const std::string folder = Path("config");
    chmod(folder.c_str(), writable ? 0755 : 0555);
    // Root writes through the mode bits: the folder is then made immutable.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = writable ? (flags & ~FS_IMMUTABLE_FL) : (flags | FS_IMMUTABLE_FL);
            // Failure to set the flag matters only for root; other users are already stopped by
            // the mode bits.
            if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0 && !writable && geteuid() == 0) {
                close(fd);
                return false;
            }
        }
        close(fd);
    }
    // Set before the probe, so teardown unlocks the folder even if the probe still gets through.
    configLocked = !writable;
    if (writable) return true;
    const std::string probe = folder + "/probe";
    int made = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (made >= 0) {
        close(made);
        unlink(probe.c_str());
        return false;
    }
    return true;
#endif
}

void PeerTest::TearDown() {
    if (configLocked) SetConfigWritable(true);
    EvaTest::TearDown();
}
