/*
 * Builds scenario text and drives a running host for the boarding tests. AtPad or LandedAt gives
 * state lines for Block, and Ships wraps the blocks. StartBoarding must come before the vessel
 * helpers; drawing and key presses go through OpenPax, which uses paxOpen to open the page once
 * per vessel and run.
 */
#include "BoardingFixture.h"

#include <sstream>

std::string Block(const std::string& name, const std::string& className, const std::string& lines) {
    return name + ":" + className + "\n" + lines + "END\n";
}

std::string Ships(const std::string& blocks) { return "BEGIN_SHIPS\n" + blocks + "END_SHIPS\n"; }

std::string AtPad(const std::string& base, int pad) {
    return "  STATUS Landed Moon\n  BASE " + base + ":" + std::to_string(pad) + "\n";
}

std::string LandedAt(double lng, double lat) {
    std::ostringstream line;
    // 17 significant digits let a double be read back from the text exactly.
    line.precision(17);
    line << "  STATUS Landed Moon\n  POS " << lng << " " << lat << "\n";
    return line.str();
}

void BoardingFixture::StartBoarding(sim::HostOptions options, bool realTowers) {
    // Without the module file the class has no module, and the host makes its vessels plain ones.
    if (!realTowers && FileExists("modules/KoviBase.dll")) RemoveModule("modules/KoviBase.dll");
    options.pluginsGiven = true;
    options.plugins = {"PaxGate"};
    options.displayRefresh = 1e9; // pages are drawn only when a test asks
    paxOpen.clear();              // a new run has no page open
    StartHost(options);
}

OBJHANDLE BoardingFixture::DockStatus(const std::string& vessel, UINT port) {
    VESSEL* v = Vessel(vessel);
    if (!v) return nullptr;
    DOCKHANDLE dock = v->GetDockHandle(port);
    EXPECT_NE(dock, nullptr) << vessel << " has no port " << port;
    return v->GetDockStatus(dock);
}

void BoardingFixture::OpenPax(const std::string& vessel) {
    if (paxOpen.count(vessel)) return;
    // A failed ASSERT leaves only this function: the caller goes on, and the vessel is not marked
    // open.
    ASSERT_TRUE(host().OpenMfd(Handle(vessel), sim::kLeftDisplay, "PAX")) << vessel;
    paxOpen.insert(vessel);
}

const sim::DeviceContext& BoardingFixture::DrawPax(const std::string& vessel) {
    OpenPax(vessel);
    const sim::DeviceContext* dc = host().DrawMfd(Handle(vessel), sim::kLeftDisplay);
    // The result is a reference, so a failed draw still needs an object to return; being static,
    // it outlives the call.
    if (!dc) {
        ADD_FAILURE() << "no PAX page on " << vessel;
        static sim::DeviceContext none(350, 280, 10, 10);
        return none;
    }
    return *dc;
}

bool BoardingFixture::PressButton(const std::string& vessel, int button) {
    OpenPax(vessel);
    return host().MfdButton(Handle(vessel), sim::kLeftDisplay, button);
}

bool BoardingFixture::PressP(const std::string& vessel) {
    OpenPax(vessel);
    return host().MfdKey(Handle(vessel), sim::kLeftDisplay, OAPI_KEY_P);
}

const sim::TextRun* BoardingFixture::RunOn(const sim::DeviceContext& dc, int row, int lineHeight) {
    // Only an exact y matches: row 3 at 10 pixels takes a run at 30, not at 31.
    for (const sim::TextRun& run : dc.Runs()) {
        if (run.y == row * lineHeight) return &run;
    }
    ADD_FAILURE() << "nothing drawn on row " << row;
    return nullptr;
}
