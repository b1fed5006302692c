// A vessel module for the host's own tests (class "TestShip"). It records
// what the host does to it and shows the record on its HUD line, which is how
// the tests read it:
//   "live=<objects> exits=<ovcExit calls> count=<vessel count seen> log=<events>"
// Scenario line "TESTLINE <text>" is its own (kept and saved back); a vessel
// named "Refuse..." is refused by ovcInit, one named "Fickle..." by every
// second ovcInit of such a name. Keys: D deletes the vessel itself
// (and then asks the host for its own name), K deletes the vessel named by its
// TESTLINE (and logs "live<n>" right after), C creates a vessel "<name>-child" beside it.
#include "host/HostApi.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

int liveObjects = 0;
int exitCalls = 0;

class TestShip final : public VESSEL2 {
  public:
    TestShip(OBJHANDLE hVessel, int flightModel) : VESSEL2(hVessel, flightModel) { ++liveObjects; }
    ~TestShip() { --liveObjects; }

    void clbkSetClassCaps(FILEHANDLE) override {
        Log("caps");
        SetDockParams({0, 0, 5}, {0, 0, 1}, {0, 1, 0});
    }

    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line = nullptr;
        int lines = 0;
        while (oapiReadScenario_nextline(scn, line)) {
            ++lines;
            if (!std::strncmp(line, "TESTLINE ", 9)) {
                std::snprintf(testLine, sizeof testLine, "%s", line + 9);
            } else {
                ParseScenarioLineEx(line, status);
            }
        }
        char event[32];
        std::snprintf(event, sizeof event, "load%d", lines);
        Log(event);
    }

    void clbkSaveState(FILEHANDLE scn) override {
        SaveDefaultState(scn);
        if (testLine[0]) oapiWriteScenario_string(scn, const_cast<char*>("TESTLINE"), testLine);
    }

    void clbkPostCreation() override { Log("post"); }

    void clbkPostStep(double, double, double) override { ++steps; }

    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override {
        if (!down) return 0;
        bool zeroed = true;
        for (int i = 0; i < 256; ++i)
            zeroed = zeroed && kstate[i] == 0;
        if (!zeroed) Log("kstate");
        if (key == OAPI_KEY_D) return DeleteSelf();
        if (key == OAPI_KEY_K) return DeleteOther();
        if (key == OAPI_KEY_C) return CreateChild();
        return 0;
    }

    void clbkDrawHUD(int, const HUDPAINTSPEC*, HDC hDC) override {
        char text[600];
        int length = std::snprintf(text, sizeof text, "live=%d exits=%d count=%d steps=%d log=%s", liveObjects,
                                   exitCalls, countSeen, steps, log);
        if (length > static_cast<int>(sizeof text) - 1) length = static_cast<int>(sizeof text) - 1;
        TextOutA(hDC, 0, 0, text, length);
    }

  private:
    void Log(const char* event) {
        size_t used = std::strlen(log);
        std::snprintf(log + used, sizeof log - used, "%s%s", used ? "," : "", event);
    }

    // The host destroys the vessel only after this callback: its name stays readable.
    int DeleteSelf() {
        oapiDeleteVessel(GetHandle(), 0);
        countSeen = static_cast<int>(oapiGetVesselCount());
        Log(GetName());
        return 1;
    }

    // Deleted, but not destroyed before this callback returns.
    int DeleteOther() {
        bool deleted = oapiDeleteVessel(oapiGetObjectByName(testLine), 0);
        char event[32];
        std::snprintf(event, sizeof event, "live%d", liveObjects);
        Log(event);
        return deleted ? 1 : 0;
    }

    int CreateChild() {
        VESSELSTATUS status;
        GetStatus(status);
        status.status = 0;
        Local2Rel({0, 0, 10}, status.rpos);
        char name[128];
        std::snprintf(name, sizeof name, "%s-child", GetName());
        return oapiCreateVessel(name, "TestShip", status) ? 1 : 0;
    }

    char testLine[64] = "";
    char log[400] = "";
    int steps = 0;
    int countSeen = -1;
};

} // namespace

DLLEXPORT VESSEL* ovcInit(OBJHANDLE vessel, int flightModel) {
    char name[64];
    oapiGetObjectName(vessel, name, sizeof name);
    if (!std::strncmp(name, "Refuse", 6)) return nullptr;
    static int fickleCalls = 0;
    if (!std::strncmp(name, "Fickle", 6) && ++fickleCalls % 2 == 0) return nullptr;
    return new (std::nothrow) TestShip(vessel, flightModel);
}

DLLEXPORT void ovcExit(VESSEL* vessel) {
    ++exitCalls;
    delete static_cast<TestShip*>(vessel);
}

DLLEXPORT int GetModuleVersion() { return Date2Int("Apr 25 2006"); }
