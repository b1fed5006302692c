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
#pragma once

#include <stdio.h>

enum HostFileKind { kHostFileAbsent, kHostFileRegular, kHostFileSpecial };

#if defined(_WIN32)
#include <sys/stat.h>

inline HostFileKind HostFileKindOf(const char* hostPath) {
    struct _stat st;
    if (!hostPath || _stat(hostPath, &st) != 0) return kHostFileAbsent;
    return (st.st_mode & _S_IFREG) ? kHostFileRegular : kHostFileSpecial;
}

inline HostFileKind HostExchangeFileKindOf(const char* hostPath) { return HostFileKindOf(hostPath); }

inline FILE* HostOpenFile(const char* hostPath, const char* mode) {
    if (!hostPath || !mode || HostFileKindOf(hostPath) == kHostFileSpecial) return 0;
    return fopen(hostPath, mode);
}

inline FILE* HostOpenExchangeFile(const char* hostPath, const char* mode) { return HostOpenFile(hostPath, mode); }

inline int HostRemoveFile(const char* hostPath) {
    return HostFileKindOf(hostPath) == kHostFileRegular ? remove(hostPath) : -1;
}
#else
#include <fcntl.h>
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

// Modes "rb" and "wb". The file is looked at before it is opened, and opened
// without waiting, then checked again: what replaced it in between is closed unread.
inline FILE* HostOpenFileAs(const char* hostPath, const char* mode, bool followLinks) {
    char path[512];
    if (!mode || (mode[0] != 'r' && mode[0] != 'w') || !HostLocalPath(hostPath, path, sizeof path)) return 0;
    if (LocalFileKindOf(path, followLinks) == kHostFileSpecial) return 0;
    int flags = (mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC) | O_NONBLOCK | O_CLOEXEC;
    if (!followLinks) flags |= O_NOFOLLOW;
    int fd = open(path, flags, 0666);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return 0;
    }
    FILE* file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}

inline FILE* HostOpenFile(const char* hostPath, const char* mode) { return HostOpenFileAs(hostPath, mode, true); }
inline FILE* HostOpenExchangeFile(const char* hostPath, const char* mode) {
    return HostOpenFileAs(hostPath, mode, false);
}

// Exchange files only: a link is left in place.
inline int HostRemoveFile(const char* hostPath) {
    char path[512];
    if (!HostLocalPath(hostPath, path, sizeof path) || LocalFileKindOf(path, false) != kHostFileRegular) return -1;
    return unlink(path);
}
#endif
