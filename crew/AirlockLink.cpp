// Set-up and publication of the airlock link, and the docked-ship queries.
// Spawning and the intake scan live with the EVA and intake code.
#include "crew/AirlockLink.h"

#include "crew/CrewAddon.h"

#include <string.h>

// Zero-initialised static storage: a record holds no vessel and no attachment until InitLink and
// DefineAirlockShape have run on it.
AirlockLink AirlockLinkTable[kAirlockLinkCount];
int32_t nextLinkIndex = 0;

namespace {

// The nine published values of the link's current fields.
void EncodeLink(const AirlockLink& link, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) {
    LinkPoint point;
    memcpy(point.box, link.airlockBox, sizeof point.box);
    point.airlockState = link.airlockState;
    point.auxValue = link.auxValue;
    point.freeSeats = link.freeSeats;
    EncodeLinkPoint(point, pos, dir, rot);
}

// The rot vector of the docked ship's first "Kovi" child point; false when there is none.
bool ReadDockedLinkRot(const AirlockLink& link, int port, VECTOR3& rot) {
    // The own link must be published first: before DefineAirlockShape has created the attachment,
    // the docked-ship queries fail even with a ship in the port.
    if (!link.attachment || !link.vessel) return false;
    DOCKHANDLE dock = link.vessel->GetDockHandle((UINT)port);
    if (!dock) return false;
    OBJHANDLE docked = link.vessel->GetDockStatus(dock);
    if (!docked) return false;
    VESSEL* other = oapiGetVesselInterface(docked);
    ATTACHMENTHANDLE point = other ? LinkPointOf(*other) : nullptr;
    if (!point) return false;
    // The host call fills all three vectors, but the box in pos and dir is dropped: the callers
    // need only rot.
    VECTOR3 pos, dir;
    other->GetAttachmentParams(point, pos, dir, rot);
    return true;
}

} // namespace

// Compares the handle with the host's list and never looks behind it, so a handle kept from a
// deleted vessel can be tested here.
bool VesselExists(OBJHANDLE vessel) {
    if (!vessel) return false;
    DWORD vessels = oapiGetVesselCount();
    for (DWORD i = 0; i < vessels; ++i) {
        if (oapiGetVesselByIndex((int)i) == vessel) return true;
    }
    return false;
}

int AirlockLink::InitLink(OBJHANDLE handle) {
    // Drawn before the memset and stored after it, or it would be wiped. A start of 0.1 against
    // the 0.25 s interval leaves about 0.15 s to the first scan. The memset clears owner too, so
    // that has to be set after this call.
    double timer = oapiRand();
    memset(this, 0, sizeof *this);
    scanTimer = timer;
    vesselHandle = handle;
    deleteOnEntry = 1;
    enteredWeight = 60;
    auxValue = 1000;
    // Until SetFreeSeats succeeds the ship counts as having room, since the scan treats only a
    // figure below 1 as full.
    freeSeats = 1000;
    if (CheckCrewAddon() < 1) return kCrewAddonAbsent;
    if (!handle) return -1;
    vessel = oapiGetVesselInterface(handle);
    return vessel ? 1 : -1;
}

int AirlockLink::DefineAirlockShape(int state, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    if (xMax < xMin || yMax < yMin || zMax < zMin) return -1;
    if ((state != 0 && state != 1) || !vessel) return -1;
    airlockState = state;
    const float box[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    memcpy(airlockBox, box, sizeof airlockBox);
    airlockDefined = 1;
    // A repeated call reshapes the existing point, so a vessel gets one link point per record.
    if (attachment) {
        Publish();
        return 1;
    }
    VECTOR3 pos, dir, rot;
    EncodeLink(*this, pos, dir, rot);
    attachment = vessel->CreateAttachment(false, pos, dir, rot, kLinkPointId, false);
    if (attachment) {
        const VECTOR3 zero = {0, 0, 0};
        receipt = vessel->CreateAttachment(false, zero, zero, zero, kReceiptPointId, false);
    }
    return 1;
}

void AirlockLink::NoteReceipt(int32_t mark) {
    if (mark == 0) return; // another author's record: nothing to tell its sender
    // Shifts from the old end so that no mark is overwritten before it is copied: 7, 5, 3 with a
    // new mark 9 becomes 9, 7, 5.
    for (int i = kReceiptMarks - 1; i > 0; --i)
        receipts[i] = receipts[i - 1];
    receipts[0] = mark;
    if (!receipt || !vessel) return;
    const VECTOR3 marks = {(double)receipts[0], (double)receipts[1], (double)receipts[2]};
    const VECTOR3 zero = {0, 0, 0};
    vessel->SetAttachmentParams(receipt, marks, zero, zero);
}

int AirlockLink::Publish() {
    if (!attachment || !vessel) return -1;
    VECTOR3 pos, dir, rot;
    EncodeLink(*this, pos, dir, rot);
    vessel->SetAttachmentParams(attachment, pos, dir, rot);
    return 1;
}

int AirlockLink::SetAirlockState(int state) {
    // An unchanged state succeeds without publishing, even before the attachment exists.
    if (state == airlockState) return 1;
    if ((state != 0 && state != 1) || !attachment || !vessel) return -1;
    airlockState = state;
    return Publish();
}

int AirlockLink::SetAuxValue(int value) {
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

// Stays on this record and is not published. The scan deletes only on exactly 1; with another
// value the vessel waits in keptVessel.
int AirlockLink::SetDeleteOnEntry(int value) {
    if (airlockDefined != 1) return -1;
    deleteOnEntry = value;
    return 1;
}

void AirlockLink::SetEjectFlag(int value) { ejectFlag = value; }

void AirlockLink::SetForceEva(int value) { forceEva = value; }

int AirlockLink::GetDockedFreeSeats(int port) const {
    VECTOR3 rot;
    return ReadDockedLinkRot(*this, port, rot) ? TruncateAttachmentFigure(rot.z) : -1;
}

int AirlockLink::GetDockedAuxValue(int port) const {
    VECTOR3 rot;
    return ReadDockedLinkRot(*this, port, rot) ? TruncateAttachmentFigure(rot.y) : -1;
}
