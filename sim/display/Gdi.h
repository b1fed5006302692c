// The host's GDI calls (Gdi.cpp). On Linux they are TextOutA, SetTextColor,
// GetCurrentObject and GetObjectA of host/Win32.h. On Windows those names are
// the real GDI's, and the host's functions are HostTextOutA, ...: the modules'
// imports are redirected to them, and the host's own tests call them by these
// names.
#pragma once

#include "host/Win32.h"

#if defined(_WIN32)
#define GATE_GDI(name) Host##name
extern "C" {
BOOL WINAPI HostTextOutA(HDC dc, int x, int y, LPCSTR text, int length);
COLORREF WINAPI HostSetTextColor(HDC dc, COLORREF colour);
HGDIOBJ WINAPI HostGetCurrentObject(HDC dc, UINT kind);
int WINAPI HostGetObjectA(HGDIOBJ object, int size, LPVOID out);
}
#else
#define GATE_GDI(name) name
#endif
