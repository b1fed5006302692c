// MFD modes and displays of the stand-in host. The world gives every vessel a
// left and a right Display; a Display opens a registered mode through the
// mode's message procedure and owns the page object until it changes mode or
// closes (vessel deleted), when it deletes it through its virtual destructor.
#pragma once

#include "host/HostApi.h"
#include "sim/display/DeviceContext.h"

#include <string>
#include <vector>

namespace sim {

// Registered modes (oapiRegisterMFDMode / oapiUnregisterMFDMode).
struct ModeInfo {
    int id;
    std::string name;
    DWORD key;
    MFD_MSGPROC msgproc;
};
// The pointers stay valid until that mode is unregistered or forgotten.
const ModeInfo* FindMode(const std::string& name); // null when not registered; the first of equal names
const ModeInfo* FindModeById(int id);
std::vector<std::string> ModeNames(); // in the order registered
void ForgetModes();                   // host stop

// The host's default MFD fonts (indexes 0 .. kDefaultFontCount-1) and pens
// (0 .. kDefaultPenCount-1): pen 2's colour is a setting.
constexpr int kDefaultFontCount = 3;
constexpr int kDefaultPenCount = 5;
constexpr COLORREF kDefaultPen2Colour = 0x00FF00;
void SetDefaultPenColour(int pen, COLORREF colour); // an unknown index is ignored
const Pen* DefaultPen(int pen);                     // null for an unknown index

// A display's text grid: columns and rows of font 0.
constexpr int kMfdColumns = 35, kMfdRows = 28;

class Display {
  public:
    Display(int width, int height); // cells: width / 35, height / 28
    ~Display();                     // closes
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool Open(const std::string& mode, VESSEL* vessel); // false when no such mode or no page
    void Close();
    bool IsOpen() const { return page != nullptr; }
    int ModeId() const { return modeId; }
    MFD* Page() const { return page; }

    bool Button(int button);             // ConsumeButton(button, PANEL_MOUSE_LBDOWN)
    bool Key(DWORD key);                 // ConsumeKeyBuffered
    std::string ButtonLabel(int button); // "" when the page gives null
    // The page's buttons: those before the first whose label is null (at
    // most kMaxButtons); 0 when closed.
    int ButtonCount();
    static constexpr int kMaxButtons = 12;
    const DeviceContext& Redraw(); // Clear, then the page's Update
    const DeviceContext& Surface() const { return surface; }

    // Redraw when `refresh` simulation seconds have passed since the last one.
    void RedrawIfDue(double simTime, double refresh);

  private:
    int width, height;
    int modeId = -1;
    MFD* page = nullptr;
    double lastRedraw = -1e300;
    DeviceContext surface;
};

} // namespace sim
