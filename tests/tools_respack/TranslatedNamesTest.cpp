/*
 * Checks how translated names travel from tab-separated source text into binary packs.
 * TranslatedNames is filled by addSource() and then handed by pointer to a pack builder, which
 * swaps its own names for the translated ones. The country builder looks names up by their English
 * text, the category builder by id. Both answer kErrUntranslated when a name is left out and also
 * when one is given that matches nothing.
 */
#include "tools/respack/TranslatedNames.h"

#include "core/CountryTable.h"
#include "foundation/ByteStream.h"
#include "tests/support/FakeSysServices.h"
#include "tools/respack/CountryPackBuilder.h"
#include "tools/respack/PoiPackBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// A null String becomes a visible marker, so a missing name shows up in a failed comparison
// instead of being turned into bytes.
std::string utf8(const String& s) {
    return s.isNull() ? std::string("<null>") : std::string(s.toMultiByte().get());
}

// Searches the raw bytes without reading the pack's structure, so a hit shows that the text is
// present but not which entry it belongs to.
bool holds(const Bytes& pack, const std::string& text) {
    return std::search(pack.begin(), pack.end(), text.begin(), text.end()) != pack.end();
}

TEST(TranslatedNamesTest, RefusesBadRows) {
    // The literals break after \xB1 because a hex escape takes in every hex digit that follows,
    // and the "a" of the name would become part of it. In the duplicate case a comment line stands
    // between the two rows for Spain, so the repeat must be found across the whole source and not
    // just between neighbours.
    const struct {
        const char* source;
        int32_t code;
    } cases[] = {
        {"Spain\tEspa\xC3\xB1"
         "a\n",
         TranslatedNames::kOk},
        {"Spain\n", TranslatedNames::kErrSyntax},
        {"Spain\tEspa\xC3\xB1"
         "a\tmore\n",
         TranslatedNames::kErrSyntax},
        {"Spain\t\n", TranslatedNames::kErrEmpty},
        {"\tEspa\xC3\xB1"
         "a\n",
         TranslatedNames::kErrEmpty},
        {"Spain\tEspa\xC3\xB1"
         "a\n# again\nSpain\tSpanien\n",
         TranslatedNames::kErrDuplicate},
        {"Spa\\in\tEspa\xC3\xB1"
         "a\n",
         TranslatedNames::kErrSyntax},
    };
    for (const auto& c : cases) {
        TranslatedNames names;
        EXPECT_EQ(names.addSource(c.source), c.code) << c.source << ": " << names.error();
    }
}

// Rows for the country builder, with the third and fifth fields empty. Two groups, one of them
// with two countries, let the tests see both grouping and order.
const char* const kCountries =
    "Europe\tSpain\t\tES--\t\n"
    "Europe\tGermany\t\tDE--\t\n"
    "North America\tMexico\t\tMX--\t\n";

// The table read back as "group: name/region" lines.
std::vector<std::string> listed(const Bytes& pack) {
    FakeSysServices services;
    CountryTable table(services, services);
    ByteStream stream(pack.data(), static_cast<int32_t>(pack.size()));
    std::vector<std::string> lines;
    // A pack that cannot be parsed gives an empty list, which no caller expects, so the failure
    // appears in the comparison there.
    if (!table.parse(stream, static_cast<int32_t>(pack.size()))) return lines;
    StringList groups;
    table.getGroupNames(groups);
    for (const String& group : groups) {
        Vector<CountryEntry*> entries;
        if (!table.getGroupEntries(group, entries)) continue;
        for (CountryEntry* entry : entries) {
            lines.push_back(utf8(group) + ": " + utf8(entry->getName()) + "/" +
                            utf8(entry->getRegionCode()));
        }
    }
    return lines;
}

TEST(TranslatedNamesTest, NameTheCountryTableInAnotherLanguage) {
    TranslatedNames names;
    ASSERT_EQ(names.addSource("Europe\tEuropa\nNorth America\tNorteam\xC3\xA9rica\n"
                              "Spain\tEspa\xC3\xB1"
                              "a\nGermany\tAlemania\nMexico\tM\xC3\xA9xico\n"),
              TranslatedNames::kOk);
    CountryPackBuilder builder;
    ASSERT_EQ(builder.addSource(kCountries, nullptr, &names), CountryPackBuilder::kOk)
        << builder.error();
    // The order is part of the check: Spain stays ahead of Germany as in kCountries, although
    // "Alemania" sorts before "España". The region codes must come through untranslated.
    EXPECT_EQ(listed(builder.build()),
              (std::vector<std::string>{"Europa: Espa\xC3\xB1"
                                        "a/ES--",
                                        "Europa: Alemania/DE--",
                                        "Norteam\xC3\xA9rica: M\xC3\xA9xico/MX--"}));
}

TEST(TranslatedNamesTest, APackWithANameLeftOutOrOneTooManyIsRefused) {
    const char* const complete =
        "Europe\tEuropa\nNorth America\tNordamerika\nSpain\tSpanien\n"
        "Germany\tDeutschland\nMexico\tMexiko\n";
    const struct {
        const char* name;
        std::string source;
        // The message must quote the English name, the key by which the translator can find the
        // row.
        const char* errorPart;
    } cases[] = {
        {"a country left out",
         "Europe\tEuropa\nNorth America\tNordamerika\nSpain\tSpanien\n"
         "Mexico\tMexiko\n",
         "\"Germany\""},
        {"a group left out",
         "North America\tNordamerika\nSpain\tSpanien\n"
         "Germany\tDeutschland\nMexico\tMexiko\n",
         "\"Europe\""},
        {"a name for no country", std::string(complete) + "Italy\tItalien\n", "\"Italy\""},
    };
    for (const auto& c : cases) {
        TranslatedNames names;
        // Each source is well formed by itself. Only the builder, which has the country list to
        // compare with, can tell that a name is missing or surplus.
        ASSERT_EQ(names.addSource(c.source), TranslatedNames::kOk) << c.name;
        CountryPackBuilder builder;
        EXPECT_EQ(builder.addSource(kCountries, nullptr, &names),
                  CountryPackBuilder::kErrUntranslated)
            << c.name;
        EXPECT_NE(builder.error().find(c.errorPart), std::string::npos)
            << c.name << ": " << builder.error();
    }
}

TEST(TranslatedNamesTest, NameTheCategoriesInAnotherLanguageByTheirIds) {
    const char* const categories =
        "100\t0\tFood and drink\n101\t100\tRestaurant\n"
        "200\t0\tMotoring\n";
    TranslatedNames french;
    ASSERT_EQ(french.addSource("100\tRestauration\n101\tRestaurant\n200\tAutomobile\n"),
              TranslatedNames::kOk);
    PoiPackBuilder builder;
    ASSERT_EQ(builder.addSource(categories, nullptr, &french), PoiPackBuilder::kOk)
        << builder.error();
    const Bytes pack = builder.build();
    // "Restaurant" is spelled the same in both languages, so finding it would prove nothing; only
    // names that differ are searched for.
    EXPECT_TRUE(holds(pack, "Restauration"));
    EXPECT_TRUE(holds(pack, "Automobile"));
    // The English name must be gone, which shows that the translation replaces it and is not
    // stored beside it.
    EXPECT_FALSE(holds(pack, "Food and drink"));

    const struct {
        const char* name;
        const char* names;
    } refused[] = {
        {"a category left out", "100\tRestauration\n101\tRestaurant\n"},
        {"a name for no category", "100\tR\n101\tR\n200\tA\n300\tH\xC3\xB4tel\n"},
    };
    for (const auto& c : refused) {
        TranslatedNames names;
        ASSERT_EQ(names.addSource(c.names), TranslatedNames::kOk) << c.name;
        // A fresh builder for each case keeps the categories already added above, or by an earlier
        // case, from influencing the result.
        PoiPackBuilder other;
        EXPECT_EQ(other.addSource(categories, nullptr, &names), PoiPackBuilder::kErrUntranslated)
            << c.name;
    }
}

}  // namespace
}  // namespace kelvor
