/*
 * Detects the crew add-on by opening its module file and reads a one-digit "major.minor" version
 * from a small text file.
 */
#include "crew/CrewAddon.h"

#include "host/HostFiles.h"

#include <stdio.h>
#include <string.h>

int CheckCrewAddon() { return HostFileOpens(kCrewAddonModuleFile) ? 1 : kCrewAddonAbsent; }

namespace {

// One side of "major.minor" read as "%i"; 0 when unreadable.
int ReadVersionPart(const char* text) {
    int value = 0;
    if (sscanf(text, "%i", &value) != 1) return 0;
    return value;
}

} // namespace

float GetCrewAddonVersion() {
    char head[17] = {0};
    long got = HostReadFile(kCrewAddonVersionFile, head, 16);
    if (got < 0) return -1.0f;
    head[got] = '\0';
    head[3] = '\0'; // only "M.m" counts
    char* dot = strchr(head, '.');
    if (!dot) return -1.0f;
    *dot = '\0';
    float version = (float)ReadVersionPart(head);
    int minor = ReadVersionPart(dot + 1);
    // For "1.5" the major part gives 1 and the minor part adds 5 / 10. A minor part outside 0 to 9
    // is ignored, leaving the major alone.
    if (minor >= 0 && minor <= 9) version += (float)minor / 10.0f;
    return version;
}
