/*
 * Checks how a navigation request, a text of keys and values closed by bars, is spread over a
 * fixed array of slots. Each test fills the slots with a marker, parses, and compares every slot,
 * so a slot written by mistake fails just like one that was missed.
 */
#include "core/NavigationRequestParser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kelvor {
namespace {

using Fields = NavigationRequestListener::Fields;

// Slots the parse did not touch keep this marker, so that "unchanged" and "set empty" differ.
const char16_t* const kUntouched = u"<untouched>";

// Null and empty texts are kept apart: null becomes "<null>", while an empty value stays u"".
std::u16string text(const String& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

Fields untouched() {
    Fields fields;
    fields.fill(String(kUntouched));
    return fields;
}

// A slot without an entry in expected must still hold the marker, so callers list only the slots
// the parse should change.
void expectFields(const Fields& fields, const std::map<int, std::u16string>& expected,
                  const std::string& label) {
    for (int slot = 0; slot < NavigationRequestListener::kFieldCount; ++slot) {
        const auto found = expected.find(slot);
        EXPECT_EQ(text(fields[static_cast<size_t>(slot)]),
                  found == expected.end() ? kUntouched : found->second)
            << label << ", slot " << slot;
    }
}

TEST(NavigationRequestParserTest, FillsTheSlotsOfTheClosedFields) {
    using N = NavigationRequestListener;
    const struct {
        const char16_t* request;
        std::map<int, std::u16string> slots;
    } cases[] = {
        {u"CITY=Paris|STREET=Main|", {{N::kCity, u"Paris"}, {N::kStreet, u"Main"}}},
        {u"CITY=Paris", {}},
        {u"CITY=Paris|STREET=Main", {{N::kCity, u"Paris"}}},
        {u"CITY:Paris|", {{N::kCity, u"Paris"}}},
        {u"CITY=|", {{N::kCity, u""}}},
        {u"CITY|", {{N::kCity, u""}}},
        {u"||CITY=Rome|", {{N::kCity, u"Rome"}}},
        {u"FOO=1|LON=34.5|", {{N::kLongitude, u"34.5"}}},
        {u"C|CIT|", {}},
        // Keys match by prefix in slot order, and the unit after the key is skipped unseen.
        {u"LATITUDE=51.5|", {{N::kLatitude, u"TUDE=51.5"}}},
        {u"CITY=Oslo|CITY=Bergen|", {{N::kCity, u"Bergen"}}},
        {u"DESCRIPTION=a=b|c|STREET=Stra\u00dfe 5|",
         {{N::kDescription, u"a=b"}, {N::kStreet, u"Stra\u00dfe 5"}}},
        {u"VERSION=1|ACTION=2|LAT=3|LON=4|STATE=5|COUNTRY=6|CITY=7|STREET=8|HOUSE_NO=9|"
         u"ZIP_CODE=10|TEL=11|DESCRIPTION=12|",
         {{0, u"1"},
          {1, u"2"},
          {2, u"3"},
          {3, u"4"},
          {4, u"5"},
          {5, u"6"},
          {6, u"7"},
          {7, u"8"},
          {8, u"9"},
          {9, u"10"},
          {10, u"11"},
          {11, u"12"}}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        Fields fields = untouched();
        parseNavigationRequest(String(c.request), fields);
        // This narrowing cuts units above one byte, which is enough as the text only labels a
        // failure.
        const std::u16string request(c.request);
        expectFields(fields, c.slots, std::string(request.begin(), request.end()));
    }
}

TEST(NavigationRequestParserTest, NullTextChangesNothing) {
    Fields fields = untouched();
    parseNavigationRequest(String(), fields);
    expectFields(fields, {}, "null");
}

TEST(NavigationRequestParserTest, ReadsAFullQueueMessage) {
    // The queue carries at most 8192 bytes: 4096 UTF-16 units, the last one a closing bar.
    const std::u16string tail = u"|CITY=Oslo|";
    const std::u16string head = u"DESCRIPTION=";
    // The head has 12 units and the tail 11, so the description gets 4096 - 23 = 4073. The tail's
    // first bar closes it.
    const std::u16string description(4096 - head.size() - tail.size(), u'x');
    const std::u16string request = head + description + tail;
    ASSERT_EQ(request.size() * sizeof(char16_t), 8192u);
    Fields fields = untouched();
    parseNavigationRequest(String(request.c_str()), fields);
    expectFields(fields,
                 {{NavigationRequestListener::kDescription, description},
                  {NavigationRequestListener::kCity, u"Oslo"}},
                 "full message");
}

}  // namespace
}  // namespace kelvor
