// GdiSurface: the Windows memory bitmap behind a device context, and the
// host pens as GDI objects.
#include "sim/display/GdiSurface.h"

#include "sim/display/DeviceContext.h"

#if defined(_WIN32)

#include <map>
#include <utility>

namespace sim {
namespace {

// Real pens, one per host pen and colour, kept for the process (never
// destroyed, like every host-wide registry): a module may hold a pen's handle
// from GetCurrentObject for as long as the host runs.
std::map<std::pair<const Pen*, COLORREF>, HGDIOBJ>& realPens = *new std::map<std::pair<const Pen*, COLORREF>, HGDIOBJ>;
std::map<HGDIOBJ, const Pen*>& penOwners = *new std::map<HGDIOBJ, const Pen*>;

} // namespace

GdiSurface::GdiSurface(int width_, int height_) : width(width_ > 0 ? width_ : 1), height(height_ > 0 ? height_ : 1) {
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP made = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!made) return;
    bitmap = made;
    oldBitmap = SelectObject(dc, made);
    SetBkMode(dc, TRANSPARENT);
}

GdiSurface::~GdiSurface() {
    if (dc && oldBitmap) SelectObject(dc, static_cast<HGDIOBJ>(oldBitmap));
    if (bitmap) DeleteObject(static_cast<HGDIOBJ>(bitmap));
    if (dc) DeleteDC(dc);
}

BOOL GdiSurface::DrawText(int x, int y, const char* text, int length) {
    return dc ? ::TextOutA(dc, x, y, text, length) : FALSE;
}

void GdiSurface::SetTextColour(COLORREF colour) {
    if (dc) ::SetTextColor(dc, colour);
}

void GdiSurface::SelectPen(const Pen* pen) {
    if (dc && pen) SelectObject(dc, PenObject(pen));
}

int GdiSurface::InkedPixels() const {
    if (!bits) return 0;
    GdiFlush();
    const uint32_t* pixel = static_cast<const uint32_t*>(bits);
    int inked = 0;
    for (int i = 0; i < width * height; ++i)
        if (pixel[i] & 0xFFFFFF) ++inked;
    return inked;
}

HGDIOBJ GdiSurface::PenObject(const Pen* pen) {
    if (!pen) return nullptr;
    HGDIOBJ& real = realPens[{pen, pen->colour}];
    if (!real) {
        real = CreatePen(PS_SOLID, pen->width, pen->colour);
        if (real) penOwners[real] = pen;
    }
    return real;
}

const Pen* GdiSurface::PenOf(HGDIOBJ object) {
    auto found = penOwners.find(object);
    return found != penOwners.end() ? found->second : nullptr;
}

} // namespace sim

#else

namespace sim {

GdiSurface::GdiSurface(int, int) {}
GdiSurface::~GdiSurface() {}
BOOL GdiSurface::DrawText(int, int, const char*, int) { return TRUE; }
void GdiSurface::SetTextColour(COLORREF) {}
void GdiSurface::SelectPen(const Pen*) {}
int GdiSurface::InkedPixels() const { return 0; }
HGDIOBJ GdiSurface::PenObject(const Pen* pen) { return const_cast<Pen*>(pen); }
const Pen* GdiSurface::PenOf(HGDIOBJ object) { return static_cast<const Pen*>(object); }

} // namespace sim

#endif
