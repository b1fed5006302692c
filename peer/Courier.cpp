/*
 * Joins one vessel to the crew library: the host's callbacks pass scenario lines, frames and key
 * presses to crew, and the outcome comes back as text in message, which the HUD callback draws.
 * selectedSlot is the cursor into the roster, moved by keys 1 and 2 and read by TransferKey.
 * clbkSetClassCaps must come before the other callbacks, since it gives crew its ship handle,
 * airlock, exit position and seat count.
 */
#include "peer/Courier.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr double kSize = 5.0;
constexpr double kEmptyMass = 1800.0;
// Where the crew add-on is had, in the refusals that send the player there.
#define COURIER_ADDON_SOURCE "the crew add-on's download page"

} // namespace

Courier::Courier(OBJHANDLE hVessel, int flightModel) : VESSEL2(hVessel, flightModel), crew(), selectedSlot(0) {
    // clbkDrawHUD runs strlen on this buffer, so it has to be terminated before the first draw.
    message[0] = '\0';
}

void Courier::clbkSetClassCaps(FILEHANDLE) {
    SetSize(kSize);
    SetEmptyMass(kEmptyMass);
    SetCameraOffset({0, 1.5, 1});
    SetDockParams({0, 0, 3}, {0, 0, 1}, {0, 1, 0});
    SetTouchdownPoints({0, 0, 2}, {-1.5, 0, -2}, {1.5, 0, -2});
    const float* box = kCourierAirlockBox;
    // The order matters: DefineAirlock refuses until Init has succeeded, and the two setters after
    // it refuse while the manager is not ready.
    crew.Init(GetHandle());
    crew.DefineAirlock(1, box[0], box[1], box[2], box[3], box[4], box[5]);
    crew.SetEvaPlacement(kCourierEvaPosition, {0, 0, 0});
    crew.SetMaxSeats(kCourierSeats);
    selectedSlot = 0;
    message[0] = '\0';
}

void Courier::clbkSaveState(FILEHANDLE scn) {
    SaveDefaultState(scn);
    crew.SaveCrewLines(scn);
}

void Courier::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
        // The crew library sees a line first. What it does not accept, including a crew line with
        // a bad field or one that finds the ship full, goes on to the host's default parser.
        if (crew.LoadCrewLine(line) != 1) ParseScenarioLineEx(line, status);
    }
}

void Courier::clbkPostStep(double, double, double) {
    const int r = crew.ProcessIntake();
    // Zero or a negative result means nobody came in, and the last message stays on the HUD.
    if (r != 1 && r != 2) return;
    // The lookup works by name because ProcessIntake has already tried to add the arrival to the
    // roster; it can return null, hence the fallback below.
    const char* miscId = crew.GetMiscIdByName(crew.lastEnteredName);
    if (snprintf(message, sizeof message,
                 r == 1 ? "%s \"%s\" aged %i entered into our ship" : "%s \"%s\" aged %i was transfered to our ship",
                 miscId ? miscId : "", crew.lastEnteredName, crew.GetAgeByName(crew.lastEnteredName)) < 0)
        message[0] = '\0';
}

void Courier::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC hDC) { TextOutA(hDC, 0, 0, message, (int)strlen(message)); }

void Courier::SelectionMessage(bool next) {
    if (snprintf(
            message, sizeof message,
            next ? "Slot %i  %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject"
                 : "Slot %i %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject",
            selectedSlot, crew.GetMiscIdBySlot(selectedSlot), crew.GetNameBySlot(selectedSlot),
            crew.GetAgeBySlot(selectedSlot)) < 0)
        message[0] = '\0';
}

void Courier::TransferKey() {
    const int r = crew.EvaOrTransfer(crew.GetNameBySlot(selectedSlot));
    int written = 0;
    switch (r) {
    case 1:
        written = snprintf(message, sizeof message, "EVA OK - %s left the ship", crew.lastLeftName);
        // RemoveMember moves the last member into the freed slot, so the old index may name
        // someone else or lie past the end.
        selectedSlot = 0;
        break;
    case 2:
        written = snprintf(message, sizeof message, "Transfer to docked ship Ok - %s transfered", crew.lastLeftName);
        selectedSlot = 0;
        break;
    case 0:
        written = snprintf(message, sizeof message, "Error, no one on board, unable to EVA");
        break;
    case -1:
        written = snprintf(message, sizeof message, "Error, airlock is closed, unable to EVA");
        break;
    case -2:
        written = snprintf(message, sizeof message, "Error, docked ship's airlock is closed, unable to transfer");
        break;
    case -3:
        written = snprintf(message, sizeof message, "Error, docked ship is already full transfer failed");
        break;
    case -4:
        written = snprintf(message, sizeof message, "Error, no crew by this name in ship");
        break;
    case -5:
        written = snprintf(message, sizeof message,
                           "Error, docked ship do not use Kovi 1.5, ask author to add it See " COURIER_ADDON_SOURCE);
        break;
    case -6:
        written =
            snprintf(message, sizeof message, "Misc error with KOVI See " COURIER_ADDON_SOURCE " to install it again");
        break;
    default:
        break;
    }
    // A code without a case leaves written at 0 and so keeps the old message; a failed format
    // clears it.
    if (written < 0) message[0] = '\0';
}

// Returning 1 marks the key as consumed, and 0 leaves it to the host. Releases are ignored, so one
// press acts once.
int Courier::clbkConsumeBufferedKey(DWORD key, bool down, char*) {
    if (!down) return 0;
    switch (key) {
    case OAPI_KEY_1:
    case OAPI_KEY_2: {
        const int count = crew.GetCrewCount();
        if (count == 0) {
            snprintf(message, sizeof message, "Sorry no one aboard unable to select");
            return 1;
        }
        if (key == OAPI_KEY_1) {
            // The cursor stops at the ends instead of wrapping: with 3 aboard the slots are 0 to
            // 2, and key 1 at slot 2 shows slot 2 again.
            if (selectedSlot < count - 1) ++selectedSlot;
            SelectionMessage(true);
        } else {
            if (selectedSlot > 0) --selectedSlot;
            SelectionMessage(false);
        }
        return 1;
    }
    case OAPI_KEY_S:
        if (snprintf(message, sizeof message, "%i souls aboard ship %s, %i seats available", crew.GetCrewCount(),
                     GetName(), crew.maxSeats - crew.GetCrewCount()) < 0)
            message[0] = '\0';
        return 1;
    case OAPI_KEY_E:
        TransferKey();
        return 1;
    case OAPI_KEY_O: {
        const int open = crew.GetAirlockDoor();
        if (open < 0) return 1;
        crew.SetAirlockDoor(open == 1 ? 0 : 1);
        // The door is read back after the switch, so the text gives the link's real state and not
        // the requested one.
        snprintf(message, sizeof message, "%s", crew.GetAirlockDoor() == 1 ? "Airlock open" : "Airlock closed");
        return 1;
    }
    default:
        return 0;
    }
}
