// Ctrl-C while a person works at the prompt: it stops what the runner is
// doing (a long step, the line being typed) instead of ending gatesim and
// the unsaved run with it.
#pragma once

namespace sim {

// From now on Ctrl-C only raises a flag. A read under way returns (without
// restarting), so that the prompt can drop its line.
void CatchInterrupts();
// True when Ctrl-C came since the flag was last taken.
bool InterruptPending();
// Whether Ctrl-C came, and the flag lowered.
bool TakeInterrupt();

} // namespace sim
