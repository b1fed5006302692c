// A module file for the loader tests: one entry point of its own.
extern "C" __attribute__((visibility("default"))) int PlatformTestEntry() { return 42; }
