// The real drawing surface behind a recording device context. On Windows it
// is a memory device context with a 32-bit bitmap of the display's size,
// drawn with the real GDI calls; elsewhere there is none and every call does
// nothing.
#pragma once

#include "host/Win32.h"

namespace sim {

struct Pen;

class GdiSurface {
  public:
    GdiSurface(int width, int height);
    ~GdiSurface();
    GdiSurface(const GdiSurface&) = delete;
    GdiSurface& operator=(const GdiSurface&) = delete;

    HDC Dc() const { return dc; } // null without a surface
    BOOL DrawText(int x, int y, const char* text, int length);
    void SetTextColour(COLORREF colour);
    void SelectPen(const Pen* pen);
    // Pixels drawn so far: those that are not the background (tests).
    int InkedPixels() const;

    // The GDI object of a host pen: on Windows a real pen of its colour and
    // width, elsewhere the Pen itself. PenOf gives the host pen back, also
    // for a handle given out before the pen's colour changed; null if none.
    static HGDIOBJ PenObject(const Pen* pen);
    static const Pen* PenOf(HGDIOBJ object);

  private:
    HDC dc = nullptr;
    void* bitmap = nullptr;
    void* oldBitmap = nullptr;
    void* bits = nullptr;
    int width = 0, height = 0;
};

} // namespace sim
