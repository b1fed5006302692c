// The roster in the scenario: one "KOVICREW" line per person, value
// miscId-name-age-pulse-weight with '_' for every space.
#include "crew/CrewManager.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr const char* kCrewLineKey = "KOVICREW";
constexpr size_t kCrewKeyChars = 8;
constexpr size_t kTokenChars = 399;
constexpr size_t kNumberChars = 5;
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

} // namespace

int CrewManager::ParseCrewLine(const char* line, CrewMember& member) const {
    if (!HasCrewKey(line)) return 0;
    const char* start = SkipBlanks(line + kCrewKeyChars);
    char token[kTokenChars + 1];
    size_t length = 0;
    while (start[length] != '\0' && !IsBlank(start[length]) && length < kTokenChars)
        ++length;
    CopyCrewText(token, sizeof token, start, length);

    if (token[0] != '-') CopyUntilDash(member.miscId, sizeof member.miscId, token, kCrewMiscIdChars);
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

void CrewManager::HoldCrewLine(const char* line) {
    if (heldLineCount >= kMaxCrew || !HasCrewKey(line)) return;
    HeldCrewLine& held = heldLines[heldLineCount++];
    CopyCrewText(held.key, sizeof held.key, line, kCrewKeyChars);
    CopyCrewText(held.value, sizeof held.value, SkipBlanks(line + kCrewKeyChars), kHeldCrewLineChars);
}

int CrewManager::LoadCrewLine(const char* line) {
    if (!line) return 0;
    if (!Ready()) {
        HoldCrewLine(line); // written back by SaveCrewLines, so the roster survives a save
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
    if (count >= maxSeats || count >= kMaxCrew) return 0;

    CrewMember member;
    memset(&member, 0, sizeof member);
    if (!ParseCrewLine(line, member)) {
        memset(&roster[count], 0, sizeof roster[count]);
        return 0;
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

int CrewManager::SaveCrewLines(FILEHANDLE scn) const {
    if (!scn) return 0;
    if (!Ready()) {
        for (int i = 0; i < heldLineCount; ++i)
            oapiWriteScenario_string(scn, heldLines[i].key, heldLines[i].value);
        return heldLineCount > 0 ? 1 : 0;
    }
    if (count < 1) return 0;
    for (int i = 0; i < count; ++i) {
        const CrewMember& member = roster[i];
        char value[301];
        snprintf(value, sizeof value, "%s-%s-%i-%i-%i", member.miscId, member.name, (int)member.age, (int)member.pulse,
                 (int)member.weight);
        ReplaceChar(value, ' ', '_');
        oapiWriteScenario_string(scn, kCrewLineKey, value);
    }
    return 1;
}

void ReadCrewBlock(CrewManager& crew, const VESSEL& vessel, FILEHANDLE scn, void* status) {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
        if (!crew.LoadCrewLine(line)) vessel.ParseScenarioLineEx(line, status);
    }
}

void WriteCrewBlock(const CrewManager& crew, const VESSEL& vessel, FILEHANDLE scn) {
    vessel.SaveDefaultState(scn);
    crew.SaveCrewLines(scn);
}
