// GDI stand-ins of host/Win32.h: a device context handle is a live
// DeviceContext of the stand-in host; the only GDI objects are its default pens.
#include "host/Win32.h"

#if !defined(_WIN32) // a Windows build has the real calls and its own loader

#include "sim/DeviceContext.h"
#include "sim/Displays.h"
#include "sim/HostCalls.h"
#include "sim/Trace.h"

namespace {

constexpr COLORREF kInvalidColour = 0xFFFFFFFF; // CLR_INVALID

sim::DeviceContext* Context(const char* call, HDC dc) {
    sim::DeviceContext* context = sim::DeviceContext::FromHandle(dc);
    if (!context) sim::ReportBadHandle(call, dc);
    return context;
}

const sim::Pen* KnownPen(HGDIOBJ object) {
    for (int i = 0; i < sim::kDefaultPenCount; ++i)
        if (sim::DefaultPen(i) == object) return sim::DefaultPen(i);
    return nullptr;
}

} // namespace

extern "C" {

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    HOST_CALL("TextOutA");
    sim::DeviceContext* context = Context("TextOutA", dc);
    if (!context || !text || length < 0) return FALSE;
    context->DrawText(x, y, text, length);
    return TRUE;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
    HOST_CALL("SetTextColor");
    sim::DeviceContext* context = Context("SetTextColor", dc);
    return context ? context->SetTextColour(colour) : kInvalidColour;
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT kind) {
    HOST_CALL("GetCurrentObject");
    sim::DeviceContext* context = Context("GetCurrentObject", dc);
    if (!context || kind != OBJ_PEN) return nullptr; // fonts are indexes here, not objects
    return const_cast<sim::Pen*>(context->CurrentPen());
}

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    HOST_CALL("GetObjectA");
    if (!object) return 0;
    const sim::Pen* pen = KnownPen(object);
    if (!pen) {
        sim::ReportBadHandle("GetObjectA", object);
        return 0;
    }
    if (!out) return sizeof(LOGPEN); // the size a caller needs
    if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
    LOGPEN description = {};
    description.lopnStyle = 0; // solid
    description.lopnWidth.x = pen->width;
    description.lopnColor = pen->colour;
    *static_cast<LOGPEN*>(out) = description;
    return sizeof(LOGPEN);
}

} // extern "C"

#endif
