// The scans' step index gives the walk's answer while the world changes from
// step to step under it: people come and go (several deleted at once, in the
// middle of the list), get their "K-Ov" point late, walk into and out of the
// box, and plain vessels are made among them; and past the index's room the
// scan walks the list places it could not hold. The walk is the test's own:
// the first vessel of a "Kovi" class in list order with "K-Ov" as the last of
// two parent points or more whose place in the ship's frame is in the box.
#include "crew/StepIndex.h"
#include "EvaWorld.h"

#include <random>
#include <string>
#include <vector>

namespace {

class StepIndexTest : public EvaTest {
  protected:
    void StartProbe() {
        sim::HostOptions still;
        still.stillWorld = true; // people stay exactly where they are put
        ASSERT_NO_FATAL_FAILURE(StartWith(PlainBlock("Probe", "Plain", 1), still));
        ASSERT_EQ(crew.Init(Handle("Probe")), 1);
        ASSERT_EQ(crew.DefineAirlock(1, -2, 2, 0, 4, -2, 2), 1);
        ASSERT_EQ(crew.SetMaxSeats(100), 1);
    }

    // The name the walk takes in now, "" for nobody.
    std::string WalksChoice() {
        for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
            OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
            VESSEL* v = oapiGetVesselInterface(h);
            const char* className = v ? v->GetClassNameA() : nullptr;
            if (!className || std::string(className).compare(0, 4, "Kovi") != 0) continue;
            DWORD points = v->AttachmentCount(true);
            if (points < 2 || std::string(v->GetAttachmentId(v->GetAttachmentHandle(true, points - 1))) != "K-Ov")
                continue;
            VECTOR3 d = LocalPos(h, "Probe");
            if (d.x >= -2 && d.x <= 2 && d.y >= 0 && d.y <= 4 && d.z >= -2 && d.z <= 2) return v->GetName();
        }
        return "";
    }

    // Every scan is due: the clock moves a step, so the index is the step's own.
    int Scan() {
        host().Step(0.3);
        return crew.ProcessIntake();
    }

    CrewManager crew = {};
};

TEST_F(StepIndexTest, ScansGiveTheWalksChoiceAsTheWorldChangesStepByStep) {
    ASSERT_NO_FATAL_FAILURE(StartProbe());
    std::mt19937 random(5);
    std::vector<std::string> people;
    int made = 0, taken = 0;
    // More vessels than the places read in full again every step.
    for (int i = 0; i < 3 * kRecheckedPlaces; ++i)
        MakeCrewVessel("Other" + std::to_string(++made), "Plain", {}, VECTOR3{0, 0, 0}, "Probe");
    auto place = [&](OBJHANDLE h, bool inBox) {
        std::uniform_real_distribution<double> in(-1.8, 1.8), out(3.0, 30.0);
        Place(h, inBox ? VECTOR3{in(random), 2.0 + in(random), in(random)} : VECTOR3{out(random), 1, out(random)},
              "Probe");
    };
    for (int round = 0; round < 400; ++round) {
        // Changes between scans, a few at a time.
        for (int change = std::uniform_int_distribution<int>(0, 4)(random); change > 0; --change) {
            switch (std::uniform_int_distribution<int>(0, 5)(random)) {
            case 0: { // a person, maybe still without its "K-Ov" point
                const bool asks = std::uniform_int_distribution<int>(0, 3)(random) != 0;
                std::string name = "Kovi_P" + std::to_string(++made);
                OBJHANDLE h = MakeCrewVessel(
                    name, "KoviX", asks ? std::vector<std::string>{"Seat", "K-Ov"} : std::vector<std::string>{"Seat"},
                    VECTOR3{30, 70, 70}, "Probe");
                place(h, std::uniform_int_distribution<int>(0, 4)(random) == 0);
                people.push_back(name);
                break;
            }
            case 1: // a plain vessel among them
                MakeCrewVessel("Other" + std::to_string(++made), "Plain", {}, VECTOR3{0, 0, 0}, "Probe");
                break;
            case 2: // one to three people gone at once, from anywhere in the list
                for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0 && !people.empty(); --n) {
                    size_t k = std::uniform_int_distribution<size_t>(0, people.size() - 1)(random);
                    if (!Gone(people[k])) oapiDeleteVessel(Handle(people[k]), nullptr);
                    people.erase(people.begin() + static_cast<long>(k));
                }
                break;
            case 3: // a late "K-Ov" point, often on one already in the box
                for (const std::string& name : people) {
                    if (Gone(name) || Vessel(name)->AttachmentCount(true) >= 2) continue;
                    const VECTOR3 zero = {0, 0, 0}, figures = {40, 70, 70};
                    Vessel(name)->CreateAttachment(true, figures, zero, zero, "K-Ov", false);
                    if (std::uniform_int_distribution<int>(0, 1)(random) == 0) place(Handle(name), true);
                    break;
                }
                break;
            default: // somebody walks into or out of the box
                if (people.empty()) break;
                const std::string& name = people[std::uniform_int_distribution<size_t>(0, people.size() - 1)(random)];
                if (!Gone(name)) place(Handle(name), std::uniform_int_distribution<int>(0, 1)(random) == 0);
                break;
            }
        }
        const std::string expected = WalksChoice();
        const int result = Scan();
        if (expected.empty()) {
            ASSERT_EQ(result, kIntakeNothing) << "round " << round;
            continue;
        }
        ASSERT_EQ(result, kIntakeEntered) << "round " << round << ", expected " << expected;
        ASSERT_TRUE(Gone(expected)) << "round " << round << ": " << expected << " should have been taken in";
        ++taken;
        if (crew.GetCrewCount() >= 95) break; // the ship is nearly full
    }
    EXPECT_GT(taken, 20) << "the rounds should take many people in";
}

// A world past the index's room: the person in the box stands at a list
// place the index could not hold, and the scan still finds them.
TEST_F(StepIndexTest, PersonPastTheIndexsRoomIsTakenIn) {
#if defined(_WIN32)
    // The stand-in gives every vessel three real GDI surfaces on Windows: a
    // process runs out of GDI objects long before this many vessels.
    GTEST_SKIP() << "more vessels than a Windows process has GDI objects for the stand-in's displays";
#endif
    ASSERT_NO_FATAL_FAILURE(StartProbe());
    VESSELSTATUS status = {};
    Vessel("Probe")->GetStatus(status);
    status.status = 0;
    for (int i = static_cast<int>(oapiGetVesselCount()); i < kIndexedVessels + 5; ++i)
        ASSERT_TRUE(oapiCreateVessel(("Other" + std::to_string(i)).c_str(), "Plain", status));
    ASSERT_EQ(Scan(), kIntakeNothing);
    Place(MakeCrewVessel("Kovi_Late", "KoviX", {"Seat", "K-Ov"}, VECTOR3{33, 70, 70}, "Probe"), VECTOR3{0, 1, 0},
          "Probe");
    ASSERT_EQ(Scan(), kIntakeEntered);
    EXPECT_STREQ(crew.GetLastEnteredName(), "Late");
    EXPECT_EQ(crew.GetAgeByName("Late"), 33);
}

} // namespace
