// The PAX page: rows, columns, centring, fonts, colours and upper-casing of
// the tower and ship pages, the blink of "Ready for PAX", the button
// debounce, the labels and the menu.
#include "BoardingFixture.h"
#include "sim/display/Displays.h"

#include <memory>
#include <tuple>

namespace {

const COLORREF kWhite = 0xFFFFFF;
// A COLORREF is laid out as 0x00BBGGRR, so 0x00FFFF is full green plus full red, which gives
// yellow and not cyan.
const COLORREF kYellow = 0x00FFFF;
const COLORREF kPen2 = 0x00FF00;                     // the host's default pen 2
const std::string kTowerSpot = LandedAt(10.0, 20.0); // the reference position of Luna Port

class PaxPageTest : public BoardingFixture {
  protected:
    // A fatal assertion returns only from the function it stands in, so tests wrap this call in
    // ASSERT_NO_FATAL_FAILURE to stop when the host or the scenario fails. Options have to come in
    // here because the host starts before the scenario is loaded.
    void StartWith(const std::string& blocks, sim::HostOptions options = {}) {
        ASSERT_NO_FATAL_FAILURE(StartBoarding(options));
        ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(blocks)));
    }
    // Rows count in text lines of lineHeight pixels, while x is in pixels. A display with other
    // cells therefore needs both a scaled x and its own lineHeight. The checks are non-fatal, so
    // one wrong run reports all its differing properties together.
    void ExpectRun(const sim::DeviceContext& dc, int row, const std::string& text, int x, COLORREF colour, int font,
                   int lineHeight = 10) {
        const sim::TextRun* run = RunOn(dc, row, lineHeight);
        // Without this return a row with no run would be read through a null pointer below.
        if (!run) return;
        EXPECT_EQ(run->text, text) << "row " << row;
        EXPECT_EQ(run->x, x) << "row " << row;
        EXPECT_EQ(run->colour, colour) << "row " << row;
        EXPECT_EQ(run->font, font) << "row " << row;
    }
    // This redraws the page, and a redraw is what flips the blink. Each call can thus change the
    // colour and renew the time stamp, so tests must count it as a step of their timeline.
    COLORREF Row13Colour(const std::string& vessel) { return DrawPax(vessel).RowColour(13); }
};

TEST_F(PaxPageTest, TowerPageWithoutPartner) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Gate_tower", "KoviBase", kTowerSpot)));
    // With cells 10 pixels wide, the 19 characters of row 7 give column (35 - 19) / 2 + 1 = 9, so
    // x is 90. The 10 of GATE_TOWER give 12 + 1 = 13, so x is 130.
    const sim::DeviceContext& page = DrawPax("Gate_tower");
    ExpectRun(page, 7, "WELCOME AT TOWER OF", 90, kWhite, 0);
    ExpectRun(page, 9, "GATE_TOWER", 130, kWhite, 0);
    ExpectRun(page, 13, "No PAX", 150, kPen2, 0);
    // The count of runs catches text drawn on rows that the test does not look at.
    EXPECT_EQ(page.Runs().size(), 3u);
}

TEST_F(PaxPageTest, TowerPageShowsItsPartnerInYellowAsNamed) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Lunar_ferry", "Shuttle", AtPad("Luna Port", 3))));
    ASSERT_TRUE(PressP("Lunar_ferry"));
    // Only the tower's own name on row 9 is upper-cased; the partner on row 13 keeps its spelling.
    ExpectRun(DrawPax("Tower"), 13, "Lunar_ferry", 130, kYellow, 0);
}

TEST_F(PaxPageTest, CellsFollowTheDisplaySize) {
    sim::HostOptions options;
    options.displayWidth = 256;
    options.displayHeight = 256;
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Tower", "KoviBase", kTowerSpot), options));
    const sim::DeviceContext& page = DrawPax("Tower");
    // The columns stay 9 and 15 as on the default display; only the cell changes, to 7 pixels wide
    // and 9 high, so x becomes 63 and 105.
    ExpectRun(page, 7, "WELCOME AT TOWER OF", 9 * 7, kWhite, 0, 9);
    ExpectRun(page, 13, "No PAX", 15 * 7, kPen2, 0, 9);
}

// Centred texts start at column (35 - n) / 2 + 1, truncated toward zero: the
// partner's name on a tower's page is drawn uncut.
TEST_F(PaxPageTest, CentringOfTextsOfEveryLength) {
    // Lengths above 35 show the truncation toward zero: 36 gives -1 / 2 = 0 and column 1, 38 gives
    // -3 / 2 = -1 and column 0, and 39 gives -4 / 2 = -2 and column -1, which is x = -10. Rounding
    // down instead would move the 36 and 38 cases one column to the left.
    const struct {
        size_t length;
        int column;
    } cases[] = {{13, 12}, {19, 9}, {35, 1}, {36, 1}, {37, 0}, {38, 0}, {39, -1}};
    std::string blocks = Block("Tower", "KoviBase", kTowerSpot);
    // The ships share one pad and differ only in name length, so each later press replaces the
    // tower's partner without any ship having to move.
    for (const auto& c : cases)
        blocks += Block("Ship" + std::string(c.length - 4, 'x'), "Shuttle", AtPad("Luna Port", 1));
    ASSERT_NO_FATAL_FAILURE(StartWith(blocks));
    for (const auto& c : cases) {
        std::string ship = "Ship" + std::string(c.length - 4, 'x');
        SCOPED_TRACE(ship);
        ASSERT_TRUE(PressP(ship)); // the tower's entry now holds this ship
        ExpectRun(DrawPax("Tower"), 13, ship, c.column * 10, kYellow, 0);
    }
}

TEST_F(PaxPageTest, TowerNameIsCutTo35CharactersAndUpperCased) {
    const std::string name40 = "Tower_of_the_lazy_lunar_port_nr_one_abcd";
    const std::string name35 = name40.substr(0, 35);
    ASSERT_EQ(name40.size(), 40u);
    // The second tower has exactly 35 characters and marks the limit at which nothing is cut. For
    // the first, x = 10 also shows that the cut comes before the centring: 40 characters would
    // give column -1.
    ASSERT_NO_FATAL_FAILURE(StartWith(Block(name40, "KoviBase", kTowerSpot) + Block(name35, "KoviBase", kTowerSpot)));
    const std::string shown = "TOWER_OF_THE_LAZY_LUNAR_PORT_NR_ONE";
    ExpectRun(DrawPax(name40), 9, shown, 10, kWhite, 0);
    ExpectRun(DrawPax(name35), 9, shown, 10, kWhite, 0);
}

TEST_F(PaxPageTest, ShipAtAGateNotPaired) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    const sim::DeviceContext& page = DrawPax("Ship");
    ExpectRun(page, 7, "WELCOME AT GATE 3 OF", 80, kWhite, 0);
    ExpectRun(page, 9, "LUNA PORT", 140, kWhite, 0);
    ExpectRun(page, 26, "Press PAX for passenger operations", 10, kPen2, 1);
    // Row 13 carries the state and row 26 the prompt. An unpaired ship that can pair has only the
    // prompt, one without a tower only the state, and a paired one both.
    EXPECT_EQ(page.RowText(13), "");
    EXPECT_EQ(page.Runs().size(), 3u);
}

TEST_F(PaxPageTest, ShipAtAGateOfABaseWithoutATower) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    const sim::DeviceContext& page = DrawPax("Ship");
    ExpectRun(page, 13, "NO TOWER AT THIS BASE", 80, kPen2, 0);
    EXPECT_EQ(page.RowText(26), "") << "pressing PAX would do nothing";
    EXPECT_EQ(page.Runs().size(), 3u);
}

TEST_F(PaxPageTest, ShipAtAGatePaired) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    // The row 26 prompt for a paired ship has 40 characters, which the centring formula would put
    // at column -1. The expected x of 10 shows that this row starts at column 1 whatever its
    // length.
    ASSERT_TRUE(PressP("Ship"));
    const sim::DeviceContext& page = DrawPax("Ship");
    ExpectRun(page, 7, "WELCOME AT GATE 3 OF", 80, kWhite, 0);
    ExpectRun(page, 9, "LUNA PORT", 140, kWhite, 0);
    ExpectRun(page, 13, "Ready for PAX", 120, kPen2, 0);
    // Wider than the display: drawn whole, cut by the display's edge.
    ExpectRun(page, 26, "Press PAX again after boarding completed", 10, kPen2, 1);
    EXPECT_EQ(page.Runs().size(), 4u);
}

TEST_F(PaxPageTest, ShipAtNoGate) {
    // The ship stands at the reference position of the base but on none of its pads, so being at a
    // base is not enough: the welcome lines vanish too, and a single run is left.
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Ship", "Shuttle", kTowerSpot)));
    const sim::DeviceContext& page = DrawPax("Ship");
    ExpectRun(page, 13, "NO SERVICE", 130, kPen2, 0);
    EXPECT_EQ(page.Runs().size(), 1u);
}

// The blink flips at the first redraw more than 0.5 s after the last change
// or button event; a button event puts the next flip off.
TEST_F(PaxPageTest, ReadyForPaxBlinks) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    OpenPax("Ship");
    ASSERT_TRUE(PressP("Ship")); // the key renews no time stamp
    EXPECT_EQ(Row13Colour("Ship"), kPen2);
    // The steps here are exact binary fractions, so the times add up without rounding. The first
    // flip comes at 0.625 s and renews the stamp; at 1.0 s only 0.375 s have passed, and at 1.25 s
    // the colour flips back.
    host().Step(0.5);
    EXPECT_EQ(Row13Colour("Ship"), kPen2) << "0.5 s is not more than 0.5 s";
    host().Step(0.125);
    EXPECT_EQ(Row13Colour("Ship"), kYellow);
    host().Step(0.375);
    EXPECT_EQ(Row13Colour("Ship"), kYellow);
    host().Step(0.25);
    EXPECT_EQ(Row13Colour("Ship"), kPen2);
    host().Step(0.25);
    // Button 2 does nothing and returns false, yet it renews the stamp at 1.5 s. At 1.875 s the
    // last flip is 0.625 s old but the button event only 0.375 s, so the colour holds until the
    // redraw at 2.125 s.
    EXPECT_FALSE(PressButton("Ship", 2));
    host().Step(0.375);
    EXPECT_EQ(Row13Colour("Ship"), kPen2) << "the button event renewed the time stamp";
    host().Step(0.25);
    EXPECT_EQ(Row13Colour("Ship"), kYellow);
}

TEST_F(PaxPageTest, SameButtonWithin02SecondsIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    OpenPax("Ship");
    EXPECT_TRUE(PressButton("Ship", 5)) << "right after opening: the last button is 0";
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));
    EXPECT_FALSE(PressButton("Ship", 5));
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));

    host().Step(0.125);
    // Although it is refused, button 3 becomes the last button, so the next press of 5 is no
    // repeat and dissolves the pair at once.
    EXPECT_FALSE(PressButton("Ship", 3)) << "buttons 0 to 4 never act";
    EXPECT_TRUE(PressButton("Ship", 5)) << "another button came between";
    EXPECT_EQ(DockStatus("Tower"), nullptr);

    host().Step(0.125);
    EXPECT_FALSE(PressButton("Ship", 5));
    // This press comes 0.25 s after the last accepted one and would pass if only accepted presses
    // counted. It is refused because the ignored press 0.125 s earlier renewed the stamp.
    host().Step(0.125);
    EXPECT_FALSE(PressButton("Ship", 5)) << "every press renews the time stamp";
    host().Step(0.25);
    EXPECT_TRUE(PressButton("Ship", 5));
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));
}

// "More than 0.2 s": a repeat exactly 0.2 s later is still ignored.
TEST_F(PaxPageTest, SameButtonExactly02SecondsLaterIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    OpenPax("Ship");
    ASSERT_TRUE(PressButton("Ship", 5));
    host().Step(0.2);
    EXPECT_FALSE(PressButton("Ship", 5));
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));
    // The refused press renewed the stamp, so the wait starts over. The extra 1/1024 s puts the
    // step clearly past the limit, beyond any rounding in the sum of the times.
    host().Step(0.2 + 1.0 / 1024);
    EXPECT_TRUE(PressButton("Ship", 5));
    EXPECT_EQ(DockStatus("Tower"), nullptr);
}

// A page opened later than t = 0 counts its blink from the time it opened.
TEST_F(PaxPageTest, BlinkCountsFromTheTimeThePageOpened) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    host().Step(10.0);
    ASSERT_TRUE(PressP("Ship")); // opens the page now; the key renews no time stamp
    host().Step(0.25);
    // A stamp left at 0 would make this first redraw, at 10.25 s, flip at once. Counted from the
    // opening at 10 s, the flip is due only by the redraw at 10.625 s.
    EXPECT_EQ(Row13Colour("Ship"), kPen2);
    host().Step(0.375);
    EXPECT_EQ(Row13Colour("Ship"), kYellow);
}

// Every redraw starts in font 0, though the last one ended in font 1.
TEST_F(PaxPageTest, EveryRedrawStartsInFont0) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    ASSERT_TRUE(PressP("Ship"));
    // The second pass is the one that matters: the first ends with row 26 in font 1, which would
    // carry over to row 7 if the redraw did not select font 0 again.
    for (int redraw = 0; redraw < 2; ++redraw) {
        SCOPED_TRACE(redraw);
        const sim::DeviceContext& page = DrawPax("Ship");
        ExpectRun(page, 7, "WELCOME AT GATE 3 OF", 80, kWhite, 0);
        ExpectRun(page, 26, "Press PAX again after boarding completed", 10, kPen2, 1);
    }
}

// The base's name goes through a buffer of 35 characters: 34 are shown.
TEST_F(PaxPageTest, BaseNameIsCutTo34Characters) {
    // The literal has 39 characters and the x added below makes 40. The 34th is the space after
    // "number", so the expected text ends in a space and fills columns 1 to 34.
    const std::string name40 = "Port of the lazy lunar sea number abcde";
    WriteFile("config/world.cfg", "BODY Moon\nRADIUS 1737400\nBASE " + name40 + "x\nPOS 0 0\nPAD 0 0\n");
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Ship", "Shuttle", AtPad(name40 + "x", 1))));
    ExpectRun(DrawPax("Ship"), 9, "PORT OF THE LAZY LUNAR SEA NUMBER ", 10, kWhite, 0);
}

// A tower that is not paired but really docked shows the docked vessel as
// a partner.
TEST_F(PaxPageTest, UnpairedDockedTowerShowsTheDockedVesselInYellow) {
    // Both vessels stand off the pads and nobody presses PAX, so the name on row 13 can come only
    // from the real dock.
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ferry", "Shuttle", kTowerSpot)));
    std::string error;
    ASSERT_TRUE(host().Dock(Handle("Tower"), 0, Handle("Ferry"), 0, &error)) << error;
    ExpectRun(DrawPax("Tower"), 13, "Ferry", 160, kYellow, 0);
}

// The blink renews the same time stamp: button 5 right after a change of
// phase counts as a repeat.
TEST_F(PaxPageTest, BlinkChangePutsOffButton5) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    OpenPax("Ship");
    ASSERT_TRUE(PressButton("Ship", 5));
    host().Step(0.625);
    // The redraw inside this check makes the flip and so renews the stamp. Without it, button 5
    // would be 0.625 s after its last press and would be accepted.
    ASSERT_EQ(Row13Colour("Ship"), kYellow);
    EXPECT_FALSE(PressButton("Ship", 5));
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));
    host().Step(0.25);
    EXPECT_TRUE(PressButton("Ship", 5));
    EXPECT_EQ(DockStatus("Tower"), nullptr);
}

TEST_F(PaxPageTest, PKeyTogglesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    // Both presses fall at the same simulated time, where a second press of button 5 would be
    // ignored: the key bypasses the debounce.
    EXPECT_TRUE(PressP("Ship"));
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));
    EXPECT_TRUE(PressP("Ship"));
    EXPECT_EQ(DockStatus("Tower"), nullptr);
    EXPECT_FALSE(host().MfdKey(Handle("Ship"), sim::kLeftDisplay, OAPI_KEY_E));
}

TEST_F(PaxPageTest, ButtonLabels) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    OpenPax("Ship");
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(host().MfdButtonLabel(Handle("Ship"), sim::kLeftDisplay, b), "") << b;
    EXPECT_EQ(host().MfdButtonLabel(Handle("Ship"), sim::kLeftDisplay, 5), "PAX");
}

TEST_F(PaxPageTest, DefaultColourIsReadAgainWhileThePenIsBlack) {
    sim::HostOptions options;
    options.pen2Colour = 0;
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Tower", "KoviBase", kTowerSpot), options));
    // A black pen counts as not yet known, so the page asks for it again at the next redraw. The
    // first colour other than black is kept, and the later change to 0x654321 has no effect.
    EXPECT_EQ(Row13Colour("Tower"), 0u);
    sim::SetDefaultPenColour(2, 0x123456);
    EXPECT_EQ(Row13Colour("Tower"), 0x123456u);
    sim::SetDefaultPenColour(2, 0x654321);
    EXPECT_EQ(Row13Colour("Tower"), 0x123456u) << "once known, the colour is kept";
}

// The page object itself, as the host's mode list hands it out.
class PaxObjectTest : public PaxPageTest {
  protected:
    // Calls the mode's message procedure directly, so the page belongs to the caller and not to a
    // display, and the unique_ptr deletes it. The result is null when the procedure returns 0 or
    // the mode is not registered.
    std::unique_ptr<MFD> NewPage(const std::string& vessel, int message = OAPI_MSG_MFD_OPENED) {
        const sim::ModeInfo* mode = sim::FindMode("PAX");
        if (!mode) {
            ADD_FAILURE() << "PAX is not registered";
            return nullptr;
        }
        EXPECT_EQ(mode->key, static_cast<DWORD>(OAPI_KEY_P));
        WPARAM size = (280u << 16) | 350u;
        int word = mode->msgproc(message, mode->id, size, reinterpret_cast<LPARAM>(Vessel(vessel)));
        // The page's address travels through an int, so this cast relies on pointers that fit into
        // one.
        return std::unique_ptr<MFD>(reinterpret_cast<MFD*>(static_cast<intptr_t>(word)));
    }
};

TEST_F(PaxObjectTest, OnlyTheOpenMessageMakesAPage) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    for (int message : {0, 2, 3, 100})
        EXPECT_EQ(NewPage("Ship", message), nullptr) << message;
    EXPECT_NE(NewPage("Ship"), nullptr);
}

TEST_F(PaxObjectTest, LabelsAndMenuOutsideTheHostsButtons) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    std::unique_ptr<MFD> page = NewPage("Ship");
    ASSERT_NE(page, nullptr);
    // Below the range the label is an empty string, past the last button it is null, so the two
    // ends need different checks.
    ASSERT_NE(page->ButtonLabel(-1), nullptr);
    EXPECT_STREQ(page->ButtonLabel(-1), "");
    EXPECT_STREQ(page->ButtonLabel(5), "PAX");
    EXPECT_EQ(page->ButtonLabel(6), nullptr);

    // A null argument is allowed and asks for the number of entries only.
    EXPECT_EQ(page->ButtonMenu(nullptr), 6);
    const MFDBUTTONMENU* menu = nullptr;
    ASSERT_EQ(page->ButtonMenu(&menu), 6);
    ASSERT_NE(menu, nullptr);
    // The records are packed: read each field by value before comparing.
    auto entry = [&](int b) {
        const char* line1 = menu[b].line1;
        const char* line2 = menu[b].line2;
        char selchar = menu[b].selchar;
        return std::make_tuple(line1, line2, selchar);
    };
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(entry(b), std::make_tuple(static_cast<const char*>(nullptr), static_cast<const char*>(nullptr), '\0'))
            << b;
    // The text is compared with EXPECT_STREQ because a tuple of char pointers compares addresses,
    // which suffices only for the null lines above.
    const char* line1 = std::get<0>(entry(5));
    ASSERT_NE(line1, nullptr);
    EXPECT_STREQ(line1, "Passenger boarding");
    EXPECT_EQ(std::get<1>(entry(5)), nullptr);
    EXPECT_EQ(std::get<2>(entry(5)), 'P');
}

TEST_F(PaxObjectTest, ButtonEventsOtherThanAPressChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(
        StartWith(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", AtPad("Luna Port", 3))));
    std::unique_ptr<MFD> page = NewPage("Ship");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->ConsumeButton(5, PANEL_MOUSE_LBDOWN));
    EXPECT_FALSE(page->ConsumeButton(3, PANEL_MOUSE_LBPRESSED));
    EXPECT_FALSE(page->ConsumeButton(5, PANEL_MOUSE_LBDOWN)) << "button 3 did not become the last button";
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));
    // Traced from the presses at time 0: the event at 0.125 s is no press and leaves the stamp
    // alone, so at 0.25 s the press of 5 is more than 0.2 s late and is accepted. A renewed stamp
    // would leave only 0.125 s.
    host().Step(0.125);
    EXPECT_FALSE(page->ConsumeButton(5, PANEL_MOUSE_LBPRESSED));
    host().Step(0.125);
    EXPECT_TRUE(page->ConsumeButton(5, PANEL_MOUSE_LBDOWN)) << "the time stamp was not renewed";
    EXPECT_EQ(DockStatus("Tower"), nullptr);
}

} // namespace
