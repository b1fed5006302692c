// What the crew library relies on of the separate crew add-on: its module
// file, its version file, its vessel class, and where users read how to get it.
#pragma once

// Where the E key's messages send a user to learn how to get the crew add-on:
// the player's guide, as the release archive puts it in the host folder.
#define CREW_ADDON_SOURCE "Doc\\PaxGate\\player-guide.md"

constexpr const char* kCrewAddonModuleFile = "modules\\Kovi.dll";
constexpr const char* kCrewAddonVersionFile = "meshes\\Kovi\\ver.dtf";
constexpr int kCrewAddonAbsent = -999;

// 1 when the add-on's module file can be opened for reading, else -999.
int CheckCrewAddon();
// The add-on's version from its version file (e.g. 1.5); -1 when missing or malformed.
float GetCrewAddonVersion();
