// What arrives from outside through the exchange files and crew vessels:
// every person the roster takes in is saved as a line that loads back, and
// anything but a regular file in an exchange file's place is left alone.
#include "EvaWorld.h"

#include <cstdio>
#include <filesystem>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

// A control character in a carrier's record, or a pulse of 0, used to give a
// member whose saved line split in two or was refused on load.
TEST_F(EvaTest, PersonTakenInFromARecordSurvivesASaveAndALoad) {
    const struct {
        const char* recordName;
        int pulse;
        const char* line;
    } cases[] = {
        {"Kovi_\nEND-Eve Lee", 70, "_END-Eve_Lee-30-70-75"},
        {"Kovi_\tAB-Eve Lee", 70, "_AB-Eve_Lee-30-70-75"},
        {"Kovi_\r\v-Eve", 70, "__-Eve-30-70-75"},
        {"Kovi_\fX-Eve\nLee", 70, "_X-Eve_Lee-30-70-75"},
        {"Kovi_Eve", 0, "-Eve-30-1-75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NO_FATAL_FAILURE(StartWith(LanderBlock("Lander1", 2)));
        WriteRecord("config/KovitmpT.cfg", Record(c.recordName, 30, c.pulse, 75));
        Place(MakeCrewVessel("KoviTLander1", "Kovi", {"K-Ov"}, VECTOR3{30, (double)c.pulse, 75}, "Lander1"),
              VECTOR3{0, 1.25, 2}, "Lander1");
        StepScan();
        ASSERT_EQ(Crew("Lander1"), std::vector<std::string>{c.line});
        const std::string saved = host().ScenarioText();
        ASSERT_NO_FATAL_FAILURE(LoadScenario(saved));
        EXPECT_EQ(Crew("Lander1"), std::vector<std::string>{c.line});
        EXPECT_EQ(host().ScenarioText(), saved);
        host().Stop();
    }
}

// A directory, a FIFO or a symbolic link named like an exchange file: never
// opened (a FIFO used to hang the host, a link was written through out of the
// host's folder), never removed, reported once on the HUD.
TEST_F(EvaTest, SpecialFileInPlaceOfAnExchangeFileIsLeftAloneAndReportedOnce) {
    const struct {
        const char* kind;
        int (*make)(const char*);
    } kinds[] = {
        {"directory",
         [](const char* path) {
             std::error_code ec;
             return std::filesystem::create_directory(path, ec) ? 0 : -1;
         }},
#if !defined(_WIN32) // Windows has no FIFOs
        {"fifo", [](const char* path) { return mkfifo(path, 0644); }},
        {"dangling link", [](const char* path) { return symlink("../linked-out.cfg", path); }},
        {"link to a file", [](const char* path) { return symlink("host.cfg", path); }},
#endif
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        ASSERT_NO_FATAL_FAILURE(
            StartWith(TowerBlock("Gate1", CrewLine("", "Ann", 30, 70, 75)) + LanderBlock("Lander1", 2)));
        const std::string hostConfig = ReadFile("config/host.cfg");
        ASSERT_EQ(kind.make(Path("config/Kovitmp.cfg").c_str()), 0);
        ASSERT_EQ(kind.make(Path("config/KovitmpT.cfg").c_str()), 0);
        // The EVA file cannot be written: the person stays aboard.
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_E));
        EXPECT_EQ(Crew("Gate1"), std::vector<std::string>{"-Ann-30-70-75"});
        // A carrier whose file is a special file is not taken in, and the file stays.
        Place(MakeCrewVessel("KoviTLander1", "Kovi", {"K-Ov"}, VECTOR3{30, 70, 75}, "Lander1"), VECTOR3{0, 1.25, 2},
              "Lander1");
        StepScan();
        EXPECT_TRUE(host().FindVessel("KoviTLander1"));
        EXPECT_TRUE(Crew("Lander1").empty());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(Path("config/Kovitmp.cfg"))));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(Path("config/KovitmpT.cfg"))));
        EXPECT_FALSE(FileExists("linked-out.cfg")) << "written through the link";
        EXPECT_EQ(ReadFile("config/host.cfg"), hostConfig);
        const std::string gate = Hud("Gate1"), lander = Hud("Lander1");
        EXPECT_TRUE(gate == "Error, config\\Kovitmp.cfg is not a regular file: people cannot pass through it" ||
                    lander == "Error, config\\KovitmpT.cfg is not a regular file: people cannot pass through it")
            << gate << " | " << lander;
        // Reported once: a later message is not overwritten by it again.
        EXPECT_TRUE(Key("Gate1", OAPI_KEY_S));
        EXPECT_TRUE(Key("Lander1", OAPI_KEY_S));
        StepScan(2);
        EXPECT_EQ(Hud("Gate1").rfind("1 souls aboard", 0), 0u) << Hud("Gate1");
        EXPECT_EQ(Hud("Lander1").find("Error"), std::string::npos) << Hud("Lander1");
        host().Stop();
        std::remove(Path("config/Kovitmp.cfg").c_str());
        std::remove(Path("config/KovitmpT.cfg").c_str());
        std::remove(Path("linked-out.cfg").c_str());
    }
}
