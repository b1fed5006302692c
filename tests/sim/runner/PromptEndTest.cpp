// Ending a session at the prompt: every way a person ends it stops reading
// there and unloads the plug-in, which puts the host's code back; a mistake
// typed on the way is no failure.
#include "HostFixture.h"
#include "sim/runner/Runner.h"

#include <string>
#include <vector>

namespace {

// Hands over the lines given, then the end of input.
class TypedLines : public sim::LineReader {
  public:
    explicit TypedLines(std::vector<std::string> typed) : lines(std::move(typed)) {}
    bool ReadLine(const char*, std::string* line) override {
        if (next >= lines.size()) return false;
        *line = lines[next++];
        return true;
    }
    std::vector<std::string> lines;
    size_t next = 0;
};

struct Ending {
    const char* name;
    std::vector<std::string> last; // what the person typed last; nothing is Ctrl-D on a line editor
};

class PromptEnd : public HostFixture, public ::testing::WithParamInterface<Ending> {};

TEST_P(PromptEnd, StopsReadingAndUnloadsThePlugin) {
    ASSERT_NO_FATAL_FAILURE(StartHost()); // the scratch host folder
    host().Stop();
    std::vector<std::string> typed = {"mfd Shuttle1 left open PAX"};
    typed.insert(typed.end(), GetParam().last.begin(), GetParam().last.end());
    const size_t read = typed.size(); // the lines the session takes
    if (!GetParam().last.empty()) typed.push_back("echo \"not read\"");
    TypedLines reader(typed);
    sim::Terminal terminal;
    terminal.interactiveInput = true;
    terminal.prompt = &reader;
    const std::string root = Path("");
    const char* const argv[] = {"gatesim", "--root", root.c_str(), "--trace", "--plugin", "PaxGate"};
    testing::internal::CaptureStdout();
    const int status = sim::RunGatesim(6, argv, terminal);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, sim::kRunPassed);
    EXPECT_EQ(reader.next, read);
    EXPECT_EQ(out.find("not read"), std::string::npos) << out;
    EXPECT_NE(out.find("trace: plug-in unloaded PaxGate"), std::string::npos) << out;
    EXPECT_NE(out.find("trace: host code at 0x004217E0 written: 8B 44 24 04"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Ways, PromptEnd,
                         ::testing::Values(Ending{"EndOfInput", {}}, Ending{"CtrlD", {"\x04"}},
                                           Ending{"CtrlZ", {"\x1A"}}, Ending{"Quit", {"quit"}},
                                           Ending{"Exit", {"exit"}}, Ending{"QuitWithBlanks", {"  quit  "}}),
                         [](const ::testing::TestParamInfo<Ending>& p) { return std::string(p.param.name); });

// A line mistyped at the prompt is told without a place, and the session
// it was typed in still ends well.
TEST_F(HostFixture, PromptMistakeIsNoFailure) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    host().Stop();
    TypedLines reader({"clear", "key gate1 S", "echo \"still here\"", "quit"});
    sim::Terminal terminal;
    terminal.interactiveInput = true;
    terminal.prompt = &reader;
    const std::string root = Path("");
    const char* const argv[] = {"gatesim", "--root", root.c_str(), "--no-plugins"};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = sim::RunGatesim(4, argv, terminal);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, sim::kRunPassed);
    EXPECT_EQ(err, "unknown command \"clear\"\nunknown vessel \"gate1\"; did you mean Gate1?\n");
    EXPECT_NE(out.find("still here"), std::string::npos) << out;
}

} // namespace
