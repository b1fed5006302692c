// A small host in the Microsoft C++ ABI: orbiter.exe as far as the modules'
// checks need. It exports every declaration of host/HostApi.h under the
// names the modules import, loads the modules by the host's rules (vessel
// classes from Modules\<Class>.dll, plug-ins from Modules\Plugin\<Name>.dll)
// and drives what the host would: versions, class caps, the callbacks through
// the vtable, keys, scenario lines in and out, the HUD and a PAX page drawn
// on real device contexts, the code patch of its own image and a paired
// dock-status query. It uses no compiled C++ library: plain tables, fixed
// fields, the C run-time's printf. Run from the host folder; exit code 0 when
// every check holds.
#define GATE_HOST_EXPORTS
#include "host/HostApi.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    printf("%s  %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// ---- The host's code: the dock-status query at 0x004217E0 -------------------------

// The host's code (HostCode.cpp): two pages at 0x00421000, the dock-status
// bytes at 0x004217E0.
extern "C" const unsigned char gateHostCodePages[0x2000];
const uint32_t kDockStatusAddress = 0x004217E0;
const unsigned char kHostBytes[10] = {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x40, 0x48, 0xC2, 0x04, 0x00};

const unsigned char* DockStatusCode() { return reinterpret_cast<const unsigned char*>(kDockStatusAddress); }
bool DockStatusCodeIsHosts() { return memcmp(DockStatusCode(), kHostBytes, sizeof kHostBytes) == 0; }

// ---- World: one body, one base with three pads ------------------------------------

const double kRadius = 1737400.0;
const double kDegree = 3.14159265358979323846 / 180.0;
struct Place {
    char name[32];
    double lng, lat; // rad
};
Place body = {"Moon", 0, 0};
Place base = {"Brighton Beach", -33.0 * kDegree, 41.0 * kDegree};
const int kPads = 3;
double padLng[kPads], padLat[kPads];

VECTOR3 SurfacePoint(double lng, double lat) {
    VECTOR3 p = {kRadius * cos(lat) * cos(lng), kRadius * sin(lat), kRadius * cos(lat) * sin(lng)};
    return p;
}

// ---- Vessels ---------------------------------------------------------------------

// A dock record as the host's code reads it: the docked vessel at 0x48.
struct DockRecord {
    unsigned char hostFields[0x48];
    OBJHANDLE mate;
};
static_assert(offsetof(DockRecord, mate) == 0x48, "the host code reads the mate there");

struct Attachment {
    bool toParent;
    VECTOR3 pos, dir, rot;
    char id[9];
};

const int kMaxVessels = 8, kMaxAttachments = 8;
struct VesselRecord {
    bool used;
    char name[32];
    char className[32];
    HMODULE module;
    VESSEL* iface;
    double lng, lat;
    double emptyMass;
    DockRecord dock;
    bool hasDock;
    Attachment attachments[kMaxAttachments];
    int attachmentCount;
};
VesselRecord vessels[kMaxVessels];

VesselRecord* Record(OBJHANDLE h) {
    for (VesselRecord& v : vessels)
        if (v.used && &v == h) return &v;
    return nullptr;
}
VesselRecord* Self(const VESSEL* v) { return Record(v->GetHandle()); }

// ---- Scenario blocks ---------------------------------------------------------------

struct ScenarioFile {
    const char* const* lines; // read: the block's lines, up to END
    int next;
    char out[16][128]; // written: "key value"
    int written;
    char line[128];
};

// ---- MFD modes ---------------------------------------------------------------------

MFDMODESPEC modes[4];
bool modeUsed[4];

} // namespace

// ---- VESSEL ------------------------------------------------------------------------

VESSEL::VESSEL(OBJHANDLE hVessel, int flightModel) : hostHandle(hVessel), hostFlightModel(flightModel) {}
VESSEL::~VESSEL() {}
OBJHANDLE VESSEL::GetHandle() const { return hostHandle; }
char* VESSEL::GetName() const { return Self(this) ? Self(this)->name : nullptr; }
char* VESSEL::GetClassNameA() const { return Self(this) ? Self(this)->className : nullptr; }
void VESSEL::GetStatus(VESSELSTATUS& status) const {
    memset(&status, 0, sizeof status);
    status.rbody = &body;
    status.status = 1;
    if (VesselRecord* v = Self(this)) status.rpos = SurfacePoint(v->lng, v->lat);
}
void VESSEL::GetStatusEx(void* status) const {
    VESSELSTATUS2* s = static_cast<VESSELSTATUS2*>(status);
    if (s->version != 2) return;
    VesselRecord* v = Self(this);
    s->rbody = &body;
    s->status = 1;
    s->base = nullptr;
    s->port = -1;
    if (v) {
        s->rpos = SurfacePoint(v->lng, v->lat);
        s->surf_lng = v->lng;
        s->surf_lat = v->lat;
    }
}
void VESSEL::GetRelativePos(OBJHANDLE ref, VECTOR3& pos) const {
    VesselRecord* v = Self(this);
    VECTOR3 here = v ? SurfacePoint(v->lng, v->lat) : VECTOR3{0, 0, 0};
    VECTOR3 there = {0, 0, 0};
    if (ref == &base) there = SurfacePoint(base.lng, base.lat);
    if (VesselRecord* r = Record(ref)) there = SurfacePoint(r->lng, r->lat);
    pos = {here.x - there.x, here.y - there.y, here.z - there.z};
}
void VESSEL::GetEquPos(double& lng, double& lat, double& rad) const {
    VesselRecord* v = Self(this);
    lng = v ? v->lng : 0;
    lat = v ? v->lat : 0;
    rad = kRadius;
}
void VESSEL::GetRotationMatrix(MATRIX3& R) const { R = {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
void VESSEL::SetRotationMatrix(const MATRIX3&) const {}
void VESSEL::GetAngularVel(VECTOR3& omega) const { omega = {0, 0, 0}; }
void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const {
    VESSELSTATUS s;
    GetStatus(s);
    rel = {s.rpos.x + local.x, s.rpos.y + local.y, s.rpos.z + local.z};
}
void VESSEL::GlobalRot(const VECTOR3& local, VECTOR3& global) const { global = local; }
void VESSEL::Global2Local(const VECTOR3& global, VECTOR3& local) const { local = global; }
UINT VESSEL::DockCount() const { return Self(this) && Self(this)->hasDock ? 1 : 0; }
DOCKHANDLE VESSEL::GetDockHandle(UINT port) const {
    VesselRecord* v = Self(this);
    return v && v->hasDock && port == 0 ? &v->dock : nullptr;
}
// Answered by the host's code at 0x004217E0 (object in ECX, the dock on the
// stack), which a plug-in may have patched.
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE dock) const {
    if (!dock && DockStatusCodeIsHosts()) return nullptr;
    typedef OBJHANDLE(__thiscall * Code)(const VESSEL*, DOCKHANDLE);
    return reinterpret_cast<Code>(kDockStatusAddress)(this, dock);
}
void VESSEL::SetDockParams(const VECTOR3&, const VECTOR3&, const VECTOR3&) const {
    if (VesselRecord* v = Self(this)) v->hasDock = true;
}
ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toParent, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot,
                                          const char* id, bool) const {
    VesselRecord* v = Self(this);
    if (!v || v->attachmentCount == kMaxAttachments) return nullptr;
    Attachment& a = v->attachments[v->attachmentCount++];
    a.toParent = toParent;
    a.pos = pos;
    a.dir = dir;
    a.rot = rot;
    snprintf(a.id, sizeof a.id, "%s", id ? id : "");
    return &a;
}
void VESSEL::SetAttachmentParams(ATTACHMENTHANDLE h, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot) const {
    Attachment* a = static_cast<Attachment*>(h);
    a->pos = pos;
    a->dir = dir;
    a->rot = rot;
}
void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE h, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const {
    const Attachment* a = static_cast<Attachment*>(h);
    pos = a->pos;
    dir = a->dir;
    rot = a->rot;
}
DWORD VESSEL::AttachmentCount(bool toParent) const {
    VesselRecord* v = Self(this);
    DWORD n = 0;
    for (int i = 0; v && i < v->attachmentCount; ++i)
        n += v->attachments[i].toParent == toParent;
    return n;
}
ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toParent, DWORD index) const {
    VesselRecord* v = Self(this);
    for (int i = 0; v && i < v->attachmentCount; ++i)
        if (v->attachments[i].toParent == toParent && index-- == 0) return &v->attachments[i];
    return nullptr;
}
const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE h) const { return static_cast<Attachment*>(h)->id; }
void VESSEL::SetSize(double) const {}
void VESSEL::SetEmptyMass(double mass) const {
    if (VesselRecord* v = Self(this)) v->emptyMass = mass;
}
void VESSEL::SetCameraOffset(const VECTOR3&) const {}
void VESSEL::SetTouchdownPoints(const VECTOR3&, const VECTOR3&, const VECTOR3&) const {}
void VESSEL::ParseScenarioLineEx(char*, void*) const {}
void VESSEL::SaveDefaultState(FILEHANDLE scn) const { oapiWriteScenario_string(scn, "STATUS", "Landed Moon"); }

// ---- VESSEL2 defaults ----------------------------------------------------------------

VESSEL2::VESSEL2(OBJHANDLE hVessel, int flightModel) : VESSEL(hVessel, flightModel) {}
void VESSEL2::clbkSetClassCaps(FILEHANDLE) {}
void VESSEL2::clbkSaveState(FILEHANDLE scn) { SaveDefaultState(scn); }
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line;
    while (oapiReadScenario_nextline(scn, line))
        ParseScenarioLineEx(line, status);
}
void VESSEL2::clbkPostStep(double, double, double) {}
void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC) {}
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) { return 0; }
void VESSEL2::clbkPostCreation() {}

// ---- MFD -------------------------------------------------------------------------------

MFD::MFD(DWORD width, DWORD height, VESSEL* vessel) : W(width), H(height), pV(vessel) {}
MFD::~MFD() {}
bool MFD::ConsumeKeyBuffered(DWORD) { return false; }
bool MFD::ConsumeKeyImmediate(char*) { return false; }
bool MFD::ConsumeButton(int, int) { return false; }
char* MFD::ButtonLabel(int) { return nullptr; }
int MFD::ButtonMenu(const MFDBUTTONMENU** menu) const {
    if (menu) *menu = nullptr;
    return 0;
}
void MFD::WriteStatus(FILEHANDLE) const {}
void MFD::ReadStatus(FILEHANDLE) {}
void MFD::StoreStatus() const {}
void MFD::RecallStatus() {}
void MFD::SelectDefaultFont(HDC dc, DWORD) { SelectObject(dc, GetStockObject(ANSI_FIXED_FONT)); }
void MFD::SelectDefaultPen(HDC dc, DWORD) { SelectObject(dc, GetStockObject(WHITE_PEN)); }

// ---- oapi functions ----------------------------------------------------------------------

void InitLib(HINSTANCE) {}
DWORD oapiGetVesselCount() {
    DWORD n = 0;
    for (VesselRecord& v : vessels)
        n += v.used;
    return n;
}
OBJHANDLE oapiGetVesselByIndex(int index) {
    for (VesselRecord& v : vessels)
        if (v.used && index-- == 0) return &v;
    return nullptr;
}
VESSEL* oapiGetVesselInterface(OBJHANDLE h) { return Record(h) ? Record(h)->iface : nullptr; }
OBJHANDLE oapiGetObjectByName(const char* name) {
    if (!name) return nullptr;
    for (VesselRecord& v : vessels)
        if (v.used && _stricmp(v.name, name) == 0) return &v;
    if (_stricmp(name, body.name) == 0) return &body;
    if (_stricmp(name, base.name) == 0) return &base;
    return nullptr;
}
void oapiGetObjectName(OBJHANDLE h, char* name, int size) {
    if (!name || size <= 0) return;
    const char* text = Record(h) ? Record(h)->name : h == &body ? body.name : h == &base ? base.name : "";
    snprintf(name, static_cast<size_t>(size), "%s", text);
}
void oapiGetGlobalPos(OBJHANDLE h, VECTOR3* pos) {
    if (VesselRecord* v = Record(h))
        *pos = SurfacePoint(v->lng, v->lat);
    else
        *pos = h == &base ? SurfacePoint(base.lng, base.lat) : VECTOR3{0, 0, 0};
}
// Crew vessels are not needed by these checks: the host refuses them.
OBJHANDLE oapiCreateVessel(const char*, const char*, const VESSELSTATUS&) { return nullptr; }
bool oapiDeleteVessel(OBJHANDLE, OBJHANDLE) { return false; }
OBJHANDLE oapiGetFocusObject() { return oapiGetVesselByIndex(0); }
OBJHANDLE oapiSetFocusObject(OBJHANDLE) { return oapiGetFocusObject(); }
double oapiGetEmptyMass(OBJHANDLE h) { return Record(h) ? Record(h)->emptyMass : 0; }
void oapiSetEmptyMass(OBJHANDLE h, double mass) {
    if (VesselRecord* v = Record(h)) v->emptyMass = mass;
}
bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
    ScenarioFile* f = static_cast<ScenarioFile*>(scn);
    const char* next = f->lines[f->next];
    if (!next || strcmp(next, "END") == 0) return false;
    ++f->next;
    snprintf(f->line, sizeof f->line, "%s", next);
    line = f->line;
    return true;
}
void oapiWriteScenario_string(FILEHANDLE scn, const char* key, const char* value) {
    ScenarioFile* f = static_cast<ScenarioFile*>(scn);
    if (f->written < 16) snprintf(f->out[f->written++], sizeof f->out[0], "%s %s", key, value);
}
DWORD oapiGetBaseCount(OBJHANDLE planet) { return planet == &body ? 1 : 0; }
OBJHANDLE oapiGetBaseByIndex(OBJHANDLE planet, int index) { return planet == &body && index == 0 ? &base : nullptr; }
DWORD oapiGetBasePadCount(OBJHANDLE b) { return b == &base ? kPads : 0; }
bool oapiGetBasePadEquPos(OBJHANDLE b, DWORD pad, double* lng, double* lat, double* rad) {
    if (b != &base || pad >= kPads) return false;
    if (lng) *lng = padLng[pad];
    if (lat) *lat = padLat[pad];
    if (rad) *rad = kRadius;
    return true;
}
int oapiRegisterMFDMode(MFDMODESPEC& mode) {
    for (int i = 0; i < 4; ++i)
        if (!modeUsed[i]) {
            modeUsed[i] = true;
            modes[i] = mode;
            return i + 1;
        }
    return -1;
}
bool oapiUnregisterMFDMode(int mode) {
    if (mode < 1 || mode > 4 || !modeUsed[mode - 1]) return false;
    modeUsed[mode - 1] = false;
    return true;
}
double simTime = 0;
double oapiGetSimTime() { return simTime; }
double oapiGetSimStep() { return 0.1; }
double oapiRand() { return 0.5; }

// ---- The run ---------------------------------------------------------------------------

namespace {

// A vessel of a class as the host makes it: Modules\<Class>.dll, ovcInit, class caps.
VesselRecord* CreateVessel(const char* name, const char* className, double lng, double lat) {
    for (VesselRecord& v : vessels) {
        if (v.used) continue;
        char path[MAX_PATH];
        snprintf(path, sizeof path, "Modules\\%s.dll", className);
        v.module = LoadLibraryA(path);
        OVC_INIT init = v.module ? reinterpret_cast<OVC_INIT>(GetProcAddress(v.module, "ovcInit")) : nullptr;
        if (!init) return nullptr;
        v.used = true;
        snprintf(v.name, sizeof v.name, "%s", name);
        snprintf(v.className, sizeof v.className, "%s", className);
        v.lng = lng;
        v.lat = lat;
        v.iface = init(&v, 1);
        if (!v.iface) return nullptr;
        static_cast<VESSEL2*>(v.iface)->clbkSetClassCaps(nullptr);
        return &v;
    }
    return nullptr;
}

void DestroyVessel(VesselRecord* v) {
    OVC_EXIT exitVessel = reinterpret_cast<OVC_EXIT>(GetProcAddress(v->module, "ovcExit"));
    if (exitVessel) exitVessel(v->iface);
    v->used = false;
    FreeLibrary(v->module);
}

int ModuleVersion(HMODULE module) {
    MODULE_VERSION version = reinterpret_cast<MODULE_VERSION>(GetProcAddress(module, "GetModuleVersion"));
    return version ? version() : -1;
}

// A 256 x 256 device context on a bitmap, black; the count of pixels drawn on it.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};
Canvas NewCanvas() {
    Canvas c;
    HDC screen = GetDC(nullptr);
    c.dc = CreateCompatibleDC(screen);
    c.bitmap = CreateCompatibleBitmap(screen, 256, 256);
    ReleaseDC(nullptr, screen);
    c.old = SelectObject(c.dc, c.bitmap);
    RECT all = {0, 0, 256, 256};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 255, 0));
    return c;
}
int DrawnPixels(const Canvas& c) {
    int n = 0;
    for (int y = 0; y < 256; y += 1)
        for (int x = 0; x < 256; x += 1)
            n += (GetPixel(c.dc, x, y) & 0xFFFFFF) != 0;
    return n;
}
void FreeCanvas(Canvas& c) {
    SelectObject(c.dc, c.old);
    DeleteObject(c.bitmap);
    DeleteDC(c.dc);
}

void Run() {
    Check(reinterpret_cast<uintptr_t>(gateHostCodePages) == 0x00421000 && DockStatusCodeIsHosts(),
          "the host's dock-status code lies at 0x004217E0 of its own image");
    for (int i = 0; i < kPads; ++i) {
        padLng[i] = base.lng + (100.0 + 60.0 * i) / (kRadius * cos(base.lat));
        padLat[i] = base.lat;
    }

    // The plug-in, as the host loads a plug-in named in its settings.
    HMODULE pax = LoadLibraryA("Modules\\Plugin\\PaxGate.dll");
    Check(pax != nullptr, "Modules\\Plugin\\PaxGate.dll loads");
    if (!pax) return;
    Check(ModuleVersion(pax) == 20060425, "PaxGate: GetModuleVersion is 20060425");
    MODULE_INIT initModule = reinterpret_cast<MODULE_INIT>(GetProcAddress(pax, "InitModule"));
    Check(initModule != nullptr && GetProcAddress(pax, "ExitModule") != nullptr,
          "PaxGate exports InitModule, ExitModule");
    if (!initModule) return;
    initModule(pax);
    Check(!DockStatusCodeIsHosts() && DockStatusCode()[0] == 0x58,
          "InitModule patched the host code with its trampoline");
    Check(modeUsed[0] && strcmp(modes[0].name, "PAX") == 0 && modes[0].key == OAPI_KEY_P,
          "the PAX mode is registered on P");

    // The crew add-on's module, as the host loads a vessel class: found,
    // versioned, its entry points there, unloaded.
    HMODULE kovi = LoadLibraryA("Modules\\Kovi.dll");
    Check(kovi && GetProcAddress(kovi, "ovcInit") && GetProcAddress(kovi, "ovcExit") && ModuleVersion(kovi) > 0,
          "Modules\\Kovi.dll loads with ovcInit, ovcExit and a version");
    Check(kovi && FreeLibrary(kovi) != 0, "Modules\\Kovi.dll unloads");

    // A tower and a ship on the third pad.
    VesselRecord* tower = CreateVessel("Gate1", "KoviBase", base.lng, base.lat);
    VesselRecord* ship = CreateVessel("Shuttle1", "Lander", padLng[2], padLat[2]);
    Check(tower && ship, "Modules\\KoviBase.dll and Modules\\Lander.dll make their vessels through ovcInit");
    if (!tower || !ship) return;
    Check(ModuleVersion(tower->module) == 20060425, "KoviBase: GetModuleVersion is 20060425");
    Check(tower->hasDock && tower->attachmentCount > 0,
          "the tower's class caps set its port and its \"Kovi\" attachment");

    // Scenario lines in, through the vtable.
    VESSEL2* towerV = static_cast<VESSEL2*>(tower->iface);
    static const char* const block[] = {"STATUS Landed Moon", "KOVICREW Capt-Ann_Lee-30-70-75",
                                        "KOVICREW Pax-Bob_Stone-45-80-90", "END", nullptr};
    static ScenarioFile in = {block, 0, {}, 0, {}}; // static: a frame of 4 KiB would need a stack probe
    towerV->clbkLoadStateEx(&in, nullptr);
    Check(in.next == 3, "clbkLoadStateEx read the block to its END");
    towerV->clbkPostCreation();
    for (int i = 0; i < 4; ++i) {
        simTime += 0.1;
        towerV->clbkPostStep(simTime, 0.1, 51000.0);
        static_cast<VESSEL2*>(ship->iface)->clbkPostStep(simTime, 0.1, 51000.0);
    }

    // Keys, and the HUD line drawn on a real device context.
    char kstate[256] = {};
    int consumed = towerV->clbkConsumeBufferedKey(OAPI_KEY_2, true, kstate);
    consumed += towerV->clbkConsumeBufferedKey(OAPI_KEY_1, true, kstate);
    consumed += towerV->clbkConsumeBufferedKey(OAPI_KEY_S, true, kstate);
    Check(consumed == 3, "the tower consumes keys 2, 1 and S");
    Check(towerV->clbkConsumeBufferedKey(OAPI_KEY_Q, true, kstate) == 0, "the tower leaves the Q key");
    Canvas hud = NewCanvas();
    HUDPAINTSPEC spec = {256, 256, 128, 128};
    towerV->clbkDrawHUD(1, &spec, hud.dc);
    Check(DrawnPixels(hud) > 20, "clbkDrawHUD writes the tower's line on the device context");
    FreeCanvas(hud);

    // Scenario lines out.
    static ScenarioFile out = {nullptr, 0, {}, 0, {}};
    towerV->clbkSaveState(&out);
    int crewLines = 0;
    for (int i = 0; i < out.written; ++i)
        crewLines += strncmp(out.out[i], "KOVICREW ", 9) == 0;
    Check(crewLines == 2, "clbkSaveState writes both people as KOVICREW lines");

    // The PAX page on the ship's display, drawn, then paired.
    UINT size = 256u | (256u << 16);
    MFD* page =
        reinterpret_cast<MFD*>(modes[0].msgproc(OAPI_MSG_MFD_OPENED, 1, size, reinterpret_cast<LPARAM>(ship->iface)));
    Check(page != nullptr, "the PAX mode's message procedure opens a page");
    if (!page) return;
    Canvas mfd = NewCanvas();
    page->Update(mfd.dc);
    Check(DrawnPixels(mfd) > 100, "the PAX page draws its greeting on the device context");
    FreeCanvas(mfd);
    Check(page->ButtonLabel(5) && strcmp(page->ButtonLabel(5), "PAX") == 0, "button 5 reads PAX");
    OBJHANDLE before = towerV->GetDockStatus(towerV->GetDockHandle(0));
    Check(before == nullptr, "an unpaired tower's port is free");
    simTime += 1.0;
    Check(page->ConsumeButton(5, PANEL_MOUSE_LBDOWN), "button 5 pairs the ship with the tower");
    Check(towerV->GetDockStatus(towerV->GetDockHandle(0)) == ship,
          "through the hook, the tower's port holds the paired ship");
    Check(ship->iface->GetDockStatus(ship->iface->GetDockHandle(0)) == tower,
          "through the hook, the ship's port holds the tower");
    delete page; // the host deletes a page through its virtual destructor

    // Unload: vessels, then the plug-in, whose ExitModule restores the code.
    DestroyVessel(ship);
    DestroyVessel(tower);
    Check(FreeLibrary(pax) != 0, "PaxGate unloads");
    Check(DockStatusCodeIsHosts(), "ExitModule wrote the host's own bytes back");
    Check(!modeUsed[0], "ExitModule unregistered the PAX mode");
}

} // namespace

int main() {
    Run();
    printf("%s: %d check%s failed\n", failures ? "FAILED" : "passed", failures, failures == 1 ? "" : "s");
    return failures ? 1 : 0;
}
