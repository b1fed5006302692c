// MFD modes and displays: registration, opening a page through the mode's
// message procedure, owning and deleting it, and the host's default pens.
#include "HostGdi.h"
#include "tests/sim/platform/TraceRecorder.h"

#include "sim/display/Displays.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using sim::Display;

// The display deletes its pages, so a page's history is kept here, outside any page, where a test
// can still read it after the deletion. SetUp blanks it before each test of the Displays fixture.
struct PageLog {
    int created = 0, deleted = 0;
    // Minus one means no button has arrived yet, since 0 is a button number too.
    int lastButton = -1, lastEvent = -1;
    UINT msg = 0, mode = 0;
    WPARAM size = 0;
    LPARAM vesselWord = 0;
} pageLog;

class TestPage : public MFD {
  public:
    TestPage(DWORD w, DWORD h, VESSEL* v) : MFD(w, h, v) { ++pageLog.created; }
    ~TestPage() override { ++pageLog.deleted; }
    void Update(HDC dc) override {
        ++updates;
        SelectDefaultFont(dc, 1);
        // Integer division turns the size into cells of a 35 by 28 grid: 350 x 280 gives 10 x 10
        // and text at (30, 20), while 256 x 256 gives 7 x 9 and text at (21, 18).
        TextOutA(dc, 3 * static_cast<int>(W / 35), 2 * static_cast<int>(H / 28), "PAGE", 4);
    }
    bool ConsumeButton(int button, int event) override {
        // Logged before the answer is decided, so a button the page refuses still shows that it
        // arrived.
        pageLog.lastButton = button;
        pageLog.lastEvent = event;
        return button == 5;
    }
    bool ConsumeKeyBuffered(DWORD key) override { return key == OAPI_KEY_P; }
    char* ButtonLabel(int button) override {
        // The caller gets a pointer to writable characters, so the label must outlive the call; a
        // local array would not.
        static char label[] = "PAX";
        return button == 5 ? label : nullptr;
    }
    DWORD Width() const { return W; }
    DWORD Height() const { return H; }
    VESSEL* Vessel() const { return pV; }
    int updates = 0;
};

// Logs its four arguments, whatever the message, then makes a page only for the opening message.
// The size word carries the width in its low 16 bits and the height above them. The new page
// belongs to the display that asked for it.
int TestMsgProc(UINT msg, UINT mode, WPARAM size, LPARAM vessel) {
    pageLog.msg = msg;
    pageLog.mode = mode;
    pageLog.size = size;
    pageLog.vesselWord = vessel;
    if (msg != OAPI_MSG_MFD_OPENED) return 0;
    MFD* page = new TestPage(size & 0xFFFF, size >> 16, reinterpret_cast<VESSEL*>(vessel));
    return static_cast<int>(reinterpret_cast<uintptr_t>(page));
}

// Zero stands for "no page", so this mode can be found by name but never opened.
int RefusingMsgProc(UINT, UINT, WPARAM, LPARAM) { return 0; }

class Displays : public ::testing::Test {
  protected:
    void SetUp() override {
        pageLog = PageLog();
        trace::Forget();
        MFDMODESPEC test = {const_cast<char*>("TEST"), OAPI_KEY_T, TestMsgProc};
        MFDMODESPEC other = {const_cast<char*>("OTHER"), OAPI_KEY_O, TestMsgProc};
        MFDMODESPEC refusing = {const_cast<char*>("NONE"), OAPI_KEY_N, RefusingMsgProc};
        // The order matters: the tests expect the second id to follow the first directly and the
        // third to be the highest so far.
        testId = oapiRegisterMFDMode(test);
        otherId = oapiRegisterMFDMode(other);
        refusingId = oapiRegisterMFDMode(refusing);
    }
    // The mode list outlives a fixture, so it is emptied before the next test registers the same
    // names.
    void TearDown() override { sim::ForgetModes(); }

    // A made-up address: the tests only hand it on and compare it, so no vessel has to exist.
    VESSEL* vessel = reinterpret_cast<VESSEL*>(0x00ABC000);
    int testId = 0, otherId = 0, refusingId = 0;
};

TEST_F(Displays, ModeIdsCountUpAndAreNeverReused) {
    // Ids start at 1, which leaves 0 free to report a refused registration, as checked at the end
    // of this test.
    EXPECT_GE(testId, 1);
    EXPECT_EQ(otherId, testId + 1);
    ASSERT_NE(sim::FindMode("TEST"), nullptr);
    EXPECT_EQ(sim::FindMode("TEST")->id, testId);
    EXPECT_EQ(sim::FindMode("TEST")->key, static_cast<DWORD>(OAPI_KEY_T));
    EXPECT_EQ(sim::FindModeById(otherId)->name, "OTHER");
    EXPECT_EQ(sim::FindMode("test"), nullptr);

    EXPECT_TRUE(oapiUnregisterMFDMode(testId));
    EXPECT_FALSE(oapiUnregisterMFDMode(testId));
    EXPECT_EQ(sim::FindMode("TEST"), nullptr);
    MFDMODESPEC again = {const_cast<char*>("TEST"), OAPI_KEY_T, TestMsgProc};
    // If the three modes had ids 1, 2 and 3, the freed 1 must not come back: the new id is 4 or
    // more.
    EXPECT_GT(oapiRegisterMFDMode(again), refusingId);
    sim::ForgetModes();
    // Emptying the list must not restart the count either; with the same ids this one is at least
    // 5.
    EXPECT_GT(oapiRegisterMFDMode(again), refusingId + 1);

    MFDMODESPEC unnamed = {nullptr, 0, TestMsgProc};
    MFDMODESPEC noProc = {const_cast<char*>("X"), 0, nullptr};
    EXPECT_EQ(oapiRegisterMFDMode(unnamed), 0);
    EXPECT_EQ(oapiRegisterMFDMode(noProc), 0);
}

TEST_F(Displays, OpenAsksTheModeForAPageWithSizeAndVessel) {
    Display display(350, 280);
    ASSERT_TRUE(display.Open("TEST", vessel));
    EXPECT_EQ(pageLog.msg, static_cast<UINT>(OAPI_MSG_MFD_OPENED));
    EXPECT_EQ(pageLog.mode, static_cast<UINT>(testId));
    // The height 280 sits in the high half and the width 350 in the low half, the packing that
    // TestMsgProc undoes.
    EXPECT_EQ(pageLog.size, (280u << 16) | 350u);
    EXPECT_EQ(pageLog.vesselWord, reinterpret_cast<LPARAM>(vessel));
    EXPECT_TRUE(display.IsOpen());
    EXPECT_EQ(display.ModeId(), testId);
    // The cast holds because TestMsgProc makes nothing but TestPage objects.
    TestPage* page = static_cast<TestPage*>(display.Page());
    EXPECT_EQ(page->Width(), 350u);
    EXPECT_EQ(page->Height(), 280u);
    EXPECT_EQ(page->Vessel(), vessel);
}

TEST_F(Displays, ThePageIsDeletedOnceWhenTheDisplayChangesModeOrCloses) {
    {
        Display display(350, 280);
        ASSERT_TRUE(display.Open("TEST", vessel));
        ASSERT_TRUE(display.Open("OTHER", vessel));
        EXPECT_EQ(pageLog.created, 2);
        EXPECT_EQ(pageLog.deleted, 1);
        EXPECT_EQ(display.ModeId(), otherId);

        EXPECT_FALSE(display.Open("MISSING", vessel));
        EXPECT_EQ(display.ModeId(), otherId) << "an unknown mode leaves the page";
        EXPECT_EQ(pageLog.deleted, 1);

        EXPECT_TRUE(oapiUnregisterMFDMode(otherId));
        EXPECT_TRUE(display.IsOpen()) << "unregistering closes nothing";

        display.Close();
        // The second close finds no page and must not delete again, so the count below stays at 2.
        display.Close();
        EXPECT_FALSE(display.IsOpen());
        EXPECT_EQ(display.ModeId(), -1);
        EXPECT_EQ(pageLog.deleted, 2);

        // Opened again so that the closing brace destroys a display that still holds a page.
        ASSERT_TRUE(display.Open("TEST", vessel));
    }
    EXPECT_EQ(pageLog.created, 3);
    EXPECT_EQ(pageLog.deleted, 3) << "the display's end closes it";
}

TEST_F(Displays, AModeThatGivesNoPageLeavesTheDisplayClosed) {
    Display display(350, 280);
    ASSERT_TRUE(display.Open("TEST", vessel));
    // Unlike an unknown name, which leaves the old page alone, a known mode that refuses costs the
    // display the page it had.
    EXPECT_FALSE(display.Open("NONE", vessel));
    EXPECT_FALSE(display.IsOpen());
    EXPECT_EQ(pageLog.deleted, 1);
    EXPECT_FALSE(display.Button(5));
    EXPECT_FALSE(display.Key(OAPI_KEY_P));
    EXPECT_EQ(display.ButtonLabel(5), "");
    EXPECT_TRUE(display.Redraw().Runs().empty());
}

TEST_F(Displays, ButtonsKeysAndLabelsReachThePage) {
    Display display(350, 280);
    ASSERT_TRUE(display.Open("TEST", vessel));
    EXPECT_TRUE(display.Button(5));
    EXPECT_EQ(pageLog.lastButton, 5);
    EXPECT_EQ(pageLog.lastEvent, PANEL_MOUSE_LBDOWN);
    EXPECT_FALSE(display.Button(2));
    EXPECT_TRUE(display.Key(OAPI_KEY_P));
    EXPECT_FALSE(display.Key(OAPI_KEY_Q));
    EXPECT_EQ(display.ButtonLabel(5), "PAX");
    EXPECT_EQ(display.ButtonLabel(0), "") << "a null label shows as nothing";
}

TEST_F(Displays, RedrawStartsFromAnEmptySurfaceInTheDisplaysCells) {
    const struct { int width, height, cellWidth, lineHeight; } sizes[] = {{350, 280, 10, 10}, {256, 256, 7, 9}};
    for (const auto& s : sizes) {
        Display display(s.width, s.height);
        ASSERT_TRUE(display.Open("TEST", vessel));
        // Drawn twice on purpose: without clearing, the surface would hold two runs instead of
        // one.
        display.Redraw();
        const sim::DeviceContext& surface = display.Redraw();
        EXPECT_EQ(static_cast<TestPage*>(display.Page())->updates, 2);
        ASSERT_EQ(surface.Runs().size(), 1u) << "the first redraw's text is gone";
        EXPECT_EQ(surface.Runs()[0].x, 3 * s.cellWidth);
        EXPECT_EQ(surface.Runs()[0].y, 2 * s.lineHeight);
        EXPECT_EQ(surface.Columns(), s.width / s.cellWidth);
        // Both sizes give 28 rows: 280 / 10 exactly, and 256 / 9 rounded down.
        EXPECT_EQ(surface.Rows(), 28);
        EXPECT_EQ(surface.RowText(2), "PAGE");
        EXPECT_EQ(surface.RowFont(2), 1);
    }
}

TEST_F(Displays, RedrawIfDueWaitsForTheRefreshTime) {
    Display display(350, 280);
    ASSERT_TRUE(display.Open("TEST", vessel));
    TestPage* page = static_cast<TestPage*>(display.Page());
    const struct {
        double time;
        int updates;
    } steps[] = {{0.0, 1}, {0.5, 1}, {0.99, 1}, {1.0, 2}, {1.5, 2}, {2.5, 3}, {0.1, 4}};
    for (const auto& step : steps) {
        display.RedrawIfDue(step.time, 1.0);
        EXPECT_EQ(page->updates, step.updates) << step.time;
    }
}

// The least a page can be, used only to reach the pen and font calls of MFD.
class BlankPage : public MFD {
  public:
    BlankPage() : MFD(350, 280, nullptr) {}
    void Update(HDC) override {}
};

TEST(DefaultPens, ReadBackThroughTheGdiCalls) {
    sim::DeviceContext dc(350, 280, 10, 10);
    BlankPage blank;
    MFD* page = &blank;
    EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_PEN), nullptr) << "no pen yet";
    page->SelectDefaultPen(dc.Handle(), 2);
    HGDIOBJ pen = GetCurrentObject(dc.Handle(), OBJ_PEN);
    ASSERT_EQ(pen, sim::GdiSurface::PenObject(sim::DefaultPen(2)));
#if defined(_WIN32)
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN)) << "a real GDI pen";
#endif
    EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_FONT), nullptr);

    LOGPEN description;
    // Filled with junk first, so a field the call fails to write cannot pass for a zero style or
    // the right colour.
    memset(&description, 0xEE, sizeof description);
    // Sixteen bytes: 4 for the style, 8 for the width's point and 4 for the colour.
    EXPECT_EQ(GetObjectA(pen, sizeof description, &description), 16);
    EXPECT_EQ(description.lopnStyle, 0u);
    EXPECT_EQ(description.lopnWidth.x, 1);
    EXPECT_EQ(description.lopnColor, sim::kDefaultPen2Colour);
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), 16) << "the size needed";
    // A buffer one byte short is refused outright, not partly filled.
    EXPECT_EQ(GetObjectA(pen, 15, &description), 0);

    // The handle stays the same while the colour changes, so the description must be made at the
    // time of the call. The old colour is put back because other tests share the pens.
    sim::SetDefaultPenColour(2, 0x123456);
    EXPECT_EQ(GetObjectA(pen, sizeof description, &description), 16);
    EXPECT_EQ(description.lopnColor, 0x123456u);
    sim::SetDefaultPenColour(2, sim::kDefaultPen2Colour);

    // The count is the first index past the last pen, so pen 2 has to stay selected.
    page->SelectDefaultPen(dc.Handle(), sim::kDefaultPenCount);
    EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_PEN), pen) << "an unknown pen changes nothing";
    for (int i = 0; i < sim::kDefaultPenCount; ++i) {
        ASSERT_NE(sim::DefaultPen(i), nullptr);
        EXPECT_NE(sim::DefaultPen(i)->colour, 0u) << "a black pen would read as unknown";
    }
}

TEST(DefaultFonts, SelectOnlyTheHostsFonts) {
    sim::DeviceContext dc(350, 280, 10, 10);
    BlankPage page;
    for (DWORD font = 0; font < static_cast<DWORD>(sim::kDefaultFontCount); ++font) {
        page.SelectDefaultFont(dc.Handle(), font);
        EXPECT_EQ(dc.Font(), static_cast<int>(font));
    }
    page.SelectDefaultFont(dc.Handle(), sim::kDefaultFontCount);
    // This value would be -1 as a signed number, so a check of the upper limit alone could let it
    // through. The last font of the loop must still be selected.
    page.SelectDefaultFont(dc.Handle(), 0xFFFFFFFF);
    EXPECT_EQ(dc.Font(), sim::kDefaultFontCount - 1) << "unknown fonts change nothing";
}

TEST(DefaultPens, ForeignObjectsAndContextsAreReported) {
    // These tests have no fixture, so reports left by earlier tests are cleared here before the
    // count.
    trace::Forget();
    BlankPage page;
    // Its address stands for a handle the host never gave out.
    int local = 0;
    LOGPEN description;
    EXPECT_EQ(GetObjectA(&local, sizeof description, &description), 0);
    EXPECT_EQ(GetObjectA(nullptr, sizeof description, &description), 0) << "no pen is no foreign object";
    page.SelectDefaultPen(reinterpret_cast<HDC>(&local), 2);
    page.SelectDefaultFont(nullptr, 0);
    // Four calls leave three reports, in call order: a null pen is passed over in silence, but a
    // null device context is reported.
    ASSERT_EQ(trace::BadHandles().size(), 3u);
    EXPECT_EQ(trace::BadHandles()[0].call, "GetObjectA");
    EXPECT_EQ(trace::BadHandles()[1].call, "MFD::SelectDefaultPen");
    EXPECT_EQ(trace::BadHandles()[2].call, "MFD::SelectDefaultFont");
}

} // namespace
