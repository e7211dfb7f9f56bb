/*
 * These tests turn contact addresses into navigation request text and compare that text, or its
 * refusal, with what the receiving side needs. A request is filled by fromAddress, sometimes
 * changed with set, and then encoded into a buffer whose size the caller gives. The last test
 * feeds the encoded text to the program's own parser, so both ends of the format are checked
 * against each other.
 */
#include "contacts_ext/NavigationRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/NavigationRequestParser.h"

namespace kelvor {
namespace {

// The text of the request, or "refused" when it does not fit the encoder's buffer.
std::u16string encoded(const NavigationRequest& request) {
    // The extra unit past the size given to encode is a sentinel: if it changes, the encoder wrote
    // out of bounds.
    std::vector<WCHAR> buffer(NavigationRequest::kBufferUnits + 1, u'#');
    const int32_t length = request.encode(buffer.data(), NavigationRequest::kBufferUnits);
    // Nothing is written past the buffer, whatever the request.
    EXPECT_EQ(buffer.back(), u'#');
    return length < 0 ? u"refused" : std::u16string(buffer.data(), static_cast<size_t>(length));
}

TEST(NavigationRequestTest, EncodesThePresentSlotsInOrder) {
    // The city alone is as long as the buffer, so with the fixed pairs before it the request
    // cannot fit.
    const std::u16string longCity(NavigationRequest::kBufferUnits, u'c');
    const struct {
        const char* name;
        ContactAddress address;
        std::u16string text;
    } cases[] = {
        {"only a city", {u"", u"", u"Lyon", u"", u""}, u"VERSION=1.0|ACTION=NAVIGATE|CITY=Lyon|"},
        {"country, city, street and postal code",
         {u"69001", u"Rue Neuve", u"Lyon", u"France", u""},
         u"VERSION=1.0|ACTION=NAVIGATE|COUNTRY=France|CITY=Lyon|STREET=Rue Neuve|"
         u"ZIP_CODE=69001|"},
        {"every field", {u"Z", u"S", u"C", u"K", u"T"},
         u"VERSION=1.0|ACTION=NAVIGATE|STATE=T|COUNTRY=K|CITY=C|STREET=S|ZIP_CODE=Z|"},
        {"a value with a bar and an equals sign", {u"", u"A|CITY=B", u"Lyon", u"", u""},
         u"VERSION=1.0|ACTION=NAVIGATE|CITY=Lyon|STREET=A|CITY=B|"},
        {"beyond the buffer", {u"", u"", longCity, u"", u""}, u"refused"},
    };
    for (const auto& each : cases) {
        NavigationRequest request;
        request.fromAddress(each.address);
        EXPECT_EQ(encoded(request), each.text) << each.name;
    }
}

TEST(NavigationRequestTest, TheTextFillsTheBufferExactly) {
    NavigationRequest request;
    request.fromAddress({u"", u"", u"", u"", u""});
    const std::u16string pairs = u"VERSION=1.0|ACTION=NAVIGATE|CITY=|";
    // The pairs with an empty city take 34 units (12 + 16 + 6), so a city of kBufferUnits - 34
    // fills the buffer to its last unit, and no unit is kept back for a terminator.
    request.set(NavigationRequest::kCity,
                std::u16string(NavigationRequest::kBufferUnits - pairs.size(), u'c'));
    EXPECT_EQ(encoded(request).size(), static_cast<size_t>(NavigationRequest::kBufferUnits));
    request.set(NavigationRequest::kHouseNumber, u"1");
    EXPECT_EQ(encoded(request), u"refused");
}

TEST(NavigationRequestTest, AnUnescapedValueOnlyFillsTheProgramsSlots) {
    NavigationRequest request;
    // The values come in the order postal code, street, city, country, state. The street is sent
    // as STREET=Main|TEL=555|X|, so the parser ends the street at "Main" and takes 555 as the
    // phone.
    request.fromAddress({u"=9|ZIP_CODE", u"Main|TEL=555|X", u"Lyon", u"", u"||"});
    const std::u16string text = encoded(request);
    NavigationRequestListener::Fields fields;
    parseNavigationRequest(String(text.data(), 0, static_cast<int32_t>(text.size())), fields);
    // The bars in the values cut their pairs; what follows is read as pairs of its own.
    EXPECT_EQ(fields[NavigationRequestListener::kStreet], String(u"Main"));
    EXPECT_EQ(fields[NavigationRequestListener::kPhone], String(u"555"));
    EXPECT_EQ(fields[NavigationRequestListener::kZipCode], String(u""));
    EXPECT_EQ(fields[NavigationRequestListener::kState], String(u""));
    EXPECT_EQ(fields[NavigationRequestListener::kCity], String(u"Lyon"));
}

}  // namespace
}  // namespace kelvor
