// The gate tower module in the stand-in host: set-up, keys and HUD line.
#include "tests/crew/CrewWorld.h"

#include "crew/CrewAddon.h"
#include "sim/display/DeviceContext.h"

#include <string>

namespace {

// Starts with its own space, so tests append it straight after the age.
const std::string kSelectTail = " Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject";

// StartTower must come before Press: until then the tower handle is null.
class TowerTest : public CrewTest {
  protected:
    // A failed ASSERT here returns from this function only, so tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void StartTower(const std::string& crewLines) {
        ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", crewLines)));
        tower = Handle("Gate1");
    }
    // Also checks that the tower took the key, even where a test ignores the returned text. Keys
    // the tower must refuse, or keys meant for another vessel, go through SendKey directly.
    std::string Press(DWORD key) {
        EXPECT_TRUE(host().SendKey(tower, key, true));
        return host().HudText(tower);
    }
    OBJHANDLE tower = nullptr;
};

// Slots 0, 1 and 2 in this order. Hyphens part the fields, and an underscore in a name is shown as
// a space. Bob's line begins with a hyphen, which makes his misc id empty.
const char* kThree = "  KOVICREW Capt-Ann_Lee-30-70-75\n"
                     "  KOVICREW -Bob-45-80-90\n"
                     "  KOVICREW Pax-Tom-50-60-70\n";

TEST_F(TowerTest, SetUpGivesTheFixedParametersAndPublishesTheAirlock) {
    ASSERT_NO_FATAL_FAILURE(StartTower(""));
    VESSEL* v = Vessel("Gate1");
    // The mass itself is 1e-6, so the tolerance has to be far smaller or a mass of zero would
    // pass.
    EXPECT_NEAR(oapiGetEmptyMass(tower), 1e-6, 1e-12);
    ASSERT_GE(v->DockCount(), 1u);
    EXPECT_NE(v->GetDockHandle(0), nullptr);
    // pos and dir are the six numbers clbkSetClassCaps passes to DefineAirlock. They are small
    // whole numbers, which a float holds exactly, so plain equality is enough.
    PublishedLink link = ReadKoviPoint(tower);
    ASSERT_TRUE(link.found);
    EXPECT_EQ(link.pos.x, -2);
    EXPECT_EQ(link.pos.y, 2);
    EXPECT_EQ(link.pos.z, 0);
    EXPECT_EQ(link.dir.x, 4);
    EXPECT_EQ(link.dir.y, -2);
    EXPECT_EQ(link.dir.z, 2);
    EXPECT_EQ(link.rot.x, 1);
    EXPECT_EQ(link.rot.y, 0);
    EXPECT_EQ(link.rot.z, 100);
    EXPECT_EQ(host().HudText(tower), "") << "the message starts empty";
}

// With one member aboard neither key can move the selection, so both show slot 0. The texts differ
// only in spacing: two spaces after the slot number for key 1, one for key 2.
TEST_F(TowerTest, SelectingShowsTheMemberInBothTexts) {
    ASSERT_NO_FATAL_FAILURE(StartTower("  KOVICREW Capt-Ann_Lee-30-70-75\n"));
    EXPECT_EQ(Press(OAPI_KEY_1), "Slot 0  Capt \"Ann Lee\" aged 30" + kSelectTail);
    EXPECT_EQ(Press(OAPI_KEY_2), "Slot 0 Capt \"Ann Lee\" aged 30" + kSelectTail);
}

// Key 1 moves up and key 2 down, without wrapping: from slot 0 the presses 2, 1, 1, 1, 2 give
// slots 0, 1, 2, 2, 1. Bob's empty misc id still leaves its separating space, hence three spaces
// with key 1 and two with key 2.
TEST_F(TowerTest, SelectionStopsAtBothEnds) {
    ASSERT_NO_FATAL_FAILURE(StartTower(kThree));
    EXPECT_EQ(Press(OAPI_KEY_2), "Slot 0 Capt \"Ann Lee\" aged 30" + kSelectTail);
    EXPECT_EQ(Press(OAPI_KEY_1), "Slot 1   \"Bob\" aged 45" + kSelectTail) << "an empty misc id";
    EXPECT_EQ(Press(OAPI_KEY_1), "Slot 2  Pax \"Tom\" aged 50" + kSelectTail);
    EXPECT_EQ(Press(OAPI_KEY_1), "Slot 2  Pax \"Tom\" aged 50" + kSelectTail);
    EXPECT_EQ(Press(OAPI_KEY_2), "Slot 1  \"Bob\" aged 45" + kSelectTail);
}

// Seats available are the tower's 100 less those aboard: 100 - 3 = 97.
TEST_F(TowerTest, StatusShowsSoulsAndSeats) {
    ASSERT_NO_FATAL_FAILURE(StartTower(kThree));
    EXPECT_EQ(Press(OAPI_KEY_S), "3 souls aboard ship Gate1, 97 seats available");
}

TEST_F(TowerTest, AnEmptyTowerHasNoOneToSelect) {
    ASSERT_NO_FATAL_FAILURE(StartTower(""));
    EXPECT_EQ(Press(OAPI_KEY_1), "Sorry no one aboard unable to select");
    EXPECT_EQ(Press(OAPI_KEY_2), "Sorry no one aboard unable to select");
    EXPECT_EQ(Press(OAPI_KEY_S), "0 souls aboard ship Gate1, 100 seats available");
    EXPECT_EQ(Press(OAPI_KEY_E), "Error, no one on board, unable to EVA");
}

// Slot 1 is selected first so that the tower has a text and a selection to lose. The last press
// must then go from slot 1 to slot 2.
TEST_F(TowerTest, ReleasesAndOtherKeysAreNotTaken) {
    ASSERT_NO_FATAL_FAILURE(StartTower(kThree));
    ASSERT_EQ(Press(OAPI_KEY_1), "Slot 1   \"Bob\" aged 45" + kSelectTail);
    for (DWORD key : {OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_S, OAPI_KEY_E, OAPI_KEY_ESCAPE}) {
        EXPECT_FALSE(host().SendKey(tower, key, false)) << key;
    }
    EXPECT_FALSE(host().SendKey(tower, OAPI_KEY_A, true));
    EXPECT_EQ(host().HudText(tower), "Slot 1   \"Bob\" aged 45" + kSelectTail);
    EXPECT_EQ(Press(OAPI_KEY_1), "Slot 2  Pax \"Tom\" aged 50" + kSelectTail) << "the selection did not move";
}

TEST_F(TowerTest, TheHudLineIsDrawnWholeFromTheTopLeftPixel) {
    ASSERT_NO_FATAL_FAILURE(StartTower(kThree));
    Press(OAPI_KEY_S);
    const sim::DeviceContext* hud = host().DrawHud(tower);
    ASSERT_NE(hud, nullptr);
    // Fatal, because the checks below index the first run.
    ASSERT_EQ(hud->Runs().size(), 1u);
    EXPECT_EQ(hud->Runs()[0].x, 0);
    EXPECT_EQ(hud->Runs()[0].y, 0);
    EXPECT_EQ(hud->Runs()[0].text, "3 souls aboard ship Gate1, 97 seats available");
}

// The module has to go before the host starts. The scenario still names three people, yet none
// come aboard: the count stays 0 and the selection keys find no one.
TEST_F(TowerTest, WithoutTheCrewAddOnTheTowerStandsUnready) {
    RemoveModule("modules/Kovi.dll");
    ASSERT_NO_FATAL_FAILURE(StartTower(kThree));
    EXPECT_EQ(Press(OAPI_KEY_1), "Sorry no one aboard unable to select");
    EXPECT_EQ(Press(OAPI_KEY_2), "Sorry no one aboard unable to select");
    EXPECT_EQ(Press(OAPI_KEY_S), "0 souls aboard ship Gate1, 100 seats available");
    const std::string addonError =
        std::string("Misc error with KOVI See ") + CREW_ADDON_SOURCE + " to install it again";
    EXPECT_EQ(Press(OAPI_KEY_E), addonError);
    EXPECT_EQ(Press(OAPI_KEY_ESCAPE), addonError);
    // Gives the airlock intake a step to run in; the error text must outlast it.
    host().Step(0.5);
    EXPECT_EQ(host().HudText(tower), addonError) << "the intake reports nothing";
}

TEST_F(TowerTest, TheModuleExportsItsEntryPoints) {
    ASSERT_NO_FATAL_FAILURE(StartTower(""));
    LoadedModule module(Path("modules/KoviBase.dll"));
    ASSERT_TRUE(module.Loaded()) << "the host has loaded the module";
    auto version = reinterpret_cast<MODULE_VERSION>(module.Export("GetModuleVersion"));
    ASSERT_NE(version, nullptr);
    // Asked twice because the module keeps the number in a static: the second call must return the
    // same value as the first.
    EXPECT_EQ(version(), 20060425);
    EXPECT_EQ(version(), 20060425);
    EXPECT_NE(module.Export("ovcInit"), nullptr);
    EXPECT_NE(module.Export("ovcExit"), nullptr);
    auto date = reinterpret_cast<MODULE_DATE>(module.Export("ModuleDate"));
    ASSERT_NE(date, nullptr);
    // Date2Int gives year, month and day as one number, as in 20060425, so a later date compares
    // greater.
    EXPECT_GT(Date2Int(date()), 20060425) << "the build date, in the compiler's form";
    EXPECT_EQ(module.Export("AirlockLinkTable"), nullptr) << "the crew library stays private";
}

// ---- E, ESC and the intake report ------------------------------------------------

class TowerCrewTest : public TowerTest {
  protected:
    // Intake reports appear only after the host has stepped; Steps(5) advances the simulation by
    // 0.5.
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            host().Step(0.1);
    }
};

// The person becomes a vessel named "Kovi_" plus the misc id, a hyphen and the name with its
// underscore. The status text pressed before the first steps serves as a marker: an intake report
// would replace it. Once the person is back inside, that vessel is gone and its handle must not be
// used.
TEST_F(TowerCrewTest, EvaAndWalkingBackInAreReported) {
    ASSERT_NO_FATAL_FAILURE(StartTower("  KOVICREW Capt-Ann_Lee-30-70-75\n"));
    EXPECT_EQ(Press(OAPI_KEY_E), "EVA OK - Ann Lee left the ship");
    OBJHANDLE person = host().FindVessel("Kovi_Capt-Ann_Lee");
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(Press(OAPI_KEY_S), "0 souls aboard ship Gate1, 100 seats available");
    Steps(5);
    EXPECT_EQ(host().HudText(tower), "0 souls aboard ship Gate1, 100 seats available") << "not taken back at once";

    EXPECT_TRUE(host().SendKey(person, OAPI_KEY_E, true)) << "the person asks to go in";
    Steps(5);
    EXPECT_EQ(host().HudText(tower), "Capt \"Ann Lee\" aged 30 entered into our ship");
    EXPECT_EQ(host().FindVessel("Kovi_Capt-Ann_Lee"), nullptr);
    EXPECT_EQ(Press(OAPI_KEY_S), "1 souls aboard ship Gate1, 99 seats available");
}

// The tower looks only for the crew add-on's module file: its version file
// is the add-on's own, and a player without it loses nothing.
TEST_F(TowerCrewTest, TheCrewAddonsVersionFileIsNotNeeded) {
    RemoveModule("meshes/Kovi/ver.dtf");
    ASSERT_NO_FATAL_FAILURE(StartTower("  KOVICREW Capt-Ann_Lee-30-70-75\n"));
    EXPECT_EQ(Press(OAPI_KEY_E), "EVA OK - Ann Lee left the ship");
}

// Two presses select slot 2, so Tom is ejected. The next press reaches slot 1, not 2, which shows
// the selection restarted from 0. After Bob leaves, only Ann Lee remains in slot 0, and ejecting
// her empties the tower.
TEST_F(TowerCrewTest, SuccessesResetTheSelection) {
    ASSERT_NO_FATAL_FAILURE(StartTower(kThree));
    Press(OAPI_KEY_1);
    Press(OAPI_KEY_1);
    EXPECT_EQ(Press(OAPI_KEY_ESCAPE), "EJECT OK - Tom was ejected");
    EXPECT_NE(host().FindVessel("Kovi_Pax-Tom"), nullptr);
    EXPECT_EQ(Press(OAPI_KEY_1), "Slot 1   \"Bob\" aged 45" + kSelectTail) << "the selection went back to 0";
    EXPECT_EQ(Press(OAPI_KEY_E), "EVA OK - Bob left the ship");
    EXPECT_EQ(Press(OAPI_KEY_2), "Slot 0 Capt \"Ann Lee\" aged 30" + kSelectTail);
    EXPECT_EQ(Press(OAPI_KEY_ESCAPE), "EJECT OK - Ann Lee was ejected");
    EXPECT_EQ(Press(OAPI_KEY_ESCAPE), "Error, no one on board, unable to eject");
}

// The refusal must leave the crew untouched: all three are still counted afterwards.
TEST_F(TowerCrewTest, ADockedShipWithoutTheCrewLibraryIsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartTower(kThree));
    OBJHANDLE plain = CreatePlain("Cargo1");
    std::string error;
    ASSERT_TRUE(host().Dock(tower, 0, plain, 0, &error)) << error;
    EXPECT_EQ(Press(OAPI_KEY_E),
              std::string("Error, docked ship do not use Kovi 1.5, ask author to add it See ") + CREW_ADDON_SOURCE);
    EXPECT_EQ(Press(OAPI_KEY_S), "3 souls aboard ship Gate1, 97 seats available");
}

TEST_F(TowerCrewTest, TransfersBothWaysAreReported) {
    ASSERT_NO_FATAL_FAILURE(StartWith(TowerBlock("Gate1", "  KOVICREW Capt-Ann_Lee-30-70-75\n") +
                                      "Lander1:Lander\n  STATUS Landed Moon\n  BASE Luna Port:2\n"
                                      "  KOVICREW -Bob-45-80-90\nEND\n"));
    // Set by hand, since this test starts its own two-ship scenario instead of calling StartTower.
    tower = Handle("Gate1");
    OBJHANDLE lander = Handle("Lander1");
    std::string error;
    ASSERT_TRUE(host().Dock(tower, 0, lander, 0, &error)) << error;

    EXPECT_EQ(Press(OAPI_KEY_E), "Transfer to docked ship Ok - Ann Lee transfered");
    Steps(5);
    EXPECT_EQ(host().HudText(lander), "Capt \"Ann Lee\" aged 30 was transfered to our ship");

    // Ann Lee is aboard the lander by now, but its selection is still on Bob, so he is the one
    // sent across.
    ASSERT_TRUE(host().SendKey(lander, OAPI_KEY_E, true));
    EXPECT_EQ(host().HudText(lander), "Transfer to docked ship Ok - Bob transfered");
    Steps(5);
    // The leading space is what remains of Bob's empty misc id. Ann Lee left and Bob came, so the
    // tower ends with one aboard and 99 seats.
    EXPECT_EQ(host().HudText(tower), " \"Bob\" aged 45 was transfered to our ship") << "no misc id";
    EXPECT_EQ(Press(OAPI_KEY_S), "1 souls aboard ship Gate1, 99 seats available");
}

} // namespace
