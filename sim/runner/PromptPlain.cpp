// The prompt where no line-editing library is at hand (Windows): plain
// lines from standard input, as in a pipe.
#include "sim/runner/Prompt.h"

namespace sim {

std::unique_ptr<LineReader> OpenPrompt() { return nullptr; }

} // namespace sim
