// The script tokenizer, the command line and the hints of near names,
// without a host.
#include "sim/runner/Runner.h"
#include "sim/runner/RunnerSupport.h"

#include <gtest/gtest.h>

namespace {

struct TokenCase {
    const char* line;
    std::vector<std::string> words; // a leading '=' marks a quoted word
};

// Folds text and quoted flag into one string, so that a single comparison checks both: a quoted
// empty word becomes "=". A plain word starting with '=' would look just like a quoted one, so the
// cases avoid it.
std::vector<std::string> Marked(const std::vector<sim::Token>& tokens) {
    std::vector<std::string> words;
    for (const sim::Token& t : tokens)
        words.push_back((t.quoted ? "=" : "") + t.text);
    return words;
}

TEST(Tokenizer, SplitsWordsQuotesEscapesAndComments) {
    // A # starts a comment even when glued to a word, but not inside quotes. A backslash escapes
    // only within quotes, so config\Kovi.scn keeps its own. Empty quotes still give a word, and
    // the last row shows why the flag matters: the same text comes once plain and once quoted.
    const TokenCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"# only a comment", {}},
        {"#: narration is a comment too", {}},
        {"step 1 5", {"step", "1", "5"}},
        {"  step\t0.25   4  \r", {"step", "0.25", "4"}},
        {"step 1 # a comment", {"step", "1"}},
        {"step 1# glued comment", {"step", "1"}},
        {"land Ship \"Luna Port\" 3", {"land", "Ship", "=Luna Port", "3"}},
        {"echo \"a # inside quotes\"", {"echo", "=a # inside quotes"}},
        {"echo \"say \\\"hi\\\"\"", {"echo", "=say \"hi\""}},
        {"echo \"back\\\\slash\"", {"echo", "=back\\slash"}},
        {"echo \"\"", {"echo", "="}},
        {"echo \"x\"# comment", {"echo", "=x"}},
        {"save config\\Kovi.scn", {"save", "config\\Kovi.scn"}},
        {"expect hud T starts \"starts\"", {"expect", "hud", "T", "starts", "=starts"}},
    };
    for (const TokenCase& c : cases) {
        std::vector<sim::Token> tokens;
        std::string error;
        EXPECT_TRUE(sim::TokenizeLine(c.line, &tokens, &error)) << c.line << ": " << error;
        EXPECT_EQ(Marked(tokens), c.words) << c.line;
    }
}

TEST(Tokenizer, RefusesBrokenQuotes) {
    // In the second row the backslash is the last character, so there is nothing for it to escape
    // and the quote counts as unclosed.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"echo \"open", "unclosed quote"},
        {"echo \"ends in a backslash\\", "unclosed quote"},
        {"echo \"tab \\t\"", "unknown escape \\t in quotes"},
        {"echo \"a\"b", "text right after a closing quote"},
        {"echo a\"b\"", "a quote inside a word"},
    };
    for (const auto& c : cases) {
        // Starts with a stale token to prove that a refused line empties the list; a caller can't
        // then run words left from an earlier line or the good half of a broken one.
        std::vector<sim::Token> tokens{{"stale", false}};
        std::string error;
        EXPECT_FALSE(sim::TokenizeLine(c.line, &tokens, &error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
        EXPECT_TRUE(tokens.empty()) << c.line;
    }
}

// Puts the program name in front, since ParseCommandLine takes arguments in the form of main's
// argv. The list is passed by value, so the insertion leaves the caller's table alone.
bool Parse(std::vector<const char*> args, sim::RunnerOptions* options, std::string* error) {
    args.insert(args.begin(), "gatesim");
    return sim::ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLine, ReadsEveryOption) {
    sim::RunnerOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--root", "/r", "--script", "s.gsim", "--seed", "42", "--trace", "--plugin", "PaxGate",
                       "--plugin", "Other", "--mfd-size", "400x300", "--refresh", "0.5", "--pen2", "0x00FFFF",
                       "--abort-on-bad-handle", "my.scn"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.host.root, "/r");
    EXPECT_EQ(o.script, "s.gsim");
    EXPECT_EQ(o.host.seed, 42u);
    EXPECT_TRUE(o.host.trace);
    EXPECT_TRUE(o.host.pluginsGiven);
    // A repeated --plugin adds to the list, in the order given, and does not replace the earlier
    // name.
    EXPECT_EQ(o.host.plugins, (std::vector<std::string>{"PaxGate", "Other"}));
    EXPECT_EQ(o.host.displayWidth, 400);
    EXPECT_EQ(o.host.displayHeight, 300);
    EXPECT_DOUBLE_EQ(o.host.displayRefresh, 0.5);
    EXPECT_EQ(o.host.pen2Colour, 0x00FFFFu);
    EXPECT_TRUE(o.host.abortOnBadHandle);
    EXPECT_EQ(o.scenario, "my.scn");
    // These two belong to the word demo; a scenario file in the same position must leave them off.
    EXPECT_FALSE(o.demo);
    EXPECT_FALSE(o.echo);
}

TEST(CommandLine, DefaultsDemoAndNoPlugins) {
    sim::RunnerOptions o;
    std::string error;
    ASSERT_TRUE(Parse({}, &o, &error));
    EXPECT_EQ(o.host.root, GATE_DEFAULT_ROOT);
    // Tells "nothing said about plug-ins" from "none wanted": both leave no names from the command
    // line, but after --no-plugins this flag is true.
    EXPECT_FALSE(o.host.pluginsGiven);
    EXPECT_TRUE(o.scenario.empty());

    sim::RunnerOptions demo;
    // --no-plugins also drops the plug-in named before it. The word demo sets demo and echo
    // together.
    ASSERT_TRUE(Parse({"--plugin", "PaxGate", "--no-plugins", "demo"}, &demo, &error));
    EXPECT_TRUE(demo.demo);
    EXPECT_TRUE(demo.echo);
    EXPECT_TRUE(demo.host.pluginsGiven);
    EXPECT_TRUE(demo.host.plugins.empty());
}

TEST(CommandLine, RefusesBadOptions) {
    // Several rows sit just past a limit: 4294967296 is 2^32, one more than 32 bits hold, and
    // 0x1000000 is one more than the largest 24-bit colour. "0x280" is a width of zero and not a
    // hexadecimal number, and "350x" lacks its height.
    const std::vector<const char*> cases[] = {
        {"--bogus"},
        {"--seed"},
        {"--seed", "-1"},
        {"--seed", "4294967296"},
        {"--seed", "12x"},
        {"--mfd-size", "350"},
        {"--mfd-size", "0x280"},
        {"--mfd-size", "350x"},
        {"--refresh", "-1"},
        {"--refresh", "soon"},
        {"--pen2", "0x1000000"},
        {"a.scn", "b.scn"},
        {"demo", "--script", "x.gsim"},
        {"--snap-dir", ""},
    };
    for (const auto& args : cases) {
        sim::RunnerOptions o;
        std::string error;
        EXPECT_FALSE(Parse(args, &o, &error)) << args[0];
        // A refusal without a message would leave the user guessing, so the text must be filled in
        // each time.
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(Keys, NamesIgnoreCase) {
    EXPECT_EQ(sim::Host::KeyCode("1"), static_cast<DWORD>(OAPI_KEY_1));
    EXPECT_EQ(sim::Host::KeyCode("0"), static_cast<DWORD>(OAPI_KEY_0));
    EXPECT_EQ(sim::Host::KeyCode("E"), static_cast<DWORD>(OAPI_KEY_E));
    EXPECT_EQ(sim::Host::KeyCode("p"), static_cast<DWORD>(OAPI_KEY_P));
    EXPECT_EQ(sim::Host::KeyCode("Esc"), static_cast<DWORD>(OAPI_KEY_ESCAPE));
    EXPECT_EQ(sim::Host::KeyCode("SPACE"), static_cast<DWORD>(OAPI_KEY_SPACE));
    EXPECT_EQ(sim::Host::KeyCode("RETURN"), static_cast<DWORD>(OAPI_KEY_RETURN));
    // Zero is the answer for a name that is no key. Names must match whole: "ES" is not taken for
    // ESC, nor "EE" for E.
    EXPECT_EQ(sim::Host::KeyCode(""), 0u);
    EXPECT_EQ(sim::Host::KeyCode("EE"), 0u);
    EXPECT_EQ(sim::Host::KeyCode("ES"), 0u);
    EXPECT_EQ(sim::Host::KeyCode("F1"), 0u);
}

} // namespace

namespace {

TEST(Numbers, IntegersAreDecimalOrHexadecimalWith0x) {
    // A leading zero does not mean octal: "010" is 10 and "08" is valid. The prefix needs digits
    // after it, and neither sign nor blank may come before or after it.
    const struct {
        const char* text;
        bool ok;
        long long value;
    } cases[] = {
        {"10", true, 10}, {"010", true, 10}, {"0x10", true, 16}, {"0X1f", true, 31}, {"0", true, 0},
        {"08", true, 8},  {"0x", false, 0},  {"-1", false, 0},   {"1e3", false, 0},  {"0x-5", false, 0},
        {"", false, 0},   {" 5", false, 0},  {"101", false, 0}, // above the maximum of 100
    };
    for (const auto& c : cases) {
        // Set outside the accepted range of 0 to 100, so a call that succeeds without storing a
        // result is caught. After a refusal the value is not checked.
        long long value = -1;
        EXPECT_EQ(sim::ParseInteger(c.text, 0, 100, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(DidYouMean, NamesTheNearestOnly) {
    const std::vector<std::string> vessels = {"Gate1",    "Gate2", "Hopper", "Shuttle1", "Shuttle3_long_name",
                                              "Luna Port"};
    // The hint carries its own leading "; " so that it can be appended to an error message as it
    // is, and is empty when no name is near. "Shuttle3" shows the ranking: the longer name that
    // begins with it comes before Shuttle1, which differs in one letter.
    const struct {
        const char* typed;
        const char* hint;
    } cases[] = {
        {"gate1", "; did you mean Gate1?"}, // letter case alone
        {"GATE1", "; did you mean Gate1?"},
        {"Gate", "; did you mean Gate1 or Gate2?"},                     // one letter off from two
        {"Hoppr", "; did you mean Hopper?"},                            // a letter dropped
        {"Shutlte1", "; did you mean Shuttle1?"},                       // two swapped
        {"luna port", "; did you mean \"Luna Port\"?"},                 // a name with blanks is quoted
        {"Shuttle3", "; did you mean Shuttle3_long_name or Shuttle1?"}, // the start of a name first
        {"Luna", "; did you mean \"Luna Port\"?"},
        {"Ghost", ""}, // nothing near
        {"G", ""},     // all letters off is no hint
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim::DidYouMean(c.typed, vessels), c.hint) << c.typed;
    // At most three, the nearest first found.
    EXPECT_EQ(sim::DidYouMean("ab", {"ac", "ad", "ae", "af"}), "; did you mean ac, ad or ae?");
    // Runs against the real command names: land is two swapped letters away and load one replaced
    // letter, and the swap is named first. A new command close to "lnad" would change this result.
    EXPECT_EQ(sim::DidYouMean("lnad", sim::CommandNames()), "; did you mean land or load?");
}

} // namespace
