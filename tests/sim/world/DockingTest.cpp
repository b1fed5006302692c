// Docking ports through the host's dock-status code, and attachment points.
#include "WorldTest.h"
#include "sim/platform/Platform.h"

#include <cstring>

namespace {

// Drives docking and attachment calls on vessels in a loaded scenario and compares what VESSEL
// reports with what the host did. Every test starts a world and loads its vessels before taking
// any handle, since vessels and handles exist only within that scenario. Docking goes through the
// host, while its result is read back through VESSEL calls and, in one test, straight from the
// dock record's memory. Two tests pass stale or foreign handles on purpose and count the host's
// reports of them.
class Docking : public WorldTest {};

TEST_F(Docking, DockStatusIsTheMateAtOffset0x48OfTheDockRecord) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "TestShip", OnPad(1)) + Ship("B", "Plain", OnPad(2)))));
    VESSEL* a = Vessel("A");
    VESSEL* b = Vessel("B");
    DOCKHANDLE portA = a->GetDockHandle(0);
    DOCKHANDLE portB = b->GetDockHandle(0);
    ASSERT_NE(portA, nullptr);
    EXPECT_EQ(a->GetDockStatus(portA), nullptr);

    // The host's unpatched code is in place, and the record carries SetDockParams.
    const uint8_t hostCode[10] = {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x40, 0x48, 0xC2, 0x04, 0x00};
    EXPECT_EQ(std::memcmp(sim::platform::HostCodeBytes(sim::Host::kDockStatusAddress), hostCode, 10), 0);
    // The handle is read as the record's address, starting with position, direction and rotation.
    // Three vectors of three 8-byte doubles take 3 x 24 = 72 bytes, which is 0x48, so the mate
    // follows directly after them.
    const VECTOR3* params = static_cast<const VECTOR3*>(portA);
    EXPECT_EQ(params[0].z, 5.0);
    EXPECT_EQ(params[1].z, 1.0);
    EXPECT_EQ(params[2].y, 1.0);

    std::string error;
    ASSERT_TRUE(host().Dock(Handle("A"), 0, Handle("B"), 0, &error)) << error;
    EXPECT_EQ(a->GetDockStatus(portA), Handle("B"));
    EXPECT_EQ(b->GetDockStatus(portB), Handle("A"));
    OBJHANDLE atOffset;
    std::memcpy(&atOffset, static_cast<const char*>(portA) + 0x48, sizeof atOffset);
    EXPECT_EQ(atOffset, Handle("B"));

    EXPECT_FALSE(host().Dock(Handle("A"), 0, Handle("B"), 0, &error));
    EXPECT_EQ(error, "port 0 of A is in use");
    // B's port 0 is still taken here, so the message also shows that A's missing port is reported
    // ahead of B's busy one.
    EXPECT_FALSE(host().Dock(Handle("A"), 1, Handle("B"), 0, &error));
    EXPECT_EQ(error, "A has no docking port 1");

    // Undocking from B's side must clear both records. The second call finds no mate and returns
    // false.
    ASSERT_TRUE(host().Undock(Handle("B"), 0));
    EXPECT_EQ(a->GetDockStatus(portA), nullptr);
    EXPECT_EQ(b->GetDockStatus(portB), nullptr);
    EXPECT_FALSE(host().Undock(Handle("B"), 0));
    EXPECT_EQ(a->GetDockStatus(nullptr), nullptr); // null: "none", no report
}

TEST_F(Docking, DeletedVesselLeavesNoMateAndItsPortsGoStale) {
    ASSERT_NO_FATAL_FAILURE(StartWorldWithBadHandles());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", OnPad(1)) + Ship("B", "Plain", OnPad(2)))));
    VESSEL* a = Vessel("A");
    // Taken before the deletion, because B cannot be asked for it afterwards.
    DOCKHANDLE portB = Vessel("B")->GetDockHandle(0);
    ASSERT_TRUE(host().Dock(Handle("A"), 0, Handle("B"), 0, nullptr));
    ASSERT_TRUE(oapiDeleteVessel(Handle("B"), nullptr));
    EXPECT_EQ(a->GetDockStatus(a->GetDockHandle(0)), nullptr);
    // A's own port is still valid and its mate was cleared, so nothing has been reported yet.
    EXPECT_EQ(host().BadHandleCount(), 0);
    EXPECT_EQ(a->GetDockStatus(portB), nullptr); // the gone vessel's port
    int foreign = 0;
    EXPECT_EQ(a->GetDockStatus(&foreign), nullptr);
    EXPECT_EQ(host().BadHandleCount(), 2);
}

TEST_F(Docking, SetDockParamsDefinesPortZero) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", OnPad(1)))));
    VESSEL* a = Vessel("A");
    // Plain vessels dock at port 0 in the test above without this call, so a count of 1 means port
    // 0 is redefined and no second port is added.
    a->SetDockParams({0, 1.3, -1}, {0, 1, 0}, {0, 0, -1});
    ASSERT_EQ(a->DockCount(), 1u);
    const VECTOR3* params = static_cast<const VECTOR3*>(a->GetDockHandle(0));
    EXPECT_EQ(params[0].y, 1.3);
    EXPECT_EQ(params[1].y, 1.0);
    EXPECT_EQ(params[2].z, -1.0);
}

TEST_F(Docking, AttachmentPointsKeepTwoOrderedListsWithCutIds) {
    ASSERT_NO_FATAL_FAILURE(StartWorldWithBadHandles());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", OnPad(1)) + Ship("B", "Plain", OnPad(2)))));
    VESSEL* a = Vessel("A");
    ATTACHMENTHANDLE kovi = a->CreateAttachment(false, {-2, 2, 0}, {4, -2, 2}, {1, 0, 100}, "Kovi");
    // Ids hold at most 8 characters: these 11 come back as ABCDEFGH.
    ATTACHMENTHANDLE longId = a->CreateAttachment(false, {}, {}, {}, "ABCDEFGHIJK");
    ATTACHMENTHANDLE parent = a->CreateAttachment(true, {1, 2, 3}, {}, {}, nullptr, true);
    EXPECT_EQ(a->AttachmentCount(false), 2u);
    EXPECT_EQ(a->AttachmentCount(true), 1u);
    // Indices count separately in each list, in order of creation, so the parent point is also
    // index 0.
    EXPECT_EQ(a->GetAttachmentHandle(false, 0), kovi);
    EXPECT_EQ(a->GetAttachmentHandle(false, 1), longId);
    EXPECT_EQ(a->GetAttachmentHandle(true, 0), parent);
    EXPECT_EQ(a->GetAttachmentHandle(false, 2), nullptr);
    EXPECT_EQ(std::memcmp(a->GetAttachmentId(kovi), "Kovi", 5), 0); // terminator included
    EXPECT_STREQ(a->GetAttachmentId(longId), "ABCDEFGH");
    EXPECT_STREQ(a->GetAttachmentId(parent), "");

    VECTOR3 pos, dir, rot;
    a->GetAttachmentParams(kovi, pos, dir, rot);
    EXPECT_EQ(rot.z, 100.0);
    a->SetAttachmentParams(kovi, {-2, 2, 0}, {4, -2, 2}, {1, 0, 97});
    a->GetAttachmentParams(kovi, pos, dir, rot);
    EXPECT_EQ(pos.x, -2.0);
    EXPECT_EQ(dir.y, -2.0);
    EXPECT_EQ(rot.z, 97.0);
    EXPECT_EQ(host().BadHandleCount(), 0);

    // Another vessel's point, a foreign value, a gone vessel's point: reported.
    VESSEL* b = Vessel("B");
    // The point belongs to A. rot.z was 97 from the last read, so 0 shows that a refused call
    // clears its outputs.
    b->GetAttachmentParams(kovi, pos, dir, rot);
    EXPECT_EQ(rot.z, 0.0);
    int foreign = 0;
    EXPECT_STREQ(b->GetAttachmentId(&foreign), "");
    ASSERT_TRUE(oapiDeleteVessel(Handle("A"), nullptr));
    b->SetAttachmentParams(kovi, {}, {}, {});
    // One report each for A's point used through B, the address of a local int, and the deleted
    // vessel's point.
    EXPECT_EQ(host().BadHandleCount(), 3);
}

} // namespace
