// Set-up and publication of the airlock link, and the docked-ship queries.
// Spawning and the intake scan live with the EVA and intake code.
#include "crew/AirlockLink.h"

#include "crew/CrewAddon.h"

#include <string.h>

AirlockLink AirlockLinkTable[kAirlockLinkCount];
int32_t nextLinkIndex = 0;

namespace {

// Ids are compared whole and case-sensitively. Changing either string cuts this module off from
// vessels that still publish the other spelling.
constexpr const char* kLinkAttachmentId = "Kovi";
constexpr const char* kEntryPointId = "K-Ov";

bool IsLinkAttachmentId(const char* id) { return id && strcmp(id, kLinkAttachmentId) == 0; }

// The nine published values: box in pos and dir, state, aux value and free seats in rot.
void EncodeLink(const AirlockLink& link, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) {
    // The box is split in array order, not by axis: pos carries xMin, xMax, yMin and dir carries
    // yMax, zMin, zMax. A reader on another vessel has to unpack it in the same order.
    const float* box = link.airlockBox;
    pos = VECTOR3{(double)box[0], (double)box[1], (double)box[2]};
    dir = VECTOR3{(double)box[3], (double)box[4], (double)box[5]};
    rot = VECTOR3{(double)link.airlockState, (double)link.auxValue, (double)link.freeSeats};
}

// The vessel's first "Kovi" child point, or null.
ATTACHMENTHANDLE LinkPointOf(VESSEL& vessel) {
    DWORD points = vessel.AttachmentCount(false);
    for (DWORD i = 0; i < points; ++i) {
        ATTACHMENTHANDLE point = vessel.GetAttachmentHandle(false, i);
        if (point && IsLinkAttachmentId(vessel.GetAttachmentId(point))) return point;
    }
    return nullptr;
}

// The rot vector of the docked ship's first "Kovi" child point; false when there is none.
bool ReadDockedLinkRot(const AirlockLink& link, int port, VECTOR3& rot) {
    // The own link must have its attachment before it can ask about others, so these queries fail
    // until DefineAirlockShape has created it. On a false return rot is left unset, and callers
    // must not read it.
    if (!link.attachment || !link.vessel) return false;
    DOCKHANDLE dock = link.vessel->GetDockHandle((UINT)port);
    if (!dock) return false;
    OBJHANDLE docked = link.vessel->GetDockStatus(dock);
    if (!docked) return false;
    VESSEL* other = oapiGetVesselInterface(docked);
    ATTACHMENTHANDLE point = other ? LinkPointOf(*other) : nullptr;
    if (!point) return false;
    VECTOR3 pos, dir;
    other->GetAttachmentParams(point, pos, dir, rot);
    return true;
}

} // namespace

bool PublishesLink(OBJHANDLE vessel) {
    VESSEL* ship = vessel ? oapiGetVesselInterface(vessel) : nullptr;
    return ship && LinkPointOf(*ship);
}

int TruncateAttachmentFigure(double value) {
    // NaN is tested first because it compares false against both bounds and would reach the cast,
    // where converting it to int is undefined. The bounds protect the cast in the same way: 3e9
    // gives 2147483647, while 3.9 gives 3 and -3.9 gives -3.
    if (value != value) return -1;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return (-2147483647 - 1);
    return (int)value;
}

bool VesselExists(OBJHANDLE vessel) {
    if (!vessel) return false;
    DWORD vessels = oapiGetVesselCount();
    for (DWORD i = 0; i < vessels; ++i) {
        // The handle is only compared, not used to reach the vessel, so a handle kept from a
        // vessel that has since been deleted can be passed in.
        if (oapiGetVesselByIndex((int)i) == vessel) return true;
    }
    return false;
}

bool ReadEntryFigures(const VESSEL& crewVessel, int32_t (&figures)[3]) {
    return ReadEntryFigures(crewVessel, crewVessel.AttachmentCount(true), figures);
}

bool ReadEntryFigures(const VESSEL& crewVessel, DWORD points, int32_t (&figures)[3]) {
    // points is unsigned, so without this exit points - 1 would wrap to a huge index. With 3
    // parent points, index 2 is read. Each false return leaves figures untouched.
    if (points == 0) return false;
    ATTACHMENTHANDLE point = crewVessel.GetAttachmentHandle(true, points - 1);
    const char* id = point ? crewVessel.GetAttachmentId(point) : nullptr;
    if (!id || strcmp(id, kEntryPointId) != 0) return false;
    VECTOR3 pos, dir, rot;
    crewVessel.GetAttachmentParams(point, pos, dir, rot);
    figures[0] = TruncateAttachmentFigure(pos.x);
    figures[1] = TruncateAttachmentFigure(pos.y);
    figures[2] = TruncateAttachmentFigure(pos.z);
    return true;
}

int AirlockLink::InitLink(OBJHANDLE handle) {
    double timer = oapiRand();
    // Wipes the whole record, owner and attachment included, so whatever a caller wants to keep in
    // it has to be set after this call. The non-zero defaults follow for the same reason.
    memset(this, 0, sizeof *this);
    scanTimer = timer;
    vesselHandle = handle;
    deleteOnEntry = 1;
    enteredWeight = 60;
    auxValue = 1000;
    freeSeats = 1000;
    // Leaves with vessel still null, which makes DefineAirlockShape refuse later, so a link
    // without the add-on publishes nothing.
    if (CheckCrewAddon() < 1) return kCrewAddonAbsent;
    if (!handle) return -1;
    vessel = oapiGetVesselInterface(handle);
    return vessel ? 1 : -1;
}

int AirlockLink::DefineAirlockShape(int state, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    // Equal limits pass, so a box may be flat. Both checks come before the first write, so a
    // refused call keeps the earlier shape and state.
    if (xMax < xMin || yMax < yMin || zMax < zMin) return -1;
    if ((state != 0 && state != 1) || !vessel) return -1;
    airlockState = state;
    const float box[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    memcpy(airlockBox, box, sizeof airlockBox);
    airlockDefined = 1;
    // A repeated call moves new values onto the existing attachment, so the vessel does not gain a
    // second "Kovi" point. The first call creates the point with the values already encoded.
    if (attachment) {
        Publish();
        return 1;
    }
    VECTOR3 pos, dir, rot;
    EncodeLink(*this, pos, dir, rot);
    attachment = vessel->CreateAttachment(false, pos, dir, rot, kLinkAttachmentId, false);
    return 1;
}

int AirlockLink::Publish() {
    if (!attachment || !vessel) return -1;
    VECTOR3 pos, dir, rot;
    EncodeLink(*this, pos, dir, rot);
    vessel->SetAttachmentParams(attachment, pos, dir, rot);
    return 1;
}

int AirlockLink::SetAirlockState(int state) {
    // Tested first, so asking for the current state succeeds without publishing, even before an
    // attachment exists: on a freshly initialised link 0 returns 1, but 1 returns -1.
    if (state == airlockState) return 1;
    if ((state != 0 && state != 1) || !attachment || !vessel) return -1;
    airlockState = state;
    return Publish();
}

int AirlockLink::SetAuxValue(int value) {
    // Checked before the field is written, so a refused call cannot leave the record holding a
    // value that was not published. SetFreeSeats keeps the same order.
    if (!attachment || !vessel) return -1;
    auxValue = value;
    return Publish();
}

int AirlockLink::SetFreeSeats(int seats) {
    if (!attachment || !vessel) return -1;
    freeSeats = seats;
    return Publish();
}

int AirlockLink::GetAirlockState() const { return (attachment && vessel) ? airlockState : -1; }

int AirlockLink::SetDeleteOnEntry(int value) {
    // Refused until DefineAirlockShape has succeeded; set-up code must define the shape first.
    // Until then InitLink's default of 1 stands.
    if (airlockDefined != 1) return -1;
    deleteOnEntry = value;
    return 1;
}

void AirlockLink::SetEjectFlag(int value) { ejectFlag = value; }

void AirlockLink::SetForceEva(int value) { forceEva = value; }

int AirlockLink::GetDockedFreeSeats(int port) const {
    VECTOR3 rot;
    // The evaluation order matters: rot.z is read only after ReadDockedLinkRot has filled rot. A
    // published -1 or NaN looks the same to the caller as having no docked link.
    return ReadDockedLinkRot(*this, port, rot) ? TruncateAttachmentFigure(rot.z) : -1;
}

int AirlockLink::GetDockedAuxValue(int port) const {
    VECTOR3 rot;
    return ReadDockedLinkRot(*this, port, rot) ? TruncateAttachmentFigure(rot.y) : -1;
}
