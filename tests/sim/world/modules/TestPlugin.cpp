// A plug-in module for the host's own tests: registers the MFD mode "TESTMODE"
// at InitModule and unregisters it at ExitModule. Its page draws "page <n>"
// with the number of pages alive. On a vessel named "Spawner..." its first
// redraw creates eight vessels "<name>-<i>" beside it.
#include "host/HostApi.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

int modeId = 0;
int pagesAlive = 0;

class TestPage : public MFD {
  public:
    TestPage(DWORD width, DWORD height, VESSEL* vessel) : MFD(width, height, vessel) { ++pagesAlive; }
    ~TestPage() override { --pagesAlive; }
    void Update(HDC hDC) override {
        char text[32];
        int length = std::snprintf(text, sizeof text, "page %d", pagesAlive);
        TextOutA(hDC, 0, 0, text, length);
        if (!spawned && pV && !std::strncmp(pV->GetName(), "Spawner", 7)) Spawn();
    }

  private:
    void Spawn() {
        spawned = true;
        VESSELSTATUS status;
        pV->GetStatus(status);
        status.status = 0;
        for (int i = 0; i < 8; ++i) {
            char name[96];
            std::snprintf(name, sizeof name, "%s-%d", pV->GetName(), i);
            pV->Local2Rel({0, 0, 10.0 * (i + 1)}, status.rpos);
            oapiCreateVessel(name, "Plain", status);
        }
    }

    bool spawned = false;
};

int MessageProc(UINT msg, UINT, WPARAM wparam, LPARAM lparam) {
    if (msg != OAPI_MSG_MFD_OPENED) return 0;
    MFD* page = new (std::nothrow) TestPage(wparam & 0xFFFF, wparam >> 16, reinterpret_cast<VESSEL*>(lparam));
    return static_cast<int>(reinterpret_cast<uintptr_t>(page));
}

} // namespace

DLLEXPORT void InitModule(HINSTANCE) {
    static MFDMODESPEC mode = {const_cast<char*>("TESTMODE"), OAPI_KEY_T, MessageProc};
    modeId = oapiRegisterMFDMode(mode);
}

DLLEXPORT void ExitModule(HINSTANCE) { oapiUnregisterMFDMode(modeId); }

DLLEXPORT int GetModuleVersion() { return Date2Int("Apr 25 2006"); }
