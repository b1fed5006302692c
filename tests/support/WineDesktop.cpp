// Holds Wine's desktop for a whole test run. The first program that draws
// starts the desktop's helper process, which keeps every file that program
// had open (its output pipe too) for as long as the desktop lives: CTest or
// the build's test discovery would wait for it. Started by ./gate before the
// first test program, with its output nowhere, this program is the one that
// starts the helper and stays until the Wine server stops.
#include <windows.h>

int main() {
    if (!CreateCompatibleDC(nullptr)) return 1; // joins the desktop
    Sleep(INFINITE);
    return 0;
}
