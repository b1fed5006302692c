// The prompt of an interactive gatesim: the platform's line editor, or null
// where there is none (then the runner reads plain lines).
#pragma once

#include "sim/runner/Runner.h"

#include <memory>

namespace sim {

std::unique_ptr<LineReader> OpenPrompt();

} // namespace sim
