// Files named as the host names them: relative to the host's folder (the
// current directory), with backslashes as folder separators
// ("config\Kovitmp.cfg"). Module code keeps the host's texts unchanged and
// opens and removes them through these calls. Only regular files are opened
// or removed: anything else of that name (a directory, a FIFO, a device)
// counts as absent, so that nothing blocks in an open, reads a directory as
// a file or removes it. The exchange files (written by one module, read and
// removed by another) are not followed through a symbolic link either: a link
// there, even one to a regular file or to nothing, counts as absent, so that
// nothing is written through it out of the host's folder. The module files
// an installation may link in are followed.
// Files are read and written whole, on the caller's fixed buffer, through
// the system's low-level calls: no stdio stream, whose buffer the C library
// would allocate.
#pragma once

#include <stddef.h>

enum HostFileKind { kHostFileAbsent, kHostFileRegular, kHostFileSpecial };

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

inline HostFileKind HostFileKindOf(const char* hostPath) {
    struct _stat st;
    if (!hostPath || _stat(hostPath, &st) != 0) return kHostFileAbsent;
    return (st.st_mode & _S_IFREG) ? kHostFileRegular : kHostFileSpecial;
}

inline HostFileKind HostExchangeFileKindOf(const char* hostPath) { return HostFileKindOf(hostPath); }

// A descriptor of the regular file, or -1.
inline int HostOpenAs(const char* hostPath, bool forWriting, bool) {
    if (!hostPath || HostFileKindOf(hostPath) == kHostFileSpecial) return -1;
    int flags = forWriting ? (_O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY) : (_O_RDONLY | _O_BINARY);
    return _open(hostPath, flags, _S_IREAD | _S_IWRITE);
}

inline long HostReadSome(int fd, void* buffer, size_t size) { return _read(fd, buffer, (unsigned)size); }
inline long HostWriteSome(int fd, const void* data, size_t size) { return _write(fd, data, (unsigned)size); }
inline int HostClose(int fd) { return _close(fd); }

inline int HostRemoveFile(const char* hostPath) {
    return HostFileKindOf(hostPath) == kHostFileRegular ? remove(hostPath) : -1;
}
// The file at `from` takes the name `to` (what stood there goes).
inline bool HostReplaceFile(const char* from, const char* to) {
    if (!from || !to) return false;
    remove(to);
    return rename(from, to) == 0;
}
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// The host path with '/' for every '\'; false when it does not fit.
inline bool HostLocalPath(const char* hostPath, char* out, size_t size) {
    if (!hostPath || size == 0) return false;
    size_t i = 0;
    for (; hostPath[i] != '\0'; ++i) {
        if (i + 1 >= size) return false;
        out[i] = hostPath[i] == '\\' ? '/' : hostPath[i];
    }
    out[i] = '\0';
    return true;
}

inline HostFileKind LocalFileKindOf(const char* path, bool followLinks) {
    struct stat st;
    if ((followLinks ? stat(path, &st) : lstat(path, &st)) != 0) return kHostFileAbsent;
    return S_ISREG(st.st_mode) ? kHostFileRegular : kHostFileSpecial;
}

inline HostFileKind HostFileKindAs(const char* hostPath, bool followLinks) {
    char path[512];
    return HostLocalPath(hostPath, path, sizeof path) ? LocalFileKindOf(path, followLinks) : kHostFileAbsent;
}

inline HostFileKind HostFileKindOf(const char* hostPath) { return HostFileKindAs(hostPath, true); }
inline HostFileKind HostExchangeFileKindOf(const char* hostPath) { return HostFileKindAs(hostPath, false); }

// A descriptor of the regular file, or -1. The file is looked at before it
// is opened, and opened without waiting, then checked again: what replaced
// it in between is closed unread.
inline int HostOpenAs(const char* hostPath, bool forWriting, bool followLinks) {
    char path[512];
    if (!HostLocalPath(hostPath, path, sizeof path)) return -1;
    if (LocalFileKindOf(path, followLinks) == kHostFileSpecial) return -1;
    int flags = (forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    if (!followLinks) flags |= O_NOFOLLOW;
    int fd = open(path, flags, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline long HostReadSome(int fd, void* buffer, size_t size) { return (long)read(fd, buffer, size); }
inline long HostWriteSome(int fd, const void* data, size_t size) { return (long)write(fd, data, size); }
inline int HostClose(int fd) { return close(fd); }

// Exchange files only: a link is left in place.
inline int HostRemoveFile(const char* hostPath) {
    char path[512];
    if (!HostLocalPath(hostPath, path, sizeof path) || LocalFileKindOf(path, false) != kHostFileRegular) return -1;
    return unlink(path);
}
// The file at `from` takes the name `to` at once (a link there is replaced, not followed).
inline bool HostReplaceFile(const char* from, const char* to) {
    char source[512], target[512];
    if (!HostLocalPath(from, source, sizeof source) || !HostLocalPath(to, target, sizeof target)) return false;
    return rename(source, target) == 0;
}
#endif

// Reads up to `size` bytes of the file into `buffer`: the count read, or -1
// when it does not open or a read fails.
inline long HostReadFileAs(const char* hostPath, void* buffer, size_t size, bool followLinks) {
    int fd = HostOpenAs(hostPath, false, followLinks);
    if (fd < 0) return -1;
    size_t got = 0;
    while (got < size) {
        long n = HostReadSome(fd, (char*)buffer + got, size - got);
        if (n < 0) {
            HostClose(fd);
            return -1;
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    HostClose(fd);
    return (long)got;
}

// Creates the file anew with exactly these bytes; false when it does not
// open, a write falls short or the close fails.
inline bool HostWriteFileAs(const char* hostPath, const void* data, size_t size, bool followLinks) {
    int fd = HostOpenAs(hostPath, true, followLinks);
    if (fd < 0) return false;
    size_t put = 0;
    while (put < size) {
        long n = HostWriteSome(fd, (const char*)data + put, size - put);
        if (n <= 0) break;
        put += (size_t)n;
    }
    bool closed = HostClose(fd) == 0;
    return put == size && closed;
}

// Host files (module and version files) follow links; exchange files do not.
inline long HostReadFile(const char* hostPath, void* buffer, size_t size) {
    return HostReadFileAs(hostPath, buffer, size, true);
}
inline long HostReadExchangeFile(const char* hostPath, void* buffer, size_t size) {
    return HostReadFileAs(hostPath, buffer, size, false);
}
// An exchange file is written whole or not at all: the bytes go to the name
// with ".new" added, which then takes the file's place, so a full or failing
// disk leaves no cut file for another module to read. What is not a regular
// file there (a directory, a FIFO, a link) is left alone and nothing is written.
inline bool HostWriteExchangeFile(const char* hostPath, const void* data, size_t size) {
    if (!hostPath || HostExchangeFileKindOf(hostPath) == kHostFileSpecial) return false;
    char temporary[512];
    size_t length = 0;
    while (hostPath[length] != '\0' && length + 5 < sizeof temporary) {
        temporary[length] = hostPath[length];
        ++length;
    }
    if (hostPath[length] != '\0') return false;
    const char suffix[] = ".new";
    for (size_t i = 0; i < sizeof suffix; ++i)
        temporary[length + i] = suffix[i];
    if (HostExchangeFileKindOf(temporary) == kHostFileSpecial) return false;
    if (HostWriteFileAs(temporary, data, size, false) && HostReplaceFile(temporary, hostPath)) return true;
    HostRemoveFile(temporary);
    return false;
}
// The file opens for reading.
inline bool HostFileOpens(const char* hostPath) {
    int fd = HostOpenAs(hostPath, false, true);
    if (fd < 0) return false;
    HostClose(fd);
    return true;
}
