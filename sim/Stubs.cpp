// Temporary: every host call answers as for nothing, so that the library links
// while the world is being written.
#include "sim/Host.h"
#include "sim/Trace.h"

#include <cstdio>

namespace sim {
void TraceEvent(const std::string&) {}
// Constant false, in line with TraceEvent, which drops its text.
bool Tracing() { return false; }
// Writes to stderr on each call but keeps no tally, so BadHandleCount stays at 0.
void ReportBadHandle(const char* call, const void* value) { std::fprintf(stderr, "bad handle %p in %s\n", value, call); }

// The single host is built on the first call, so it is ready even when another static object's
// constructor asks for it.
Host& Host::Instance() {
    static Host host;
    return host;
}
// Fails in all cases and ignores the options given. The message is written only if the caller
// passed a string for it.
bool Host::Start(const HostOptions&, std::string* error) {
    if (error) *error = "the stand-in host's world is not written yet";
    return false;
}
void Host::Stop() {}
bool Host::Running() const { return false; }
// Returns a reference, so the object must outlive the call; hence the static. It holds default
// options, not those passed to Start.
const HostOptions& Host::Options() const {
    static HostOptions options;
    return options;
}
// Unlike Start, the loading and saving calls fail without touching the error string, so a caller
// sees whatever it held before.
bool Host::LoadScenario(const std::string&, std::string*) { return false; }
bool Host::LoadScenarioText(const std::string&, const std::string&, std::string*) { return false; }
bool Host::SaveScenario(const std::string&, std::string*) { return false; }
std::string Host::ScenarioText() { return ""; }
std::string Host::VesselBlock(OBJHANDLE) { return ""; }
bool Host::LoadPlugin(const std::string&, std::string*) { return false; }
void Host::UnloadPlugin(const std::string&) {}
bool Host::PluginLoaded(const std::string&) const { return false; }
void Host::Step(double) {}
OBJHANDLE Host::FindVessel(const std::string&) const { return nullptr; }
bool Host::SendKey(OBJHANDLE, DWORD, bool) { return false; }
bool Host::MoveTo(OBJHANDLE, const VECTOR3&, OBJHANDLE) { return false; }
bool Host::Land(OBJHANDLE, const std::string&, int) { return false; }
bool Host::TakeOff(OBJHANDLE, double) { return false; }
bool Host::Dock(OBJHANDLE, int, OBJHANDLE, int, std::string*) { return false; }
bool Host::Undock(OBJHANDLE, int) { return false; }
bool Host::OpenMfd(OBJHANDLE, DisplaySide, const std::string&) { return false; }
bool Host::MfdButton(OBJHANDLE, DisplaySide, int) { return false; }
bool Host::MfdKey(OBJHANDLE, DisplaySide, DWORD) { return false; }
std::string Host::MfdButtonLabel(OBJHANDLE, DisplaySide, int) { return ""; }
// Null stands for "nothing drawn"; callers must test it before they read the runs.
const DeviceContext* Host::DrawMfd(OBJHANDLE, DisplaySide) { return nullptr; }
const DeviceContext* Host::DrawHud(OBJHANDLE) { return nullptr; }
std::string Host::HudText(OBJHANDLE) { return ""; }
int Host::BadHandleCount() const { return 0; }
} // namespace sim

// The handle and flight model are stored as given, without a check. GetHandle returns that handle,
// one of the few answers here that depend on the object.
VESSEL::VESSEL(OBJHANDLE hVessel, int flightModel) : hostHandle(hVessel), hostFlightModel(flightModel) {}
VESSEL::~VESSEL() {}
OBJHANDLE VESSEL::GetHandle() const { return hostHandle; }
char* VESSEL::GetName() const {
    // The return type is a writable char*, so a string literal won't do. The one byte is shared by
    // all vessels and has room for the terminator only.
    static char none[1] = "";
    return none;
}
// Null here, whereas GetName gives an empty string, so the result can't be passed on to string
// functions untested.
char* VESSEL::GetClassNameA() const { return nullptr; }
void VESSEL::GetStatus(VESSELSTATUS& status) const { status = VESSELSTATUS{}; }
// Leaves the caller's structure as it was, while GetStatus clears its own.
void VESSEL::GetStatusEx(void*) const {}
void VESSEL::GetRelativePos(OBJHANDLE, VECTOR3& pos) const { pos = VECTOR3{}; }
void VESSEL::GetEquPos(double& lng, double& lat, double& rad) const { lng = lat = rad = 0; }
// The identity matrix agrees with Local2Rel, GlobalRot and Global2Local below, which hand the
// vector back unchanged: a vessel at the origin with no rotation.
void VESSEL::GetRotationMatrix(MATRIX3& R) const { R = MATRIX3{1, 0, 0, 0, 1, 0, 0, 0, 1}; }
void VESSEL::SetRotationMatrix(const MATRIX3&) const {}
void VESSEL::GetAngularVel(VECTOR3& omega) const { omega = VECTOR3{}; }
void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const { rel = local; }
void VESSEL::GlobalRot(const VECTOR3& local, VECTOR3& global) const { global = local; }
void VESSEL::Global2Local(const VECTOR3& global, VECTOR3& local) const { local = global; }
UINT VESSEL::DockCount() const { return 0; }
DOCKHANDLE VESSEL::GetDockHandle(UINT) const { return nullptr; }
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE) const { return nullptr; }
void VESSEL::SetDockParams(const VECTOR3&, const VECTOR3&, const VECTOR3&) const {}
ATTACHMENTHANDLE VESSEL::CreateAttachment(bool, const VECTOR3&, const VECTOR3&, const VECTOR3&, const char*,
                                          bool) const {
    return nullptr;
}
void VESSEL::SetAttachmentParams(ATTACHMENTHANDLE, const VECTOR3&, const VECTOR3&, const VECTOR3&) const {}
// Zeroes all three vectors, so even the direction has length 0 and can't be normalised.
void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const {
    pos = dir = rot = VECTOR3{};
}
// A count of 0 matches the null from GetAttachmentHandle, so a loop over attachments never starts.
DWORD VESSEL::AttachmentCount(bool) const { return 0; }
ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool, DWORD) const { return nullptr; }
const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE) const { return ""; }
void VESSEL::SetSize(double) const {}
void VESSEL::SetEmptyMass(double) const {}
void VESSEL::SetCameraOffset(const VECTOR3&) const {}
void VESSEL::SetTouchdownPoints(const VECTOR3&, const VECTOR3&, const VECTOR3&) const {}
void VESSEL::ParseScenarioLineEx(char*, void*) const {}
void VESSEL::SaveDefaultState(FILEHANDLE) const {}

VESSEL2::VESSEL2(OBJHANDLE hVessel, int flightModel) : VESSEL(hVessel, flightModel) {}
void VESSEL2::clbkSetClassCaps(FILEHANDLE) {}
// The one callback that does something by default: it passes the handle on to SaveDefaultState. As
// that is empty here, nothing is written.
void VESSEL2::clbkSaveState(FILEHANDLE scn) { SaveDefaultState(scn); }
void VESSEL2::clbkLoadStateEx(FILEHANDLE, void*) {}
void VESSEL2::clbkPostStep(double, double, double) {}
void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC) {}
// Zero tells the caller that the key wasn't consumed.
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) { return 0; }
void VESSEL2::clbkPostCreation() {}

extern "C" {
void InitLib(HINSTANCE) {}
DWORD oapiGetVesselCount() { return 0; }
OBJHANDLE oapiGetVesselByIndex(int) { return nullptr; }
VESSEL* oapiGetVesselInterface(OBJHANDLE) { return nullptr; }
OBJHANDLE oapiGetObjectByName(const char*) { return nullptr; }
void oapiGetObjectName(OBJHANDLE, char* name, int size) {
    // An empty name still needs one byte for its terminator, so a null buffer or a size of 0 is
    // left alone.
    if (name && size > 0) name[0] = '\0';
}
void oapiGetGlobalPos(OBJHANDLE, VECTOR3* pos) {
    if (pos) *pos = VECTOR3{};
}
OBJHANDLE oapiCreateVessel(const char*, const char*, const VESSELSTATUS&) { return nullptr; }
bool oapiDeleteVessel(OBJHANDLE, OBJHANDLE) { return false; }
OBJHANDLE oapiGetFocusObject() { return nullptr; }
OBJHANDLE oapiSetFocusObject(OBJHANDLE) { return nullptr; }
double oapiGetEmptyMass(OBJHANDLE) { return 0; }
void oapiSetEmptyMass(OBJHANDLE, double) {}
// Reports the end of the block at once, so a read loop stops before its first pass. The line
// pointer isn't set and mustn't be used after false.
bool oapiReadScenario_nextline(FILEHANDLE, char*&) { return false; }
void oapiWriteScenario_string(FILEHANDLE, const char*, const char*) {}
DWORD oapiGetBaseCount(OBJHANDLE) { return 0; }
OBJHANDLE oapiGetBaseByIndex(OBJHANDLE, int) { return nullptr; }
DWORD oapiGetBasePadCount(OBJHANDLE) { return 0; }
// The three outputs keep their old contents; the false result is the only sign that there is no
// position.
bool oapiGetBasePadEquPos(OBJHANDLE, DWORD, double*, double*, double*) { return false; }
double oapiGetSimTime() { return 0; }
double oapiGetSimStep() { return 0; }
// A constant inside the usual range of 0 to 1, so runs repeat exactly; a loop that waits for a
// different value would not end.
double oapiRand() { return 0.5; }
}
