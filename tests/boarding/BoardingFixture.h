// A started host with the PaxGate plug-in and helpers to look at what it
// changes: dock-status answers, the PAX page, pairing through the page.
#pragma once

#include "HostFixture.h"
#include "sim/display/DeviceContext.h"

#include <set>
#include <string>

// One vessel block of a scenario: "Name:Class", its lines, "END".
std::string Block(const std::string& name, const std::string& className, const std::string& lines);
// The blocks between BEGIN_SHIPS and END_SHIPS.
std::string Ships(const std::string& blocks);

// Landed on pad `pad` (from 1) of a base of the Moon.
std::string AtPad(const std::string& base, int pad);
// Landed at a point of the Moon, degrees.
std::string LandedAt(double lng, double lat);

class BoardingFixture : public HostFixture {
  protected:
    // Starts the host with PaxGate active. Unless `realTowers`, vessels of
    // class KoviBase are plain host vessels: the class name is what counts.
    void StartBoarding(sim::HostOptions options = {}, bool realTowers = false);

    // What the vessel's port `port` reports as docked.
    OBJHANDLE DockStatus(const std::string& vessel, UINT port = 0);
    // The PAX page on the vessel's left display, opened on first use.
    void OpenPax(const std::string& vessel);
    const sim::DeviceContext& DrawPax(const std::string& vessel);
    bool PressButton(const std::string& vessel, int button);
    bool PressP(const std::string& vessel);

    // The first text run drawn on a row of `lineHeight` pixels (fails when
    // there is none). The default display has 10-pixel rows.
    const sim::TextRun* RunOn(const sim::DeviceContext& dc, int row, int lineHeight = 10);

  private:
    std::set<std::string> paxOpen;
};
