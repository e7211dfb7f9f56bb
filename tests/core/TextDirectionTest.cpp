#include "core/TextDirection.h"

#include "core/ReorderRightToLeft.h"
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

TEST(TextDirectionTest, RunEndsOverMixedRuns) {
    const struct {
        const char16_t* text;
        bool rtl;  // rtlRunEnd, else ltrRunEnd
        int32_t start;
        int32_t end;  // -1: the text's length
        int32_t plain;
        int32_t backedUp;
    } cases[] = {
        // Hebrew, a space, Latin: the space goes with the Latin run.
        {ALEF BET u" cd", true, 0, -1, 3, 2},
        // A digit ends a right-to-left run like a letter.
        {ALEF BET u", 12", true, 0, -1, 4, 2},
        // No Latin: -1, or the end backed up over trailing spaces.
        {ALEF BET u" " GIMEL, true, 0, -1, -1, 4},
        {ALEF BET u"  ", true, 0, -1, -1, 2},
        // The end bounds the search.
        {ALEF BET u" cd", true, 0, 3, -1, 2},
        // No Hebrew before the Latin letter: the result stays.
        {u"  cd", true, 0, -1, 2, 2},
        // Latin, punctuation, Hebrew: the punctuation goes with the Hebrew run.
        {u"ab, " ALEF BET, false, 0, -1, 4, 2},
        {u"ab 12", false, 0, -1, -1, 5},
        {u"ab .", false, 0, -1, -1, 2},
        {u"x " ALEF u" y", false, 2, -1, -1, 5},
        // An end beyond the text is bounded by its length.
        {u"ab .", false, 0, 99, -1, 2},
    };
    for (const auto& c : cases) {
        const SharedString text(c.text);
        const int32_t end = c.end < 0 ? text.length() : c.end;
        SCOPED_TRACE(std::string(c.rtl ? "rtl " : "ltr ") + std::to_string(c.start) + "," +
                     std::to_string(end) + " of a " + std::to_string(text.length()) + "-unit text");
        if (c.rtl) {
            EXPECT_EQ(TextDirection::rtlRunEnd(text, c.start, end, false), c.plain);
            EXPECT_EQ(TextDirection::rtlRunEnd(text, c.start, end, true), c.backedUp);
        } else {
            EXPECT_EQ(TextDirection::ltrRunEnd(text, c.start, end, false), c.plain);
            EXPECT_EQ(TextDirection::ltrRunEnd(text, c.start, end, true), c.backedUp);
        }
    }
}

TEST(TextDirectionTest, ReorderRightToLeftByMode) {
    const struct {
        const char16_t* text;
        int32_t start;
        int32_t length;  // -1: to the end
        int32_t mode;
        const char16_t* expected;
    } cases[] = {
        // Runs: each Hebrew run turns around; Latin, digits and the neutrals around them stay.
        {ALEF BET GIMEL u" abc", 0, -1, 1, GIMEL BET ALEF u" abc"},
        {u"abc " ALEF BET GIMEL u" 123 " DALET HE u".", 0, -1, 1,
         u"abc " GIMEL BET ALEF u" 123 " HE DALET u"."},
        {ALEF BET u" " GIMEL DALET, 0, -1, 1, DALET GIMEL u" " BET ALEF},
        {u"x " ALEF BET u" 7", 0, -1, 3, u"x " BET ALEF u" 7"},
        {u"\u0633\u0644\u0645 ok", 0, -1, 1, u"\u0645\u0644\u0633 ok"},
        // Whole range reversed with mirrored brackets.
        {u"(" ALEF BET u") x", 0, -1, 2, u"x (" BET ALEF u")"},
        {u"[a]<b>{c}", 0, -1, 2, u"{c}<b>[a]"},
        // Only the range changes.
        {ALEF BET u"|" ALEF BET, 0, 2, 2, BET ALEF u"|" ALEF BET},
        {ALEF BET u"|" ALEF BET, 3, 2, 1, ALEF BET u"|" BET ALEF},
        // Mode 0 and ranges outside the text change nothing.
        {ALEF BET, 0, -1, 0, ALEF BET},
        {ALEF BET, 1, 5, 2, ALEF BET},
        {ALEF BET, -1, 2, 2, ALEF BET},
        {ALEF BET, 0, 0, 2, ALEF BET},
    };
    for (const auto& c : cases) {
        SharedString text(c.text);
        const int32_t length = c.length < 0 ? text.length() - c.start : c.length;
        SCOPED_TRACE(std::to_string(c.mode) + " over " + std::to_string(c.start) + "+" +
                     std::to_string(length));
        reorderRightToLeft(text, c.start, length, c.mode);
        EXPECT_EQ(units(text), std::u16string(c.expected));
    }
    SharedString none;
    reorderRightToLeft(none, 0, 2, 2);
    EXPECT_TRUE(none.isNull());
}

TEST(TextDirectionTest, DisplayFormReordersACopy) {
    TextDirection direction;
    direction.set(false, true, 1);
    EXPECT_FALSE(direction.uiLeftToRight());
    EXPECT_TRUE(direction.secondLeftToRight());
    EXPECT_EQ(direction.reorderMode(), 1);

    const SharedString text(ALEF BET u" cd");
    const SharedString sharer = text;
    const SharedString shown = direction.displayForm(text);
    EXPECT_EQ(units(shown), std::u16string(BET ALEF u" cd"));
    EXPECT_FALSE(shown.sameBuffer(text));
    // The stored text and everyone sharing it keep their order; asking again answers the same.
    EXPECT_EQ(units(text), std::u16string(ALEF BET u" cd"));
    EXPECT_EQ(units(sharer), std::u16string(ALEF BET u" cd"));
    EXPECT_EQ(units(direction.displayForm(text)), std::u16string(BET ALEF u" cd"));
}

TEST(TextDirectionTest, DisplayFormLeavesTextsThatNeedNoReordering) {
    TextDirection direction;
    direction.set(true, true, 2);
    const SharedString one(ALEF);
    EXPECT_TRUE(direction.displayForm(one).sameBuffer(one));
    EXPECT_TRUE(direction.displayForm(SharedString()).isNull());

    direction.set(true, true, TextDirection::kNoReorder);
    const SharedString text(ALEF BET u" (x)");
    const SharedString shown = direction.displayForm(text);
    EXPECT_TRUE(shown.sameBuffer(text));
    EXPECT_EQ(units(shown), std::u16string(ALEF BET u" (x)"));
}

}  // namespace
}  // namespace kelvor
