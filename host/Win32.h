// The Win32 kernel and GDI calls the modules use.
//
// On Windows this is <windows.h>. Elsewhere the stand-in host declares the same
// names, constants and 32-bit record layouts and implements them: the kernel
// calls act on the real process (page map and protection), the GDI calls draw
// into the stand-in host's recording device contexts.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else

#include <stddef.h>
#include <stdint.h>

typedef unsigned long DWORD; // 32 bits on i386
typedef int BOOL;
typedef unsigned int UINT;
typedef long LONG;
typedef unsigned char BYTE;
typedef uint32_t COLORREF;
typedef void* HANDLE;
typedef void* HINSTANCE;
typedef void* HDC;
typedef void* HGDIOBJ;
typedef void* HPEN;
typedef void* HFONT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef unsigned long SIZE_T;
typedef DWORD* PDWORD;
typedef const char* LPCSTR;
typedef UINT WPARAM;
typedef LONG LPARAM;

#define WINAPI
#define TRUE 1
#define FALSE 0

// Process access and page protection values, as the kernel defines them.
#define PROCESS_ALL_ACCESS 0x001FFFFF
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define MEM_COMMIT 0x1000
#define MEM_RESERVE 0x2000
#define MEM_FREE 0x10000
#define MEM_PRIVATE 0x20000
#define MEM_MAPPED 0x40000
#define MEM_IMAGE 0x1000000

// GDI object kinds for GetCurrentObject.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_FONT 6

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((COLORREF)((BYTE)(g)) << 8) | ((COLORREF)((BYTE)(b)) << 16)))

struct POINT {
    LONG x;
    LONG y;
};

// Pen description filled by GetObjectA for a pen.
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

// Answer of VirtualQueryEx: one region of pages with the same state.
struct MEMORY_BASIC_INFORMATION {
    LPVOID BaseAddress;    // start of the page that holds the queried address
    LPVOID AllocationBase; // start of the mapping
    DWORD AllocationProtect;
    SIZE_T RegionSize; // bytes from BaseAddress with the same state
    DWORD State;       // MEM_COMMIT or MEM_FREE
    DWORD Protect;     // PAGE_* of the page
    DWORD Type;        // MEM_PRIVATE, MEM_MAPPED or MEM_IMAGE
};
typedef MEMORY_BASIC_INFORMATION* PMEMORY_BASIC_INFORMATION;

static_assert(sizeof(void*) == 4, "the host is a 32-bit program: build with -m32");
static_assert(sizeof(DWORD) == 4, "DWORD is 32 bits");
static_assert(sizeof(MEMORY_BASIC_INFORMATION) == 28, "kernel record layout");
static_assert(sizeof(LOGPEN) == 16, "pen record layout");

extern "C" {
// Kernel.
DWORD WINAPI GetCurrentProcessId(void);
HANDLE WINAPI OpenProcess(DWORD access, BOOL inherit, DWORD processId);
BOOL WINAPI CloseHandle(HANDLE handle);
SIZE_T WINAPI VirtualQueryEx(HANDLE process, LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length);
BOOL WINAPI VirtualProtectEx(HANDLE process, LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect);
BOOL WINAPI FlushInstructionCache(HANDLE process, LPCVOID address, SIZE_T size);

// GDI.
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT kind);
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);
}

#endif
