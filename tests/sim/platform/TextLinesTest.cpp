// The one line reader of the host's text files and the runner's scripts,
// and the visible form of input quoted in refusals.
#include "sim/platform/TextLines.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// CRLF is one line end, but CR CR LF is two and LF CR is two, which gives the blank lines of the
// mixed row. An end after the last line adds no empty line. The mark's literals are split before
// "a" because a hex escape would take that letter as another digit.
TEST(TextLines, EveryLineEndAndAByteOrderMarkReadAlike) {
    const struct {
        const char* what;
        std::string text;
        Lines lines;
    } cases[] = {
        {"LF", "a\nb c\n", {"a", "b c"}},
        {"CR", "a\rb c\r", {"a", "b c"}},
        {"CRLF", "a\r\nb c\r\n", {"a", "b c"}},
        {"mixed, blank lines kept", "a\r\r\nb\n\rc", {"a", "", "b", "", "c"}},
        {"no end on the last line", "a\nb", {"a", "b"}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "a\n",
         {"a"}},
        {"a part of a mark is text",
         "\xEF\xBB"
         "a\n",
         {"\xEF\xBB"
          "a"}},
        {"a mark later is text", "a\n\xEF\xBB\xBF\n", {"a", "\xEF\xBB\xBF"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines;
        std::string error;
        EXPECT_TRUE(sim::SplitTextLines(c.text, "f", &lines, &error));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TextLines, NulRefusesItsLineCountedWithEveryLineEnd) {
    Lines lines;
    std::string error;
    EXPECT_FALSE(sim::SplitTextLines("a\rb\r\nc\nd" + std::string(1, '\0') + "e\nf\n", "x.cfg", &lines, &error));
    EXPECT_EQ(error, "x.cfg:4: NUL character in the line");
    EXPECT_FALSE(sim::SplitTextLines(std::string(1, '\0'), "x.cfg", &lines, &error));
    EXPECT_EQ(error, "x.cfg:1: NUL character in the line");
}

TEST(TextLines, BlanksAreAlike) {
    std::string word, rest;
    // Blanks around the word and at the end of the rest are dropped; the one inside "Pax Gate"
    // stays.
    sim::SplitWord(" \tPLUGIN\v\f Pax Gate \r", &word, &rest);
    EXPECT_EQ(word, "PLUGIN");
    EXPECT_EQ(rest, "Pax Gate");
    sim::SplitWord("alone", &word, &rest);
    EXPECT_EQ(word, "alone");
    EXPECT_EQ(rest, "");
}

TEST(TextLines, VisibleShowsControlAndHighBytes) {
    EXPECT_EQ(sim::Visible("Luna\tPort\r\n\v\f"), "Luna\\tPort\\r\\n\\v\\f");
    EXPECT_EQ(sim::Visible("\xEF\xBB\xBF; x\x1B\x7F"), "\\xEF\\xBB\\xBF; x\\x1B\\x7F");
    // Quotes and backslashes pass unchanged, so a typed backslash and t look the same as a shown
    // tab.
    EXPECT_EQ(sim::Visible("plain \"text\" a:b\\c"), "plain \"text\" a:b\\c");
}

} // namespace
