/*
 * Pairs the name of a callback slot with the number of times the host's default for it ran, so a
 * test can ask by name which calls reached a default. Both arrays are indexed by CallbackSlot, so
 * the names must stay in that enum's order.
 */
#include "sim/world/Callbacks.h"

#include <cstring>

namespace sim {

const char* const kCallbackNames[kCallbackSlotCount] = {
    "clbkSetClassCaps",     "clbkSaveState",          "clbkLoadStateEx",        "clbkSetStateEx",
    "clbkPostCreation",     "clbkFocusChanged",       "clbkPreStep",            "clbkPostStep",
    "clbkPlaybackEvent",    "clbkVisualCreated",      "clbkVisualDestroyed",    "clbkDrawHUD",
    "clbkRCSMode",          "clbkADCtrlMode",         "clbkHUDMode",            "clbkMFDMode",
    "clbkNavMode",          "clbkDockEvent",          "clbkAnimate",            "clbkConsumeDirectKey",
    "clbkConsumeBufferedKey", "clbkLoadGenericCockpit", "clbkLoadPanel",        "clbkPanelMouseEvent",
    "clbkPanelRedrawEvent", "clbkLoadVC",             "clbkVCMouseEvent",       "clbkVCRedrawEvent",
};

uint64_t defaultCallbackCounts[kCallbackSlotCount];

uint64_t DefaultCallbackCount(const char* name) {
    // A null name skips the loop and gives 0, just as an unknown name does.
    for (int slot = 0; name && slot < kCallbackSlotCount; ++slot)
        if (std::strcmp(kCallbackNames[slot], name) == 0) return defaultCallbackCounts[slot];
    return 0;
}

} // namespace sim
