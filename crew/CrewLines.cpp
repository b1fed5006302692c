// The roster in the scenario: one "KOVICREW" line per person, value
// miscId-name-age-pulse-weight with '_' for every space.
#include "crew/CrewManager.h"

#include <stdlib.h>

#include <stdio.h>
#include <string.h>

namespace {

constexpr const char* kCrewLineKey = "KOVICREW";
constexpr const char* kTransitLineKey = "KOVITRANSIT";
constexpr size_t kCrewKeyChars = 8;
constexpr size_t kTokenChars = kCrewTokenChars;
constexpr size_t kNumberChars = kLineNumberChars;
static_assert(kHeldCrewLineChars >= (int)kTokenChars, "a held line keeps every character a ready manager reads");

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The first 8 characters are "KOVICREW" in any letter case.
bool HasCrewKey(const char* line) {
    char key[kCrewKeyChars + 1];
    if (CopyCrewText(key, sizeof key, line, kCrewKeyChars) != kCrewKeyChars) return false;
    return EqualsIgnoreCase(key, kCrewLineKey);
}

const char* SkipBlanks(const char* text) {
    while (IsBlank(*text))
        ++text;
    return text;
}

// The leading decimal integer of text: optional sign, then digits; no digits gives 0.
int LeadingInteger(const char* text) {
    int sign = 1;
    if (*text == '+' || *text == '-') sign = (*text++ == '-') ? -1 : 1;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + (*text - '0');
    return sign * value;
}

// The number after the separator at `separator`: its up to 5 characters, ended at a '-'.
int NumberAfter(const char* separator) {
    char digits[kNumberChars + 1];
    CopyUntilDash(digits, sizeof digits, separator + 1, kNumberChars);
    return LeadingInteger(digits);
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The first word of text, at most kTokenChars characters; the text after it.
const char* FirstWord(const char* text, char (&word)[kTokenChars + 1]) {
    const char* start = SkipBlanks(text);
    size_t length = 0;
    while (start[length] != '\0' && !IsBlank(start[length]) && length < kTokenChars)
        ++length;
    CopyCrewText(word, sizeof word, start, length);
    return start + length;
}

// A crew value "miscId-name-age-pulse-weight" into `member`; 1 when it gives one.
int ParseCrewValue(const char* token, CrewMember& member) {
    if (token[0] != '-') CopyUntilDash(member.miscId, sizeof member.miscId, token, kCrewMiscIdChars);
    CleanMiscId(member.miscId);
    const char* first = strchr(token, '-');
    if (!first) return 0;
    CopyUntilDash(member.name, sizeof member.name, first + 1, kCrewNameChars);
    ReplaceChar(member.name, '_', ' ');
    SanitizeCrewName(member.name);
    if (member.name[0] == '\0') return 0;

    const char* second = strchr(first + 1, '-');
    if (!second) return 0;
    member.age = NumberAfter(second);
    if (!InRange(member.age, kMinAge, kMaxAge)) return 0;
    const char* third = strchr(second + 1, '-');
    if (!third) return 0;
    member.pulse = NumberAfter(third);
    if (!InRange(member.pulse, kMinPulse, kMaxPulse)) return 0;
    const char* fourth = strchr(third + 1, '-');
    if (!fourth) return 0;
    int weight = NumberAfter(fourth);
    if (!InRange(weight, kMinWeight, kMaxWeight)) return 0;
    member.weight = (double)weight;
    return 1;
}

// The value a crew line holds for `member`, '_' for every space.
void FormatCrewValue(const CrewMember& member, char (&value)[kCrewValueSize]) {
    snprintf(value, sizeof value, "%s-%s-%i-%i-%i", member.miscId, member.name, (int)member.age, (int)member.pulse,
             (int)member.weight);
    ReplaceChar(value, ' ', '_');
}

} // namespace

int CrewManager::ParseCrewLine(const char* line, CrewMember& member) const {
    if (!HasCrewKey(line)) return 0;
    char token[kTokenChars + 1];
    FirstWord(line + kCrewKeyChars, token);
    return ParseCrewValue(token, member);
}

bool CrewManager::HoldLineAsRead(const char* line, size_t keyChars) {
    if (heldLineCount >= kMaxCrew) {
        ++droppedLines; // reported once on the HUD
        return false;
    }
    HeldCrewLine& held = heldLines[heldLineCount++];
    CopyCrewText(held.key, sizeof held.key, line, keyChars);
    size_t length = CopyCrewText(held.value, sizeof held.value, SkipBlanks(line + keyChars), kHeldCrewLineChars);
    // A line cut at a blank would end in one, which the next load trims: the
    // held value is what a load of its saved line gives back.
    while (length > 0 && IsBlank(held.value[length - 1]))
        held.value[--length] = '\0';
    return true;
}

bool CrewManager::HoldCrewLineAsRead(const char* line) {
    return HasCrewKey(line) && HoldLineAsRead(line, kCrewKeyChars);
}

int CrewManager::HoldRefusedCrewLine(const char* line) {
    if (HasCrewKey(line)) {
        HoldCrewLineAsRead(line);
        ++unreportedRefusedLines;
    }
    return 0;
}

bool CrewManager::HoldPersonAsCrewLine(const CrewMember& person) {
    char line[kCrewKeyChars + 1 + kCrewValueSize];
    char value[kCrewValueSize];
    FormatCrewValue(person, value);
    snprintf(line, sizeof line, "%s %s", kCrewLineKey, value);
    return HoldLineAsRead(line, kCrewKeyChars);
}

int CrewManager::HeldPeople() const {
    int people = 0;
    for (int i = 0; i < heldLineCount; ++i) {
        CrewMember member;
        memset(&member, 0, sizeof member);
        char token[kTokenChars + 1];
        FirstWord(heldLines[i].value, token);
        people += HasCrewKey(heldLines[i].key) && ParseCrewValue(token, member) ? 1 : 0;
    }
    return people;
}

int CrewManager::LoadCrewLine(const char* line) {
    if (!line) return 0;
    if (!Ready()) {
        HoldCrewLineAsRead(line); // written back by SaveCrewLines, so the roster survives a save
        return 0;
    }
    if (scenarioLineCount == -1) {
        if (vesselHandle && weightUpdatesMass == 1)
            oapiSetEmptyMass(vesselHandle, oapiGetEmptyMass(vesselHandle) - totalWeight);
        memset(roster, 0, sizeof roster);
        totalWeight = 0.0;
        scenarioLineCount = 0;
        count = 0;
        Link().SetFreeSeats(maxSeats);
        Link().SetAuxValue(0);
    }
    // A person with no seat left is kept as written too, not lost at the next save.
    if (count >= maxSeats || count >= kMaxCrew) return HoldRefusedCrewLine(line);

    CrewMember member;
    memset(&member, 0, sizeof member);
    if (!ParseCrewLine(line, member)) {
        memset(&roster[count], 0, sizeof roster[count]);
        // A hand-edited line not understood is kept as it stands, not lost at the next save.
        return HoldRefusedCrewLine(line);
    }
    roster[count] = member;
    ++scenarioLineCount;
    ++count;
    totalWeight += member.weight;
    if (weightUpdatesMass == 1 && vesselHandle)
        oapiSetEmptyMass(vesselHandle, oapiGetEmptyMass(vesselHandle) + member.weight);
    Link().SetFreeSeats(maxSeats - count);
    return 1;
}

// Held crew lines after the roster, held transit lines after the transfers:
// a load then gives every line the place it had, so the next save is the same.
int CrewManager::SaveHeldLines(FILEHANDLE scn, bool crewLines) const {
    int written = 0;
    for (int i = 0; i < heldLineCount; ++i) {
        if (HasCrewKey(heldLines[i].key) != crewLines) continue;
        oapiWriteScenario_string(scn, const_cast<char*>(heldLines[i].key), const_cast<char*>(heldLines[i].value));
        written = 1;
    }
    return written;
}

int CrewManager::SaveCrewLines(FILEHANDLE scn) const {
    if (!scn) return 0;
    int rosterCount = Ready() ? count : 0; // a manager not ready holds its crew as lines
    for (int i = 0; i < rosterCount; ++i) {
        char value[kCrewValueSize];
        FormatCrewValue(roster[i], value);
        oapiWriteScenario_string(scn, const_cast<char*>(kCrewLineKey), value);
    }
    return SaveHeldLines(scn, true) || rosterCount > 0 ? 1 : 0;
}

// "KOVITRANSIT <carrier name> <crew value> <milliseconds waited>": a person in
// flight, kept by the sender until the carrier is taken in or handed back.
namespace {

constexpr const char* kKeptLineKey = "KOVIKEPT";

// Seconds as the whole milliseconds a line gives, rounded so that a loaded wait saves the same.
int WaitedMs(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return seconds * 1000.0 >= kMostWaitedMs ? kMostWaitedMs : (int)(seconds * 1000.0 + 0.5);
}

// "<carrier> <crew value> <ms waited>"
void WriteTransit(FILEHANDLE scn, const char* key, const CrewTransit& transit) {
    char person[kCrewValueSize];
    FormatCrewValue(transit.person, person);
    char value[sizeof transit.carrierName + sizeof person + 16];
    snprintf(value, sizeof value, "%s %s %d", transit.carrierName, person, WaitedMs(transit.waited));
    oapiWriteScenario_string(scn, const_cast<char*>(key), value);
}

} // namespace

int CrewManager::SaveTransitLine(FILEHANDLE scn) const {
    if (!scn) return 0;
    int written = 0;
    // Also a carrier removed and not taken in, before the next step has handed
    // its person back: still saved, so that a load hands them back.
    for (const CrewTransit& transit : transits.slot) {
        if (!TransitOwned(transit)) continue;
        WriteTransit(scn, transit.state == kTransitLoadedKept ? kKeptLineKey : kTransitLineKey, transit);
        written = 1;
    }
    return SaveHeldLines(scn, false) || written ? 1 : 0;
}

// A transit line this manager cannot take (not understood, or no slot left
// for it) is held as it stands and counted for the HUD, so that its person
// is not lost at the next save.
int CrewManager::HoldUntakenTransitLine(const char* line) {
    const char* key = SkipBlanks(line);
    size_t keyChars = 0;
    while (key[keyChars] != '\0' && !IsBlank(key[keyChars]))
        ++keyChars;
    HoldLineAsRead(key, keyChars);
    if (Ready()) ++unreportedRefusedLines;
    return 1;
}

int CrewManager::HoldUnknownKoviLine(const char* line) {
    if (!line || HasCrewKey(line)) return 0;
    const char* key = SkipBlanks(line);
    static const char kFamily[] = "KOVI";
    for (size_t i = 0; i + 1 < sizeof kFamily; ++i)
        if ((key[i] & ~0x20) != kFamily[i]) return 0;
    return HoldUntakenTransitLine(line);
}

int CrewManager::LoadTransitLine(const char* line) {
    if (!line) return 0;
    int taken = TakeTransitLine(line);
    return taken < 0 ? HoldUntakenTransitLine(line) : taken;
}

// A "KOVITRANSIT" line (kTransitLoaded) or a "KOVIKEPT" line
// (kTransitLoadedKept) into `loaded`: 1; 0 neither; -1 not understood.
int CrewManager::ParseTransitLine(const char* line, CrewTransit& loaded) const {
    char word[kTokenChars + 1];
    const char* rest = FirstWord(line, word);
    bool keptLine = EqualsIgnoreCase(word, kKeptLineKey);
    if (!keptLine && !EqualsIgnoreCase(word, kTransitLineKey)) return 0;
    memset(&loaded, 0, sizeof loaded);
    rest = FirstWord(rest, word);
    if (word[0] == '\0') return -1;
    // A name without the carrier prefix (a hand-edited line) is no carrier's:
    // its person is handed back aboard at the first step.
    CopyCrewText(loaded.carrierName, sizeof loaded.carrierName, word);
    rest = FirstWord(rest, word);
    if (!ParseCrewValue(word, loaded.person)) return -1;
    FirstWord(rest, word);
    int waitedMs = atoi(word);
    loaded.waited = (waitedMs > 0 ? (waitedMs < kMostWaitedMs ? waitedMs : kMostWaitedMs) : 0) / 1000.0;
    MakeTransitRecord(crewRecordSetting, loaded.person, loaded.record);
    loaded.state = keptLine ? kTransitLoadedKept : kTransitLoaded;
    return 1;
}

int CrewManager::TakeTransitLine(const char* line) {
    CrewTransit loaded;
    int parsed = ParseTransitLine(line, loaded);
    if (parsed <= 0) return parsed;
    if (transits.Holds(loaded)) return 1; // the same transfer twice
    CrewTransit* slot = transits.FreeSlot();
    if (!slot) return -2;
    *slot = loaded;
    return 1;
}

bool CrewManager::HeldTransitLine(int held, CrewTransit& loaded) const {
    const HeldCrewLine& line = heldLines[held];
    if (HasCrewKey(line.key)) return false;
    char text[sizeof line.key + 1 + sizeof line.value];
    snprintf(text, sizeof text, "%s %s", line.key, line.value);
    return ParseTransitLine(text, loaded) == 1 && loaded.state == kTransitLoaded;
}

// "KOVIFILE": the transfer file as a save found it beside a carrier. A
// carrier loaded without its "K-Ov" figures can be told from the file only
// by its name; a file rewritten after the save (another send, before an
// older save is loaded) holds somebody else. So does a file that fitted no
// carrier's figures at the save (a courier's send that wrote the file but
// created no carrier): it is noted as none, as is a file met with no carrier
// in the world. Once the file is seen gone or changed after the load, the
// note holds for no file any more.
namespace {
constexpr const char* kFileNoteKey = "KOVIFILE";
constexpr const char* kFileNoteNone = "none";

// A carrier stands whose "K-Ov" figures are gone (loaded without them): the
// file may be its hand-over, whatever it holds.
bool CarrierWithoutFigures() {
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE vessel = oapiGetVesselByIndex((int)i);
        VESSEL* carrier = IsCarrier(vessel) ? oapiGetVesselInterface(vessel) : nullptr;
        int32_t figures[3];
        if (carrier && !ReadEntryFigures(*carrier, figures)) return true;
    }
    return false;
}
} // namespace

int CrewManager::SaveFileNote(FILEHANDLE scn) const {
    if (!scn || !CarrierInWorld()) return 0;
    CrewTransferRecord posted;
    char value[16];
    if (ReadCrewRecordFile(kTransferRecordFile, posted) && !FileMetWithoutCarrier(posted) &&
        (OtherCarrierFits(posted, nullptr) || CarrierWithoutFigures()))
        snprintf(value, sizeof value, "%08x", (unsigned)RecordDigest(posted));
    else
        snprintf(value, sizeof value, "%s", kFileNoteNone);
    oapiWriteScenario_string(scn, const_cast<char*>(kFileNoteKey), value);
    return 1;
}

int CrewManager::LoadFileNote(const char* line) {
    if (!line) return 0;
    char word[kTokenChars + 1];
    const char* rest = FirstWord(line, word);
    if (!EqualsIgnoreCase(word, kFileNoteKey)) return 0;
    FirstWord(rest, word);
    char* end = nullptr;
    unsigned long digest = strtoul(word, &end, 16);
    if (EqualsIgnoreCase(word, kFileNoteNone)) {
        savedFile = kFileNotedNone;
    } else if (word[0] != '\0' && end && *end == '\0') {
        savedFile = kFileNoted;
        savedFileDigest = (uint32_t)digest;
    } else {
        savedFile = kFileNotNoted; // not understood: the file is trusted as before
    }
    BeginFileSightingsAfterLoad(savedFile == kFileNoted);
    return 1;
}

bool CrewManager::FileAsSaved(const CrewTransferRecord& record) const {
    if (savedFile == kFileNotNoted) return true;
    return savedFile == kFileNoted && RecordDigest(record) == savedFileDigest && !FileChangedSinceLoad();
}

void ReadCrewBlock(CrewManager& crew, const VESSEL& vessel, FILEHANDLE scn, void* status) {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
        if (!crew.LoadCrewLine(line) && !crew.LoadTransitLine(line) && !crew.LoadFileNote(line) &&
            !crew.HoldUnknownKoviLine(line))
            vessel.ParseScenarioLineEx(line, status);
    }
}

void WriteCrewBlock(const CrewManager& crew, const VESSEL& vessel, FILEHANDLE scn) {
    vessel.SaveDefaultState(scn);
    crew.SaveCrewLines(scn);
    crew.SaveTransitLine(scn);
    crew.SaveFileNote(scn);
}
