// Files named as the host names them: relative to the host's folder (the
// current directory), with backslashes as folder separators
// ("config\Kovitmp.cfg"). Module code keeps the host's texts unchanged and
// opens and removes them through these two calls.
#pragma once

#include <stdio.h>

#if defined(_WIN32)
inline FILE* HostOpenFile(const char* hostPath, const char* mode) { return hostPath ? fopen(hostPath, mode) : 0; }
inline int HostRemoveFile(const char* hostPath) { return hostPath ? remove(hostPath) : -1; }
#else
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

inline FILE* HostOpenFile(const char* hostPath, const char* mode) {
    char path[512];
    return HostLocalPath(hostPath, path, sizeof path) ? fopen(path, mode) : 0;
}

inline int HostRemoveFile(const char* hostPath) {
    char path[512];
    return HostLocalPath(hostPath, path, sizeof path) ? remove(path) : -1;
}
#endif
