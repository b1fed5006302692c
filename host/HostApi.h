// The host contract: everything a module may call in the host, and every
// callback the host makes into a module. Declarations only; the host
// implements them (here: the stand-in host in sim/). A module includes this
// header and nothing else of the host.
//
// The host is a 32-bit program. Handles are opaque 32-bit values; a module
// never dereferences one, except that a dock handle names the host's dock
// record, which only the host's own code reads.
#pragma once

#include "host/Win32.h"

#include <stdint.h>

// Marks the host's own declarations. The Windows host executable exports
// exactly these (its import library is what modules link against); modules
// and every other build see plain declarations.
#if defined(_WIN32) && defined(GATE_HOST_EXPORTS)
#define HOSTAPI __declspec(dllexport)
#else
#define HOSTAPI
#endif

// ---- Basic types ---------------------------------------------------------
// Laid out as the host lays them out (32-bit x86, Microsoft C++ ABI): doubles
// on 8 bytes in every structure the host fills or reads, also where the
// platform's own ABI would align them on 4 (alignas).

// A vector: x, y, z overlaid on data[0..2].
union VECTOR3 {
    double data[3];
    struct {
        double x, y, z;
    };
};

// 3 x 3 matrix, row-major: m11 m12 m13 is the first row, data[0..2].
union MATRIX3 {
    double data[9];
    struct {
        double m11, m12, m13;
        double m21, m22, m23;
        double m31, m32, m33;
    };
};

typedef void* OBJHANDLE;        // a planet, base or vessel; null is "none"
typedef void* ATTACHMENTHANDLE; // one attachment point of a vessel
typedef void* DOCKHANDLE;       // one docking port of a vessel (its dock record)
typedef void* FILEHANDLE;       // a scenario being read or written, or a class file
typedef void* VISHANDLE;        // a vessel's visual
typedef void* SURFHANDLE;       // a drawing surface of a panel

// Vessel state as oapiCreateVessel takes it and VESSEL::GetStatus gives it.
struct alignas(8) VESSELSTATUS {
    VECTOR3 rpos;        // position relative to rbody, m (host global axes)
    VECTOR3 rvel;        // velocity relative to rbody, m/s
    VECTOR3 vrot;        // angular velocity in the vessel frame, rad/s
    VECTOR3 arot;        // rotation angles, rad: orientation = Rx(x) Ry(y) Rz(z)
    double fuel;         // propellant level 0..1
    double eng_main;     // main engine level 0..1
    double eng_hovr;     // hover engine level 0..1
    OBJHANDLE rbody;     // reference body
    OBJHANDLE base;      // base landed at, or null
    int port;            // pad landed on
    int status;          // 0 free flight, 1 landed
    VECTOR3 vdata[10];   // the host's further vectors; 0 when unused
    double fdata[10];    // the host's further numbers; 0 when unused
    DWORD flag[10];      // the host's further flags; 0 when unused
};

// The optional lists of VESSELSTATUS2: one entry per tank, thruster, port.
struct alignas(8) FUELSPEC {
    DWORD idx;
    alignas(8) double level;
};
struct alignas(8) THRUSTSPEC {
    DWORD idx;
    alignas(8) double level;
};
struct DOCKINFOSPEC {
    DWORD idx;         // own port
    DWORD ridx;        // the other vessel's port
    OBJHANDLE rvessel; // the other vessel
};

// Extended state, version-2 layout; GetStatusEx fills it whole.
struct alignas(8) VESSELSTATUS2 {
    DWORD version;   // the caller sets 2
    DWORD flag;      // optional lists requested by the caller; 0 for none
    OBJHANDLE rbody; // reference body, null when unset
    OBJHANDLE base;  // base landed at, or null
    int port;        // pad index landed on, or -1
    int status;      // 0 free flight, 1 landed
    VECTOR3 rpos;
    VECTOR3 rvel;
    VECTOR3 vrot;
    VECTOR3 arot;
    double surf_lng; // landed: longitude, rad
    double surf_lat; // landed: latitude, rad
    double surf_hdg; // landed: heading, rad
    DWORD nfuel;     // the lists: counts and entries, 0 and null when not requested
    FUELSPEC* fuel;
    DWORD nthruster;
    THRUSTSPEC* thruster;
    DWORD ndockinfo;
    DOCKINFOSPEC* dockinfo;
    DWORD xpdr; // transponder channel
};

// What clbkDrawHUD is told of the HUD surface.
struct alignas(8) HUDPAINTSPEC {
    int W, H;       // size, pixels
    int CX, CY;     // centre, pixels
    double Scale;   // pixels per degree of view
    int Markersize; // size of the HUD's markers, pixels
};

// ---- Key codes (keyboard scan codes) -------------------------------------

#define OAPI_KEY_ESCAPE 0x01
#define OAPI_KEY_1 0x02
#define OAPI_KEY_2 0x03
#define OAPI_KEY_3 0x04
#define OAPI_KEY_4 0x05
#define OAPI_KEY_5 0x06
#define OAPI_KEY_6 0x07
#define OAPI_KEY_7 0x08
#define OAPI_KEY_8 0x09
#define OAPI_KEY_9 0x0A
#define OAPI_KEY_0 0x0B
#define OAPI_KEY_Q 0x10
#define OAPI_KEY_W 0x11
#define OAPI_KEY_E 0x12
#define OAPI_KEY_R 0x13
#define OAPI_KEY_T 0x14
#define OAPI_KEY_Y 0x15
#define OAPI_KEY_U 0x16
#define OAPI_KEY_I 0x17
#define OAPI_KEY_O 0x18
#define OAPI_KEY_P 0x19
#define OAPI_KEY_RETURN 0x1C
#define OAPI_KEY_A 0x1E
#define OAPI_KEY_S 0x1F
#define OAPI_KEY_D 0x20
#define OAPI_KEY_F 0x21
#define OAPI_KEY_G 0x22
#define OAPI_KEY_H 0x23
#define OAPI_KEY_J 0x24
#define OAPI_KEY_K 0x25
#define OAPI_KEY_L 0x26
#define OAPI_KEY_Z 0x2C
#define OAPI_KEY_X 0x2D
#define OAPI_KEY_C 0x2E
#define OAPI_KEY_V 0x2F
#define OAPI_KEY_B 0x30
#define OAPI_KEY_N 0x31
#define OAPI_KEY_M 0x32
#define OAPI_KEY_SPACE 0x39

// MFD message code: open a mode on a display.
#define OAPI_MSG_MFD_OPENED 1
// MFD button event codes: a press, and the button held down.
#define PANEL_MOUSE_LBDOWN 0x01
#define PANEL_MOUSE_LBPRESSED 0x10

// ---- Vessels -------------------------------------------------------------

// The host declares GetHandle's result const; the qualifier is part of the
// member's name in the host's ABI.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
#endif

// A vessel as modules see it: no virtual functions, 8 bytes (the host's own
// vessel object, the flight model, the interface version). The host
// implements every member function; the object is the vessel's interface:
// the pointer handed to its MFDs, the one its module calls through, and
// oapiGetVesselInterface of its handle.
class HOSTAPI VESSEL {
  public:
    VESSEL(OBJHANDLE hVessel, int fmodel = 1);

    int Version() const { return version; } // 0 for VESSEL, 1 for VESSEL2

    // Identity.
    const OBJHANDLE GetHandle() const;
    char* GetName() const;
    // Declared as GetClassName; <windows.h> names it GetClassNameA, the name
    // the host exports, and so does every build here.
    char* GetClassNameA() const; // null for a vessel without a class

    // State and frames. "Rel" positions are relative to the reference body,
    // in the host's global axes; "local" means the vessel's own frame.
    void GetStatus(VESSELSTATUS& status) const;
    void GetStatusEx(void* status) const; // VESSELSTATUS2 with version 2
    void GetRelativePos(OBJHANDLE hRef, VECTOR3& pos) const;
    OBJHANDLE GetEquPos(double& lng, double& lat, double& rad) const; // the reference body
    void GetRotationMatrix(MATRIX3& R) const;                        // local to global: g = R l
    void SetRotationMatrix(const MATRIX3& R) const;
    void GetAngularVel(VECTOR3& avel) const;
    void Local2Rel(const VECTOR3& local, VECTOR3& rel) const;
    void GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const;
    void Global2Local(const VECTOR3& glob, VECTOR3& loc) const;

    // Docking ports. Port 0 is defined by SetDockParams.
    UINT DockCount() const;
    DOCKHANDLE GetDockHandle(UINT n) const;         // null when no such port
    OBJHANDLE GetDockStatus(DOCKHANDLE hDock) const; // vessel docked there, or null
    void SetDockParams(const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot) const;

    // Attachment points: two ordered lists, towards a parent and for children.
    ATTACHMENTHANDLE CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot,
                                      const char* id, bool loose = false) const;
    void SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3& pos, const VECTOR3& dir,
                             const VECTOR3& rot) const;
    DWORD AttachmentCount(bool toparent) const;
    ATTACHMENTHANDLE GetAttachmentHandle(bool toparent, DWORD i) const; // null when no such point
    const char* GetAttachmentId(ATTACHMENTHANDLE attachment) const;     // at most 8 characters
    void GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const;

    // Physical set-up.
    void SetSize(double size) const;
    void SetEmptyMass(double m) const;
    void SetCameraOffset(const VECTOR3& co) const;
    void SetTouchdownPoints(const VECTOR3& pt1, const VECTOR3& pt2, const VECTOR3& pt3) const;

    // Scenario: the host's own state lines.
    void ParseScenarioLineEx(char* line, void* status) const;
    void SaveDefaultState(FILEHANDLE scn) const;

  private:
    friend class VESSEL2;
    void* hostVessel; // the host's own vessel object
    short flightmodel;
    short version;
};

#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A vessel with the host's callbacks. A vessel module derives from it and
// overrides those it needs; every other keeps the host's default (the
// host's own function, which the derived vtable names). The order of the
// virtual functions is the host's vtable: slot 0 is clbkSetClassCaps.
// Nothing may be added, removed or moved. The VESSEL part follows the vtable
// pointer: a VESSEL2* converts to a VESSEL* by adding 4.
class HOSTAPI VESSEL2 : public VESSEL {
  public:
    VESSEL2(OBJHANDLE hVessel, int fmodel = 1);

    // Physical set-up, right after creation. Default: nothing.
    virtual void clbkSetClassCaps(FILEHANDLE cfg);
    // Write the vessel's block. Default: SaveDefaultState.
    virtual void clbkSaveState(FILEHANDLE scn);
    // Read the vessel's block. Default: every line to ParseScenarioLineEx.
    virtual void clbkLoadStateEx(FILEHANDLE scn, void* status);
    // A state given at creation (a VESSELSTATUS2). Default: the host takes it.
    virtual void clbkSetStateEx(const void* status);
    // Once every vessel of a scenario (or this new vessel) is in place. Default: nothing.
    virtual void clbkPostCreation();
    // The camera's focus moved to or from this vessel. Default: nothing.
    virtual void clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel, OBJHANDLE hOldVessel);
    // Before and after every simulation step, in vessel list order. Default: nothing.
    virtual void clbkPreStep(double simt, double simdt, double mjd);
    virtual void clbkPostStep(double simt, double simdt, double mjd);
    // A recorded event played back. Default: false (not taken).
    virtual bool clbkPlaybackEvent(double simt, double event_t, const char* event_type, const char* event);
    // The vessel's visual made and dropped. Default: nothing.
    virtual void clbkVisualCreated(VISHANDLE vis, int refcount);
    virtual void clbkVisualDestroyed(VISHANDLE vis, int refcount);
    // Draw on the HUD. Default: the host writes the vessel's name.
    virtual void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC);
    // Control modes changed by the user. Default: nothing.
    virtual void clbkRCSMode(int mode);
    virtual void clbkADCtrlMode(DWORD mode);
    virtual void clbkHUDMode(int mode);
    virtual void clbkMFDMode(int mfd, int mode);
    virtual void clbkNavMode(int mode, bool active);
    // A port docked (mate) or undocked (null). Default: nothing.
    virtual void clbkDockEvent(int dock, OBJHANDLE mate);
    // Once a frame, for animations. Default: nothing.
    virtual void clbkAnimate(double simt);
    // The keyboard's state once a frame; a key event. Return 1 when consumed. Default: 0.
    virtual int clbkConsumeDirectKey(char* kstate);
    virtual int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate);
    // Cockpit panels and the virtual cockpit. Default: false (none of its own).
    virtual bool clbkLoadGenericCockpit();
    virtual bool clbkLoadPanel(int id);
    virtual bool clbkPanelMouseEvent(int id, int event, int mx, int my);
    virtual bool clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf);
    virtual bool clbkLoadVC(int id);
    virtual bool clbkVCMouseEvent(int id, int event, VECTOR3& p);
    virtual bool clbkVCRedrawEvent(int id, int event, SURFHANDLE surf);
};

// ---- MFD modes -----------------------------------------------------------

#pragma pack(push, 1)
// One entry of a mode's button menu.
struct MFDBUTTONMENU {
    const char* line1; // first line, or null
    const char* line2; // second line, or null
    char selchar;      // key that selects the entry, or 0
};
#pragma pack(pop)

// A display mode's page object; the host creates it through the mode's
// message procedure and deletes it through the virtual destructor. 28
// bytes: a page's own members start after them.
class HOSTAPI MFD {
  public:
    MFD(DWORD w, DWORD h, VESSEL* vessel);
    virtual ~MFD();
    // Redraw the page into the display's device context.
    virtual void Update(HDC hDC) = 0;
    virtual bool ConsumeKeyBuffered(DWORD key);
    virtual bool ConsumeKeyImmediate(char* kstate);
    virtual bool ConsumeButton(int bt, int event);
    virtual char* ButtonLabel(int bt);
    virtual int ButtonMenu(const MFDBUTTONMENU** menu) const;
    virtual void WriteStatus(FILEHANDLE scn) const;
    virtual void ReadStatus(FILEHANDLE scn);
    virtual void StoreStatus() const;
    virtual void RecallStatus();

    // Select one of the host's default pens (0, 1, 2, ...) / fonts (0, 1,
    // ...); the result is the object selected before.
    HPEN SelectDefaultPen(HDC hDC, DWORD i) const;
    HFONT SelectDefaultFont(HDC hDC, DWORD i) const;

  protected:
    DWORD W, H;   // display size, pixels
    DWORD cw, ch; // character cell of the display's default font, pixels
    VESSEL* pV;   // the display's vessel

  private:
    void* page; // the host's own record of the display
};

// Message procedure of a mode: (message, mode id, size word, vessel word).
// For OAPI_MSG_MFD_OPENED the size word holds width (low 16 bits) and height
// (high 16 bits); the result is the new MFD object as a 32-bit word.
typedef int (*MFD_MSGPROC)(UINT msg, UINT mode, WPARAM wparam, LPARAM lparam);

struct MFDMODESPEC {
    char* name; // mode name shown in the mode list
    DWORD key;  // key code that selects the mode
    MFD_MSGPROC msgproc;
};

// ---- Host functions ------------------------------------------------------
// C++ functions of the host, named as its compiler names them, like the
// members above: a module imports them through the host's import library and
// nothing looks them up by name at run time. InitLib too: only the module's
// own load glue calls it, through the same import library.

// Called by every module's load glue with the module's instance.
HOSTAPI void InitLib(HINSTANCE instance);

// Vessels, in creation order.
HOSTAPI DWORD oapiGetVesselCount();
HOSTAPI OBJHANDLE oapiGetVesselByIndex(int index);                      // null outside 0..count-1
HOSTAPI VESSEL* oapiGetVesselInterface(OBJHANDLE vessel);               // null for a non-vessel
HOSTAPI OBJHANDLE oapiGetObjectByName(char* name);                      // vessel, base or planet; null when none
HOSTAPI void oapiGetObjectName(OBJHANDLE object, char* name, int size); // terminated within size
HOSTAPI void oapiGetGlobalPos(OBJHANDLE object, VECTOR3* pos);
HOSTAPI OBJHANDLE oapiCreateVessel(const char* name, const char* className,
                                   const VESSELSTATUS& status); // null when refused
HOSTAPI bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget = 0);
HOSTAPI OBJHANDLE oapiGetFocusObject();
HOSTAPI OBJHANDLE oapiSetFocusObject(OBJHANDLE vessel); // returns the previous focus
HOSTAPI double oapiGetEmptyMass(OBJHANDLE vessel);
HOSTAPI void oapiSetEmptyMass(OBJHANDLE vessel, double mass);

// Scenarios. nextline gives the block's lines with leading blanks removed and
// returns false at the block's END.
HOSTAPI bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line);
HOSTAPI void oapiWriteScenario_string(FILEHANDLE scn, char* item, char* string);

// Bases and their pads (gates), in the world's order.
HOSTAPI DWORD oapiGetBaseCount(OBJHANDLE planet);
HOSTAPI OBJHANDLE oapiGetBaseByIndex(OBJHANDLE planet, int index);
HOSTAPI DWORD oapiGetBasePadCount(OBJHANDLE base);
HOSTAPI bool oapiGetBasePadEquPos(OBJHANDLE base, DWORD pad, double* lng, double* lat, double* rad = 0);

// MFD modes.
HOSTAPI int oapiRegisterMFDMode(MFDMODESPEC& mode); // the mode id
HOSTAPI bool oapiUnregisterMFDMode(int mode);

// Time and chance.
HOSTAPI double oapiGetSimTime(); // seconds since the run started
HOSTAPI double oapiGetSimStep(); // length of the last step, seconds
HOSTAPI double oapiRand();       // 0..1, from the host's seeded generator

// ---- Module contract -----------------------------------------------------
// A vessel module exports ovcInit / ovcExit; a plug-in exports InitModule /
// ExitModule; both export GetModuleVersion and ModuleDate. DLLEXPORT marks them: the host
// looks them up by their plain names, so they have C linkage.
#if defined(_WIN32)
#define DLLEXPORT extern "C" __declspec(dllexport)
#else
#define DLLEXPORT extern "C" __attribute__((visibility("default")))
#endif

// Entry points, as the host looks them up by name in a module file.
typedef VESSEL* (*OVC_INIT)(OBJHANDLE vessel, int flightModel); // "ovcInit": a new vessel object
typedef void (*OVC_EXIT)(VESSEL* vessel);                       // "ovcExit": destroy it
typedef void (*MODULE_INIT)(HINSTANCE instance);                // "InitModule": plug-in start
typedef void (*MODULE_EXIT)(HINSTANCE instance);                // "ExitModule": plug-in end (called by the glue)
typedef int (*MODULE_VERSION)();                                // "GetModuleVersion"
typedef char* (*MODULE_DATE)();                                 // "ModuleDate": the build date, "Mmm dd yyyy"

// "Mmm dd yyyy" (the compiler's __DATE__ form) as yyyymmdd; 0 when malformed.
inline int Date2Int(const char* date) {
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (!date) return 0;
    int month = 0;
    for (int m = 0; m < 12; ++m) {
        if (date[0] == months[3 * m] && date[1] == months[3 * m + 1] && date[2] == months[3 * m + 2]) month = m + 1;
    }
    if (month == 0 || date[3] != ' ') return 0;
    int day = 0, year = 0, i = 4;
    while (date[i] == ' ')
        ++i;
    for (; date[i] >= '0' && date[i] <= '9'; ++i)
        day = day * 10 + (date[i] - '0');
    while (date[i] == ' ')
        ++i;
    for (; date[i] >= '0' && date[i] <= '9'; ++i)
        year = year * 10 + (date[i] - '0');
    return year * 10000 + month * 100 + day;
}
