// A module file for the loader tests: one entry point of its own, and one
// that makes file calls as the modules' inline file code does.
#include <fcntl.h>
#include <stdio.h>
#if defined(_WIN32)
#include <io.h>
#define TEST_ENTRY extern "C" __declspec(dllexport)
#else
#include <unistd.h>
#define TEST_ENTRY extern "C" __attribute__((visibility("default")))
#endif

TEST_ENTRY int PlatformTestEntry() { return 42; }

// Creates `create` with four bytes (when given), then renames `from` to `to`
// (when given): bit 0 set when the file was written and closed, bit 1 when
// the rename took place.
TEST_ENTRY int PlatformTestFileCalls(const char* create, const char* from, const char* to) {
    int done = 0;
    if (create) {
#if defined(_WIN32)
        int fd = _open(create, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0666);
        if (fd >= 0 && _write(fd, "data", 4) == 4 && _close(fd) == 0) done |= 1;
#else
        int fd = open(create, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0 && write(fd, "data", 4) == 4 && close(fd) == 0) done |= 1;
#endif
    }
    if (from && rename(from, to) == 0) done |= 2;
    return done;
}
