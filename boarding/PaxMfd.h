// The "PAX" MFD page: greets a landed ship at its gate and pairs it with a
// gate tower (button 5 or the P key); on a tower it shows the vessel it sees
// as docked; away from gates it shows "NO SERVICE" and drops the pairing.
#pragma once

#include "host/HostApi.h"

const char kPaxModeName[] = "PAX";
const DWORD kPaxModeKey = OAPI_KEY_P;
const int kPaxButtonCount = 6;
const int kPaxButton = 5;

// The mode's id from oapiRegisterMFDMode.
extern int PaxModeId;

// The mode's message procedure: a new PAX page when a display opens the mode.
int PaxMsgProc(UINT msg, UINT mode, WPARAM wparam, LPARAM lparam);

class PAX : public MFD {
  public:
    PAX(DWORD width, DWORD height, VESSEL* vessel);
    ~PAX() override;

    void Update(HDC hDC) override;
    bool ConsumeKeyBuffered(DWORD key) override;
    bool ConsumeButton(int button, int event) override;
    char* ButtonLabel(int button) override;
    int ButtonMenu(const MFDBUTTONMENU** menu) const override;

    // Pairs the display's vessel with a tower, or dissolves its pair.
    void TogglePairing();
    // Draws text at a column and row of the 35 x 28 grid; a negative column
    // centres it; `upper` upper-cases the caller's buffer in place.
    void PrintLine(HDC dc, int row, char* text, int column, bool upper);

  private:
    void DrawTowerPage(HDC dc, char* name);
    void DrawShipPage(HDC dc, char* first, char* second);
    void ReadDefaultTextColour(HDC dc);

    VESSEL* vessel;
    int32_t cellWidth;
    int32_t lineHeight;
    int32_t lastButton;
    double lastEventTime;
    COLORREF defaultTextColour;
    bool blinkOn;
};
