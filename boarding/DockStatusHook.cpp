// The hook's entry, in a file of its own: built as code at a fixed address
// where the host's image format allows it, so that its first test reads the
// pair filter directly.
#include "boarding/DockStatusInterception.h"
#include "boarding/PairRegistry.h"

// A vessel whose filter flag is clear has no pair, and the host's answer is
// all there is: no host call, no lookup in the registry. So it is for every
// vessel while there is no pair at all.
OBJHANDLE DOCK_HOOK_CALL DockStatusHook(VESSEL* vessel, DOCKHANDLE dock) {
    if (!MayBePaired(vessel)) return HostDockStatus(dock);
    return PairedDockStatus(vessel, dock);
}
