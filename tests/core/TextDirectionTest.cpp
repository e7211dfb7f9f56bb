/*
 * Checks that the display form of a text comes out in visual order while the stored text stays as
 * it was. Content is compared through units() and buffer identity through sameBuffer(), because
 * equal characters alone would not show whether a copy was made.
 */
#include "core/TextDirection.h"

#include "foundation/SharedString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelvor {
namespace {

// Hebrew letters alef and bet.
#define ALEF u"\u05D0"
// These are macros so that they join with neighbouring u"" literals into one string at compile
// time.
#define BET u"\u05D1"

std::u16string units(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

TEST(TextDirectionTest, DisplayFormReordersACopy) {
    TextDirection direction;
    direction.set(false, true, 2);
    EXPECT_FALSE(direction.uiLeftToRight());
    EXPECT_TRUE(direction.secondLeftToRight());
    EXPECT_EQ(direction.reorderMode(), 2);

    const SharedString text(ALEF BET u" cd");
    const SharedString sharer = text;
    const SharedString shown = direction.displayForm(text);
    // The Latin run keeps its inner order and moves to the front, while alef, bet comes out as
    // bet, alef.
    EXPECT_EQ(units(shown), std::u16string(u"cd " BET ALEF));
    EXPECT_FALSE(shown.sameBuffer(text));
    // The stored text and everyone sharing it keep their order; asking again answers the same.
    EXPECT_EQ(units(text), std::u16string(ALEF BET u" cd"));
    EXPECT_EQ(units(sharer), std::u16string(ALEF BET u" cd"));
    EXPECT_EQ(units(direction.displayForm(text)), std::u16string(u"cd " BET ALEF));
}

TEST(TextDirectionTest, DisplayFormLeavesTextsThatNeedNoReordering) {
    TextDirection direction;
    direction.set(true, true, 2);
    const SharedString one(ALEF);
    EXPECT_TRUE(direction.displayForm(one).sameBuffer(one));
    EXPECT_TRUE(direction.displayForm(SharedString()).isNull());

    // With this mode even a text mixing Hebrew and brackets comes back in its own buffer.
    direction.set(true, true, TextDirection::kNoReorder);
    const SharedString text(ALEF BET u" (x)");
    const SharedString shown = direction.displayForm(text);
    EXPECT_TRUE(shown.sameBuffer(text));
    EXPECT_EQ(units(shown), std::u16string(ALEF BET u" (x)"));
}

}  // namespace
}  // namespace kelvor
