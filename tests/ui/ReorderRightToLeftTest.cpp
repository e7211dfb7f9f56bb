#include "ui/text/ReorderRightToLeft.h"

#include "foundation/SharedString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelvor {
namespace {

// Hebrew letters alef, bet, gimel, dalet, he.
#define ALEF u"\u05D0"
#define BET u"\u05D1"
#define GIMEL u"\u05D2"
#define DALET u"\u05D3"
#define HE u"\u05D4"

std::u16string units(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

TEST(ReorderRightToLeftTest, RunSearchesOverMixedRuns) {
    const struct {
        const char16_t* text;
        bool leftToRight;  // findLeftToRightRun, else findRightToLeftRun
        int32_t from;
        int32_t end;  // -1: the text's length
        int32_t plain;
        int32_t extended;
    } cases[] = {
        // Hebrew, a space, Latin: the space goes with the Latin run.
        {ALEF BET u" cd", true, 0, -1, 3, 2},
        // A digit starts a left-to-right run like a letter.
        {ALEF BET u", 12", true, 0, -1, 4, 2},
        // No Latin: -1, or the end backed up over trailing spaces.
        {ALEF BET u" " GIMEL, true, 0, -1, -1, 4},
        {ALEF BET u"  ", true, 0, -1, -1, 2},
        // The end bounds the search.
        {ALEF BET u" cd", true, 0, 3, -1, 2},
        // No Hebrew before the Latin letter: the result stays.
        {u"  cd", true, 0, -1, 2, 2},
        // The search starts after from; from may stand one before the text.
        {u"ab", true, 0, -1, 1, 1},
        {u"ab", true, -1, -1, 0, 0},
        // Latin, punctuation, Hebrew: the punctuation goes with the Hebrew run.
        {u"ab, " ALEF BET, false, 0, -1, 4, 2},
        {u"ab 12", false, 0, -1, -1, 5},
        {u"ab .", false, 0, -1, -1, 2},
        {u"x " ALEF u" y", false, 2, -1, -1, 5},
        // Arabic letters are no Hebrew run.
        {u"a \u0633", false, 0, -1, -1, 1},
        // An end beyond the text is bounded by its length.
        {u"ab .", false, 0, 99, -1, 2},
    };
    for (const auto& c : cases) {
        const SharedString text(c.text);
        const int32_t end = c.end < 0 ? text.length() : c.end;
        SCOPED_TRACE(std::string(c.leftToRight ? "ltr " : "rtl ") + std::to_string(c.from) + "," +
                     std::to_string(end) + " of a " + std::to_string(text.length()) + "-unit text");
        if (c.leftToRight) {
            EXPECT_EQ(findLeftToRightRun(text, c.from, end, false), c.plain);
            EXPECT_EQ(findLeftToRightRun(text, c.from, end, true), c.extended);
        } else {
            EXPECT_EQ(findRightToLeftRun(text, c.from, end, false), c.plain);
            EXPECT_EQ(findRightToLeftRun(text, c.from, end, true), c.extended);
        }
    }
    EXPECT_EQ(findRightToLeftRun(SharedString(), 0, 5, true), -1);
}

TEST(ReorderRightToLeftTest, ReordersByBaseAndMode) {
    const struct {
        const char* name;
        const char16_t* text;
        int32_t start;
        int32_t count;  // -1: to the end
        int32_t mode;
        const char16_t* expected;
    } cases[] = {
        {"left-to-right base: the Hebrew run turns, Latin and digits stay",
         u"abc" ALEF BET GIMEL u"123", 0, -1, 1, u"abc" GIMEL BET ALEF u"123"},
        {"each Hebrew run turns without the neutrals around it",
         u"abc " ALEF BET GIMEL u" 123 " DALET HE u".", 0, -1, 1,
         u"abc " GIMEL BET ALEF u" 123 " HE DALET u"."},
        {"left-to-right base mirrors nothing", u"a (" ALEF BET u")", 0, -1, 2,
         u"a (" BET ALEF u")"},
        {"right-to-left base, mode 1: Latin runs turn, brackets mirror", ALEF BET u" [abc]", 0, -1,
         1, ALEF BET u" ]cba["},
        {"mode 2: the bracketed Latin letter keeps its brackets opening towards it",
         ALEF u"(x)" BET, 0, -1, 2, BET u"(x)" ALEF},
        {"mode 2: a Latin word reads forwards after the full reversal", ALEF u" abc", 0, -1, 2,
         u"abc " ALEF},
        {"a base found by scanning reorders from the range's start", u"(" ALEF BET u") x", 0, -1, 2,
         u"x (" BET ALEF u")"},
        {"Arabic makes the base but no run", u"\u0633\u0644\u0645 ok", 0, -1, 2,
         u"ok \u0645\u0644\u0633"},
        {"no letters keep their order", u"-- 12:30 (5)", 0, -1, 2, u"-- 12:30 (5)"},
        {"only the range changes", ALEF BET u"|" ALEF BET, 0, 2, 2, BET ALEF u"|" ALEF BET},
        {"a range inside the text", ALEF BET u"|" ALEF BET, 3, 2, 2, ALEF BET u"|" BET ALEF},
        {"mode 0", ALEF BET, 0, -1, 0, ALEF BET},
        {"range past the end", ALEF BET, 1, 5, 2, ALEF BET},
        {"negative start", ALEF BET, -1, 2, 2, ALEF BET},
        {"empty range", ALEF BET, 0, 0, 2, ALEF BET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedString text(c.text);
        const int32_t count = c.count < 0 ? text.length() - c.start : c.count;
        reorderRightToLeft(text, c.start, count, c.mode);
        EXPECT_EQ(units(text), std::u16string(c.expected));
    }
    SharedString none;
    reorderRightToLeft(none, 0, 2, 2);
    EXPECT_TRUE(none.isNull());
}

}  // namespace
}  // namespace kelvor
