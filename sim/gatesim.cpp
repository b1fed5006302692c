// gatesim: runs scenarios and scripts against the add-on's modules in the
// stand-in host. Everything but the look of the terminal is in Runner.cpp.
#include "sim/Runner.h"

#include <unistd.h>

int main(int argc, char** argv) {
    sim::Terminal terminal;
    terminal.colourOutput = isatty(STDOUT_FILENO) != 0;
    terminal.interactiveInput = isatty(STDIN_FILENO) != 0;
    return sim::RunGatesim(argc, argv, terminal);
}
