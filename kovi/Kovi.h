// The vessel class "Kovi" of the crew add-on stand-in: people on foot
// ("Kovi_..." names) and transfer carriers ("KoviT..." names), no more than
// a player's crew add-on guarantees. Every Kovi
// vessel has one point towards a parent of its own. A person on foot takes
// its identity from the hand-over record and offers itself to a ship's
// airlock (its "K-Ov" point) only once it asks to go in with its E key.
#pragma once

#include "host/HostApi.h"

#include <stdint.h>

enum KoviRole {
    kKoviOther = 0,   // any other Kovi vessel: just its own point
    kKoviPerson = 1,  // "Kovi_" + label: a person on foot
    kKoviCarrier = 2, // "KoviT" + ship: the sending ship adds the "K-Ov" point
};

// Identity of a person on foot, as the airlock of a ship reads it.
struct KoviIdentity {
    int32_t known; // 1 once taken from the record or the scenario block
    char name[40]; // record name, spaces kept
    int32_t age;
    int32_t pulse;
    int32_t weight;
};

class Kovi final : public VESSEL2 {
  public:
    Kovi(OBJHANDLE hVessel, int flightModel);

    void clbkSetClassCaps(FILEHANDLE cfg) override;
    void clbkSaveState(FILEHANDLE scn) override;
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC) override;
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;
    void clbkPostCreation() override;

    int32_t role;
    KoviIdentity identity;
    int32_t identityFromScenario; // 1: the scenario block gave the identity, the file is not read
    int32_t wantsIn;              // 1 once the person asked to go in
    ATTACHMENTHANDLE entryPoint;  // the "K-Ov" point once added

  private:
    void ReadIdentityFile();
    int LoadPersonLine(const char* line);
    void SaveCarriedFigures(FILEHANDLE scn);
    int LoadCarriedFigures(const char* line);
    void AskToGoIn();
};

// Role of a vessel from its name.
int KoviRoleOf(const char* vesselName);
