// The runner's expectations: what displays, HUDs and vessels must show.
#include "sim/runner/RunnerSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace sim {

// The Expect methods hand their verdict here. A failed expectation is counted and printed but not
// returned, so the caller still returns true and the script goes on.
void Runner::Check(Context& c, bool met, const std::string& expected, const std::string& found,
                   const std::string& detail) {
    ++expectations;
    if (met) return;
    ++failures;
    // Pushes out what the commands have printed so far, so that on a terminal showing both streams
    // the failure appears after the output it belongs to.
    out.flush();
    // The detail is printed as it stands, without an added line end: a caller that passes one ends
    // its last line itself, as ExpectState does.
    err << c.where << "expect failed: " << c.line << "\n"
        << "  expected: " << expected << "\n"
        << "  found:    " << found << "\n"
        << detail;
}

// False means a line that could not be understood or carried out, true that the comparison was
// made, whether it was met or not.
bool Runner::Expect(Context& c) {
    if (c.Keyword("hud")) return ExpectHud(c);
    if (c.Keyword("mfd")) return ExpectMfd(c);
    if (c.Keyword("vessel")) return ExpectVessel(c, true);
    if (c.Keyword("state")) return ExpectState(c, true);
    if (c.Keyword("focus")) return ExpectFocus(c);
    // The negated forms run the same methods with present false, so both forms share one way of
    // looking and differ only in the answer they want.
    if (c.Keyword("no")) {
        if (c.Keyword("vessel")) return ExpectVessel(c, false);
        if (c.Keyword("state")) return ExpectState(c, false);
        return c.FailExpected("vessel or state expected after no", {"vessel", "state"});
    }
    return c.FailExpected("hud, mfd, vessel, no vessel, state, no state or focus expected",
                          {"hud", "mfd", "vessel", "no", "state", "focus"});
}

bool Runner::ExpectHud(Context& c) {
    OBJHANDLE vessel = nullptr;
    std::string text;
    if (!c.Vessel(host, &vessel)) return false;
    bool starts = c.Keyword("starts");
    if (!c.Word("text", &text)) return false;
    // A word before the text that is not "starts": say what it may have been.
    if (!starts && c.More())
        return c.Fail("unexpected " + Quote(c.Peek()) + " after the text " + Quote(text) +
                      DidYouMean(text, {"starts"}));
    // The line is read to its end before the HUD is drawn, so a malformed command draws nothing.
    if (!c.End()) return false;
    std::string hud = host.HudText(vessel); // drawn afresh
    // compare looks at no more characters than the HUD has: "PAX" against a HUD of "PA" is not
    // met, while an empty text after starts meets any HUD.
    bool met = starts ? hud.compare(0, text.size(), text) == 0 : hud == text;
    Check(c, met, (starts ? "HUD text starting " : "HUD text ") + Quote(text), Quote(hud));
    return true;
}

bool Runner::ExpectMfd(Context& c) {
    OBJHANDLE vessel = nullptr;
    DisplaySide side = kLeftDisplay;
    long long row = 0, colourValue = 0;
    std::string text;
    // 10000 only bounds the number as typed; the display's own row count is tested once it has
    // been drawn.
    if (!c.Vessel(host, &vessel) || !c.Side(&side) || !c.Integer("row", 0, 10000, &row) || !c.Word("text", &text))
        return false;
    bool withColour = c.Keyword("colour");
    if (withColour && !c.Integer("colour", 0, 0xFFFFFF, &colourValue)) return false;
    if (!c.End()) return false;
    std::string expected = Quote(Trim(text)) + (withColour ? " in " + Hex(static_cast<COLORREF>(colourValue)) : "");
    const DeviceContext* display = host.DrawMfd(vessel, side);
    // A closed display is a failed expectation and the run goes on, whereas a row beyond the
    // display, below, is a bad command.
    if (!display) {
        Check(c, false, expected, "the display is closed");
        return true;
    }
    if (row >= display->Rows()) return c.Fail("row " + std::to_string(row) + " is outside the display");
    int r = static_cast<int>(row);
    std::string rowText = display->RowText(r);
    COLORREF rowColour = display->RowColour(r);
    // The colour counts only when the line gave one; without it a row with the right text passes
    // in whatever colour it has.
    bool met = rowText == Trim(text) && (!withColour || rowColour == static_cast<COLORREF>(colourValue));
    Check(c, met, expected, Quote(rowText) + (withColour ? " in " + Hex(rowColour) : ""),
          NumberedGrid(*display, false));
    return true;
}

// The name is read as a plain word instead of through c.Vessel, because a vessel that does not
// exist is a valid answer here.
bool Runner::ExpectVessel(Context& c, bool present) {
    std::string name;
    if (!c.Word("name", &name) || !c.End()) return false;
    bool exists = host.FindVessel(name) != nullptr;
    Check(c, exists == present, (present ? "a vessel " : "no vessel ") + Quote(name),
          exists ? "it exists" : "no such vessel");
    return true;
}

bool Runner::ExpectState(Context& c, bool present) {
    OBJHANDLE vessel = nullptr;
    std::string line;
    if (!c.Vessel(host, &vessel) || !c.Word("line", &line) || !c.End()) return false;
    std::string block = host.VesselBlock(vessel);
    bool holds = false;
    // A whole line of the block must match, not a part of it. Only leading blanks are dropped, on
    // both sides, so blanks at the end still count.
    for (const std::string& blockLine : Lines(block))
        holds = holds || TrimLeft(blockLine) == TrimLeft(line);
    // The whole block goes along as detail, so a failure shows which lines were there to match.
    std::string indented;
    for (const std::string& blockLine : Lines(block))
        indented += "    " + blockLine + "\n";
    Check(c, holds == present, (present ? "the block holds " : "the block does not hold ") + Quote(TrimLeft(line)),
          holds ? "it does" : "it does not", indented);
    return true;
}

bool Runner::ExpectFocus(Context& c) {
    OBJHANDLE vessel = nullptr;
    if (!c.Vessel(host, &vessel) || !c.End()) return false;
    OBJHANDLE focus = oapiGetFocusObject();
    Check(c, focus == vessel, "focus on " + VesselName(vessel), "focus on " + VesselName(focus));
    return true;
}

} // namespace sim
