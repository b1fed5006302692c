// The test programs' main. On Windows, GoogleTest's thread-local values
// start a watcher thread (one per thread that uses them: a SCOPED_TRACE, a
// failed assertion) that waits for that thread's end. Wine 8 can kill its
// own process with SIGSEGV when it ends such a waiting thread during the
// process's exit (about one exit in a hundred under load), after every test
// has passed. The program ends those threads itself, and waits for them,
// before it returns: the process exits with its main thread alone. A test
// program starts no thread of its own, so every other thread is the
// framework's.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include <tlhelp32.h>

namespace {

void EndFrameworkThreads() {
    const DWORD process = GetCurrentProcessId(), self = GetCurrentThreadId();
    HANDLE threads = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (threads == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(threads, &entry); more; more = Thread32Next(threads, &entry)) {
        if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
        HANDLE thread = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        // It waits for a thread that is still running: it holds no lock.
        TerminateThread(thread, 0);
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
    }
    CloseHandle(threads);
}

} // namespace
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
#if defined(_WIN32)
    EndFrameworkThreads();
#endif
    return status;
}
