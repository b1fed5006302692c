// Pairing through the PAX page and the dock-status answers of the hook:
// towers recognised by class name, the first tower of the vessel list,
// overwrites, unpairing from either side, and a ship that leaves its gate.
#include "BoardingFixture.h"
#include "boarding/PairRegistry.h"
#include "sim/world/Host.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Calls the code at `code` as the host's member function (ECX = vessel, the
// dock handle on the stack) with EBX, ESI, EDI and EBP set to known values,
// and records them, ESP and EAX afterwards: out[0..3] the four registers,
// out[4] ESP after the call, out[5] ESP before it, out[6] EAX.
// The assembler name is given as is: PE files would otherwise want a leading
// underscore, and only ELF knows symbol types.
extern "C" void GateCallWithMarkedRegisters(uint32_t code, const void* vessel, const void* dock,
                                            uint32_t* out) asm("GateCallWithMarkedRegisters");
#if defined(_WIN32)
#define GATE_FUNCTION_TYPE ""
#else
#define GATE_FUNCTION_TYPE ".type GateCallWithMarkedRegisters, @function\n"
#endif
asm(R"(
    .text
    .globl GateCallWithMarkedRegisters
)" GATE_FUNCTION_TYPE R"(
GateCallWithMarkedRegisters:
    .intel_syntax noprefix
    push ebp
    push ebx
    push esi
    push edi
    mov edx, [esp+32]
    mov [edx+20], esp
    mov eax, [esp+20]
    mov ecx, [esp+24]
    push dword ptr [esp+28]
    mov ebx, 0x11111111
    mov esi, 0x22222222
    mov edi, 0x33333333
    mov ebp, 0x44444444
    call eax
    mov edx, [esp+32]
    mov [edx], ebx
    mov [edx+4], esi
    mov [edx+8], edi
    mov [edx+12], ebp
    mov [edx+16], esp
    mov [edx+24], eax
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .att_syntax prefix
)");

namespace {

const std::string kTowerSpot = LandedAt(10.0, 20.0); // the reference position of Luna Port
const std::string kAtGate = AtPad("Luna Port", 3);

class PairingTest : public BoardingFixture {
  protected:
    // New vessels of `className` with `status`, until one is given the
    // address `old` (the allocator's choice: under the sanitizers none is);
    // that one's name, else the first new vessel's.
    std::string NewcomerAt(const VESSEL* old, const char* className, const VESSELSTATUS& status) {
        std::string reused;
        for (int i = 0; i < 40 && reused.empty(); ++i) {
            std::string name = "Newcomer" + std::to_string(i);
            EXPECT_NE(oapiCreateVessel(name.c_str(), className, status), nullptr);
            if (Vessel(name) == old) reused = name;
        }
        RecordProperty("address_reused", reused.empty() ? "no" : "yes");
        return reused.empty() ? "Newcomer0" : reused;
    }
};

TEST_F(PairingTest, OnlyTheExactClassNameKoviBaseMakesATower) {
    struct Case {
        const char* className;
        bool tower;
    } cases[] = {{"KoviBase", true}, {"kovibase", false}, {"KOVIBASE", false}, {"KoviBaseX", false},
                 {"KoviBas", false}, {"Kovi", false},     {"", false}}; // "": no class at all
    std::string blocks;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        blocks += Block("V" + std::to_string(i), cases[i].className, kTowerSpot);
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(blocks)));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const sim::DeviceContext& page = DrawPax("V" + std::to_string(i));
        EXPECT_EQ(page.RowText(7) == "WELCOME AT TOWER OF", cases[i].tower) << cases[i].className;
        EXPECT_EQ(page.RowText(13) == "NO SERVICE", !cases[i].tower) << cases[i].className;
    }
}

TEST_F(PairingTest, WithoutATowerNothingIsPaired) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Ship", "Shuttle", kAtGate) + Block("Other", "Shuttle", kAtGate))));
    EXPECT_TRUE(PressP("Ship"));
    const sim::DeviceContext& page = DrawPax("Ship");
    EXPECT_EQ(page.RowText(26), "");
    EXPECT_EQ(page.RowText(13), "NO TOWER AT THIS BASE");
    EXPECT_EQ(DockStatus("Ship"), nullptr);
    EXPECT_EQ(DockStatus("Other"), nullptr);
}

TEST_F(PairingTest, OfTowersAtEqualDistanceTheFirstOfTheVesselListIsTaken) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Ship", "Shuttle", kAtGate) + Block("Tower1", "KoviBase", kTowerSpot) +
                           Block("Tower2", "KoviBase", kTowerSpot))));
    ASSERT_TRUE(PressP("Ship"));
    EXPECT_EQ(DockStatus("Ship"), Handle("Tower1"));
    EXPECT_EQ(DockStatus("Tower1"), Handle("Ship"));
    EXPECT_EQ(DockStatus("Tower2"), nullptr);
    EXPECT_EQ(DrawPax("Ship").RowText(13), "Ready for PAX");
}

TEST_F(PairingTest, TowerPairsWithTheFirstOtherTowerNeverWithItself) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower1", "KoviBase", kTowerSpot) + Block("Tower2", "KoviBase", kTowerSpot) +
                           Block("Tower3", "KoviBase", kTowerSpot))));
    ASSERT_TRUE(PressP("Tower1"));
    EXPECT_EQ(DockStatus("Tower1"), Handle("Tower2"));
    EXPECT_EQ(DockStatus("Tower2"), Handle("Tower1"));
    EXPECT_EQ(DockStatus("Tower3"), nullptr);
    // Paired, the tower's own button dissolves the pair.
    ASSERT_TRUE(PressP("Tower1"));
    EXPECT_EQ(DockStatus("Tower1"), nullptr);
    EXPECT_EQ(DockStatus("Tower2"), nullptr);
}

// A tower has one partner: when it pairs with a second ship the first
// ship's pair ends, on its page and in both directions of its E key, and
// the first ship pairing again takes the tower back the same way.
TEST_F(PairingTest, ATowerTakingASecondShipEndsTheFirstShipsPair) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding({}, true));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(
        Block("Tower", "KoviBase", kTowerSpot + "  KOVICREW Pax-Eve_Moss-30-70-75\n  KOVICREW Pax-Al_Ray-40-80-80\n") +
        Block("A1", "Lander", AtPad("Luna Port", 1) + "  KOVICREW Capt-Ann_Lee-30-70-75\n") +
        Block("A2", "Lander", AtPad("Luna Port", 2) + "  KOVICREW Capt-Bob_Stone-45-80-90\n"))));
    const struct {
        const char* first;
        const char* second;
    } orders[] = {{"A1", "A2"}, {"A2", "A1"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.second);
        if (!DockStatus(order.first)) {
            ASSERT_TRUE(PressP(order.first));
        }
        ASSERT_EQ(DockStatus(order.first), Handle("Tower"));
        ASSERT_TRUE(PressP(order.second));
        EXPECT_EQ(DrawPax("Tower").RowText(13), order.second);
        EXPECT_EQ(DrawPax(order.second).RowText(13), "Ready for PAX");
        const sim::DeviceContext& first = DrawPax(order.first);
        EXPECT_EQ(first.RowText(13), "");
        EXPECT_EQ(first.RowText(26), "Press PAX for passenger operations");
        EXPECT_EQ(DockStatus(order.first), nullptr);
        EXPECT_EQ(DockStatus(order.second), Handle("Tower"));
        EXPECT_EQ(DockStatus("Tower"), Handle(order.second));
    }
    // Now A1 holds the tower. Its E reaches the tower, A2's goes out on foot,
    // and the tower's reaches A1.
    ASSERT_TRUE(host().SendKey(Handle("A1"), OAPI_KEY_E, true));
    EXPECT_EQ(host().HudText(Handle("A1")), "Transfer to docked ship Ok - Ann Lee transfered");
    for (int i = 0; i < 4; ++i)
        host().Step(0.1);
    ASSERT_TRUE(host().SendKey(Handle("A2"), OAPI_KEY_E, true));
    EXPECT_EQ(host().HudText(Handle("A2")), "EVA OK - Bob Stone left the ship");
    ASSERT_TRUE(host().SendKey(Handle("Tower"), OAPI_KEY_E, true));
    EXPECT_EQ(host().HudText(Handle("Tower")), "Transfer to docked ship Ok - Eve Moss transfered");
    for (int i = 0; i < 4; ++i)
        host().Step(0.1);
    EXPECT_NE(host().VesselBlock(Handle("A1")).find("KOVICREW Pax-Eve_Moss-30-70-75"), std::string::npos);
    EXPECT_NE(host().VesselBlock(Handle("Tower")).find("KOVICREW Capt-Ann_Lee-30-70-75"), std::string::npos);
    EXPECT_EQ(host().VesselBlock(Handle("A2")).find("Eve_Moss"), std::string::npos);
}

// A load refused once its vessels would exist (here a port the Lander does
// not make) keeps the running world whole: the pair, the tower's selection
// and HUD line and the open pages, whether it starts a new run or not.
TEST_F(PairingTest, ALoadRefusedLateKeepsPairsSelectionsAndPages) {
    const std::string refused = Ships(Block("A", "Lander", AtPad("Luna Port", 1) + "  DOCKINFO 1:0,B\n") +
                                      Block("B", "Shuttle", AtPad("Luna Port", 2)));
    for (bool newRun : {true, false}) {
        SCOPED_TRACE(newRun ? "new run" : "same run");
        ASSERT_NO_FATAL_FAILURE(StartBoarding({}, true));
        WriteFile("scenarios/late.scn", refused);
        ASSERT_NO_FATAL_FAILURE(LoadScenario(
            Ships(Block("Gate1", "KoviBase",
                        kTowerSpot + "  KOVICREW Pax-Cara_Diaz-30-70-75\n  KOVICREW Pax-Bob_Stone-45-80-90\n") +
                  Block("Lander1", "Lander", kAtGate))));
        ASSERT_TRUE(PressP("Lander1"));
        OpenPax("Gate1");
        ASSERT_TRUE(host().SendKey(Handle("Gate1"), OAPI_KEY_1, true));
        const std::string selected = host().HudText(Handle("Gate1"));
        ASSERT_NE(selected.find("Bob Stone"), std::string::npos) << selected;

        std::string error;
        EXPECT_FALSE(newRun ? host().RunScenario(Path("scenarios/late.scn"), &error)
                            : host().LoadScenario(Path("scenarios/late.scn"), &error));
        EXPECT_NE(error.find("A has no docking port 1: the running world is kept"), std::string::npos) << error;
        EXPECT_EQ(host().HudText(Handle("Gate1")), selected);
        EXPECT_EQ(DrawPax("Lander1").RowText(13), "Ready for PAX");
        EXPECT_EQ(DrawPax("Gate1").RowText(13), "Lander1");
        ASSERT_TRUE(host().SendKey(Handle("Gate1"), OAPI_KEY_E, true));
        EXPECT_EQ(host().HudText(Handle("Gate1")), "Transfer to docked ship Ok - Bob Stone transfered");
        for (int i = 0; i < 4; ++i)
            host().Step(0.1);
        EXPECT_NE(host().VesselBlock(Handle("Lander1")).find("Bob_Stone"), std::string::npos);
        host().Stop();
    }
}

TEST_F(PairingTest, UnpairingAtTheTowerEndsBothSides) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate))));
    ASSERT_TRUE(PressP("Ship"));
    ASSERT_EQ(DockStatus("Tower"), Handle("Ship"));
    ASSERT_TRUE(PressP("Tower"));
    EXPECT_EQ(DockStatus("Tower"), nullptr);
    EXPECT_EQ(DockStatus("Ship"), nullptr);
    EXPECT_EQ(DrawPax("Ship").RowText(26), "Press PAX for passenger operations");
}

TEST_F(PairingTest, UnpairedVesselsGetTheHostsOwnAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate) +
                           Block("Probe", "Shuttle", kTowerSpot))));
    EXPECT_EQ(DockStatus("Ship"), nullptr);
    std::string error;
    ASSERT_TRUE(host().Dock(Handle("Ship"), 0, Handle("Probe"), 0, &error)) << error;
    EXPECT_EQ(DockStatus("Ship"), Handle("Probe"));
    EXPECT_EQ(DockStatus("Probe"), Handle("Ship"));
    EXPECT_EQ(DockStatus("Tower"), nullptr);
}

TEST_F(PairingTest, PairedVesselsHearOfTheirPartnerWhateverIsDockedAtThePort) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate) +
                           Block("Probe", "Shuttle", kTowerSpot) + Block("Rover", "Shuttle", kTowerSpot))));
    std::string error;
    ASSERT_TRUE(host().Dock(Handle("Tower"), 0, Handle("Probe"), 0, &error)) << error;
    ASSERT_TRUE(host().Dock(Handle("Ship"), 0, Handle("Rover"), 0, &error)) << error;
    ASSERT_TRUE(PressP("Ship"));
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));
    EXPECT_EQ(DockStatus("Ship"), Handle("Tower"));
    EXPECT_EQ(DockStatus("Probe"), Handle("Tower")) << "unpaired: the host's answer";
}

// Whichever of the two asks first after the ship has taken off ends the
// pair: the tower never hands anyone to a ship that has left its gate.
TEST_F(PairingTest, ShipThatTookOffIsUnpairedByTheNextQueryOfEitherSide) {
    for (const char* first : {"Ship", "Tower"}) {
        SCOPED_TRACE(first);
        ASSERT_NO_FATAL_FAILURE(StartBoarding());
        ASSERT_NO_FATAL_FAILURE(
            LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate))));
        ASSERT_TRUE(PressP("Ship"));
        ASSERT_EQ(DockStatus("Tower"), Handle("Ship"));
        ASSERT_TRUE(host().TakeOff(Handle("Ship"), 100.0));
        EXPECT_EQ(DockStatus(first), nullptr);
        EXPECT_EQ(DockStatus("Ship"), nullptr);
        EXPECT_EQ(DockStatus("Tower"), nullptr);
        host().Stop();
    }
}

// A person on foot has no docking port and asks with a null dock handle: the
// patched code answers that query too, with the partner at a gate, and a
// query away from every gate ends the pair.
TEST_F(PairingTest, VesselWithoutAPortSeesItsPartnerAndEndsThePairAwayFromTheGate) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Kovi_Walker", "Kovi", kAtGate))));
    VESSEL* walker = Vessel("Kovi_Walker");
    ASSERT_EQ(walker->DockCount(), 0u);
    ASSERT_EQ(walker->GetDockHandle(0), nullptr);
    ASSERT_TRUE(PressP("Kovi_Walker"));
    EXPECT_EQ(walker->GetDockStatus(nullptr), Handle("Tower"));
    ASSERT_TRUE(host().TakeOff(Handle("Kovi_Walker"), 100.0));
    EXPECT_EQ(walker->GetDockStatus(nullptr), nullptr);
    EXPECT_EQ(DockStatus("Tower"), nullptr) << "the walker's own query ended the pair";
}

TEST_F(PairingTest, ShipPageAwayFromAGateUnpairsBothSides) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate))));
    ASSERT_TRUE(PressP("Ship"));
    ASSERT_TRUE(host().TakeOff(Handle("Ship"), 100.0));
    const sim::DeviceContext& page = DrawPax("Ship");
    EXPECT_EQ(page.RowText(13), "NO SERVICE");
    EXPECT_EQ(DockStatus("Tower"), nullptr);
}

TEST_F(PairingTest, PairOutlivesThePage) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate))));
    ASSERT_TRUE(PressP("Ship"));
    ASSERT_TRUE(host().OpenMfd(Handle("Ship"), sim::kLeftDisplay, "PAX")); // a fresh page
    EXPECT_EQ(DockStatus("Tower"), Handle("Ship"));
}

// The registry is not told of deletions: entries of vanished vessels are
// recognised and dropped, and their handles never reach the host (the
// fixture fails the test on any stale handle the host sees).
TEST_F(PairingTest, DeletedTowerIsNeverReported) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate))));
    ASSERT_TRUE(PressP("Ship"));
    ASSERT_TRUE(oapiDeleteVessel(Handle("Tower"), nullptr));
    host().Step(0.1);
    EXPECT_EQ(DockStatus("Ship"), nullptr);
    const sim::DeviceContext& page = DrawPax("Ship");
    EXPECT_EQ(page.RowText(13), "NO TOWER AT THIS BASE");
    PressP("Ship"); // pairs anew: there is no tower to find
    EXPECT_EQ(DockStatus("Ship"), nullptr);
}

TEST_F(PairingTest, DeletedShipIsNeverReportedNorTakenForANewVessel) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Lander", kAtGate))));
    ASSERT_TRUE(PressP("Ship"));
    VESSEL* oldShip = Vessel("Ship");
    VESSELSTATUS atGate;
    memset(&atGate, 0, sizeof atGate);
    oldShip->GetStatus(atGate);
    ASSERT_TRUE(oapiDeleteVessel(Handle("Ship"), nullptr));
    host().Step(0.1);

    // A new ship of the same class at the same gate, at the deleted one's
    // address when the allocator gives it.
    const std::string newcomer = NewcomerAt(oldShip, "Lander", atGate);
    EXPECT_EQ(DockStatus(newcomer), nullptr);
    EXPECT_EQ(DrawPax(newcomer).RowText(26), "Press PAX for passenger operations");
    EXPECT_EQ(DockStatus("Tower"), nullptr);
    EXPECT_EQ(DrawPax("Tower").RowText(13), "No PAX");
}

// The tower has moved on to ship B when A is deleted; a new vessel at A's
// address, away from any gate, unpairs itself on its page: that must not end
// the tower's pair with B.
TEST_F(PairingTest, NewVesselAtADeletedShipsAddressEndsNoOtherPair) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("A", "Lander", kAtGate) +
                                               Block("B", "Shuttle", AtPad("Luna Port", 2)))));
    ASSERT_TRUE(PressP("A"));
    ASSERT_TRUE(PressP("B"));
    VESSEL* oldShip = Vessel("A");
    VESSELSTATUS atGate;
    memset(&atGate, 0, sizeof atGate);
    oldShip->GetStatus(atGate);
    ASSERT_TRUE(oapiDeleteVessel(Handle("A"), nullptr));
    host().Step(0.1);

    const std::string newcomer = NewcomerAt(oldShip, "Lander", atGate);
    ASSERT_TRUE(host().TakeOff(Handle(newcomer), 100.0));
    EXPECT_EQ(DrawPax(newcomer).RowText(13), "NO SERVICE");
    EXPECT_EQ(DockStatus("Tower"), Handle("B"));
    EXPECT_EQ(DockStatus("B"), Handle("Tower"));
}

// The plug-in stays loaded into the next run, and so do its pair entries:
// they name the last run's vessels, whose interface addresses the new run's
// vessels may have, and must pair nobody, hand no stale handle to the host
// and leave pairing in the new run working.
TEST_F(PairingTest, PairEntriesOfTheLastRunPairNobodyInTheNext) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    const std::string scenario = Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Lander", kAtGate) +
                                       Block("Other", "Lander", AtPad("Luna Port", 2)));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(scenario));
    ASSERT_TRUE(PressP("Ship"));
    ASSERT_EQ(DockStatus("Tower"), Handle("Ship"));
    const VESSEL* oldShip = Vessel("Ship");
    const VESSEL* oldTower = Vessel("Tower");

    std::string error;
    ASSERT_TRUE(host().NewRun(&error)) << error;
    EXPECT_TRUE(host().PluginLoaded("PaxGate"));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(scenario));
    RecordProperty("address_reused", Vessel("Ship") == oldShip || Vessel("Tower") == oldTower ? "yes" : "no");
    EXPECT_EQ(DockStatus("Ship"), nullptr);
    EXPECT_EQ(DockStatus("Tower"), nullptr);
    for (const char* vessel : {"Ship", "Tower"}) // the pages of the last run's vessels went with them
        ASSERT_TRUE(host().OpenMfd(Handle(vessel), sim::kLeftDisplay, "PAX"));
    EXPECT_EQ(DrawPax("Ship").RowText(26), "Press PAX for passenger operations");
    EXPECT_EQ(DrawPax("Tower").RowText(13), "No PAX");
    ASSERT_TRUE(PressP("Other"));
    EXPECT_EQ(DockStatus("Tower"), Handle("Other"));
    EXPECT_EQ(DockStatus("Other"), Handle("Tower"));
}

// The hook answers for the host's code, so it keeps what the host's callers
// rely on: EBX, ESI, EDI, EBP and the stack, on every path.
TEST_F(PairingTest, HookKeepsTheCalleeSavedRegistersOnEveryPath) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate) +
                           Block("Leaver", "Shuttle", AtPad("Luna Port", 2)) + Block("Lone", "Shuttle", kAtGate))));
    ASSERT_TRUE(PressP("Leaver"));
    ASSERT_TRUE(PressP("Ship")); // the tower's entry holds Ship; Leaver keeps its own
    ASSERT_TRUE(host().TakeOff(Handle("Leaver"), 100.0));
    const struct {
        const char* path;
        const char* vessel;
        const char* answer; // null: none
    } cases[] = {
        {"unpaired: the host's answer", "Lone", nullptr},
        {"paired tower", "Tower", "Ship"},
        {"paired ship at a gate", "Ship", "Tower"},
        {"paired ship away from gates: unpaired, the host's answer", "Leaver", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        VESSEL* v = Vessel(c.vessel);
        uint32_t out[7] = {};
        GateCallWithMarkedRegisters(sim::Host::kDockStatusAddress, v, v->GetDockHandle(0), out);
        EXPECT_EQ(out[0], 0x11111111u) << "EBX";
        EXPECT_EQ(out[1], 0x22222222u) << "ESI";
        EXPECT_EQ(out[2], 0x33333333u) << "EDI";
        EXPECT_EQ(out[3], 0x44444444u) << "EBP";
        EXPECT_EQ(out[4], out[5]) << "the argument removed, the stack as it was";
        EXPECT_EQ(out[6], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.answer ? Handle(c.answer) : nullptr)));
    }
}

// Another gate of the tower's base keeps a pair; a gate of another base
// ends it, whichever side asks first.
TEST_F(PairingTest, PairedShipLandingAtAnotherGateKeepsItsPairAtTheTowersBaseOnly) {
    const struct {
        const char* base;
        int pad;
        const char* first;
        bool kept;
    } cases[] = {{"Luna Port", 1, "Ship", true},
                 {"Luna Port", 4, "Tower", true},
                 {"Crater Yard", 2, "Ship", false},
                 {"Crater Yard", 1, "Tower", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.first);
        ASSERT_NO_FATAL_FAILURE(StartBoarding());
        ASSERT_NO_FATAL_FAILURE(
            LoadScenario(Ships(Block("Tower", "KoviBase", kTowerSpot) + Block("Ship", "Shuttle", kAtGate))));
        ASSERT_TRUE(PressP("Ship"));
        ASSERT_EQ(DockStatus("Ship"), Handle("Tower"));
        ASSERT_TRUE(host().Land(Handle("Ship"), c.base, c.pad));
        const bool shipFirst = std::strcmp(c.first, "Ship") == 0;
        for (const char* side : {c.first, shipFirst ? "Tower" : "Ship"}) {
            const bool ship = std::strcmp(side, "Ship") == 0;
            EXPECT_EQ(DockStatus(side), c.kept ? Handle(ship ? "Tower" : "Ship") : nullptr) << side;
        }
        EXPECT_EQ(DrawPax("Ship").RowText(13), c.kept ? "Ready for PAX" : "NO TOWER AT THIS BASE");
        host().Stop();
    }
}

// Still landed, but 50 m or more from every pad: the ship's own next query
// ends the pair, and back on its pad it is no longer paired; just under 50 m
// from its pad it keeps the pair.
TEST_F(PairingTest, PairedShipStillLandedLosesItsPairAwayFromEveryPad) {
    const struct {
        double metresNorth;
        bool kept;
    } cases[] = {{49.9, true}, {50.1, false}, {500.0, false}};
    std::string blocks = Block("Tower", "KoviBase", kTowerSpot);
    for (int pad = 1; pad <= 3; ++pad)
        blocks += Block("Ship" + std::to_string(pad), "Shuttle", AtPad("Luna Port", pad));
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(blocks)));
    const double degrees = 180.0 / 3.14159265358979323846;
    for (int pad = 1; pad <= 3; ++pad) {
        const auto& c = cases[pad - 1];
        const std::string ship = "Ship" + std::to_string(pad);
        SCOPED_TRACE(c.metresNorth);
        ASSERT_TRUE(PressP(ship));
        double lng = 0, lat = 0, radius = 0;
        Vessel(ship)->GetEquPos(lng, lat, radius);
        ASSERT_TRUE(host().LandAt(Handle(ship), lng * degrees, (lat + c.metresNorth / radius) * degrees));
        EXPECT_EQ(DockStatus(ship), c.kept ? Handle("Tower") : nullptr);
        ASSERT_TRUE(host().Land(Handle(ship), "Luna Port", pad));
        EXPECT_EQ(DockStatus(ship), c.kept ? Handle("Tower") : nullptr);
    }
}

// Pairing overwrites what the ship's entry held: here the entry of a tower
// that has since gone, which no lookup has dropped yet.
TEST_F(PairingTest, PairingAPairedShipAgainOverwritesItsEntry) {
    ASSERT_NO_FATAL_FAILURE(StartBoarding());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Block("Tower1", "KoviBase", kTowerSpot) + Block("Tower2", "KoviBase", kTowerSpot) +
                           Block("Ship", "Shuttle", kAtGate))));
    PairRegistry& registry = GetPairRegistry(); // the test's own copy of the plug-in's parts
    registry.clear();
    VESSEL* ship = Vessel("Ship");
    PairWithTower(ship);
    ASSERT_EQ(registry.at(ship).partner, Handle("Tower1"));
    ASSERT_TRUE(oapiDeleteVessel(Handle("Tower1"), nullptr));
    host().Step(0.1);
    PairWithTower(ship);
    EXPECT_EQ(registry.at(ship).partner, Handle("Tower2"));
    EXPECT_EQ(registry.at(Vessel("Tower2")).partner, Handle("Ship"));
    EXPECT_TRUE(IsPaired(ship));
    registry.clear();
}

} // namespace
