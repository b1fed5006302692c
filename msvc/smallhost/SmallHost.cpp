// A small host in the Microsoft C++ ABI: orbiter.exe as far as the modules'
// checks need. It is declared from the host's interface table alone
// (HostDeclared.h, written from host/HostInterface.txt; never from
// host/HostApi.h) and exports every name of it, loads the modules by the
// host's rules (a vessel class through its class file Config\<Class>.cfg,
// whose Module entry names Modules\<Module>.dll; plug-ins from
// Modules\Plugin\<Name>.dll) and drives what the host would: versions and
// build dates, class caps, every callback through the vtable slot the table
// gives it, of every module, keys pressed and released, scenario lines in
// and out, vessels the modules create and delete (an EVA, a transfer from the
// tower to a ship, an ejection) with the exchange files they write, and the
// HUD and a PAX page drawn on real device contexts, their texts compared with
// the same texts drawn by the host; the code patch of its own image and a
// paired dock-status query. It uses no compiled C++ library: plain tables,
// fixed fields, the C run-time's printf. Run from the host folder; exit code
// 0 when every check holds.
#include "HostDeclared.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// The modules' entry points, as the host looks them up.
typedef VESSEL* (*OVC_INIT)(OBJHANDLE vessel, int flightModel);
typedef void (*OVC_EXIT)(VESSEL* vessel);
typedef void (*MODULE_INIT)(HINSTANCE instance);
typedef void (*MODULE_EXIT)(HINSTANCE instance);
typedef int (*MODULE_VERSION)();
typedef char* (*MODULE_DATE)();

namespace {

int failures = 0;

// Prints one line and counts a failure but does not stop the run. A caller whose later steps
// depend on the result has to test it again and return, as Run does when a module does not load.
void Check(bool ok, const char* what) {
    printf("%s  %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// ---- The host's code: the dock-status query at 0x004217E0 -------------------------

// The host's code (HostCode.cpp): two pages at 0x00421000, the dock-status
// bytes at 0x004217E0.
extern "C" const unsigned char gateHostCodePages[0x2000];
// The code section's start, 0x00421000, plus the 0x7E0 filler bytes in HostCode.cpp. The number
// holds while that object is linked first and the image base stays fixed; Run checks this before
// anything calls the address.
const uint32_t kDockStatusAddress = 0x004217E0;
// A second copy of the ten bytes in HostCode.cpp, kept for comparison. Changing one without the
// other makes DockStatusCodeIsHosts false from the start.
const unsigned char kHostBytes[10] = {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x40, 0x48, 0xC2, 0x04, 0x00};

const unsigned char* DockStatusCode() { return reinterpret_cast<const unsigned char*>(kDockStatusAddress); }
// Tells the patched state from the unpatched one. Run expects true before InitModule, false after
// it, and true again once the plug-in is unloaded.
bool DockStatusCodeIsHosts() { return memcmp(DockStatusCode(), kHostBytes, sizeof kHostBytes) == 0; }

// ---- World: one body, one base with three pads ------------------------------------

const double kRadius = 1737400.0;
const double kDegree = 3.14159265358979323846 / 180.0;
// The addresses of body and base serve as their object handles. They are not in the vessel table,
// so Record gives null for them and the functions below compare with &body and &base instead.
struct Place {
    char name[32];
    double lng, lat; // rad
};
Place body = {"Moon", 0, 0};
Place base = {"Brighton Beach", -33.0 * kDegree, 41.0 * kDegree};
const int kPads = 3;
// Zero until Run fills them, so a pad query has to come after that loop.
double padLng[kPads], padLat[kPads];

// The y axis is the polar axis: longitude 0, latitude 0 gives (kRadius, 0, 0), and longitude 90
// degrees gives (0, 0, kRadius). Longitude and Latitude below undo this, so a changed axis has to
// change in all three.
VECTOR3 SurfacePoint(double lng, double lat) {
    VECTOR3 p = {kRadius * cos(lat) * cos(lng), kRadius * sin(lat), kRadius * cos(lat) * sin(lng)};
    return p;
}

// ---- Vessels ---------------------------------------------------------------------

// A dock record as the host's code reads it: the docked vessel at 0x48.
struct DockRecord {
    unsigned char hostFields[0x48];
    // Cleared with the rest of the record in NewVessel and not set anywhere in this host, so the
    // unpatched code answers null. A mate that a check does see comes from the plug-in's patch.
    OBJHANDLE mate;
};
static_assert(offsetof(DockRecord, mate) == 0x48, "the host code reads the mate there");

struct Attachment {
    bool toParent;
    VECTOR3 pos, dir, rot;
    // Eight characters and the terminator: "KoviSeat" just fits, and CreateAttachment cuts a
    // longer id.
    char id[9];
};

const int kMaxVessels = 8, kMaxAttachments = 8;
// The record's address is the vessel's handle, so a record must not move while the vessel lives. A
// slot is free when used and doomed are both false; a deleted vessel is doomed but no longer used,
// which hides it from lookups and still keeps the slot from being taken.
struct VesselRecord {
    bool used;
    char name[32];
    char className[32];
    bool doomed; // deleted, destroyed once the module call that deleted it returns
    HMODULE module;
    VESSEL* iface;
    VECTOR3 pos; // relative to the body, host axes
    double emptyMass;
    DockRecord dock;
    bool hasDock;
    Attachment attachments[kMaxAttachments];
    int attachmentCount;
};
VesselRecord vessels[kMaxVessels];

// Compares the handle with the slots' addresses and does not read through it, so null, a place or
// a deleted vessel simply gives null. Most functions below rely on this to take any handle.
VesselRecord* Record(OBJHANDLE h) {
    for (VesselRecord& v : vessels)
        if (v.used && &v == h) return &v;
    return nullptr;
}
VesselRecord* Self(const VESSEL* v) { return Record(v->GetHandle()); }
OBJHANDLE focus = nullptr;

double Length(const VECTOR3& v) { return sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VECTOR3 Minus(const VECTOR3& a, const VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Longitude(const VECTOR3& p) { return atan2(p.z, p.x); }
// The test keeps a point at the body's centre, length 0, from dividing by zero; it counts as
// latitude 0.
double Latitude(const VECTOR3& p) { return Length(p) > 0 ? asin(p.y / Length(p)) : 0; }

// ---- Scenario blocks ---------------------------------------------------------------

struct ScenarioFile {
    // The array has to end with "END" or a null pointer, since its length is kept nowhere.
    const char* const* lines; // read: the block's lines, up to END
    int next;
    char out[16][128]; // written: "key value"
    int written;
    char line[128];
};

// ---- MFD modes ---------------------------------------------------------------------

MFDMODESPEC modes[4];
// Entry i belongs to mode number i + 1, the number oapiRegisterMFDMode hands out.
bool modeUsed[4];

} // namespace

// ---- VESSEL ------------------------------------------------------------------------

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wignored-qualifiers"
const OBJHANDLE VESSEL::GetHandle() const { return vessel; }
#pragma clang diagnostic pop
char* VESSEL::GetName() const { return Self(this) ? Self(this)->name : nullptr; }
char* VESSEL::GetClassNameA() const { return Self(this) ? Self(this)->className : nullptr; }
void VESSEL::GetStatus(VESSELSTATUS& status) const {
    memset(&status, 0, sizeof status); // all 496 bytes, as the host writes them
    status.rbody = &body;
    status.status = 1;
    if (VesselRecord* v = Self(this)) status.rpos = v->pos;
}
void VESSEL::GetStatusEx(void* status) const {
    VESSELSTATUS2* s = static_cast<VESSELSTATUS2*>(status);
    if (s->version != 2) return;
    DWORD flag = s->flag;
    memset(s, 0, sizeof *s); // all 176 bytes: no lists, transponder 0
    s->version = 2;
    s->flag = flag;
    VesselRecord* v = Self(this);
    s->rbody = &body;
    s->status = 1;
    s->base = nullptr;
    s->port = -1;
    if (v) {
        s->rpos = v->pos;
        s->surf_lng = Longitude(v->pos);
        s->surf_lat = Latitude(v->pos);
    }
}
void VESSEL::GetRelativePos(OBJHANDLE ref, VECTOR3& pos) const {
    VesselRecord* v = Self(this);
    VECTOR3 here = v ? v->pos : VECTOR3{0, 0, 0};
    VECTOR3 there = {0, 0, 0};
    if (ref == &base) there = SurfacePoint(base.lng, base.lat);
    if (VesselRecord* r = Record(ref)) there = r->pos;
    pos = Minus(here, there);
}
OBJHANDLE VESSEL::GetEquPos(double& lng, double& lat, double& rad) const {
    VesselRecord* v = Self(this);
    lng = v ? Longitude(v->pos) : 0;
    lat = v ? Latitude(v->pos) : 0;
    rad = v ? Length(v->pos) : kRadius;
    return &body;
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
void VESSEL::SaveDefaultState(FILEHANDLE scn) const {
    static char key[] = "STATUS", value[] = "Landed Moon";
    oapiWriteScenario_string(scn, key, value);
}

// ---- VESSEL2 defaults ----------------------------------------------------------------

// Each default counts its calls in its own slot: a module's vtable that
// reaches a default from a slot the table gives another callback shows.
namespace {
int defaultCalls[28];
}
// The host declares no constructor of VESSEL for a module: VESSEL2's sets its part.
VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) {
    vessel = hVessel;
    flightmodel = static_cast<short>(fmodel);
    version = 1;
}
void VESSEL2::clbkSetClassCaps(FILEHANDLE) { ++defaultCalls[0]; }
void VESSEL2::clbkSaveState(FILEHANDLE scn) {
    ++defaultCalls[1];
    SaveDefaultState(scn);
}
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    ++defaultCalls[2];
    char* line;
    while (oapiReadScenario_nextline(scn, line))
        ParseScenarioLineEx(line, status);
}
void VESSEL2::clbkSetStateEx(const void*) { ++defaultCalls[3]; }
void VESSEL2::clbkPostCreation() { ++defaultCalls[4]; }
void VESSEL2::clbkFocusChanged(bool, OBJHANDLE, OBJHANDLE) { ++defaultCalls[5]; }
void VESSEL2::clbkPreStep(double, double, double) { ++defaultCalls[6]; }
void VESSEL2::clbkPostStep(double, double, double) { ++defaultCalls[7]; }
bool VESSEL2::clbkPlaybackEvent(double, double, const char*, const char*) { return ++defaultCalls[8], false; }
void VESSEL2::clbkVisualCreated(VISHANDLE, int) { ++defaultCalls[9]; }
void VESSEL2::clbkVisualDestroyed(VISHANDLE, int) { ++defaultCalls[10]; }
void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC) { ++defaultCalls[11]; }
void VESSEL2::clbkRCSMode(int) { ++defaultCalls[12]; }
void VESSEL2::clbkADCtrlMode(DWORD) { ++defaultCalls[13]; }
void VESSEL2::clbkHUDMode(int) { ++defaultCalls[14]; }
void VESSEL2::clbkMFDMode(int, int) { ++defaultCalls[15]; }
void VESSEL2::clbkNavMode(int, bool) { ++defaultCalls[16]; }
void VESSEL2::clbkDockEvent(int, OBJHANDLE) { ++defaultCalls[17]; }
void VESSEL2::clbkAnimate(double) { ++defaultCalls[18]; }
int VESSEL2::clbkConsumeDirectKey(char*) { return ++defaultCalls[19], 0; }
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) { return ++defaultCalls[20], 0; }
bool VESSEL2::clbkLoadGenericCockpit() { return ++defaultCalls[21], false; }
bool VESSEL2::clbkLoadPanel(int) { return ++defaultCalls[22], false; }
bool VESSEL2::clbkPanelMouseEvent(int, int, int, int) { return ++defaultCalls[23], false; }
bool VESSEL2::clbkPanelRedrawEvent(int, int, SURFHANDLE) { return ++defaultCalls[24], false; }
bool VESSEL2::clbkLoadVC(int) { return ++defaultCalls[25], false; }
bool VESSEL2::clbkVCMouseEvent(int, int, VECTOR3&) { return ++defaultCalls[26], false; }
bool VESSEL2::clbkVCRedrawEvent(int, int, SURFHANDLE) { return ++defaultCalls[27], false; }

// ---- MFD -------------------------------------------------------------------------------

MFD::MFD(DWORD w, DWORD h, VESSEL* vessel) : W(w), H(h), cw(w / 35), ch(h / 28), pV(vessel), page(nullptr) {}
MFD::~MFD() {}
// A page's defaults count their calls by slot, as VESSEL2's do.
namespace {
int pageDefaultCalls[11];
}
bool MFD::ConsumeKeyBuffered(DWORD) { return ++pageDefaultCalls[2], false; }
bool MFD::ConsumeKeyImmediate(char*) { return ++pageDefaultCalls[3], false; }
bool MFD::ConsumeButton(int, int) { return ++pageDefaultCalls[4], false; }
char* MFD::ButtonLabel(int) { return ++pageDefaultCalls[5], nullptr; }
int MFD::ButtonMenu(const MFDBUTTONMENU** menu) const {
    ++pageDefaultCalls[6];
    if (menu) *menu = nullptr;
    return 0;
}
void MFD::WriteStatus(FILEHANDLE) const { ++pageDefaultCalls[7]; }
void MFD::ReadStatus(FILEHANDLE) { ++pageDefaultCalls[8]; }
void MFD::StoreStatus() const { ++pageDefaultCalls[9]; }
void MFD::RecallStatus() { ++pageDefaultCalls[10]; }
HFONT MFD::SelectDefaultFont(HDC dc, DWORD) const {
    return static_cast<HFONT>(SelectObject(dc, GetStockObject(ANSI_FIXED_FONT)));
}
HPEN MFD::SelectDefaultPen(HDC dc, DWORD) const { return static_cast<HPEN>(SelectObject(dc, GetStockObject(WHITE_PEN))); }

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
OBJHANDLE oapiGetObjectByName(char* name) {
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
        *pos = v->pos;
    else
        *pos = h == &base ? SurfacePoint(base.lng, base.lat) : VECTOR3{0, 0, 0};
}
namespace {
VesselRecord* NewVessel(const char* name, const char* className, const VECTOR3& pos);
}
OBJHANDLE oapiCreateVessel(const char* name, const char* className, const VESSELSTATUS& status) {
    if (!name || !className || oapiGetObjectByName(const_cast<char*>(name))) return nullptr; // names are unique
    VesselRecord* v = NewVessel(name, className, status.rpos);
    if (!v) return nullptr;
    static_cast<VESSEL2*>(v->iface)->clbkPostCreation(); // a new vessel is in place at once
    return v;
}
// The vessel leaves the list at once; its object lives until the module call returns.
bool oapiDeleteVessel(OBJHANDLE h, OBJHANDLE) {
    VesselRecord* v = Record(h);
    if (!v) return false;
    v->used = false;
    v->doomed = true;
    if (focus == h) focus = oapiGetVesselByIndex(0);
    return true;
}
OBJHANDLE oapiGetFocusObject() { return Record(focus) ? focus : oapiGetVesselByIndex(0); }
OBJHANDLE oapiSetFocusObject(OBJHANDLE h) {
    OBJHANDLE previous = oapiGetFocusObject();
    if (Record(h)) focus = h;
    return previous;
}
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
void oapiWriteScenario_string(FILEHANDLE scn, char* key, char* value) {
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

// The module a class file names: the value of its "Module" entry (blanks
// around '=' and the value, the key in any case); false without the file or the entry.
bool ClassModule(const char* className, char* module, size_t size) {
    char path[MAX_PATH];
    snprintf(path, sizeof path, "Config\\%s.cfg", className);
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[256];
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) {
        char key[64] = "", value[128] = "";
        if (sscanf(line, " %63[^= \t] = %127[^ \t\r\n]", key, value) == 2 && _stricmp(key, "Module") == 0) {
            snprintf(module, size, "%s", value);
            found = true;
        }
    }
    fclose(f);
    return found;
}

// A vessel of a class as the host makes it: its class file Config\<Class>.cfg,
// the module file its Module entry names, ovcInit, class caps.
VesselRecord* NewVessel(const char* name, const char* className, const VECTOR3& pos) {
    char moduleName[128];
    if (!ClassModule(className, moduleName, sizeof moduleName)) {
        printf("      class %s: no Config\\%s.cfg naming its module\n", className, className);
        return nullptr;
    }
    for (VesselRecord& v : vessels) {
        if (v.used || v.doomed) continue;
        char path[MAX_PATH];
        snprintf(path, sizeof path, "Modules\\%s.dll", moduleName);
        HMODULE module = LoadLibraryA(path);
        OVC_INIT init = module ? reinterpret_cast<OVC_INIT>(GetProcAddress(module, "ovcInit")) : nullptr;
        if (!init) {
            if (module) FreeLibrary(module);
            return nullptr;
        }
        memset(&v, 0, sizeof v);
        v.used = true;
        v.module = module;
        snprintf(v.name, sizeof v.name, "%s", name);
        snprintf(v.className, sizeof v.className, "%s", className);
        v.pos = pos;
        v.iface = init(&v, 1);
        if (!v.iface) {
            v.used = false;
            FreeLibrary(module);
            return nullptr;
        }
        static_cast<VESSEL2*>(v.iface)->clbkSetClassCaps(nullptr);
        return &v;
    }
    return nullptr;
}

// Unlike oapiCreateVessel, this leaves clbkPostCreation to the caller, so that Run can load a
// scenario block in between.
VesselRecord* CreateVessel(const char* name, const char* className, double lng, double lat) {
    return NewVessel(name, className, SurfacePoint(lng, lat));
}

void DestroyVessel(VesselRecord* v) {
    // The module has to stay loaded while ovcExit runs, since the destructor's code lies in it.
    // Each vessel holds its own reference from LoadLibraryA, so the last FreeLibrary for a class
    // is the one that unloads the DLL.
    OVC_EXIT exitVessel = reinterpret_cast<OVC_EXIT>(GetProcAddress(v->module, "ovcExit"));
    if (exitVessel) exitVessel(v->iface);
    v->used = false;
    v->doomed = false;
    FreeLibrary(v->module);
}

// Vessels deleted during a module call, destroyed after it.
void DestroyDeleted() {
    // Has to wait until the callback has returned: a vessel may delete itself, and destroying it
    // earlier would free the object and perhaps the code that is still on the call stack.
    for (VesselRecord& v : vessels)
        if (v.doomed) DestroyVessel(&v);
}

// The cast is unchecked, so every class a module returns has to derive from VESSEL2.
VESSEL2* Callbacks(VesselRecord* v) { return static_cast<VESSEL2*>(v->iface); }

// One simulation step: every vessel's pre-step callback, then every
// post-step callback, each in list order.
void Step() {
    for (VesselRecord& v : vessels) {
        if (!v.used) continue;
        Callbacks(&v)->clbkPreStep(simTime, oapiGetSimStep(), 51000.0 + simTime / 86400.0);
        DestroyDeleted();
    }
    simTime += oapiGetSimStep();
    for (VesselRecord& v : vessels) {
        if (!v.used) continue;
        Callbacks(&v)->clbkPostStep(simTime, oapiGetSimStep(), 51000.0 + simTime / 86400.0);
        DestroyDeleted();
    }
}

int SendKey(VesselRecord* v, DWORD key, bool down) {
    // All zero: the module sees no other key held down.
    char kstate[256] = {};
    int consumed = Callbacks(v)->clbkConsumeBufferedKey(key, down, kstate);
    DestroyDeleted();
    return consumed;
}

// The build date a module gives: "Mmm dd yyyy", or null.
const char* ModuleDateOf(HMODULE module) {
    MODULE_DATE date = reinterpret_cast<MODULE_DATE>(GetProcAddress(module, "ModuleDate"));
    const char* text = date ? date() : nullptr;
    return text && strlen(text) == 11 && text[3] == ' ' && text[6] == ' ' ? text : nullptr;
}

// The page's virtual functions that the PAX page does not override (slots
// 3, 7 to 10), called through its vtable: each reaches the host's default
// of that very slot, and nothing else.
bool PageDefaultsInTheirSlots(MFD* page) {
    bool ok = true;
    char kstate[256] = {};
    static const int slots[] = {3, 7, 8, 9, 10};
    for (int slot : slots) {
        int before[11];
        memcpy(before, pageDefaultCalls, sizeof before);
        switch (slot) {
        case 3: page->ConsumeKeyImmediate(kstate); break;
        case 7: page->WriteStatus(nullptr); break;
        case 8: page->ReadStatus(nullptr); break;
        case 9: page->StoreStatus(); break;
        case 10: page->RecallStatus(); break;
        }
        for (int i = 0; i < 11; ++i) {
            if (pageDefaultCalls[i] == before[i] + (i == slot ? 1 : 0)) continue;
            printf("      the PAX page: slot %d reached the default of slot %d\n", slot, i);
            ok = false;
        }
    }
    return ok;
}

// Every callback of the table that the vessel's class does not override
// (`own`, slots), called through the vtable: each must reach the host's
// default of that very slot, and nothing else.
bool DefaultsInTheirSlots(VesselRecord* v, const int* own, int ownCount) {
    VESSEL2* c = Callbacks(v);
    char kstate[256] = {};
    VECTOR3 p = {};
    bool ok = true;
    for (int slot = 0; slot < 28; ++slot) {
        bool overridden = false;
        for (int i = 0; i < ownCount; ++i)
            overridden = overridden || own[i] == slot;
        if (overridden) continue;
        int before[28];
        memcpy(before, defaultCalls, sizeof before);
        switch (slot) {
        case 0: c->clbkSetClassCaps(nullptr); break;
        case 1: c->clbkSaveState(nullptr); break;
        case 2: c->clbkLoadStateEx(nullptr, nullptr); break;
        case 3: c->clbkSetStateEx(nullptr); break;
        case 4: c->clbkPostCreation(); break;
        case 5: c->clbkFocusChanged(false, nullptr, nullptr); break;
        case 6: c->clbkPreStep(simTime, 0.1, 51000.0); break;
        case 7: c->clbkPostStep(simTime, 0.1, 51000.0); break;
        case 8: c->clbkPlaybackEvent(simTime, simTime, "", ""); break;
        case 9: c->clbkVisualCreated(nullptr, 0); break;
        case 10: c->clbkVisualDestroyed(nullptr, 0); break;
        case 11: c->clbkDrawHUD(1, nullptr, nullptr); break;
        case 12: c->clbkRCSMode(0); break;
        case 13: c->clbkADCtrlMode(0); break;
        case 14: c->clbkHUDMode(0); break;
        case 15: c->clbkMFDMode(0, 0); break;
        case 16: c->clbkNavMode(0, false); break;
        case 17: c->clbkDockEvent(0, nullptr); break;
        case 18: c->clbkAnimate(simTime); break;
        case 19: c->clbkConsumeDirectKey(kstate); break;
        case 20: c->clbkConsumeBufferedKey(0, false, kstate); break;
        case 21: c->clbkLoadGenericCockpit(); break;
        case 22: c->clbkLoadPanel(0); break;
        case 23: c->clbkPanelMouseEvent(0, 0, 0, 0); break;
        case 24: c->clbkPanelRedrawEvent(0, 0, nullptr); break;
        case 25: c->clbkLoadVC(0); break;
        case 26: c->clbkVCMouseEvent(0, 0, p); break;
        case 27: c->clbkVCRedrawEvent(0, 0, nullptr); break;
        }
        for (int i = 0; i < 28; ++i) {
            if (defaultCalls[i] == before[i] + (i == slot ? 1 : 0)) continue;
            printf("      %s: slot %d reached the default of slot %d\n", v->name, slot, i);
            ok = false;
        }
    }
    return ok;
}

int ModuleVersion(HMODULE module) {
    MODULE_VERSION version = reinterpret_cast<MODULE_VERSION>(GetProcAddress(module, "GetModuleVersion"));
    return version ? version() : -1;
}

// ---- Device contexts ---------------------------------------------------------------------

// A memory device context on a 32-bit bitmap, black, text drawn without a
// background; its pixels read directly.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    const uint32_t* pixels;
    int w, h;
};
Canvas NewCanvas(int w, int h) {
    Canvas c = {};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    c.dc = CreateCompatibleDC(nullptr);
    // The section's memory is the bitmap itself, which lets the checks read pixels without a copy.
    // At 32 bits a row has no padding, so pixel (x, y) is at y * w + x.
    c.bitmap = CreateDIBSection(c.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    c.old = SelectObject(c.dc, c.bitmap);
    c.pixels = static_cast<const uint32_t*>(bits);
    c.w = w;
    c.h = h;
    RECT all = {0, 0, w, h};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(c.dc, TRANSPARENT);
    // Both canvases in HudShows start in this colour, so a HUD that is drawn in another one does
    // not match.
    SetTextColor(c.dc, RGB(0, 255, 0));
    return c;
}
void FreeCanvas(Canvas& c) {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(c.dc, c.old);
    DeleteObject(c.bitmap);
    DeleteDC(c.dc);
}

const int kHudWidth = 1024, kHudHeight = 32, kPage = 256;

// The HUD as the vessel draws it, and the same text drawn by the host on a
// device context just like it: the two pictures are the same pixel for pixel.
bool HudShows(VesselRecord* v, const char* text) {
    Canvas drawn = NewCanvas(kHudWidth, kHudHeight), expected = NewCanvas(kHudWidth, kHudHeight);
    HUDPAINTSPEC paint = {kHudWidth, kHudHeight, kHudWidth / 2, kHudHeight / 2, kHudWidth / 60.0, kHudHeight / 2};
    Callbacks(v)->clbkDrawHUD(1, &paint, drawn.dc);
    TextOutA(expected.dc, 0, 0, text, static_cast<int>(strlen(text)));
    GdiFlush();
    bool same = memcmp(drawn.pixels, expected.pixels, sizeof(uint32_t) * kHudWidth * kHudHeight) == 0;
    FreeCanvas(drawn);
    FreeCanvas(expected);
    if (!same) printf("      the HUD of %s does not read \"%s\"\n", v->name, text);
    return same;
}

// Whether `text`, drawn in `colour` with the display's font, stands anywhere
// on the page with a character's width of nothing either side of it.
bool PageShows(const Canvas& page, const char* text, COLORREF colour) {
    // The text is drawn once on a blank canvas with one character cell left free on each side.
    // That rectangle is then looked for at every position of the page, and the free cells keep
    // "PAX" from being found inside a longer word.
    Canvas line = NewCanvas(kPage, kPage);
    SelectObject(line.dc, GetStockObject(ANSI_FIXED_FONT));
    SetTextColor(line.dc, colour);
    SIZE cell, size;
    GetTextExtentPoint32A(line.dc, "M", 1, &cell);
    GetTextExtentPoint32A(line.dc, text, static_cast<int>(strlen(text)), &size);
    TextOutA(line.dc, cell.cx, 0, text, static_cast<int>(strlen(text)));
    GdiFlush();
    // With a cell 8 pixels wide, "Ready for PAX" has 13 characters and measures 104, so 120 pixels
    // of each row are compared.
    int w = size.cx + 2 * cell.cx, h = size.cy;
    bool found = false;
    for (int oy = 0; !found && oy + h <= page.h; ++oy)
        for (int ox = 0; !found && ox + w <= page.w; ++ox) {
            bool same = true;
            // Goes row by row because the two canvases can have different widths; the first row
            // that differs ends the attempt at this position.
            for (int y = 0; same && y < h; ++y)
                same =
                    memcmp(&page.pixels[(oy + y) * page.w + ox], &line.pixels[y * line.w], sizeof(uint32_t) * w) == 0;
            found = same;
        }
    FreeCanvas(line);
    if (!found) printf("      the page does not show \"%s\"\n", text);
    return found;
}

// ---- Scenario blocks and exchange files -----------------------------------------------

void LoadBlock(VesselRecord* v, const char* const* lines) {
    static ScenarioFile in; // static: a frame of 4 KiB would need a stack probe
    // Sets the read position back to the first line, since the static object still holds the
    // previous block's.
    memset(&in, 0, sizeof in);
    in.lines = lines;
    Callbacks(v)->clbkLoadStateEx(&in, nullptr);
}

// The vessel's block as it saves it, compared line for line.
bool SavesBlock(VesselRecord* v, const char* const* expected) {
    static ScenarioFile out;
    memset(&out, 0, sizeof out);
    Callbacks(v)->clbkSaveState(&out);
    int n = 0;
    while (expected[n])
        ++n;
    // The count is compared first, so a missing or an additional line fails even when the others
    // agree.
    bool same = out.written == n;
    for (int i = 0; same && i < n; ++i)
        same = strcmp(out.out[i], expected[i]) == 0;
    if (!same)
        for (int i = 0; i < out.written; ++i)
            printf("      %s saved: %s\n", v->name, out.out[i]);
    return same;
}

// A person's record in an exchange file, as the crew library lays it out.
struct ExchangeRecord {
    char name[40];
    char suitMesh[40];
    int32_t age, pulse, setting, weight, reserved, ejectFlag;
};
static_assert(sizeof(ExchangeRecord) == 104, "the exchange file's layout");

bool ExchangeFileHolds(const char* path, const char* name, int age, int pulse, int weight, int ejectFlag) {
    ExchangeRecord r = {};
    // Binary mode, so that no byte of the integers is translated as text. A missing file leaves
    // got at 0 and the record zeroed, which fails below.
    FILE* f = fopen(path, "rb");
    size_t got = f ? fread(&r, 1, sizeof r, f) : 0;
    if (f) fclose(f);
    r.name[39] = '\0';
    // Mesh, setting and reserved are not compared. A file longer than the record passes, as only
    // its first 104 bytes are read.
    bool same = got == sizeof r && strcmp(r.name, name) == 0 && r.age == age && r.pulse == pulse &&
                r.weight == weight && r.ejectFlag == ejectFlag;
    if (!same)
        printf("      %s: %u bytes, \"%s\" %d %d %d eject %d\n", path, static_cast<unsigned>(got), r.name, r.age,
               r.pulse, r.weight, r.ejectFlag);
    return same;
}

VesselRecord* Named(const char* name) { return Record(oapiGetObjectByName(const_cast<char*>(name))); }

// ---- The checks -------------------------------------------------------------------------

void Run() {
    Check(reinterpret_cast<uintptr_t>(gateHostCodePages) == 0x00421000 && DockStatusCodeIsHosts(),
          "the host's dock-status code lies at 0x004217E0 of its own image");
    for (int i = 0; i < kPads; ++i) {
        padLng[i] = base.lng + (100.0 + 60.0 * i) / (kRadius * cos(base.lat));
        padLat[i] = base.lat;
    }
    CreateDirectoryA("Config", nullptr); // where the ships leave the people's records
    DeleteFileA("Config\\Kovitmp.cfg");
    DeleteFileA("Config\\KovitmpT.cfg");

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

    // A tower, a ship on the third pad and a person of the crew add-on on foot.
    VesselRecord* tower = CreateVessel("Gate1", "KoviBase", base.lng, base.lat);
    VesselRecord* ship = CreateVessel("Shuttle1", "Lander", padLng[2], padLat[2]);
    VesselRecord* walker = CreateVessel("Kovi_Cat_Ray", "Kovi", base.lng, base.lat + 500.0 / kRadius);
    Check(tower && ship && walker, "Modules\\KoviBase.dll, Lander.dll and Kovi.dll make their vessels through ovcInit");
    if (!tower || !ship || !walker) return;
    Check(ModuleVersion(tower->module) == 20060425, "KoviBase: GetModuleVersion is 20060425");
    Check(ModuleVersion(walker->module) > 0 && ModuleVersion(ship->module) > 0, "Kovi and Lander give a version");
    Check(tower->hasDock && tower->attachmentCount > 0,
          "the tower's class caps set its port and its \"Kovi\" attachment");
    Check(ModuleDateOf(tower->module) && ModuleDateOf(ship->module) && ModuleDateOf(walker->module) &&
              ModuleDateOf(pax),
          "every module exports ModuleDate, its build date");
    Check(!NewVessel("Nobody", "NoClass", tower->pos), "a class without a class file is refused");

    // The vtables, slot by slot: the tower and the ship override set-up,
    // save, load, post-creation, post-step, HUD and buffered keys, the crew
    // add-on's person those but post-step. Every other slot reaches the
    // host's own default.
    static const int towerOwn[] = {0, 1, 2, 4, 6, 7, 11, 20};
    static const int walkerOwn[] = {0, 1, 2, 4, 11, 20};
    static const int shipOwn[] = {0, 1, 2, 4, 6, 7, 11, 20};
    Check(DefaultsInTheirSlots(tower, towerOwn, 8), "KoviBase: the host's 28 slots, its own callbacks in theirs");
    Check(DefaultsInTheirSlots(walker, walkerOwn, 6), "Kovi: the host's 28 slots, its own callbacks in theirs");
    Check(DefaultsInTheirSlots(ship, shipOwn, 8), "Lander: the host's 28 slots, its own callbacks in theirs");

    // Scenario lines in, through the vtable; the crew add-on reads its own with sscanf.
    static const char* const towerBlock[] = {"STATUS Landed Moon", "KOVICREW Capt-Ann_Lee-30-70-75",
                                             "KOVICREW Pax-Bob_Stone-45-80-90", "END", nullptr};
    static const char* const shipBlock[] = {"STATUS Landed Moon", "END", nullptr};
    static const char* const walkerBlock[] = {"STATUS Landed Moon", "KOVI_PERSON 41 60 65", "END", nullptr};
    LoadBlock(tower, towerBlock);
    LoadBlock(ship, shipBlock);
    LoadBlock(walker, walkerBlock);
    VesselRecord* const loaded[] = {tower, ship, walker};
    for (VesselRecord* v : loaded)
        Callbacks(v)->clbkPostCreation();
    static const char* const towerSaved[] = {"STATUS Landed Moon", "KOVICREW Capt-Ann_Lee-30-70-75",
                                             "KOVICREW Pax-Bob_Stone-45-80-90", nullptr};
    Check(SavesBlock(tower, towerSaved), "the tower saves its block back: its state and both KOVICREW lines");
    static const char* const walkerSaved[] = {"STATUS Landed Moon", "KOVI_PERSON 41 60 65", nullptr};
    Check(SavesBlock(walker, walkerSaved), "the person on foot saves KOVI_PERSON as read");
    Check(HudShows(walker, "Kovi_Cat_Ray on foot - press E to go in"), "the person's HUD: on foot");
    Check(SendKey(walker, OAPI_KEY_E, true) == 1 && HudShows(walker, "Kovi_Cat_Ray waiting to go in"),
          "key E on foot: \"Kovi_Cat_Ray waiting to go in\"");
    static const char* const walkerWaiting[] = {"STATUS Landed Moon", "KOVI_PERSON 41 60 65", "KOVI_INSIDE 1", nullptr};
    Check(SavesBlock(walker, walkerWaiting), "a person waiting to go in saves KOVI_INSIDE 1");
    for (int i = 0; i < 4; ++i)
        Step();

    // The tower's keys, each HUD text drawn on a real device context.
    Check(SendKey(tower, OAPI_KEY_S, true) == 1 && HudShows(tower, "2 souls aboard ship Gate1, 98 seats available"),
          "key S: \"2 souls aboard ship Gate1, 98 seats available\"");
    Check(SendKey(tower, OAPI_KEY_1, true) == 1 &&
              HudShows(tower, "Slot 1  Pax \"Bob Stone\" aged 45 Selected for EVA or Transfer, please press \"E\" "
                              "to EVA \"ESC\" to eject"),
          "key 1 selects Bob Stone");
    Check(SendKey(tower, OAPI_KEY_1, false) == 0 && SendKey(tower, OAPI_KEY_E, false) == 0 &&
              SendKey(tower, OAPI_KEY_ESCAPE, false) == 0 &&
              HudShows(tower, "Slot 1  Pax \"Bob Stone\" aged 45 Selected for EVA or Transfer, please press \"E\" "
                              "to EVA \"ESC\" to eject"),
          "key releases are not consumed and change nothing");
    Check(SendKey(tower, OAPI_KEY_2, true) == 1 &&
              HudShows(tower, "Slot 0 Capt \"Ann Lee\" aged 30 Selected for EVA or Transfer, please press \"E\" "
                              "to EVA \"ESC\" to eject"),
          "key 2 selects Ann Lee");
    Check(SendKey(tower, OAPI_KEY_Q, true) == 0, "the tower leaves the Q key");

    // Key E with no ship at the port: an EVA, the person's record handed over in Config\Kovitmp.cfg.
    Check(SendKey(tower, OAPI_KEY_E, true) == 1 && HudShows(tower, "EVA OK - Ann Lee left the ship"),
          "key E: \"EVA OK - Ann Lee left the ship\"");
    Check(ExchangeFileHolds("Config\\Kovitmp.cfg", "Kovi_Capt-Ann Lee", 30, 70, 75, 0),
          "the EVA record names Ann Lee, aged 30, pulse 70, weight 75");
    VesselRecord* ann = Named("Kovi_Capt-Ann_Lee");
    Check(ann && strcmp(ann->className, "Kovi") == 0, "the EVA made Kovi_Capt-Ann_Lee of class Kovi");
    if (!ann) return;
    double away = Length(Minus(ann->pos, tower->pos));
    Check(away > 0.5 && away < 100.0, "she stands outside the tower, beside it");
    Check(HudShows(ann, "Kovi_Capt-Ann_Lee on foot - press E to go in"), "her HUD: on foot, her record read");
    Check(SendKey(ann, OAPI_KEY_E, false) == 0, "the person leaves a key release");
    Check(SendKey(tower, OAPI_KEY_S, true) == 1 && HudShows(tower, "1 souls aboard ship Gate1, 99 seats available"),
          "key S: \"1 souls aboard ship Gate1, 99 seats available\"");

    // The PAX page on the ship's display, drawn, then paired.
    UINT size = static_cast<UINT>(kPage) | (static_cast<UINT>(kPage) << 16);
    MFD* page =
        reinterpret_cast<MFD*>(modes[0].msgproc(OAPI_MSG_MFD_OPENED, 1, size, reinterpret_cast<LPARAM>(ship->iface)));
    Check(page != nullptr, "the PAX mode's message procedure opens a page");
    if (!page) return;
    Canvas mfd = NewCanvas(kPage, kPage);
    page->Update(mfd.dc);
    GdiFlush();
    Check(PageShows(mfd, "WELCOME AT GATE 3 OF", RGB(255, 255, 255)) &&
              PageShows(mfd, "BRIGHTON BEACH", RGB(255, 255, 255)),
          "the PAX page greets the ship at gate 3 of Brighton Beach");
    FreeCanvas(mfd);
    Check(page->ButtonLabel(5) && strcmp(page->ButtonLabel(5), "PAX") == 0, "button 5 reads PAX");
    Check(PageDefaultsInTheirSlots(page), "the PAX page: MFD's 11 slots, its own functions in theirs");
    Check(tower->iface->GetDockStatus(tower->iface->GetDockHandle(0)) == nullptr, "an unpaired tower's port is free");
    simTime += 1.0;
    Check(page->ConsumeButton(5, PANEL_MOUSE_LBDOWN), "button 5 pairs the ship with the tower");
    Check(tower->iface->GetDockStatus(tower->iface->GetDockHandle(0)) == ship,
          "through the hook, the tower's port holds the paired ship");
    Check(ship->iface->GetDockStatus(ship->iface->GetDockHandle(0)) == tower,
          "through the hook, the ship's port holds the tower");
    mfd = NewCanvas(kPage, kPage);
    page->Update(mfd.dc);
    GdiFlush();
    Check(PageShows(mfd, "Ready for PAX", RGB(255, 255, 255)) || PageShows(mfd, "Ready for PAX", RGB(255, 255, 0)),
          "the paired page reads \"Ready for PAX\"");
    FreeCanvas(mfd);

    // Key E with the paired ship at the port: a transfer through Config\KovitmpT.cfg.
    Check(SendKey(tower, OAPI_KEY_E, true) == 1 && HudShows(tower, "Transfer to docked ship Ok - Bob Stone transfered"),
          "key E: \"Transfer to docked ship Ok - Bob Stone transfered\"");
    Check(ExchangeFileHolds("Config\\KovitmpT.cfg", "Kovi_Pax-Bob Stone", 45, 80, 90, 0),
          "the transfer record names Bob Stone, aged 45, pulse 80, weight 90");
    Check(Named("KoviTShuttle1") != nullptr, "the carrier KoviTShuttle1 waits at the ship's airlock");
    for (int i = 0; i < 20 && Named("KoviTShuttle1"); ++i)
        Step();
    Check(!Named("KoviTShuttle1"), "the ship took the carrier in and deleted it");
    Check(HudShows(ship, "Pax \"Bob Stone\" aged 45 was transfered to our ship"),
          "the ship's HUD: \"Pax \"Bob Stone\" aged 45 was transfered to our ship\"");
    static const char* const towerEmpty[] = {"STATUS Landed Moon", nullptr};
    static const char* const shipSaved[] = {"STATUS Landed Moon", "KOVICREW Pax-Bob_Stone-45-80-90", nullptr};
    Check(SavesBlock(tower, towerEmpty) && SavesBlock(ship, shipSaved),
          "the tower saves nobody, the ship saves Bob Stone's KOVICREW line");

    // ESC on the ship: Bob Stone is ejected, his record marked so.
    Check(SendKey(ship, OAPI_KEY_ESCAPE, true) == 1 && HudShows(ship, "EJECT OK - Bob Stone was ejected"),
          "ESC: \"EJECT OK - Bob Stone was ejected\"");
    Check(ExchangeFileHolds("Config\\Kovitmp.cfg", "Kovi_Pax-Bob Stone", 45, 80, 90, 1),
          "the ejection's record names Bob Stone with the eject flag");
    Check(Named("Kovi_Pax-Bob_Stone") != nullptr, "the ejection made Kovi_Pax-Bob_Stone");
    delete page; // the host deletes a page through its virtual destructor

    // Unload: vessels, then the plug-in: the host calls its ExitModule, which
    // restores the code, and the module's load glue calls it again at the
    // unload, which must leave alone a mode registered since under the same id.
    for (VesselRecord& v : vessels)
        if (v.used) DestroyVessel(&v);
    MODULE_EXIT exitModule = reinterpret_cast<MODULE_EXIT>(GetProcAddress(pax, "ExitModule"));
    exitModule(pax);
    Check(DockStatusCodeIsHosts(), "ExitModule wrote the host's own bytes back");
    Check(!modeUsed[0], "ExitModule unregistered the PAX mode");
    static char otherName[] = "OTHER";
    MFDMODESPEC other = {otherName, OAPI_KEY_Q, modes[0].msgproc};
    int otherId = oapiRegisterMFDMode(other);
    Check(FreeLibrary(pax) != 0, "PaxGate unloads");
    Check(otherId == 1 && modeUsed[0] && DockStatusCodeIsHosts(),
          "ExitModule run a second time, by the load glue, changes nothing");
}

} // namespace

int main() {
    Run();
    printf("%s: %d check%s failed\n", failures ? "FAILED" : "passed", failures, failures == 1 ? "" : "s");
    // Any number of failures gives exit code 1; the count itself is only printed.
    return failures ? 1 : 0;
}
