#include "sim/platform/FileCalls.h"

#include "sim/platform/Trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sim::platform {
namespace {

constexpr size_t kNameSize = 96;

struct WatchedFile {
    int fd = -1;
    bool failed = false; // noted once
    char name[kNameSize] = {};
};
WatchedFile watched[kWatchedFileCount];

char notes[kFileNoteCount][kFileNoteSize];
int noteCount = 0;
int notesDropped = 0;

// "config/Kovitmp..." or "config\Kovitmp..." (any letter case of the
// folder, as the host's file system has it): an exchange file or its
// temporary name.
bool IsExchangeFile(const char* path) {
    if (!path) return false;
    const char folder[] = "config";
    for (size_t i = 0; i + 1 < sizeof folder; ++i)
        if ((path[i] | 0x20) != folder[i]) return false;
    const char* rest = path + sizeof folder - 1;
    return (*rest == '/' || *rest == '\\') && strncmp(rest + 1, "Kovitmp", 7) == 0;
}

// The name as the host writes it: backslashes, cut to fit.
void HostName(const char* path, char* out) {
    size_t i = 0;
    for (; path[i] != '\0' && i + 1 < kNameSize; ++i)
        out[i] = path[i] == '/' ? '\\' : path[i];
    out[i] = '\0';
}

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Note(const char* format, ...) {
    if (noteCount == kFileNoteCount) {
        ++notesDropped;
        return;
    }
    va_list args;
    va_start(args, format);
    vsnprintf(notes[noteCount++], kFileNoteSize, format, args);
    va_end(args);
}

// The entry of the descriptor; -1 gives a free one. Null when there is none.
WatchedFile* Watched(int fd) {
    for (WatchedFile& file : watched)
        if (file.fd == fd) return &file;
    return nullptr;
}

#if defined(_WIN32)
int RealOpen(const char* path, int flags, int mode) { return _open(path, flags, mode); }
long RealWrite(int fd, const void* data, size_t size) { return _write(fd, data, static_cast<unsigned>(size)); }
int RealClose(int fd) { return _close(fd); }
#else
int RealOpen(const char* path, int flags, int mode) { return open(path, flags, mode); }
long RealWrite(int fd, const void* data, size_t size) { return static_cast<long>(write(fd, data, size)); }
int RealClose(int fd) { return close(fd); }
#endif

int OpenCall(const char* path, int flags, ...) {
    int mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, int);
        va_end(args);
    }
    const int fd = RealOpen(path, flags, mode);
    if (!Tracing() || !IsExchangeFile(path) || !(flags & (O_WRONLY | O_RDWR))) return fd;
    const int why = errno;
    char name[kNameSize];
    HostName(path, name);
    if (fd < 0) {
        Note("exchange file write failed: %s cannot be created: %s", name, strerror(why));
    } else if (WatchedFile* file = Watched(fd) ? Watched(fd) : Watched(-1)) {
        file->fd = fd; // a descriptor the module never closed counts no more
        file->failed = false;
        memcpy(file->name, name, sizeof name);
    }
    errno = why;
    return fd;
}

#if defined(_WIN32)
int WriteCall(int fd, const void* data, unsigned size) {
#else
ssize_t WriteCall(int fd, const void* data, size_t size) {
#endif
    const long put = RealWrite(fd, data, size);
    WatchedFile* file = fd >= 0 ? Watched(fd) : nullptr;
    if (file && !file->failed && (put < 0 || (put == 0 && size > 0))) {
        const int why = errno;
        file->failed = true;
        if (put < 0)
            Note("exchange file write failed: writing %s: %s", file->name, strerror(why));
        else
            Note("exchange file write failed: %s took none of %lu bytes", file->name, static_cast<unsigned long>(size));
        errno = why;
    }
    return put;
}

int CloseCall(int fd) {
    const int status = RealClose(fd);
    WatchedFile* file = fd >= 0 ? Watched(fd) : nullptr;
    if (!file) return status;
    const int why = errno;
    if (status != 0 && !file->failed) Note("exchange file write failed: closing %s: %s", file->name, strerror(why));
    file->fd = -1;
    errno = why;
    return status;
}

int RenameCall(const char* from, const char* to) {
    const int status = rename(from, to);
    if (status == 0 || !Tracing() || !IsExchangeFile(to)) return status;
    const int why = errno;
    char source[kNameSize], target[kNameSize];
    HostName(from ? from : "", source);
    HostName(to, target);
    Note("exchange file write failed: %s cannot take the name %s: %s", source, target, strerror(why));
    errno = why;
    return status;
}

#if defined(_WIN32)
int RemoveCall(const char* path) {
    const int status = remove(path);
#else
int RemoveCall(const char* path) {
    const int status = unlink(path);
#endif
    if (status == 0 || !Tracing() || !IsExchangeFile(path)) return status;
    const int why = errno;
    char name[kNameSize];
    HostName(path, name);
    Note("exchange file remove failed: %s stays: %s", name, strerror(why));
    errno = why;
    return status;
}

} // namespace

const ImportRedirect* ModuleFileCalls(int* count) {
    static const ImportRedirect calls[] = {
#if defined(_WIN32)
        {"_open", reinterpret_cast<void*>(&OpenCall)},
        {"_write", reinterpret_cast<void*>(&WriteCall)},
        {"_close", reinterpret_cast<void*>(&CloseCall)},
#else
        {"open", reinterpret_cast<void*>(&OpenCall)},
        {"write", reinterpret_cast<void*>(&WriteCall)},
        {"close", reinterpret_cast<void*>(&CloseCall)},
#endif
        {"rename", reinterpret_cast<void*>(&RenameCall)},
#if defined(_WIN32)
        {"remove", reinterpret_cast<void*>(&RemoveCall)},
#else
        {"unlink", reinterpret_cast<void*>(&RemoveCall)},
#endif
    };
    *count = static_cast<int>(sizeof calls / sizeof calls[0]);
    return calls;
}

int FileNoteCount() { return noteCount; }
const char* FileNote(int index) { return index >= 0 && index < noteCount ? notes[index] : ""; }
int FileNotesDropped() { return notesDropped; }
void ForgetFileNotes() {
    noteCount = 0;
    notesDropped = 0;
}

} // namespace sim::platform
