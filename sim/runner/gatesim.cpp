// gatesim: runs scenarios and scripts against the add-on's modules in the
// stand-in host. Everything but the look of the terminal is in the Runner files.
#include "sim/platform/Platform.h"
#include "sim/runner/Prompt.h"
#include "sim/runner/Runner.h"

#include <csignal>
#include <unistd.h>

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A save beyond the file-size limit fails with its reason, as on a full
    // disk, instead of ending the run and its unsaved world.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    sim::Terminal terminal;
    terminal.colourOutput = sim::platform::ColourTerminal();
    terminal.interactiveInput = isatty(STDIN_FILENO) != 0;
    std::unique_ptr<sim::LineReader> prompt;
    // Line editing only when a person both types and reads here: with the
    // output piped (gatesim | tee log) the editor's prompt and echo would
    // go into the pipe, so plain lines are read then.
    if (terminal.interactiveInput && terminal.colourOutput) prompt = sim::OpenPrompt();
    terminal.prompt = prompt.get();
    return sim::RunGatesim(argc, argv, terminal);
}
