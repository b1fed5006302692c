// A player's own scenario files in the host's layout: classes without a
// module file, the class-name shorthand, comments, stations docked at higher
// ports, CRLF, tabs and letter case all load, and a save keeps every line and
// every person; saves are written whole or not at all.
#include "WorldTest.h"
#include "sim/runner/Runner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

class HostLayout : public WorldTest {};

// A stock ship whose class the host has no module for, with the lines that
// class's module would read.
const std::string kGlider = "GL-01:DeltaGlider\n"
                            "  STATUS Landed Moon\n"
                            "  BASE Luna Port:2\n"
                            "  HEADING 90.00\n"
                            "  PRPLEVEL 0:0.800000 1:1.000000\n"
                            "  GEAR 1 1.0000\n"
                            "  NOSECONE 0 0.0000\n"
                            "  SKIN BLUE\n"
                            "  FUEL 0.8\n"
                            "END\n";

const std::string kCrew = "  KOVICREW Capt-Ann_Lee-30-70-75\n"
                          "  KOVICREW Eng-Bob_Stone-45-80-90\n"
                          "  KOVICREW Pax-Cy_Dunn-22-60-55\n";

struct HostFile {
    const char* what;
    std::string text;
    std::vector<std::string> kept; // lines a save must hold, as saved
};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Each file loads, and load, save, load, save give the same text twice with
// every person and every line of a class without a module kept.
TEST_F(HostLayout, FilesLoadAndSaveTheSameTwiceWithEveryoneKept) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    const std::string tower = "Gate1:KoviBase\n  STATUS Landed Moon\n  BASE Luna Port:1\n" + kCrew + "END\n";
    const std::vector<std::string> people = {"KOVICREW Capt-Ann_Lee-30-70-75", "KOVICREW Eng-Bob_Stone-45-80-90",
                                             "KOVICREW Pax-Cy_Dunn-22-60-55"};
    const std::vector<std::string> gliderLines = {"  PRPLEVEL 0:0.800000 1:1.000000\n  GEAR 1 1.0000\n"
                                                  "  NOSECONE 0 0.0000\n  SKIN BLUE\n  FUEL 0.8\n"};
    std::vector<std::string> towerAndGlider = people;
    towerAndGlider.insert(towerAndGlider.end(), gliderLines.begin(), gliderLines.end());
    const std::vector<HostFile> files = {
        {"stock classes", "BEGIN_DESC\n  A tower and a glider.\nEND_DESC\n" + Ships(tower + kGlider), towerAndGlider},
        {"tower class in another letter case, a typo",
         Ships("Gate1:kovibase\n  STATUS Landed Moon\n  BASE Luna Port:1\n" + kCrew + "END\n" +
               "Gate2:KoviBse\n  STATUS Landed Moon\n  BASE Luna Port:3\n  KOVICREW Doc-Di_Fox-50-65-70\nEND\n"),
         {"Gate1:kovibase\n", people[0], people[1], people[2], "Gate2:KoviBse\n",
          "  BASE Luna Port:3\n  HEADING 0.000000\n  KOVICREW Doc-Di_Fox-50-65-70\nEND\n"}},
        {"class-name shorthand",
         Ships("Mir\n  STATUS Orbiting Earth\n  RPOS 6800000 0 0\n  RVEL 0 7600 0\n  AROT 0 0 0\n"
               "  ; the station's own lines\n  ATTITUDE 1\nEND\n"),
         {"Mir:Mir\n  STATUS Orbiting Earth\n", "  ; the station's own lines\n  ATTITUDE 1\nEND\n"}},
        {"comments in every place",
         "; my base\nBEGIN_DESC\n  Free text ; kept as it stands\nEND_DESC ; of the words\n"
         "BEGIN_ENVIRONMENT\n  System Sol ; home\n  Date MJD 51982.0\nEND_ENVIRONMENT ; env\n"
         "BEGIN_FOCUS ; who flies\n  Ship GL-01 ; the glider\nEND_FOCUS\n"
         "BEGIN_CAMERA\n  TARGET GL-01\n  FOV 50.00 ; wide\nEND_CAMERA\n"
         "BEGIN_HUD\n  TYPE Surface\nEND_HUD ; the HUD\n"
         "BEGIN_SHIPS ; the vessels\n"
         "Gate1:KoviBase ; the tower\n  STATUS Landed Moon ; the tower\n  BASE Luna Port:1 ; pad 1\n"
         "  ; the people\n  KOVICREW Capt-Ann_Lee-30-70-75 ; captain\nEND ; of Gate1\n"
         "GL-01:DeltaGlider\n  STATUS Landed Moon ; on the pad\n  BASE Luna Port:2\n  HEADING 90.00 ; east\n"
         "  GEAR 1 1.0000 ; down\nEND ; of GL-01\n"
         "END_SHIPS ; done\n",
         {"  Free text ; kept as it stands\n", "  System Sol ; home\n", "  FOV 50.00 ; wide\n", "END_HUD ; the HUD\n",
          "Ship GL-01\n", people[0], "  HEADING 90.000000\n  GEAR 1 1.0000 ; down\nEND\n"}},
        {"a station docked at port 2",
         Ships("Mir\n  STATUS Orbiting Earth\n  RPOS 6800000 0 0\n  RVEL 0 7600 0\n  DOCKINFO 2:0,Soyuz\n  MODULES 4\n"
               "END\nSoyuz:Soyuz\n  STATUS Orbiting Earth\n  RPOS 6800010 0 0\n  RVEL 0 7600 0\n"
               "  DOCKINFO 0:2,Mir\nEND\n"),
         {"  DOCKINFO 2:0,Soyuz\n  MODULES 4\nEND\n", "  DOCKINFO 0:2,Mir\nEND\n"}},
        {"class names with folders, without their module files",
         Ships("AS-506:ProjectApollo\\Saturn5\n  STATUS Landed Moon\n  POS 10.01 20.0\n  NASSPVER 70000\n" + kCrew +
               "END\nS1:Sub/Ship\n  STATUS Landed Moon\n  BASE Luna Port:3\n  STAGE 2\nEND\n"),
         {"AS-506:ProjectApollo\\Saturn5\n", "  NASSPVER 70000\n", people[0], "S1:Sub/Ship\n", "  STAGE 2\nEND\n"}},
        {"CRLF, tabs and keywords in any letter case",
         Crlf("begin_ships\nGate1:KoviBase\n\tstatus\tLanded\tMoon\n\tbase Luna Port:1\n"
              "\tKOVICREW Capt-Ann_Lee-30-70-75\n\tkovicrew Eng-Bob_Stone-45-80-90\nend\n"
              "GL-01:DeltaGlider\n\tSTATUS Landed Moon\n\tPOS 10.5 -20.25\n\tSKIN\tBLUE\nEnd\nend_ships\n"),
         {people[0], people[1], "  POS 10.5000000000 -20.2500000000\n", "  SKIN\tBLUE\n"}},
    };
    for (const HostFile& file : files) {
        SCOPED_TRACE(file.what);
        std::string error;
        ASSERT_TRUE(host().LoadScenarioText(file.text, "own.scn", &error)) << error;
        const std::string saved = host().ScenarioText();
        for (const std::string& line : file.kept)
            EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
        EXPECT_EQ(Count(saved, "KOVICREW"), Count(file.text, "KOVICREW") + Count(file.text, "kovicrew")) << saved;
        ASSERT_TRUE(host().LoadScenarioText(saved, "saved.scn", &error)) << error;
        EXPECT_EQ(host().ScenarioText(), saved);
    }
}

// The ports a vessel without a module is given are those its docking names,
// from its own lines or its mate's; a class's module still makes its own.
TEST_F(HostLayout, VesselsWithoutModuleGetThePortsTheirDockingNames) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(
        LoadScenario(Ships(Ship("Mir", "", "  STATUS Landed Moon\n") +
                           Ship("GL-01", "DeltaGlider", "  STATUS Landed Moon\n  DOCKINFO 0:2,Mir 1:0,Ship\n") +
                           Ship("Ship", "TestShip", "  STATUS Landed Moon\n"))));
    EXPECT_EQ(Vessel("Mir")->DockCount(), 3u);
    EXPECT_EQ(Vessel("Mir")->GetDockStatus(Vessel("Mir")->GetDockHandle(2)), Handle("GL-01"));
    EXPECT_EQ(Vessel("GL-01")->DockCount(), 2u);
    EXPECT_EQ(Vessel("Ship")->GetDockStatus(Vessel("Ship")->GetDockHandle(0)), Handle("GL-01"));
    EXPECT_NE(host().ScenarioText().find("Mir:\n  STATUS Landed Moon\n  POS 0.0000000000 0.0000000000\n"
                                         "  HEADING 0.000000\n  DOCKINFO 2:0,GL-01\nEND\n"),
              std::string::npos)
        << host().ScenarioText();
    std::string error;
    EXPECT_FALSE(host().LoadScenarioText(
        Ships(Ship("A", "", "  STATUS Landed Moon\n  DOCKINFO 100:0,B\n") + Ship("B", "", "  STATUS Landed Moon\n")),
        "many.scn", &error));
    EXPECT_EQ(error, "many.scn:4: a vessel without a module has at most 100 docking ports");
    EXPECT_EQ(oapiGetVesselCount(), 3u) << "refused before anything changed";
}

// What the load takes in its own way it says: once per class without a
// module file or named in another letter case than its file, which of POS
// and BASE places the vessel, and a display mode that is not there.
TEST_F(HostLayout, LoadSaysWhatItTookInItsOwnWay) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_TRUE(host().LoadPlugin("TestPlugin", nullptr));
    ASSERT_NO_FATAL_FAILURE(LoadScenario(
        "BEGIN_MFD Left\n  TYPE User\n  MODE testmode\nEND_MFD\n" +
        Ships(Ship("G1", "DeltaGlider", "  STATUS Landed Moon\n") +
              Ship("G2", "DeltaGlider", "  STATUS Landed Moon\n") +
              Ship("T", "testship", "  STATUS Landed Moon\n  POS 40 40\n  BASE Luna Port:2\n") +
              Ship("T2", "testship", "  STATUS Landed Moon\n") + Ship("F", "Sub\\Ship", "  STATUS Landed Moon\n"))));
    const std::vector<std::string> notes = {
        "test.scn:6: no module file modules/DeltaGlider.dll: vessels of class DeltaGlider keep their lines as read",
        "test.scn:12: class testship differs from its module file TestShip.dll in letter case: modules comparing "
        "class names see testship",
        "test.scn:14: POS beside BASE: T stands on pad 2 of Luna Port (line 15), the POS is not used",
        "test.scn:20: no module file modules/Sub/Ship.dll: vessels of class Sub\\Ship keep their lines as read",
        "test.scn:3: no display mode testmode (the modes are TESTMODE; names in their letter case, a comment starts "
        "at \" ;\"): the left display stays closed"};
    EXPECT_EQ(host().LoadNotes(), notes);
    EXPECT_STREQ(Vessel("T")->GetClassNameA(), "testship") << "the class as the scenario names it";
    EXPECT_EQ(Hud("T").rfind("live=", 0), 0u) << "the module found whatever the letter case";
    EXPECT_EQ(host().DrawMfd(Handle("G1"), sim::kLeftDisplay), nullptr);
    EXPECT_NE(host().ScenarioText().find("BEGIN_MFD Left\n  TYPE User\n  MODE testmode\nEND_MFD\n"), std::string::npos)
        << "kept as read";
}

// A class name may name folders of modules/, with the host's '\\' or '/'
// between them, found whatever their letter case; no part may leave the folder.
TEST_F(HostLayout, ClassNamesWithFoldersFindTheirModules) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    std::filesystem::create_directories(Path("modules/Ships/Test"));
    LinkFile(std::filesystem::path(SIM_TEST_MODULES) / "TestShip.dll", Path("modules/Ships/Test/TestShip.dll"));
    std::filesystem::create_directories(Path("config/Ships/Test"));
    WriteFile("config/Ships/Test/TestShip.cfg", "Module = Ships\\Test\\TestShip\n");
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Ships\\Test\\TestShip", "  STATUS Landed Moon\n") +
                                               Ship("B", "ships/test/TestShip", "  STATUS Landed Moon\n"))));
    EXPECT_EQ(Hud("A").substr(0, 6), "live=2") << "both vessels their module's";
    EXPECT_STREQ(Vessel("A")->GetClassNameA(), "Ships\\Test\\TestShip");
    EXPECT_NE(host().ScenarioText().find("A:Ships\\Test\\TestShip\n"), std::string::npos);
    for (const char* bad : {"..\\TestShip", "Ships\\\\TestShip", "Ships\\", "\\TestShip", "Ships\\.x"}) {
        std::string error;
        EXPECT_FALSE(host().LoadScenarioText(Ships(Ship("C", bad, "  STATUS Landed Moon\n")), "bad.scn", &error));
        EXPECT_EQ(error, std::string("bad.scn:2: bad class name \"") + bad + "\"");
    }
}

// A class is found through its class file, whose Module entry names the
// module file; a module file without a class file is refused, as the host
// would not create its vessel; a class file without a module that is there
// makes the host's own vessel.
TEST_F(HostLayout, ClassFilesNameTheModules) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    LinkFile(std::filesystem::path(SIM_TEST_MODULES) / "TestShip.dll", Path("modules/Orphan.dll"));
    WriteFile("config/Tug.cfg", "; a class of the test ship's module\nClassName = Tug\n  module   =   TestShip ; its file\n");
    WriteFile("config/Hulk.cfg", "ClassName = Hulk\nModule = NoSuchModule\n");
    WriteFile("config/Crate.cfg", "ClassName = Crate\nSize = 2\n");
    std::string error;
    EXPECT_FALSE(host().LoadScenarioText(Ships(Ship("O", "Orphan", "  STATUS Landed Moon\n")), "orphan.scn", &error));
    EXPECT_EQ(error, "orphan.scn:2: class Orphan has the module file modules/Orphan.dll but no class file "
                     "config/Orphan.cfg (\"Module = <module>\"), without which the host does not create it");
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("T", "Tug", "  STATUS Landed Moon\n") +
                                               Ship("H", "Hulk", "  STATUS Landed Moon\n") +
                                               Ship("C", "Crate", "  STATUS Landed Moon\n"))));
    EXPECT_EQ(Hud("T").rfind("live=", 0), 0u) << "Tug's vessel is the test ship module's";
    EXPECT_STREQ(Vessel("T")->GetClassNameA(), "Tug");
    for (const char* plain : {"H", "C"})
        EXPECT_EQ(host().HudText(Handle(plain)), plain) << "the host's own vessel draws its name";
}

// A plug-in's file is found whatever the letter case of its name, and loads once.
TEST_F(HostLayout, PluginInAnyLetterCaseLoadsOnce) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    std::string error;
    ASSERT_TRUE(host().LoadPlugin("testplugin", &error)) << error;
    ASSERT_TRUE(host().LoadPlugin("TestPlugin", &error)) << error;
    EXPECT_TRUE(host().PluginLoaded("TESTPLUGIN"));
    host().UnloadPlugin("TestPlugin");
    EXPECT_FALSE(host().PluginLoaded("testplugin")) << "one plug-in, not one for each spelling";
}

// An MFD section's TYPE and MODE are the host's lines: a comment after them
// opens the display all the same.
TEST_F(HostLayout, DisplaySectionWithCommentsOpensItsMode) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_TRUE(host().LoadPlugin("TestPlugin", nullptr));
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_MFD Left ; the left one\n  TYPE User ; a mode\n"
                                         "  MODE TESTMODE ; the test page\nEND_MFD\n" +
                                         Ships(Ship("A", "Plain", "  STATUS Landed Moon\n"))));
    EXPECT_NE(host().DrawMfd(Handle("A"), sim::kLeftDisplay), nullptr);
}

// A vessel name that a scenario would read as a comment is refused.
TEST_F(HostLayout, NamesHoldNoComment) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", OnPad(1)))));
    VESSELSTATUS status;
    Vessel("A")->GetStatus(status);
    EXPECT_EQ(oapiCreateVessel("Ann ;Lee", "", status), nullptr);
    EXPECT_NE(oapiCreateVessel("Ann;Lee", "", status), nullptr);
}

// A failed save keeps the old file whole and says why in the system's words.
TEST_F(HostLayout, FailedSaveKeepsTheOldFileAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario("BEGIN_DESC\n" + std::string(8000, 'x') + "\nEND_DESC\n" +
                                         Ships(Ship("A", "Plain", "  STATUS Landed Moon\n"))));
    std::string error;
    const std::string missing = Path("no-folder/a.scn");
    EXPECT_FALSE(host().SaveScenario(missing, &error));
    EXPECT_EQ(error,
              missing + ": cannot create a file beside it: " + std::strerror(ENOENT) + ": the scenario is not written");
    EXPECT_FALSE(FileExists("no-folder")) << "saves go only into folders that exist";
    const std::string old = "; the old save\n" + host().ScenarioText();
    WriteFile("scenarios/old.scn", old);
    const std::string target = Path("scenarios/old.scn");
#if !defined(_WIN32)
    EXPECT_FALSE(host().SaveScenario("/proc/version", &error));
    EXPECT_EQ(error.rfind("/proc/version: ", 0), 0u) << error;

    // A file system that takes only 4096 bytes of a file: the save fails
    // while it writes, and the old file stands as it was.
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
        rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        const bool saved = host().SaveScenario(target, &why);
        _exit(saved ? 1 : why == target + ": " + std::strerror(EFBIG) + ": the scenario is not written" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: not the system's reason";
    EXPECT_EQ(ReadFile("scenarios/old.scn"), old);
    for (const auto& entry : std::filesystem::directory_iterator(Path("scenarios")))
        EXPECT_EQ(entry.path().filename().string().rfind(".", 0), std::string::npos) << "left behind: " << entry.path();
#endif
    ASSERT_TRUE(host().SaveScenario(target, &error)) << error << " (over the old file)";
    EXPECT_EQ(ReadFile("scenarios/old.scn"), host().ScenarioText());
}

#if !defined(_WIN32)
// A save refuses a file that stands there and may not be written, and a name
// or folder the system refuses, with the system's reason; it writes through
// a symbolic link and keeps the old file's mode.
TEST_F(HostLayout, SavesRefuseWhatTheUserMayNotWriteAndKeepLinksAndModes) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", "  STATUS Landed Moon\n"))));
    char made[] = "/tmp/gatesim-saves-XXXXXX"; // a folder another user can reach
    ASSERT_NE(mkdtemp(made), nullptr);
    const fs::path base(made);
    const auto at = [&](const std::string& file) { return (base / file).string(); };
    const auto read = [&](const std::string& file) {
        std::ifstream in(at(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto write = [&](const std::string& file) { std::ofstream(at(file), std::ios::binary) << "old\n"; };
    fs::create_directories(at("mine/closed"));
    write("mine/locked.scn");
    write("mine/real.scn");
    write("mine/shared.scn");
    fs::create_symlink("real.scn", at("mine/link.scn"));
    fs::permissions(at("mine/locked.scn"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(at("mine/shared.scn"), fs::perms(0640));
    fs::permissions(at("mine/closed"), fs::perms::none);
    fs::permissions(base, fs::perms::all);
    fs::permissions(at("mine"), fs::perms::all);
    const std::string longest = "mine/" + std::string(251, 'a') + ".scn"; // 255 bytes, as much as a name holds
    const std::string tooLong = "mine/" + std::string(252, 'a') + ".scn";
    struct Case {
        std::string file, reason; // empty: saved
    };
    const std::vector<Case> cases = {
        {"mine/locked.scn", std::strerror(EACCES)},
        {"mine/closed/x.scn", std::strerror(EACCES)},
        {tooLong, std::strerror(ENAMETOOLONG)},
        {longest, ""},
        {"mine/link.scn", ""},
        {"mine/shared.scn", ""},
    };
    std::fflush(nullptr);
    const pid_t child = fork(); // as a user who may not write what is not theirs, root or not
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 &&
            (chown(at("mine").c_str(), 65534, 65534) != 0 || chown(at("mine/shared.scn").c_str(), 65534, 65534) != 0 ||
             chown(at("mine/real.scn").c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        int wrong = 0;
        for (size_t i = 0; i < cases.size(); ++i) {
            std::string why;
            const bool saved = host().SaveScenario(at(cases[i].file), &why);
            if (saved != cases[i].reason.empty() ||
                (!saved && why != at(cases[i].file) + ": " + cases[i].reason + ": the scenario is not written")) {
                std::fprintf(stderr, "%s: %s\n", cases[i].file.c_str(), why.c_str());
                wrong |= 1 << i;
            }
        }
        _exit(wrong ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(at("mine/closed"), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no other user, 4: a case went wrong (above)";
    EXPECT_EQ(read("mine/locked.scn"), "old\n");
    EXPECT_TRUE(fs::is_symlink(at("mine/link.scn"))) << "the link stays";
    EXPECT_EQ(read("mine/real.scn"), host().ScenarioText()) << "written through the link";
    EXPECT_EQ(fs::status(at("mine/shared.scn")).permissions(), fs::perms(0640));
    EXPECT_EQ(read("mine/shared.scn"), host().ScenarioText());
    for (const auto& entry : fs::directory_iterator(at("mine")))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
    fs::remove_all(base);
}
#endif

// At the prompt: a refused load keeps the running world, the clock stays
// finite, and pictures and saves go only into folders that exist.
TEST_F(HostLayout, PromptKeepsTheWorldTheClockAndTheFolders) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("A", "Plain", OnPad(1)))));
    WriteFile("refused.scn", Ships(Ship("B", "Plain", "  STATUS Landed Mars\n")));
    std::ostringstream out, err;
    sim::Runner runner(host(), host().Options(), Path(""), out, err, false, false);
    EXPECT_FALSE(runner.ExecuteLine("<stdin>", 1, "load refused.scn"));
    EXPECT_NE(err.str().find("refused.scn:3: unknown body Mars: "), std::string::npos) << err.str();
    EXPECT_NE(host().FindVessel("A"), nullptr) << "the running world stays";
    // A refusal that shows only once the old run has ended: a port its class lacks.
    WriteFile("late.scn", Ships(Ship("B", "TestShip", "  STATUS Landed Moon\n  DOCKINFO 5:0,C\n") +
                                Ship("C", "Plain", "  STATUS Landed Moon\n")));
    ASSERT_TRUE(runner.ExecuteLine("<stdin>", 1, "create N Plain rel A 0 0 50"));
    const std::string before = host().ScenarioText();
    EXPECT_FALSE(runner.ExecuteLine("<stdin>", 1, "load late.scn"));
    EXPECT_NE(err.str().find("late.scn:4: B has no docking port 5: the running world is kept\n"), std::string::npos)
        << err.str();
    EXPECT_EQ(host().ScenarioText(), before);

    EXPECT_TRUE(runner.ExecuteLine("<stdin>", 2, "step 1e308"));
    EXPECT_FALSE(runner.ExecuteLine("<stdin>", 3, "step 1e308"));
    EXPECT_FALSE(runner.ExecuteLine("<stdin>", 4, "step 1e303 1000000"));
    EXPECT_EQ(oapiGetSimTime(), 1e308);

    err.str("");
    EXPECT_FALSE(runner.ExecuteLine("<stdin>", 5, "snap hud A absent/hud.png"));
    EXPECT_FALSE(runner.ExecuteLine("<stdin>", 6, "save absent/saved.scn"));
    EXPECT_FALSE(FileExists("absent"));
    const std::string missing = std::strerror(ENOENT);
    EXPECT_NE(err.str().find("hud.png: cannot create a file beside it: " + missing + ": no picture written\n"),
              std::string::npos)
        << err.str();
    EXPECT_NE(
        err.str().find("saved.scn: cannot create a file beside it: " + missing + ": the scenario is not written\n"),
        std::string::npos)
        << err.str();
    // A sum that rounds past the largest time only at its last step.
    ASSERT_TRUE(host().NewRun(nullptr));
    EXPECT_FALSE(runner.ExecuteLine("<stdin>", 7, "step 1.7976931348623156e+306 100"));
    EXPECT_EQ(oapiGetSimTime(), 0.0) << "no step taken, none dropped";
}

} // namespace
