// The host's side of the four GDI calls of host/Win32.h: a device context
// handle is a live DeviceContext of the stand-in host; the only GDI objects
// are its default pens. Elsewhere these are the GDI calls themselves; on
// Windows they are the host's functions that the modules' imports of the
// real ones are redirected to, and the DeviceContext draws with the real GDI.
#include "sim/display/Gdi.h"

#include "sim/display/DeviceContext.h"
#include "sim/display/Displays.h"
#include "sim/platform/HostCalls.h"
#include "sim/platform/Platform.h"
#include "sim/platform/Trace.h"

namespace {

constexpr COLORREF kInvalidColour = 0xFFFFFFFF; // CLR_INVALID

sim::DeviceContext* Context(const char* call, HDC dc) {
    sim::DeviceContext* context = sim::DeviceContext::FromHandle(dc);
    if (!context) sim::ReportBadHandle(call, dc);
    return context;
}

const sim::Pen* KnownPen(HGDIOBJ object) {
    const sim::Pen* pen = sim::GdiSurface::PenOf(object);
    for (int i = 0; i < sim::kDefaultPenCount; ++i)
        if (sim::DefaultPen(i) == pen) return pen;
    return nullptr;
}

} // namespace

extern "C" {

BOOL WINAPI GATE_GDI(TextOutA)(HDC dc, int x, int y, LPCSTR text, int length) {
    HOST_CALL("TextOutA");
    sim::DeviceContext* context = Context("TextOutA", dc);
    if (!context || !text || length < 0) return FALSE;
    return context->DrawText(x, y, text, length);
}

COLORREF WINAPI GATE_GDI(SetTextColor)(HDC dc, COLORREF colour) {
    HOST_CALL("SetTextColor");
    sim::DeviceContext* context = Context("SetTextColor", dc);
    return context ? context->SetTextColour(colour) : kInvalidColour;
}

HGDIOBJ WINAPI GATE_GDI(GetCurrentObject)(HDC dc, UINT kind) {
    HOST_CALL("GetCurrentObject");
    sim::DeviceContext* context = Context("GetCurrentObject", dc);
    if (!context || kind != OBJ_PEN) return nullptr; // fonts are indexes here, not objects
    return sim::GdiSurface::PenObject(context->CurrentPen());
}

int WINAPI GATE_GDI(GetObjectA)(HGDIOBJ object, int size, LPVOID out) {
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

namespace sim::platform {

const ImportRedirect* HostGdiCalls(int* count) {
    static const ImportRedirect calls[] = {
        {"TextOutA", reinterpret_cast<void*>(&GATE_GDI(TextOutA))},
        {"SetTextColor", reinterpret_cast<void*>(&GATE_GDI(SetTextColor))},
        {"GetCurrentObject", reinterpret_cast<void*>(&GATE_GDI(GetCurrentObject))},
        {"GetObjectA", reinterpret_cast<void*>(&GATE_GDI(GetObjectA))},
    };
    *count = static_cast<int>(sizeof calls / sizeof calls[0]);
    return calls;
}

} // namespace sim::platform
