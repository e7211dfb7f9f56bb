/*
 * Checks a table of languages from two sides: by index, where a code and a name come back in
 * pairs, and by code, where the writing direction and the display name are looked up. The two
 * tests share no state; each builds its own table and walks a list of cases.
 */
#include "core/LanguageTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvor {
namespace {

TEST(LanguageTableTest, CodesAndNamesByIndex) {
    const LanguageTable table;
    const struct {
        int32_t index;
        const char16_t* code;  // nullptr: a null string
        const char16_t* name;
    } cases[] = {
        {0, u"enus", u"English (USA)"},
        {3, u"he", u"\u05E2\u05D1\u05E8\u05D9\u05EA"},
        {4, u"fr", u"Fran\u00E7ais"},
        {10, u"esmx", u"Espa\u00F1ol (Mexican)"},
        {12, u"ar", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629"},
        {13, u"u2", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
        {14, nullptr, nullptr},
        {15, u"", u""},
        {16, nullptr, nullptr},
        {-1, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_TRUE(table.code(c.index).equals(String(c.code)));
        EXPECT_TRUE(table.displayName(c.index).equals(String(c.name)));
    }
}

TEST(LanguageTableTest, DirectionAndDisplayNameOfCodes) {
    const LanguageTable table;
    const struct {
        const char* code;
        bool leftToRight;
        const char16_t* name;
    } cases[] = {
        {"he", false, u"\u05E2\u05D1\u05E8\u05D9\u05EA"},
        {"ar", false, u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629"},
        {"u2", true, u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
        {"esmx", true, u"Espa\u00F1ol (Mexican)"},
        {"enuk", true, u"English (UK)"},
        {"xx", true, u""},
        {"HE", true, u""},
    };
    // The codes xx and HE have no entry: they count as left to right, and their name is empty but
    // not null. HE differs from he only in case, so the lookup is case-sensitive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(table.isLeftToRight(String(c.code)), c.leftToRight);
        const String name = languageDisplayName(String(c.code));
        EXPECT_FALSE(name.isNull());
        EXPECT_TRUE(name.equals(String(c.name)));
    }
}

}  // namespace
}  // namespace kelvor
