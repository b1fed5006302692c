// Ctrl-C at the prompt: a step stops between whole steps, and a line being
// typed is dropped without ending the run.
#include "sim/platform/Interrupts.h"
#include "sim/runner/Runner.h"
#include "tests/sim/world/WorldTest.h"

#include <csignal>
#include <sstream>

namespace {

class Interrupts : public WorldTest {};

TEST_F(Interrupts, StopAStepBetweenWholeSteps) {
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    ASSERT_NO_FATAL_FAILURE(LoadScenario(Ships(Ship("Ship1", "Plain", OnPad(1)))));
    std::ostringstream out, err;
    sim::Runner runner(host(), sim::HostOptions{}, Path(""), out, err, false, false);
    sim::CatchInterrupts();
    std::raise(SIGINT);
    ASSERT_TRUE(runner.ExecuteLine("t", 1, "step 0.5 1000")) << err.str();
    EXPECT_EQ(out.str(), "step stopped by Ctrl-C after 0 of 1000 steps\n");
    EXPECT_DOUBLE_EQ(oapiGetSimTime(), 0.0);
    ASSERT_TRUE(runner.ExecuteLine("t", 2, "step 0.5 2")) << err.str(); // the Ctrl-C is spent
    EXPECT_DOUBLE_EQ(oapiGetSimTime(), 1.0);
}

// Ctrl-C comes while the first line is being typed: the line editor's read
// returns nothing, a Windows console under Wine still hands over the line.
class InterruptedReader : public sim::LineReader {
  public:
    explicit InterruptedReader(bool lineHandedOver_) : lineHandedOver(lineHandedOver_) {}
    bool ReadLine(const char*, std::string* line) override {
        switch (++calls) {
        case 1:
            std::raise(SIGINT);
            *line = "echo \"dropped\"";
            return lineHandedOver;
        case 2:
            *line = "echo \"after Ctrl-C\"";
            return true;
        default:
            return false; // Ctrl-D
        }
    }
    bool lineHandedOver;
    int calls = 0;
};

class DroppedLine : public WorldTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DroppedLine, AtThePromptAndAskAgain) {
    const std::string root = Path("");
    InterruptedReader reader(GetParam());
    sim::Terminal terminal;
    terminal.interactiveInput = true;
    terminal.prompt = &reader;
    const char* const argv[] = {"gatesim", "--root", root.c_str(), "--no-plugins"};
    testing::internal::CaptureStdout();
    const int status = sim::RunGatesim(4, argv, terminal);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, sim::kRunPassed);
    EXPECT_EQ(reader.calls, 3);
    EXPECT_NE(out.find("after Ctrl-C"), std::string::npos) << out;
    EXPECT_EQ(out.find("\ndropped"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Interrupts, DroppedLine, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "LineHandedOver" : "ReadReturnsNothing");
                         });

} // namespace
