// A module file for the loader tests: one entry point of its own.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int PlatformTestEntry() { return 42; }
#else
extern "C" __attribute__((visibility("default"))) int PlatformTestEntry() { return 42; }
#endif
