// MFD modes, the host's default pens and fonts, the displays, and the host
// side of class MFD.
#include "sim/display/Displays.h"

#include "sim/platform/HostCalls.h"
#include "sim/platform/Trace.h"

#include <list>

namespace sim {
namespace {

// A list: FindMode's pointers survive other registrations. Never destroyed:
// a plug-in unloaded after the static destructors still unregisters its mode.
std::list<ModeInfo>& modes = *new std::list<ModeInfo>;
int nextModeId = 1; // never reused within a process

Pen defaultPens[kDefaultPenCount] = {
    {0xFFFFFF, 1},           // white
    {0x00FFFF, 1},           // yellow
    {kDefaultPen2Colour, 1}, // green, a setting
    {0x0000FF, 1},           // red
    {0x808080, 1},           // grey
};

// OAPI_MSG_MFD_OPENED's size word: width in the low 16 bits, height in the high.
WPARAM SizeWord(int width, int height) {
    return (static_cast<WPARAM>(height & 0xFFFF) << 16) | static_cast<WPARAM>(width & 0xFFFF);
}

} // namespace

const ModeInfo* FindMode(const std::string& name) {
    for (const ModeInfo& mode : modes)
        if (mode.name == name) return &mode;
    return nullptr;
}

std::vector<std::string> ModeNames() {
    std::vector<std::string> names;
    for (const ModeInfo& mode : modes)
        names.push_back(mode.name);
    return names;
}

const ModeInfo* FindModeById(int id) {
    for (const ModeInfo& mode : modes)
        if (mode.id == id) return &mode;
    return nullptr;
}

void ForgetModes() { modes.clear(); }

void SetDefaultPenColour(int pen, COLORREF colour) {
    if (pen >= 0 && pen < kDefaultPenCount) defaultPens[pen].colour = colour;
}

const Pen* DefaultPen(int pen) { return pen >= 0 && pen < kDefaultPenCount ? &defaultPens[pen] : nullptr; }

// ---- Display -----------------------------------------------------------------

Display::Display(int width_, int height_)
    : width(width_), height(height_), surface(width_, height_, width_ / kMfdColumns, height_ / kMfdRows) {}

Display::~Display() { Close(); }

bool Display::Open(const std::string& mode, VESSEL* vessel) {
    const ModeInfo* found = FindMode(mode);
    if (!found) return false;
    const ModeInfo info = *found; // the old page's destructor may change the mode list
    Close();
    CodeSide side(true); // the plug-in's mode makes its page
    int object = info.msgproc(OAPI_MSG_MFD_OPENED, static_cast<UINT>(info.id), SizeWord(width, height),
                              reinterpret_cast<LPARAM>(vessel));
    page = reinterpret_cast<MFD*>(static_cast<uintptr_t>(static_cast<UINT>(object)));
    if (!page) return false;
    modeId = info.id;
    lastRedraw = -1e300;
    surface.Clear();
    return true;
}

void Display::Close() {
    MFD* old = page;
    page = nullptr;
    modeId = -1;
    {
        CodeSide side(true);
        delete old; // through the page's virtual destructor, in the module's code
    }
    surface.Clear();
}

bool Display::Button(int button) {
    CodeSide side(true);
    return page && page->ConsumeButton(button, PANEL_MOUSE_LBDOWN);
}

bool Display::Key(DWORD key) {
    CodeSide side(true);
    return page && page->ConsumeKeyBuffered(key);
}

std::string Display::ButtonLabel(int button) {
    const char* label = nullptr;
    {
        CodeSide side(true);
        label = page ? page->ButtonLabel(button) : nullptr;
    }
    return label ? label : "";
}

int Display::ButtonCount() {
    if (!page) return 0;
    CodeSide side(true);
    int count = 0;
    while (count < kMaxButtons && page->ButtonLabel(count))
        ++count;
    return count;
}

const DeviceContext& Display::Redraw() {
    surface.Clear();
    CodeSide side(true); // the page is a module's
    if (page) page->Update(surface.Handle());
    return surface;
}

void Display::RedrawIfDue(double simTime, double refresh) {
    if (!page) return;
    bool due = simTime - lastRedraw >= refresh || simTime < lastRedraw; // a new run starts the clock again
    if (!due) return;
    lastRedraw = simTime;
    Redraw();
}

} // namespace sim

// ---- Host functions ------------------------------------------------------------

int oapiRegisterMFDMode(MFDMODESPEC& mode) {
    HOST_CALL("oapiRegisterMFDMode");
    if (!mode.name || !mode.msgproc) return 0; // nothing to open: no id
    int id = sim::nextModeId++;
    sim::modes.push_back(sim::ModeInfo{id, mode.name, mode.key, mode.msgproc});
    return id;
}

bool oapiUnregisterMFDMode(int mode) {
    HOST_CALL("oapiUnregisterMFDMode");
    for (auto it = sim::modes.begin(); it != sim::modes.end(); ++it) {
        if (it->id != mode) continue;
        sim::modes.erase(it);
        return true;
    }
    return false;
}

// ---- The host side of class MFD --------------------------------------------------

// The character cell is that of default font 0 on a display of this size.
MFD::MFD(DWORD w, DWORD h, VESSEL* vessel)
    : W(w), H(h), cw(w / sim::kMfdColumns ? w / sim::kMfdColumns : 1), ch(h / sim::kMfdRows ? h / sim::kMfdRows : 1),
      pV(vessel), page(nullptr) {}
MFD::~MFD() {}

// The defaults of a page's virtual functions. Each counts its calls apart,
// so that no two share their code and every one is its own symbol.
namespace {
unsigned long pageDefaultCalls[11];
}
bool MFD::ConsumeKeyBuffered(DWORD) { return ++pageDefaultCalls[2], false; }
bool MFD::ConsumeKeyImmediate(char*) { return ++pageDefaultCalls[3], false; }
bool MFD::ConsumeButton(int, int) { return ++pageDefaultCalls[4], false; }
char* MFD::ButtonLabel(int) { return ++pageDefaultCalls[5], nullptr; }
int MFD::ButtonMenu(const MFDBUTTONMENU**) const { return ++pageDefaultCalls[6], 0; }
void MFD::WriteStatus(FILEHANDLE) const { ++pageDefaultCalls[7]; }
void MFD::ReadStatus(FILEHANDLE) { ++pageDefaultCalls[8]; }
void MFD::StoreStatus() const { ++pageDefaultCalls[9]; }
void MFD::RecallStatus() { ++pageDefaultCalls[10]; }

// The font handed back names the default font that was selected (its
// index + 1: never null); the pen is the pen object that was.
HFONT MFD::SelectDefaultFont(HDC hDC, DWORD i) const {
    HOST_CALL("MFD::SelectDefaultFont");
    sim::DeviceContext* context = sim::DeviceContext::FromHandle(hDC);
    if (!context) {
        sim::ReportBadHandle("MFD::SelectDefaultFont", hDC);
        return nullptr;
    }
    HFONT old = reinterpret_cast<HFONT>(static_cast<uintptr_t>(context->Font() + 1));
    if (i < static_cast<DWORD>(sim::kDefaultFontCount)) context->SelectFont(static_cast<int>(i));
    return old;
}

HPEN MFD::SelectDefaultPen(HDC hDC, DWORD i) const {
    HOST_CALL("MFD::SelectDefaultPen");
    sim::DeviceContext* context = sim::DeviceContext::FromHandle(hDC);
    if (!context) {
        sim::ReportBadHandle("MFD::SelectDefaultPen", hDC);
        return nullptr;
    }
    HPEN old = reinterpret_cast<HPEN>(const_cast<sim::Pen*>(context->CurrentPen()));
    const sim::Pen* pen =
        i < static_cast<DWORD>(sim::kDefaultPenCount) ? sim::DefaultPen(static_cast<int>(i)) : nullptr;
    if (pen) context->SelectPen(pen);
    return old;
}
