/*
 * Turns crew key presses and the results of each airlock intake into one line of HUD text, written
 * over the vessel's message buffer. The key handler sends 1 and 2 to the slot selection, S to the
 * status text, and E and ESC to the crew manager, whose result codes are looked up in two refusal
 * tables. The selected slot belongs to the caller: the selection keys move it, and a successful
 * departure sets it back to 0. The intake report runs separately from the keys and leaves the
 * buffer alone when there is nothing to tell, so an earlier text stays visible.
 */
#include "crew/CrewConsole.h"

#include <stdio.h>

namespace {

// An array type rather than a pointer: passed by reference it keeps its length, so sizeof message
// in the helpers is the full 1024 and not the size of a pointer.
typedef char Message[kCrewMessageSize];

constexpr const char* kSelectTail = "Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject";
constexpr const char* kNoOneToSelect = "Sorry no one aboard unable to select";
constexpr const char* kNoSuchCrew = "Error, no crew by this name in ship";
// The 100 is written out here and in two more texts below; a change of kAirlockLinkCount has to be
// carried into them by hand.
constexpr const char* kNoLinkRecord = "Error, all 100 crew links of this module are in use, unable to move crew";
// CREW_ADDON_SOURCE has to stay a macro for this: the compiler joins adjacent string literals,
// which it cannot do with a constexpr pointer.
constexpr const char* kCrewAddonError = "Misc error with KOVI See " CREW_ADDON_SOURCE " to install it again";
constexpr const char* kFolderNotWritable = "Error, an exchange file of the config folder cannot be written (full, "
                                           "read-only, or no file there), nobody left the ship";

// Keys 1 and 2: step the selection by `step` within the roster and show it.
void SelectCrew(const CrewManager& crew, Message& message, int32_t& selectedSlot, int step) {
    // With nobody aboard the selection is left as it is and the slot lookups below are never
    // reached.
    int count = crew.GetCrewCount();
    if (count == 0) {
        snprintf(message, sizeof message, "%s", kNoOneToSelect);
        return;
    }
    // The selection stops at both ends instead of wrapping: with three aboard, key 1 goes from 0
    // to 1 to 2 and then stays at 2. The text is written again even when the slot did not move.
    if (step > 0 && selectedSlot < count - 1) ++selectedSlot;
    if (step < 0 && selectedSlot > 0) --selectedSlot;
    // Key 1's text has two spaces after the slot number, key 2's one.
    const char* gap = step > 0 ? "  " : " ";
    snprintf(message, sizeof message, "Slot %i%s%s \"%s\" aged %i %s", (int)selectedSlot, gap,
             crew.GetMiscIdBySlot(selectedSlot), crew.GetNameBySlot(selectedSlot), crew.GetAgeBySlot(selectedSlot),
             kSelectTail);
}

void ShowStatus(const CrewManager& crew, Message& message, const char* vesselName, int seatsShown) {
    int count = crew.GetCrewCount();
    // A manager that got no link keeps its crew as held lines, not in the roster, so the people
    // are counted from the held lines that still parse as a crew value.
    if (crew.initRefusal == kInitNoFreeLink && !crew.Ready()) {
        // The crew lines are kept and saved back, but nobody can move.
        snprintf(message, sizeof message, "%i souls aboard ship %s, all 100 crew links of this module are in use",
                 crew.HeldPeople(), vesselName ? vesselName : "");
        return;
    }
    // Free seats come from the caller's figure, not from the manager's own limit: 5 seats shown
    // with 2 aboard gives 3.
    snprintf(message, sizeof message, "%i souls aboard ship %s, %i seats available", count,
             vesselName ? vesselName : "", seatsShown - count);
}

// What a refusal of the E key or ESC says; a result without a text leaves
// the message alone.
struct RefusalText {
    int result;
    const char* text;
};

// Searched from the top by result code, so the order of rows matters only if a code appears twice.
// The kEvaTransferPending row is reached through ShowWaitingTransfer, because SendOut diverts that
// code before its own lookup.
const RefusalText kSendOutRefusals[] = {
    {kEvaNobodyAboard, "Error, no one on board, unable to EVA"},
    {kEvaAirlockClosed, "Error, airlock is closed, unable to EVA"},
    {kEvaDockedAirlockClosed, "Error, docked ship's airlock is closed, unable to transfer"},
    {kEvaDockedShipFull, "Error, docked ship is already full transfer failed"},
    {kEvaNoSuchMember, kNoSuchCrew},
    {kEvaDockedNoKovi, "Error, docked ship do not use Kovi 1.5, ask author to add it See " CREW_ADDON_SOURCE},
    {kEvaNotReady, kCrewAddonError},
    {kEvaTransferPending, "Error, an earlier transfer is still waiting to be taken in, transfer failed"},
    {kEvaCarrierNameTooLong, "Error, docked ship's name is too long for a transfer"},
    {kEvaCarrierNameInUse, "Error, a transfer carrier for the docked ship still exists, transfer failed"},
    {kEvaNoLinkRecord, kNoLinkRecord},
    {kEvaDockedNoLinkRecord, "Error, all 100 crew links of the docked ship's module are in use, transfer failed"},
    {kEvaFolderNotWritable, kFolderNotWritable},
};

// A table of its own because the same code needs other words here: kEvaNobodyAboard speaks of
// ejecting, not of EVA. Ejection has no rows for airlock or docking refusals.
const RefusalText kEjectRefusals[] = {
    {kEvaNobodyAboard, "Error, no one on board, unable to eject"},
    {kEvaNoSuchMember, kNoSuchCrew},
    {kEvaNotReady, kCrewAddonError},
    {kEvaNoLinkRecord, kNoLinkRecord},
    {kEvaFolderNotWritable, kFolderNotWritable},
};

// N is deduced from the table passed in, so a row can be added without keeping a count anywhere.
template <int N> void ShowRefusal(const RefusalText (&table)[N], int result, Message& message) {
    for (const RefusalText& refusal : table) {
        if (refusal.result != result) continue;
        snprintf(message, sizeof message, "%s", refusal.text);
        return;
    }
}

// A transfer refused for one that waits: the ship its carrier waits for, and
// where. The carrier is resolved within seconds of simulated time.
void ShowWaitingTransfer(Message& message) {
    char addressee[kCrewVesselNameSize], place[kHostNameChars];
    // The two buffers are read only after a true result; otherwise the general text for a pending
    // transfer is shown, without ship or place.
    if (!WaitingCarrier(addressee, place)) {
        ShowRefusal(kSendOutRefusals, kEvaTransferPending, message);
        return;
    }
    snprintf(message, sizeof message,
             "Error, a transfer to %s near %s is still waiting to be taken in, transfer failed", addressee, place);
}

// Key E: EVA or transfer of the selected member.
void SendOut(CrewManager& crew, Message& message, int32_t& selectedSlot) {
    int result = crew.EvaOrTransfer(crew.GetNameBySlot(selectedSlot));
    if (result == kEvaTransferPending) {
        ShowWaitingTransfer(message);
        return;
    }
    // Both successes share the reset below but differ in text. The name comes from
    // GetLastLeftName, since the slot no longer stands for the person who has gone.
    if (result == kEvaDone || result == kTransferDone) {
        if (result == kEvaDone)
            snprintf(message, sizeof message, "EVA OK - %s left the ship", crew.GetLastLeftName());
        else
            snprintf(message, sizeof message, "Transfer to docked ship Ok - %s transfered", crew.GetLastLeftName());
        // Back to the first slot, because the old index may now lie past the end: if the last of
        // three leaves from slot 2, the highest slot left is 1.
        selectedSlot = 0;
        return;
    }
    ShowRefusal(kSendOutRefusals, result, message);
}

// ESC: eject the selected member.
void Eject(CrewManager& crew, Message& message, int32_t& selectedSlot) {
    // Ejection reports success with kEvaDone too; there is no separate code for it.
    int result = crew.EjectMember(crew.GetNameBySlot(selectedSlot));
    if (result == kEvaDone) {
        snprintf(message, sizeof message, "EJECT OK - %s was ejected", crew.GetLastLeftName());
        selectedSlot = 0;
        return;
    }
    ShowRefusal(kEjectRefusals, result, message);
}

} // namespace

int HandleCrewKey(CrewManager& crew, char (&message)[kCrewMessageSize], int32_t& selectedSlot, DWORD key, bool down,
                  const char* vesselName, int seatsShown) {
    // Key releases are turned away before the switch, so one press acts once. A 1 is returned for
    // a crew key even when the action was refused, as the refusal text is the answer to it.
    if (!down) return 0;
    switch (key) {
    case OAPI_KEY_1:
        SelectCrew(crew, message, selectedSlot, +1);
        return 1;
    case OAPI_KEY_2:
        SelectCrew(crew, message, selectedSlot, -1);
        return 1;
    case OAPI_KEY_S:
        ShowStatus(crew, message, vesselName, seatsShown);
        return 1;
    case OAPI_KEY_E:
        SendOut(crew, message, selectedSlot);
        return 1;
    case OAPI_KEY_ESCAPE:
        Eject(crew, message, selectedSlot);
        return 1;
    default:
        return 0;
    }
}

namespace {

// Lines of the load that were held as they stand, or dropped for want of room.
void ReportHeldLines(CrewManager& crew, Message& message) {
    // A line refused by a ready manager raises the refused count even if there was no room to hold
    // it, so dropped lines are part of that count: 5 refused with 2 dropped reads as 3 kept.
    int refused = crew.unreportedRefusedLines, dropped = crew.droppedLines;
    const char* were = dropped == 1 ? "was" : "were";
    // Reached with dropped lines alone, as when a manager that is not ready runs out of held-line
    // room: it holds crew lines without counting them as refused.
    if (refused == 0)
        snprintf(message, sizeof message, "%i crew %s %s dropped: a ship keeps at most %i lines it cannot read",
                 dropped, dropped == 1 ? "line" : "lines", were, kMaxCrew);
    else if (dropped > 0)
        snprintf(message, sizeof message,
                 "%i crew lines were not understood or found no seat; %i are kept as they stand, %i %s dropped (a "
                 "ship keeps at most %i)",
                 refused, refused - dropped, dropped, were, kMaxCrew);
    else if (refused == 1)
        snprintf(message, sizeof message, "1 crew line was not understood or found no seat; it is kept as it stands");
    else
        snprintf(message, sizeof message,
                 "%i crew lines were not understood or found no seat; they are kept as they stand", refused);
    // Clearing both counts is what makes this a single report; otherwise it would be written again
    // at every quiet step.
    crew.unreportedRefusedLines = 0;
    crew.droppedLines = 0;
}

} // namespace

void ReportCrewIntake(CrewManager& crew, char (&message)[kCrewMessageSize]) {
    // The intake runs first and on every call, whatever text is chosen afterwards.
    int result = crew.ProcessIntake();
    // A fault of an exchange file takes the message for this step, ahead of the intake's result
    // and the held lines.
    if (const char* fault = TakeExchangeFileFault()) {
        snprintf(message, kCrewMessageSize, "Error, %s is not a regular file: people cannot pass through it", fault);
        return;
    }
    // Once after a load, at a step that has nothing else to report.
    bool quiet = result == kIntakeNothing || result == kIntakeNotReady;
    // Not ready counts as quiet because such a manager also holds and drops lines. At a busy step
    // the counts stay as they are and wait for a later call.
    if (quiet && (crew.unreportedRefusedLines > 0 || crew.droppedLines > 0)) {
        ReportHeldLines(crew, message);
        return;
    }
    // These outcomes concern people in transit, so their names are read from the transit outcome
    // fields, not looked up in the roster. In the carrier-removed case outcomePeer names the
    // carrier itself.
    switch (result) {
    case kIntakeTransferReturned:
        snprintf(message, kCrewMessageSize, "Transfer to %s failed - %s is back aboard", crew.transits.outcomePeer,
                 crew.transits.outcomeName);
        return;
    case kIntakeTransferOnFoot:
        snprintf(message, kCrewMessageSize, "Transfer to %s failed, no seat left - %s is on foot beside our ship",
                 crew.transits.outcomePeer, crew.transits.outcomeName);
        return;
    case kIntakeStrandedOnFoot:
        snprintf(message, kCrewMessageSize, "%s was stranded in %s - now on foot beside our ship",
                 crew.transits.outcomeName, crew.transits.outcomePeer);
        return;
    case kIntakeStrandedWhereItStood:
        snprintf(message, kCrewMessageSize, "%s was stranded in %s - now on foot where it stood",
                 crew.transits.outcomeName, crew.transits.outcomePeer);
        return;
    case kIntakeStrandedAboard:
        snprintf(message, kCrewMessageSize, "%s was stranded in %s - now aboard our ship", crew.transits.outcomeName,
                 crew.transits.outcomePeer);
        return;
    case kIntakeCarrierRemoved:
        snprintf(message, kCrewMessageSize, "Transfer carrier %s held nobody known and was removed",
                 crew.transits.outcomePeer);
        return;
    default:
        break;
    }
    // Any other result, such as nothing to report, must leave the message untouched, or the text
    // of the last key press would vanish at the next step.
    if (result != kIntakeEntered && result != kIntakeTransferred) return;
    const char* name = crew.GetLastEnteredName();
    const char* miscId = crew.GetMiscIdByName(name);
    // The lookup by name can give null, which must not reach the %s below.
    if (!miscId) miscId = "";
    int age = crew.GetAgeByName(name);
    if (result == kIntakeEntered)
        snprintf(message, kCrewMessageSize, "%s \"%s\" aged %i entered into our ship", miscId, name, age);
    else
        snprintf(message, kCrewMessageSize, "%s \"%s\" aged %i was transfered to our ship", miscId, name, age);
}
