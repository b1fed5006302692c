// Ctrl-C at the prompt: a step stops between whole steps, and a line being
// typed is dropped without ending the run.
#include "WorldTest.h"
#include "sim/Interrupts.h"
#include "sim/Runner.h"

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

// Reads as the line editor does: Ctrl-C comes while the first line is being
// typed, and the read returns nothing.
class InterruptedReader : public sim::LineReader {
  public:
    bool ReadLine(const char*, std::string* line) override {
        switch (++calls) {
        case 1:
            std::raise(SIGINT);
            return false;
        case 2:
            *line = "echo \"after Ctrl-C\"";
            return true;
        default:
            return false; // Ctrl-D
        }
    }
    int calls = 0;
};

TEST_F(Interrupts, DropTheLineAtThePromptAndAskAgain) {
    const std::string root = Path("");
    InterruptedReader reader;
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
}

} // namespace
