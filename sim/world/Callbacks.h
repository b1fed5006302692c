// How the host calls a vessel's callbacks: through the object's vtable, by
// the slot the host gives each one (its fixed numbering, not this build's
// declarations), on the object that a module's ovcInit handed over as a
// VESSEL* 4 bytes into it. A callback a module does not override reaches the
// host's own default in the same slot; every default counts its calls by
// name (DefaultCallbackCount), so what a slot reached can be told.
#pragma once

#include "host/HostApi.h"

#include <cstdint>

namespace sim {

// VESSEL2's callbacks in the host's vtable order: the slot is the position.
enum CallbackSlot {
    kClbkSetClassCaps,
    kClbkSaveState,
    kClbkLoadStateEx,
    kClbkSetStateEx,
    kClbkPostCreation,
    kClbkFocusChanged,
    kClbkPreStep,
    kClbkPostStep,
    kClbkPlaybackEvent,
    kClbkVisualCreated,
    kClbkVisualDestroyed,
    kClbkDrawHUD,
    kClbkRCSMode,
    kClbkADCtrlMode,
    kClbkHUDMode,
    kClbkMFDMode,
    kClbkNavMode,
    kClbkDockEvent,
    kClbkAnimate,
    kClbkConsumeDirectKey,
    kClbkConsumeBufferedKey,
    kClbkLoadGenericCockpit,
    kClbkLoadPanel,
    kClbkPanelMouseEvent,
    kClbkPanelRedrawEvent,
    kClbkLoadVC,
    kClbkVCMouseEvent,
    kClbkVCRedrawEvent,
    kCallbackSlotCount
};
extern const char* const kCallbackNames[kCallbackSlotCount]; // "clbkSetClassCaps", ...

// Where the VESSEL part of a VESSEL2 object lies: after the vtable pointer.
constexpr int kVesselPartOffset = 4;

// The VESSEL2 object of an interface pointer, and the slot's function.
inline void* CallbackObject(VESSEL* iface) { return reinterpret_cast<char*>(iface) - kVesselPartOffset; }
inline void* SlotFunction(VESSEL* iface, int slot) {
    return (*static_cast<void* const* const*>(CallbackObject(iface)))[slot];
}

// Calls the slot's function with the host's signature of that callback.
template <typename R, typename... Args>
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
R CallSlot(VESSEL* iface, int slot, Args... args) {
#if defined(_WIN32)
    typedef R(__thiscall * Callback)(void*, Args...);
#else
    typedef R (*Callback)(void*, Args...);
#endif
    return reinterpret_cast<Callback>(SlotFunction(iface, slot))(CallbackObject(iface), args...);
}

// Every callback under the host's signature.
inline void ClbkSetClassCaps(VESSEL* v, FILEHANDLE cfg) { CallSlot<void>(v, kClbkSetClassCaps, cfg); }
inline void ClbkSaveState(VESSEL* v, FILEHANDLE scn) { CallSlot<void>(v, kClbkSaveState, scn); }
inline void ClbkLoadStateEx(VESSEL* v, FILEHANDLE scn, void* status) {
    CallSlot<void>(v, kClbkLoadStateEx, scn, status);
}
inline void ClbkPostCreation(VESSEL* v) { CallSlot<void>(v, kClbkPostCreation); }
inline void ClbkFocusChanged(VESSEL* v, bool getFocus, OBJHANDLE newVessel, OBJHANDLE oldVessel) {
    CallSlot<void>(v, kClbkFocusChanged, getFocus, newVessel, oldVessel);
}
inline void ClbkPreStep(VESSEL* v, double simt, double simdt, double mjd) {
    CallSlot<void>(v, kClbkPreStep, simt, simdt, mjd);
}
inline void ClbkPostStep(VESSEL* v, double simt, double simdt, double mjd) {
    CallSlot<void>(v, kClbkPostStep, simt, simdt, mjd);
}
inline void ClbkDrawHUD(VESSEL* v, int mode, const HUDPAINTSPEC* hps, HDC dc) {
    CallSlot<void>(v, kClbkDrawHUD, mode, hps, dc);
}
inline void ClbkMFDMode(VESSEL* v, int mfd, int mode) { CallSlot<void>(v, kClbkMFDMode, mfd, mode); }
inline void ClbkDockEvent(VESSEL* v, int dock, OBJHANDLE mate) { CallSlot<void>(v, kClbkDockEvent, dock, mate); }
inline void ClbkAnimate(VESSEL* v, double simt) { CallSlot<void>(v, kClbkAnimate, simt); }
inline int ClbkConsumeDirectKey(VESSEL* v, char* kstate) { return CallSlot<int>(v, kClbkConsumeDirectKey, kstate); }
inline int ClbkConsumeBufferedKey(VESSEL* v, DWORD key, bool down, char* kstate) {
    return CallSlot<int>(v, kClbkConsumeBufferedKey, key, down, kstate);
}
inline bool ClbkLoadGenericCockpit(VESSEL* v) { return CallSlot<bool>(v, kClbkLoadGenericCockpit); }

// A default callback of the host was run; how often one was (0 for a name
// that is none).
extern uint64_t defaultCallbackCounts[kCallbackSlotCount];
inline void CountDefaultCallback(CallbackSlot slot) { ++defaultCallbackCounts[slot]; }
uint64_t DefaultCallbackCount(const char* name);

} // namespace sim
