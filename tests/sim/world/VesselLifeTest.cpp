// Vessel life: module entry points and callback order, plain vessels,
// refusals, handle checks and deferred deletion.
#include "WorldTest.h"
#include "sim/world/Frames.h"

#include <cstring>
#include <limits>
#include <set>
#include <sstream>

namespace {

class VesselLife : public WorldTest {};

TEST_F(VesselLife, ModuleVesselGetsItsCallbacksInOrder) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T1", "TestShip", OnPad(1) + "  TESTLINE x\n"))));
    VESSEL* v = Vessel("T1");
    EXPECT_STREQ(v->GetClassNameA(), "TestShip");
    EXPECT_STREQ(v->GetName(), "T1");
    EXPECT_EQ(v->GetHandle(), Handle("T1"));
    EXPECT_EQ(oapiGetVesselInterface(Handle("T1")), v);
    // ovcInit made it, then set-up, the block's three lines, post-creation.
    EXPECT_EQ(Hud("T1"), "live=1 exits=0 count=-1 steps=0 log=caps,load3,post");
    host().Step(0.1);
    host().Step(0.1);
    EXPECT_EQ(Hud("T1"), "live=1 exits=0 count=-1 steps=2 log=caps,load3,post");
    EXPECT_EQ(v->DockCount(), 1u); // its own SetDockParams
}

TEST_F(VesselLife, ObjectNamesAreCutAndTerminatedWithinTheGivenSize) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Alpha 1", "Plain", OnPad(1)))));
    const struct {
        OBJHANDLE object;
        int size;
        const char* name;
    } cases[] = {
        {Handle("Alpha 1"), 8, "Alpha 1"},
        {Handle("Alpha 1"), 7, "Alpha "},
        {Handle("Alpha 1"), 1, ""},
        {oapiGetObjectByName(const_cast<char*>("Luna Port")), 5, "Luna"},
        {oapiGetObjectByName(const_cast<char*>("Moon")), 12, "Moon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        oapiGetObjectName(c.object, buffer, c.size);
        EXPECT_STREQ(buffer, c.name);
        EXPECT_EQ(buffer[c.size], 'x') << "nothing written past the given size";
    }
}

TEST_F(VesselLife, ClassWithoutModuleIsAPlainVesselWithOnePortAtItsOrigin) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("P", "NoSuchModule", OnPad(2)) + Ship("Q", "", OnPad(3)))));
    VESSEL* p = Vessel("P");
    EXPECT_STREQ(p->GetClassNameA(), "NoSuchModule");
    EXPECT_EQ(Vessel("Q")->GetClassNameA(), nullptr);
    ASSERT_EQ(p->DockCount(), 1u);
    const VECTOR3* dock = static_cast<const VECTOR3*>(p->GetDockHandle(0));
    EXPECT_EQ(dock[0].x, 0.0);
    EXPECT_EQ(dock[0].y, 0.0);
    EXPECT_EQ(dock[0].z, 0.0);
    EXPECT_EQ(p->GetDockHandle(1), nullptr);
    EXPECT_EQ(Hud("P"), "P"); // the host's default HUD: the vessel's name
}

TEST_F(VesselLife, CreationRefusals) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T1", "TestShip", OnPad(1)))));
    VESSELSTATUS status;
    Vessel("T1")->GetStatus(status);
    EXPECT_EQ(oapiCreateVessel("T1", "TestShip", status), nullptr);            // name in use
    EXPECT_EQ(oapiCreateVessel("Refuse1", "TestShip", status), nullptr);       // ovcInit gives null
    EXPECT_EQ(oapiCreateVessel("X", "../plugin/TestPlugin", status), nullptr); // not a class name
    EXPECT_EQ(oapiCreateVessel("A:B", "Plain", status), nullptr);              // ':' would break a save
    EXPECT_EQ(oapiCreateVessel("", "Plain", status), nullptr);
    // Found by the runner-line fuzzer: their save reads as a comment or a section.
    EXPECT_EQ(oapiCreateVessel(";A", "Plain", status), nullptr);
    EXPECT_EQ(oapiCreateVessel("begin_X", "Plain", status), nullptr);
    OBJHANDLE plain = oapiCreateVessel("A;BEGIN_", "Plain", status);
    EXPECT_NE(plain, nullptr);
    oapiDeleteVessel(plain, nullptr);
    VESSELSTATUS nowhere = status;
    nowhere.rbody = nullptr;
    EXPECT_EQ(oapiCreateVessel("Y", "Plain", nowhere), nullptr);
    // A state that a save could not load back: not finite, or beyond the world.
    VESSELSTATUS lost = status;
    lost.status = 0;
    lost.rvel.x = std::numeric_limits<double>::infinity();
    EXPECT_EQ(oapiCreateVessel("Z1", "Plain", lost), nullptr);
    lost = status;
    lost.status = 0;
    lost.rpos.y = 2 * sim::kWorldExtent;
    EXPECT_EQ(oapiCreateVessel("Z2", "Plain", lost), nullptr);
    EXPECT_EQ(oapiGetVesselCount(), 1u);
    EXPECT_EQ(Hud("T1"), "live=1 exits=0 count=-1 steps=0 log=caps,load2,post");

    OBJHANDLE made = oapiCreateVessel("Alpha 1", "TestShip", status); // spaces are fine
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(oapiGetVesselByIndex(1), made); // list in creation order
    // Outside 0..count-1: null, and reported as a stale handle is.
    EXPECT_EQ(oapiGetVesselByIndex(2), nullptr);
    EXPECT_EQ(oapiGetVesselByIndex(-1), nullptr);
    EXPECT_EQ(host().BadHandleCount(), 2);
    AllowBadHandles();
    EXPECT_EQ(host().HudText(made), "live=2 exits=0 count=-1 steps=0 log=caps,post");
}

TEST_F(VesselLife, DeletedVesselsHandleIsReportedNotUsed) {
    ASSERT_NO_FATAL_FAILURE(StartWorldWithBadHandles());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T1", "TestShip", OnPad(1)) + Ship("T2", "TestShip", OnPad(2)))));
    OBJHANDLE gone = Handle("T1");
    ASSERT_TRUE(oapiDeleteVessel(gone, nullptr));
    EXPECT_EQ(Hud("T2"), "live=1 exits=1 count=-1 steps=0 log=caps,load2,post"); // destroyed at once: no callback ran
    EXPECT_EQ(host().BadHandleCount(), 0);

    EXPECT_EQ(oapiGetVesselInterface(gone), nullptr);
    EXPECT_EQ(oapiGetEmptyMass(gone), 0.0);
    EXPECT_FALSE(oapiDeleteVessel(gone, nullptr));
    char name[16] = "unchanged";
    oapiGetObjectName(gone, name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(host().BadHandleCount(), 4);
    VESSEL stray(gone);                // an object the host did not create: reported
    EXPECT_STREQ(stray.GetName(), ""); // not a live interface: reported, not touched
    EXPECT_EQ(stray.GetHandle(), nullptr);
    EXPECT_EQ(host().BadHandleCount(), 7);
    EXPECT_NE(reports.str().find("oapiGetVesselInterface: stale or foreign handle"), std::string::npos);

    // Null is "none", not a fault; a foreign value is one.
    EXPECT_EQ(oapiGetVesselInterface(nullptr), nullptr);
    EXPECT_EQ(oapiGetBaseCount(nullptr), 0u);
    EXPECT_EQ(host().BadHandleCount(), 7);
    int local = 0;
    EXPECT_EQ(oapiGetBaseCount(&local), 0u);
    EXPECT_EQ(oapiGetBaseCount(Handle("T2")), 0u); // a vessel is not a planet
    EXPECT_EQ(host().BadHandleCount(), 9);
}

// A vessel that deletes itself in its own callback is destroyed only after
// the callback: it still knows its name, but it is off the list at once.
TEST_F(VesselLife, SelfDeletionWaitsForTheCallbackToReturn) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T1", "TestShip", OnPad(1)) + Ship("T2", "TestShip", OnPad(2)))));
    OBJHANDLE t1 = Handle("T1");
    EXPECT_TRUE(host().SendKey(t1, OAPI_KEY_D, true));
    EXPECT_EQ(host().FindVessel("T1"), nullptr);
    EXPECT_EQ(Hud("T2"), "live=1 exits=1 count=-1 steps=0 log=caps,load2,post");
    EXPECT_EQ(oapiGetVesselCount(), 1u);
    EXPECT_EQ(oapiGetFocusObject(), Handle("T2")); // the focus moved on
}

TEST_F(VesselLife, DeletingAnotherVesselInACallbackDefersItsDestruction) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Ship("Killer", "TestShip", OnPad(1) + "  TESTLINE Victim\n") +
                           Ship("Victim", "TestShip", OnPad(2)) + Ship("Witness", "TestShip", OnPad(3)))));
    EXPECT_TRUE(host().SendKey(Handle("Killer"), OAPI_KEY_K, true));
    EXPECT_EQ(host().FindVessel("Victim"), nullptr);
    EXPECT_EQ(Hud("Killer"), "live=2 exits=1 count=-1 steps=0 log=caps,load3,post,live3");
    EXPECT_EQ(Hud("Witness"), "live=2 exits=1 count=-1 steps=0 log=caps,load2,post");
    host().Step(0.5); // the victim gets no step after its deletion
}

TEST_F(VesselLife, VesselsCreatedInACallbackJoinTheList) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T1", "TestShip", OnPad(1)))));
    EXPECT_TRUE(host().SendKey(Handle("T1"), OAPI_KEY_C, true));
    OBJHANDLE child = host().FindVessel("T1-child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(oapiGetVesselByIndex(1), child);
    VECTOR3 local;
    VECTOR3 global;
    oapiGetGlobalPos(child, &global);
    Vessel("T1")->Global2Local(global, local);
    EXPECT_NEAR(local.z, 10.0, 1e-6);
    EXPECT_FALSE(host().SendKey(Handle("T1"), OAPI_KEY_C, true)); // the name is taken now
}

TEST_F(VesselLife, HandlesAreNeverReusedAcrossStarts) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T1", "Plain", OnPad(1)))));
    OBJHANDLE first = Handle("T1");
    OBJHANDLE moon = oapiGetObjectByName(const_cast<char*>("Moon"));
    host().Stop();
    std::string error;
    sim::HostOptions options;
    options.root = Path("");
    options.pluginsGiven = true;
    ASSERT_TRUE(host().Start(options, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T1", "Plain", OnPad(1)))));
    EXPECT_NE(Handle("T1"), first);
    EXPECT_NE(oapiGetObjectByName(const_cast<char*>("Moon")), moon);
}

// A deleted vessel's slot in the handle table is given out again with a new
// generation; once its generations are used up it is retired. No value comes
// back, and every old one stays stale.
TEST_F(VesselLife, HandlesStayUniqueAndStaleThroughSlotReuse) {
    ASSERT_NO_FATAL_FAILURE(StartWorldWithBadHandles());
    VESSELSTATUS status = {};
    status.rbody = oapiGetObjectByName(const_cast<char*>("Moon"));
    status.rpos = {1.8e6, 0, 0};
    std::set<OBJHANDLE> seen;
    OBJHANDLE previous = nullptr;
    for (int i = 0; i < 2100; ++i) { // beyond one slot's generations
        OBJHANDLE made = oapiCreateVessel("Passing", "", status);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(seen.insert(made).second) << "handle given out twice at " << i;
        if (previous) {
            ASSERT_EQ(oapiGetVesselInterface(previous), nullptr);
        }
        ASSERT_NE(oapiGetVesselInterface(made), nullptr);
        ASSERT_TRUE(oapiDeleteVessel(made, nullptr));
        previous = made;
    }
    EXPECT_EQ(host().BadHandleCount(), 2099);
}

// A load starts a new run: the dock and attachment records of the old one
// are given back, so many loads leave the host no bigger than one.
TEST_F(VesselLife, LoadsGiveTheRecordsOfTheOldRunBack) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const VECTOR3 zero = {0, 0, 0};
    size_t afterFirst = 0;
    for (int run = 0; run < 50; ++run) {
        ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("P1", "Plain", OnPad(1)) + Ship("P2", "Plain", OnPad(2)))));
        for (const char* name : {"P1", "P2"})
            ASSERT_NE(oapiGetVesselInterface(Handle(name))->CreateAttachment(true, zero, zero, zero, "X", false),
                      nullptr);
        ASSERT_TRUE(oapiDeleteVessel(Handle("P2"), nullptr)); // its records stay stale for the rest of the run
        if (run == 0) afterFirst = host().RecordCount();
        ASSERT_EQ(host().RecordCount(), afterFirst) << "after load " << run;
    }
    EXPECT_EQ(afterFirst, 4u);
    host().Stop();
    EXPECT_EQ(host().RecordCount(), 0u);
}

TEST_F(VesselLife, ReloadDestroysTheOldVesselsThroughTheirModule) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T1", "TestShip", OnPad(1)))));
    // A reload replaces the vessels: the old one goes through ovcExit, and
    // so does the new one's rehearsal while the old world still stood.
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T2", "TestShip", OnPad(1)))));
    EXPECT_EQ(Hud("T2"), "live=1 exits=2 count=-1 steps=0 log=caps,load2,post");
}

} // namespace

// Moves and take-offs that would put a vessel where no save can hold it are
// refused: a move by local offsets near the largest doubles used to give an
// infinite RPOS, which the host's own save then refused to load.
TEST_F(VesselLife, MovesOutOfTheWorldAreRefused) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", OnPad(1)) + Ship("B", "Plain", OnPad(2)))));
    const std::string before = host().ScenarioText();
    EXPECT_FALSE(host().MoveTo(Handle("A"), VECTOR3{1.7e308, 1.7e308, 1.7e308}, Handle("B")));
    EXPECT_FALSE(host().MoveTo(Handle("A"), VECTOR3{0, 2 * sim::kWorldExtent, 0}, Handle("B")));
    EXPECT_FALSE(host().TakeOff(Handle("A"), 1e300));
    EXPECT_EQ(host().ScenarioText(), before);
    EXPECT_TRUE(host().MoveTo(Handle("A"), VECTOR3{0, 1e6, 0}, Handle("B")));
}
