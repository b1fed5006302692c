/*
 * Draws the passenger boarding page of a cockpit display and turns its button or key into pairing
 * a ship with a gate tower. A press passes from the button filter to the key handler, which
 * toggles the vessel's entry in the pair registry; each redraw then reads the state afresh. Towers
 * and ships get different pages, and drawing a ship's page can itself end a pair. The button
 * filter and the blinking text share one time stamp, so a press also restarts the blink interval.
 */
#include "boarding/PaxMfd.h"

#include "boarding/GateLocator.h"
#include "boarding/PairRegistry.h"

#include <new>
#include <stdio.h>
#include <string.h>

int PaxModeId = 0;

namespace {

const int kColumns = 35;
const int kRows = 28;
const int kTextSize = 36; // one grid row and its terminator
const double kDebounceTime = 0.2;
const double kBlinkTime = 0.5;
const COLORREF kWhite = 0xFFFFFF;
// A COLORREF holds blue, green and red from the high byte down, so this is full green and red.
const COLORREF kYellow = 0x00FFFF;

const MFDBUTTONMENU kButtonMenu[kPaxButtonCount] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {"Passenger boarding", 0, 'P'},
};

char paxLabel[] = "PAX";
char emptyLabel[] = "";

// Fixed texts of the page, drawn as they stand (never upper-cased). The
// longest is wider than a grid row and is cut by the display's edge.
char welcomeTowerText[] = "WELCOME AT TOWER OF";
char noPaxText[] = "No PAX";
char noServiceText[] = "NO SERVICE";
char readyText[] = "Ready for PAX";
char pressAgainText[] = "Press PAX again after boarding completed";
char pressPaxText[] = "Press PAX for passenger operations";
char noTowerText[] = "NO TOWER AT THIS BASE";

// Copies at most size - 1 characters and always terminates.
void CopyText(char* out, size_t size, const char* text) {
    // Null text gives an empty string. The size must be at least 1, since the terminator is
    // written even then.
    size_t n = 0;
    if (text) {
        for (; n + 1 < size && text[n] != '\0'; ++n)
            out[n] = text[n];
    }
    out[n] = '\0';
}

} // namespace

int PaxMsgProc(UINT msg, UINT, WPARAM wparam, LPARAM lparam) {
    if (msg != OAPI_MSG_MFD_OPENED) return 0;
    // The low word is the width and the next the height: 0x01000140 gives 320 by 256.
    DWORD width = static_cast<DWORD>(wparam & 0xFFFFu);
    DWORD height = static_cast<DWORD>((wparam >> 16) & 0xFFFFu);
    VESSEL* vessel = reinterpret_cast<VESSEL*>(static_cast<intptr_t>(lparam));
    // A failed allocation yields null and so returns 0, as for an unhandled message.
    PAX* page = new (std::nothrow) PAX(width, height, vessel);
    return static_cast<int>(reinterpret_cast<intptr_t>(page));
}

PAX::PAX(DWORD width, DWORD height, VESSEL* v)
    : MFD(width, height, v), vessel(v), cellWidth(static_cast<int32_t>(width / kColumns)),
      lineHeight(static_cast<int32_t>(height / kRows)), lastButton(0), lastEventTime(oapiGetSimTime()),
      defaultTextColour(0), blinkOn(false) {}

PAX::~PAX() {}

char* PAX::ButtonLabel(int button) {
    if (button == kPaxButton) return paxLabel;
    if (button < kPaxButton) return emptyLabel;
    return 0;
}

int PAX::ButtonMenu(const MFDBUTTONMENU** menu) const {
    if (menu) *menu = kButtonMenu;
    return kPaxButtonCount;
}

bool PAX::ConsumeButton(int button, int event) {
    if (event != PANEL_MOUSE_LBDOWN) return false;
    double now = oapiGetSimTime();
    // Only a repeat of the same button is held back, and a refused press renews the time too:
    // presses at 10.0, 10.15 and 10.3 s count once.
    bool accepted = button != lastButton || now - lastEventTime > kDebounceTime;
    lastButton = button;
    lastEventTime = now;
    if (accepted && button == kPaxButton) return ConsumeKeyBuffered(kPaxModeKey);
    return false;
}

bool PAX::ConsumeKeyBuffered(DWORD key) {
    if (key != kPaxModeKey) return false;
    TogglePairing();
    return true;
}

void PAX::TogglePairing() {
    // The check itself dissolves a pair that no longer holds, so the same press then tries for a
    // new one.
    if (IsPaired(vessel))
        Unpair(vessel);
    else
        PairWithTower(vessel);
}

// Upper-casing changes the caller's buffer in place, so pass only a private copy with it. A
// negative column centres the text: 6 characters start at column (35 - 6) / 2 + 1 = 15.
void PAX::PrintLine(HDC dc, int row, char* text, int column, bool upper) {
    int n = static_cast<int>(strlen(text));
    if (upper) {
        for (int i = 0; i < n; ++i) {
            if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
        }
    }
    if (column < 0) column = (kColumns - n) / 2 + 1;
    TextOutA(dc, column * cellWidth, row * lineHeight, text, n);
}

void PAX::ReadDefaultTextColour(HDC dc) {
    SelectDefaultPen(dc, 2);
    LOGPEN pen;
    memset(&pen, 0, sizeof pen);
    // If the pen can't be read as a LOGPEN the colour stays 0, and the next redraw tries again.
    if (GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen) == static_cast<int>(sizeof pen))
        defaultTextColour = pen.lopnColor;
}

void PAX::Update(HDC dc) {
    char first[kTextSize];
    char second[kTextSize];
    SelectDefaultFont(dc, 0);
    if (defaultTextColour == 0) ReadDefaultTextColour(dc);
    if (IsGateTower(vessel))
        DrawTowerPage(dc, first);
    else
        DrawShipPage(dc, first, second);
}

void PAX::DrawTowerPage(HDC dc, char* name) {
    SetTextColor(dc, kWhite);
    PrintLine(dc, 7, welcomeTowerText, -1, false);
    // Copied because the upper-casing would otherwise write into the vessel's own name.
    CopyText(name, kTextSize, vessel->GetName());
    PrintLine(dc, 9, name, -1, true);
    // The partner comes from the status of the first dock, not from a registry lookup here.
    OBJHANDLE partner = vessel->GetDockStatus(vessel->GetDockHandle(0));
    VESSEL* partnerVessel = partner ? oapiGetVesselInterface(partner) : 0;
    if (partnerVessel) {
        SetTextColor(dc, kYellow);
        PrintLine(dc, 13, partnerVessel->GetName(), -1, false);
    } else {
        SetTextColor(dc, defaultTextColour);
        PrintLine(dc, 13, noPaxText, -1, false);
    }
}

void PAX::DrawShipPage(HDC dc, char* first, char* second) {
    OBJHANDLE base = 0;
    DWORD gate = 0;
    LocateGate(vessel, base, gate);
    if (gate == 0) {
        // Leaving the gate ends the pair at the next redraw, without a button press.
        Unpair(vessel);
        SetTextColor(dc, defaultTextColour);
        PrintLine(dc, 13, noServiceText, -1, false);
        return;
    }
    SetTextColor(dc, kWhite);
    snprintf(first, kTextSize, "WELCOME AT GATE %d OF", static_cast<int>(gate));
    PrintLine(dc, 7, first, -1, false);
    oapiGetObjectName(base, second, kTextSize - 1);
    PrintLine(dc, 9, second, -1, true);
    if (IsPaired(vessel)) {
        double now = oapiGetSimTime();
        // Simulation time drives the blink, so the colour holds while the simulation is paused.
        if (now - lastEventTime > kBlinkTime) {
            blinkOn = !blinkOn;
            lastEventTime = now;
        }
        SetTextColor(dc, blinkOn ? kYellow : defaultTextColour);
        PrintLine(dc, 13, readyText, -1, false);
        SelectDefaultFont(dc, 1);
        SetTextColor(dc, defaultTextColour);
        PrintLine(dc, 26, pressAgainText, 1, false);
    } else {
        // A ship pairs only with a tower of its own base: say so when there
        // is none, and offer no button that would do nothing.
        SetTextColor(dc, defaultTextColour);
        if (!TowerAtBase(vessel, base, 0)) {
            PrintLine(dc, 13, noTowerText, -1, false);
            return;
        }
        SelectDefaultFont(dc, 1);
        PrintLine(dc, 26, pressPaxText, 1, false);
    }
}
