// Recording device contexts: text runs, the text grid they render to, and
// the GDI text calls on them.
#include "HostGdi.h"
#include "tests/sim/platform/TraceRecorder.h"

#include "sim/display/DeviceContext.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using sim::DeviceContext;

// Draws text through GDI calls on a recording context, then looks at it in three ways: the list of
// runs as drawn, the text and colour of a row, and the character grid that Render prints in a
// frame. The views differ on purpose. Runs keep everything, even text off the display; row text
// joins the visible parts and cuts them in pixels; the grid gives each character one cell and lets
// later text cover earlier text. Most tests use 350 by 280 pixels with cells of 10 by 10, which
// makes 35 columns and 28 rows.
constexpr COLORREF kYellow = 0x00FFFF;
// A COLORREF keeps red in its lowest byte, then green, then blue, so 0x00FFFF is full red and
// green, which is yellow.
constexpr COLORREF kWhite = 0xFFFFFF;

void Draw(DeviceContext& dc, int x, int y, const char* text) {
    ASSERT_TRUE(TextOutA(dc.Handle(), x, y, text, static_cast<int>(strlen(text))));
}

// The test for npos covers text that is empty or all spaces, where there is no first character to
// cut from.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string GridLine(const DeviceContext& dc, int row) { // the framed render's row, without the frame
    std::string all = dc.Render(false);
    size_t at = 0;
    // Passes row + 1 line ends: the top border and the rows before the wanted one. The + 1 in the
    // return then skips the left bar. The row must be below Rows(), since a failed find would send
    // the position back to 0.
    for (int skip = 0; skip <= row; ++skip)
        at = all.find('\n', at) + 1;
    return all.substr(at + 1, dc.Columns());
}

#if defined(_WIN32)
// On Windows every run is drawn for real into the display's bitmap as well.
TEST(DeviceContext, RunsAreDrawnIntoTheDisplaysBitmap) {
    DeviceContext dc(350, 280, 10, 10);
    EXPECT_EQ(dc.Surface().InkedPixels(), 0);
    SetTextColor(dc.Handle(), kYellow);
    Draw(dc, 0, 0, "");
    EXPECT_EQ(dc.Surface().InkedPixels(), 0) << "nothing drawn, nothing inked";
    Draw(dc, 20, 20, "WELCOME AT GATE 3 OF");
    EXPECT_GT(dc.Surface().InkedPixels(), 20);
    dc.Clear();
    EXPECT_EQ(dc.Runs().size(), 0u);
}
#endif

TEST(DeviceContext, RunsKeepPositionColourAndFont) {
    DeviceContext dc(350, 280, 10, 10);
    EXPECT_EQ(dc.Columns(), 35);
    EXPECT_EQ(dc.Rows(), 28);
    SetTextColor(dc.Handle(), kYellow);
    dc.SelectFont(1);
    // Pixel 120,130 is column 12 of row 13. The 13 characters leave 10 blank columns of the 35.
    Draw(dc, 120, 130, "Ready for PAX");
    ASSERT_EQ(dc.Runs().size(), 1u);
    const sim::TextRun& run = dc.Runs()[0];
    EXPECT_EQ(run.x, 120);
    EXPECT_EQ(run.y, 130);
    EXPECT_EQ(run.colour, kYellow);
    EXPECT_EQ(run.font, 1);
    EXPECT_EQ(run.text, "Ready for PAX");
    EXPECT_EQ(dc.RowText(13), "Ready for PAX");
    EXPECT_EQ(GridLine(dc, 13), std::string(12, ' ') + "Ready for PAX" + std::string(10, ' '));
    EXPECT_EQ(dc.RowColour(13), kYellow);
    EXPECT_EQ(dc.RowFont(13), 1);
    // A row without text reports colour 0 and font -1.
    EXPECT_EQ(dc.RowColour(12), 0u);
    EXPECT_EQ(dc.RowFont(12), -1);
}

TEST(DeviceContext, TextIsPlacedByCellAndCutAtTheEdges) {
    const struct {
        int x, y;
        const char* text;
        int row, column; // where the shown part starts
        const char* shown;
    } cases[] = {
        {0, 0, "AB", 0, 0, "AB"},        {19, 29, "AB", 2, 1, "AB"}, // pixels inside a cell
        {-10, 50, "XAB", 5, 0, "AB"},                                // one column left of the display
        {-5, 50, "XAB", 5, 0, "AB"},                                 // part of a cell left: still column -1
        {-40, 50, "XAB", 5, 0, ""},                                  // wholly left
        {330, 70, "ABCDE", 7, 33, "AB"},                             // cut at the right edge
        {350, 70, "ABCDE", 7, 0, ""},                                // wholly right
        {0, 279, "AB", 27, 0, "AB"},                                 // last row
    };
    // Pixels are turned into cells by rounding down: 19,29 lies in column 1 of row 2. At x 330
    // only columns 33 and 34 are left, so ABCDE shows as AB.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + std::string(" at ") + std::to_string(c.x) + "," + std::to_string(c.y));
        DeviceContext dc(350, 280, 10, 10);
        Draw(dc, c.x, c.y, c.text);
        std::string expected = std::string(c.column, ' ') + c.shown;
        expected.resize(35, ' ');
        EXPECT_EQ(GridLine(dc, c.row), expected);
    }
    // y = -1 must count as the row above the display. Plain integer division would give -1 / 10 =
    // 0 and put the text in the top row.
    for (int y : {-1, -10, 280, 1000}) {
        DeviceContext dc(350, 280, 10, 10);
        Draw(dc, 0, y, "GONE");
        EXPECT_EQ(dc.Render(false).find("GONE"), std::string::npos) << y;
        EXPECT_EQ(dc.Runs().size(), 1u) << "recorded all the same";
    }
}

TEST(DeviceContext, GridOverwritesButRowTextJoinsTheRunsInXOrder) {
    DeviceContext dc(350, 280, 10, 10);
    SetTextColor(dc.Handle(), kWhite);
    // Drawn first and in white, so the yellow expected below can't come from the first run drawn.
    Draw(dc, 400, 0, "OFF"); // not shown: does not count for the row
    Draw(dc, 60, 0, "World");
    SetTextColor(dc.Handle(), kYellow);
    Draw(dc, 0, 0, "Hello ");
    Draw(dc, 20, 10, "xy");
    Draw(dc, 0, 10, "ABCDEF");
    EXPECT_EQ(dc.RowText(0), "Hello World");
    EXPECT_EQ(dc.RowColour(0), kYellow) << "the leftmost run's colour";
    EXPECT_EQ(GridLine(dc, 1).substr(0, 6), "ABCDEF") << "the grid shows the later run over the earlier";
    // The runs overlap, yet row text keeps both whole: ABCDEF starts at 0 and xy at 20, so xy
    // comes second although it was drawn first.
    EXPECT_EQ(dc.RowText(1), "ABCDEFxy");
}

// The default fonts' glyphs, and runs cut where the glyphs pass the edge in pixels.
TEST(DeviceContext, FontsHaveSizesAndRunsAreCutInPixels) {
    const std::string line = "Press PAX again after boarding completed"; // 40 characters
    const struct {
        int width, height;
        sim::Glyphs font0, font1;
        const char* shown; // the line in font 1 from column 1
    } cases[] = {
        {350, 280, {10, 10}, {8, 10}, "Press PAX again after boarding completed"},
        {256, 256, {7, 9}, {7, 8}, "Press PAX again after boarding comp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The cells come from whole division by 35 and 28, so 256 by 256 gives cells of 7 by 9 and
        // 36 columns.
        DeviceContext dc(c.width, c.height, c.width / 35, c.height / 28);
        EXPECT_EQ(dc.FontGlyphs(0).advance, c.font0.advance);
        EXPECT_EQ(dc.FontGlyphs(0).height, c.font0.height);
        EXPECT_EQ(dc.FontGlyphs(1).advance, c.font1.advance);
        EXPECT_EQ(dc.FontGlyphs(1).height, c.font1.height);
        dc.SelectFont(1);
        Draw(dc, dc.CellWidth(), 26 * dc.LineHeight(), line.c_str());
        // At 350 wide the line needs 10 + 40 * 8 = 330 pixels and fits. At 256 wide, 249 pixels
        // are left after the first column, enough for 35 whole glyphs of 7, so it ends at "comp".
        EXPECT_EQ(dc.RowText(26), c.shown);
        // The grid keeps a cell a character: from column 1 to its last column.
        EXPECT_EQ(Trimmed(GridLine(dc, 26)), line.substr(0, dc.Columns() - 1));
    }
    DeviceContext dc(350, 280, 10, 10);
    dc.SelectFont(1);
    // With glyphs 8 wide, A covers -4 to 4 and is dropped whole; B starts at 4 and stays.
    Draw(dc, -4, 0, "ABC"); // the first glyph is partly left of the display
    EXPECT_EQ(dc.RowText(0), "BC");
}

TEST(DeviceContext, RendersFramedPlainAndInColour) {
    DeviceContext dc(50, 20, 10, 10); // 5 columns, 2 rows
    SetTextColor(dc.Handle(), RGB(255, 0, 0));
    Draw(dc, 0, 0, "AB");
    SetTextColor(dc.Handle(), RGB(0, 128, 255));
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // \x1b escape. C lands in column 3, the control character shows as a question mark in column
    // 4, and D falls past the edge.
    Draw(dc, 30, 10,
         "C\x1b"
         "D");
    EXPECT_EQ(dc.Render(false), "+-----+\n"
                                "|AB   |\n"
                                "|   C?|\n"
                                "+-----+\n");
    EXPECT_EQ(dc.Render(true), "+-----+\n"
                               "|\x1b[38;2;255;0;0mAB\x1b[0m   |\n"
                               "|   \x1b[38;2;0;128;255mC?\x1b[0m|\n"
                               "+-----+\n");
    EXPECT_EQ(dc.Runs()[1].text, "C\x1b"
                                 "D")
        << "runs keep exactly what was drawn";
}

TEST(DeviceContext, HudIsOneWideLine) {
    DeviceContext hud(800, 20, 8, 20);
    EXPECT_EQ(hud.Columns(), 100);
    EXPECT_EQ(hud.Rows(), 1);
    std::string line(120, 'x');
    Draw(hud, 0, 0, line.c_str());
    EXPECT_EQ(hud.RowText(0), std::string(100, 'x'));
    EXPECT_EQ(hud.Render(false),
              "+" + std::string(100, '-') + "+\n|" + std::string(100, 'x') + "|\n+" + std::string(100, '-') + "+\n");
}

TEST(DeviceContext, ClearDropsRunsAndKeepsTheSelections) {
    DeviceContext dc(350, 280, 10, 10);
    sim::Pen pen = {0x123456, 1};
    // The context holds the pen by address, which is why the check below compares pointers.
    dc.SelectPen(&pen);
    dc.SelectFont(2);
    SetTextColor(dc.Handle(), kYellow);
    Draw(dc, 0, 0, "A");
    dc.Clear();
    EXPECT_TRUE(dc.Runs().empty());
    EXPECT_EQ(dc.RowText(0), "");
    EXPECT_EQ(dc.TextColour(), kYellow);
    EXPECT_EQ(dc.Font(), 2);
    EXPECT_EQ(dc.CurrentPen(), &pen);
}

TEST(DeviceContext, TinyDisplaysKeepCellsOfAPixel) {
    // Cell sizes of 0 are raised to one pixel, so 20 pixels give 20 columns and there is no
    // division by zero.
    DeviceContext dc(20, 20, 0, 0);
    EXPECT_EQ(dc.Columns(), 20);
    EXPECT_EQ(dc.Rows(), 20);
    Draw(dc, 3, 4, "A");
    EXPECT_EQ(dc.RowText(4), "A");
}

TEST(Gdi, TextCallsDrawExactlyTheGivenLength) {
    DeviceContext dc(350, 280, 10, 10);
    // The count decides how much is drawn, not the string's end. A count of 0 still records an
    // empty run, while a negative count or a null text is refused and records nothing, which
    // leaves two runs.
    EXPECT_TRUE(TextOutA(dc.Handle(), 0, 0, "ABCDEF", 3));
    EXPECT_TRUE(TextOutA(dc.Handle(), 0, 10, "ABC", 0));
    EXPECT_FALSE(TextOutA(dc.Handle(), 0, 20, "ABC", -1));
    EXPECT_FALSE(TextOutA(dc.Handle(), 0, 20, nullptr, 3));
    ASSERT_EQ(dc.Runs().size(), 2u);
    EXPECT_EQ(dc.Runs()[0].text, "ABC");
    EXPECT_EQ(dc.Runs()[1].text, "");
    // SetTextColor returns the colour it replaces, so each call also reads back the one before.
    EXPECT_EQ(SetTextColor(dc.Handle(), kYellow), kWhite) << "a new context draws in white";
    EXPECT_EQ(SetTextColor(dc.Handle(), 0), kYellow);
}

// The handle of a context that is gone (never dereferenced).
__attribute__((noinline)) uintptr_t StaleHandleValue() {
    DeviceContext gone(350, 280, 10, 10);
    return reinterpret_cast<uintptr_t>(gone.Handle());
}

TEST(Gdi, ForeignAndStaleContextsAreReportedAndRefused) {
    HDC stale = reinterpret_cast<HDC>(StaleHandleValue());
    int local = 0;
    const HDC bad[] = {nullptr, stale, reinterpret_cast<HDC>(&local)};
    for (HDC dc : bad) {
        // Cleared for each handle, so the three reports counted below belong to the three calls
        // just made, in call order.
        trace::Forget();
        EXPECT_FALSE(TextOutA(dc, 0, 0, "A", 1));
        EXPECT_EQ(SetTextColor(dc, kYellow), 0xFFFFFFFFu);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), nullptr);
        ASSERT_EQ(trace::BadHandles().size(), 3u);
        EXPECT_EQ(trace::BadHandles()[0].call, "TextOutA");
        EXPECT_EQ(trace::BadHandles()[0].value, dc);
    }
    EXPECT_EQ(DeviceContext::FromHandle(stale), nullptr);
}

} // namespace
