#include "crew/CrewAddon.h"

#include "host/HostFiles.h"

#include <stdio.h>
#include <string.h>

int CheckCrewAddon() {
    FILE* file = HostOpenFile(kCrewAddonModuleFile, "rb");
    if (!file) return kCrewAddonAbsent;
    fclose(file);
    return 1;
}

namespace {

// One side of "major.minor" read as "%i"; 0 when unreadable.
int ReadVersionPart(const char* text) {
    int value = 0;
    if (sscanf(text, "%i", &value) != 1) return 0;
    return value;
}

} // namespace

float GetCrewAddonVersion() {
    FILE* file = HostOpenFile(kCrewAddonVersionFile, "rb");
    if (!file) return -1.0f;
    char head[17] = {0};
    size_t got = fread(head, 1, 16, file);
    fclose(file);
    head[got] = '\0';
    head[3] = '\0'; // only "M.m" counts
    char* dot = strchr(head, '.');
    if (!dot) return -1.0f;
    *dot = '\0';
    float version = (float)ReadVersionPart(head);
    int minor = ReadVersionPart(dot + 1);
    if (minor >= 0 && minor <= 9) version += (float)minor / 10.0f;
    return version;
}
