#include "kovi/Kovi.h"

#include "kovi/KoviRecord.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr const char* kOwnPointId = "KoviSeat"; // the point every Kovi vessel is carried by
constexpr const char* kEntryPointId = "K-Ov";   // what a ship's airlock looks for
constexpr const char* kPersonKey = "KOVI_PERSON";
constexpr const char* kInsideKey = "KOVI_INSIDE";
constexpr const char* kCarriesKey = "KOVI_CARRIES"; // a carrier's "K-Ov" figures
constexpr double kPersonSize = 1.0;
constexpr double kPersonMass = 80.0;
constexpr double kWaistHeight = 0.9; // metres above the feet

const VECTOR3 kZero = {0, 0, 0};

// A player's crew add-on keeps nothing of the "K-Ov" point a ship adds to a
// carrier: a save holds the carrier without it. This stand-in does the same,
// unless a test of a kinder add-on asks it to keep the point
// (KOVI_KEEPS_CARRIER_POINTS=1 in the environment).
bool KeepsCarrierPoints() {
    const char* flag = getenv("KOVI_KEEPS_CARRIER_POINTS");
    return flag && flag[0] == '1';
}

bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

// The value after a scenario key followed by a blank; null when the line has another key.
const char* ValueOfKey(const char* line, const char* key) {
    size_t length = strlen(key);
    if (strncmp(line, key, length) != 0) return 0;
    if (line[length] != ' ' && line[length] != '\t') return 0;
    return line + length + 1;
}

} // namespace

int KoviRoleOf(const char* vesselName) {
    if (StartsWith(vesselName, "KoviT")) return kKoviCarrier;
    if (StartsWith(vesselName, "Kovi_")) return kKoviPerson;
    return kKoviOther;
}

Kovi::Kovi(OBJHANDLE hVessel, int flightModel)
    : VESSEL2(hVessel, flightModel), role(kKoviOther), identity(), identityFromScenario(0), wantsIn(0), entryPoint(0) {}

void Kovi::clbkSetClassCaps(FILEHANDLE) {
    SetSize(kPersonSize);
    SetEmptyMass(kPersonMass);
    role = KoviRoleOf(GetName());
    const VECTOR3 down = {0, -1, 0};
    const VECTOR3 forward = {0, 0, 1};
    CreateAttachment(true, kZero, down, forward, kOwnPointId);
    // A person stands on the feet: at rest on the ground the origin is at the
    // waist, inside an airlock box whose floor is the ground (with the origin
    // on the round ground, a step beside the ship's origin is below the floor).
    const VECTOR3 feet[3] = {{0, -kWaistHeight, 0.2}, {-0.2, -kWaistHeight, -0.2}, {0.2, -kWaistHeight, -0.2}};
    SetTouchdownPoints(feet[0], feet[1], feet[2]);
}

void Kovi::clbkSaveState(FILEHANDLE scn) {
    SaveDefaultState(scn);
    if (role == kKoviCarrier && KeepsCarrierPoints()) SaveCarriedFigures(scn);
    if (role != kKoviPerson || !identity.known) return;
    char value[64];
    snprintf(value, sizeof value, "%d %d %d", (int)identity.age, (int)identity.pulse, (int)identity.weight);
    oapiWriteScenario_string(scn, const_cast<char*>(kPersonKey), value);
    if (wantsIn) oapiWriteScenario_string(scn, const_cast<char*>(kInsideKey), const_cast<char*>("1"));
}

void Kovi::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line = 0;
    int inside = 0;
    while (oapiReadScenario_nextline(scn, line)) {
        if (role == kKoviPerson && LoadPersonLine(line)) continue;
        if (role == kKoviCarrier && KeepsCarrierPoints() && LoadCarriedFigures(line)) continue;
        const char* value = role == kKoviPerson ? ValueOfKey(line, kInsideKey) : 0;
        if (value) {
            inside = value[0] == '1';
            continue;
        }
        ParseScenarioLineEx(line, status);
    }
    if (inside && identityFromScenario) AskToGoIn();
}

// Takes "KOVI_PERSON <age> <pulse> <weight>"; 1 when the line was that key.
int Kovi::LoadPersonLine(const char* line) {
    const char* value = ValueOfKey(line, kPersonKey);
    if (!value) return 0;
    int age = 0, pulse = 0, weight = 0;
    if (sscanf(value, "%d %d %d", &age, &pulse, &weight) != 3) return 1;
    // The block holds no name: the vessel's own, with its spaces back as in a record.
    snprintf(identity.name, sizeof identity.name, "%s", GetName() ? GetName() : "");
    for (char* c = identity.name; *c; ++c)
        if (*c == '_') *c = ' ';
    identity.age = age;
    identity.pulse = pulse;
    identity.weight = weight;
    identity.known = 1;
    identityFromScenario = 1;
    return 1;
}

// A waiting carrier keeps the "K-Ov" point its sending ship gave it across a
// save and a load, so the receiving ship can still take the person in.
void Kovi::SaveCarriedFigures(FILEHANDLE scn) {
    DWORD points = AttachmentCount(true);
    if (points < 2) return;
    ATTACHMENTHANDLE last = GetAttachmentHandle(true, points - 1);
    const char* id = last ? GetAttachmentId(last) : 0;
    if (!id || strcmp(id, kEntryPointId) != 0) return;
    VECTOR3 figures, dir, rot;
    GetAttachmentParams(last, figures, dir, rot);
    char value[64];
    snprintf(value, sizeof value, "%d %d %d", (int)figures.x, (int)figures.y, (int)figures.z);
    oapiWriteScenario_string(scn, const_cast<char*>(kCarriesKey), value);
}

// Takes "KOVI_CARRIES <age> <pulse> <weight>" and puts the "K-Ov" point back.
int Kovi::LoadCarriedFigures(const char* line) {
    const char* value = ValueOfKey(line, kCarriesKey);
    if (!value) return 0;
    int age = 0, pulse = 0, weight = 0;
    if (sscanf(value, "%d %d %d", &age, &pulse, &weight) != 3 || entryPoint) return 1;
    const VECTOR3 figures = {(double)age, (double)pulse, (double)weight};
    entryPoint = CreateAttachment(true, figures, kZero, kZero, kEntryPointId);
    return 1;
}

void Kovi::clbkPostCreation() {
    if (role == kKoviPerson && !identityFromScenario) ReadIdentityFile();
}

// The hand-over record counts only when it names this very person: an older
// record of somebody else gives no identity rather than a wrong one.
void Kovi::ReadIdentityFile() {
    KoviRecord record;
    if (!ReadKoviRecord(kKoviRecordFile, record) || !KoviRecordNames(record, GetName())) return;
    snprintf(identity.name, sizeof identity.name, "%s", record.name);
    identity.age = record.age;
    identity.pulse = record.pulse;
    identity.weight = record.weight;
    identity.known = 1;
}

// The "K-Ov" point comes last among the parent points: a ship's airlock
// takes the person in from then on.
void Kovi::AskToGoIn() {
    if (wantsIn || !identity.known) return;
    const VECTOR3 figures = {(double)identity.age, (double)identity.pulse, (double)identity.weight};
    entryPoint = CreateAttachment(true, figures, kZero, kZero, kEntryPointId);
    wantsIn = 1;
}

int Kovi::clbkConsumeBufferedKey(DWORD key, bool down, char*) {
    if (!down || role != kKoviPerson || key != OAPI_KEY_E) return 0;
    AskToGoIn();
    return 1;
}

void Kovi::clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) {
    if (role != kKoviPerson) {
        VESSEL2::clbkDrawHUD(mode, hps, hDC);
        return;
    }
    const char* state = wantsIn          ? "waiting to go in"
                        : identity.known ? "on foot - press E to go in"
                                         : "on foot - no person record, cannot go in";
    const char* name = GetName() ? GetName() : "";
    char line[160];
    int length = snprintf(line, sizeof line, "%s %s", name, state);
    if (length < 0) return;
    if (length >= (int)sizeof line) length = (int)sizeof line - 1;
    TextOutA(hDC, 0, 0, line, length);
}
