// The server-side place forms read back through the client's own place readers, and the
// address search body decoded from bytes written by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"
#include "foundation/StoredLocation.h"
#include "net/codec/AddressSearchAnswer.h"
#include "net/codec/AddressSearchQuery.h"
#include "net/codec/PlaceFormWriter.h"
#include "tests/support/LocationFakes.h"

namespace kelvor {
namespace {

// The UTF-8 buffer belongs to this call and is freed on return, so its bytes are copied into the
// result first. A null buffer becomes the word "(null)", which keeps it apart from an empty text
// when a comparison fails.
std::string textOf(const String& text) {
    const std::unique_ptr<char[]> utf8 = text.toMultiByte();
    return utf8 ? std::string(utf8.get()) : std::string("(null)");
}

// Answers with zero or null and leaves the image references as they were passed in. The rich form
// therefore has to be readable with no text source and no coordinate formatter behind it.
class FakeRichContext final : public RichLocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>&, int32_t, int32_t) override {}
    void getCdeckImage(SharedRef<Image>&, const String&) override {}
};

// Gathers the seven separate text fields in order, so that a place read back can be compared in
// one step with the array it was written from.
std::vector<std::string> textsOf(const Location& place) {
    std::vector<std::string> out;
    for (const String* text : {&place.text1, &place.text2, &place.text3, &place.text4, &place.text5,
                               &place.text6, &place.text7}) {
        // A text of length zero is put down as an empty string here, because textOf would give
        // "(null)" if it had no buffer, and that would not match the empty string on the written
        // side.
        out.push_back(text->length() > 0 ? textOf(*text) : std::string());
    }
    return out;
}

std::vector<std::string> textsOf(const PlaceFormWriter::Place& place) {
    return std::vector<std::string>(place.texts.begin(), place.texts.end());
}

// Checks the location fields a reader took back against those written.
void expectSameLocation(const Location& read, const PlaceFormWriter::Place& written) {
    EXPECT_EQ(textsOf(read), textsOf(written));
    EXPECT_EQ(read.latitude, written.latitude);
    EXPECT_EQ(read.longitude, written.longitude);
    // The reader numbers its values from one and the writer's array from zero, so value1 pairs
    // with values[0] and value4 with values[3].
    EXPECT_EQ(read.value1, written.values[0]);
    EXPECT_EQ(read.value2, written.values[1]);
    EXPECT_EQ(read.value3, written.values[2]);
    EXPECT_EQ(read.value4, written.values[3]);
    EXPECT_EQ(read.byteValue, written.byteValue);
}

// The seven texts all differ, so two fields swapped between writer and reader show up as a
// mismatch. The positive latitude and negative longitude do the same for the coordinates and also
// cover the sign.
PlaceFormWriter::Place samplePlace(int32_t kind) {
    PlaceFormWriter::Place place;
    place.kind = kind;
    place.texts = {"GB--", "Kelby", "Mill Lane", "12", "Oak Street", "KE1 1AB", "12 Mill Lane"};
    place.latitude = 47036006;
    place.longitude = -8064324;
    // These cover a negative number, the writer's unset mark and a number too wide for 16 bits:
    // 70000 cut to two bytes would come back as 4464.
    place.values = {1, -2, PlaceFormWriter::kUnset, 70000};
    place.byteValue = 5;
    return place;
}

TEST(PlaceFormTest, TheLocationFormOfEachKindReadsBackThroughTheClientsReader) {
    FakeLocationContext context;
    // Kind -1 goes out as the byte 0xff and must come back as -1, which it does because the byte
    // is read into a signed int8_t. Kinds 13 and 15 have forms of their own and are tested further
    // down.
    for (const int32_t kind : {-1, 1, 3, 4, 8, 11}) {
        SCOPED_TRACE(kind);
        const PlaceFormWriter::Place written = samplePlace(kind);
        ByteStream out(256);
        ASSERT_EQ(PlaceFormWriter::writePlace(out, written), ByteStream::kOk);
        int8_t kindByte = 0;
        // The caller takes the kind byte off the stream before it makes the reader, since
        // AppLocation needs the kind in its constructor and readFrom starts at the byte after it.
        ASSERT_EQ(out.readByte(kindByte), ByteStream::kOk);
        EXPECT_EQ(kindByte, kind);
        AppLocation read(context, kindByte);
        ASSERT_EQ(read.readFrom(out, false, false), ByteStream::kOk);
        expectSameLocation(read, written);
        // Matching fields are not enough: a reader that stopped early would leave bytes behind,
        // and the next place in a longer body would then be read from the wrong position.
        EXPECT_EQ(out.available(), 0);
    }
}

TEST(PlaceFormTest, TheStoredFormWithItsListReadsBackThroughTheClientsReader) {
    PlaceFormWriter::Stored written;
    written.pairHigh = 3;
    written.pairLow = 9;
    // The texts stand in the order the form writes them, where the seventh comes before the sixth.
    // The comparison below lists storedText7 ahead of storedText6 for this reason.
    written.texts = {"second", "third", "Town Hall", "fifth", "seventh", "sixth"};
    // Two kinds are in play: the form opens with its own kind, 13, while the place inside keeps
    // kind 8, which the reader hands back as storedKind.
    written.place = samplePlace(8);
    written.storedValue = 250;
    written.iconId = 42;
    written.list = {{"opening", "9-18"}, {"url", "http://example.org/"}};
    ByteStream out(512);
    ASSERT_EQ(PlaceFormWriter::writeStored(out, written), ByteStream::kOk);
    int8_t kind = 0;
    ASSERT_EQ(out.readByte(kind), ByteStream::kOk);
    EXPECT_EQ(kind, 13);

    FakeLocationContext context;
    StoredLocation read(context);
    // The last argument is true here and false for the other forms in these tests. With it the
    // reader also takes the list of pairs that ends the form.
    ASSERT_EQ(read.readFrom(out, false, true), ByteStream::kOk);
    EXPECT_EQ(out.available(), 0);  // the list was there to be read
    EXPECT_EQ(read.kind, 13);
    EXPECT_EQ(read.storedKind, 8);
    EXPECT_EQ(read.pairHigh, 3);
    EXPECT_EQ(read.pairLow, 9);
    EXPECT_EQ((std::vector<std::string>{textOf(read.storedText2), textOf(read.storedText3),
                                        textOf(read.storedText4), textOf(read.storedText5),
                                        textOf(read.storedText7), textOf(read.storedText6)}),
              (std::vector<std::string>(written.texts.begin(), written.texts.end())));
    expectSameLocation(read, written.place);
    EXPECT_EQ(read.storedValue, 250);
    EXPECT_EQ(read.iconId, 42);
}

TEST(PlaceFormTest, TheRichFormReadsBackThroughTheClientsReader) {
    PlaceFormWriter::Rich written;
    // The é takes two bytes in UTF-8, so this name has more bytes than characters and a length
    // counted in the wrong unit would spoil it or the fields behind it.
    written.name = "Harbour Café";
    written.latitude = 48856000;
    written.longitude = 2352000;
    written.fullDescription = "Open every day";
    written.shortDescription = "Café";
    written.phoneNumber = "+441234";
    written.image = "cafe.png";
    written.fields = {{"opening", "9-18"}, {"url", "http://example.org/"}};
    ByteStream out(512);
    ASSERT_EQ(PlaceFormWriter::writeRich(out, written), ByteStream::kOk);
    int8_t kind = 0;
    ASSERT_EQ(out.readByte(kind), ByteStream::kOk);
    EXPECT_EQ(kind, 15);

    FakeRichContext context;
    RichLocation read(context);
    ASSERT_EQ(read.readFrom(out, false, false), ByteStream::kOk);
    EXPECT_EQ(out.available(), 0);
    EXPECT_EQ(textOf(read.name), written.name);
    EXPECT_EQ(read.latitude, written.latitude);
    EXPECT_EQ(read.longitude, written.longitude);
    // The two descriptions end up in fields with unlike names: the full one in text7 and the short
    // one in title.
    EXPECT_EQ(textOf(read.text7), written.fullDescription);
    EXPECT_EQ(textOf(read.title), written.shortDescription);
    EXPECT_EQ(textOf(read.phoneNumber), written.phoneNumber);
    EXPECT_EQ(textOf(read.image), written.image);
    ASSERT_EQ(read.fields.size(), 2);
    for (const auto& [key, value] : written.fields) {
        // Fields are looked up by key, so the test does not depend on the order in which the
        // reader keeps them. The null check has to stop the test, as the next line dereferences
        // the result.
        const String* found = read.fields.find(String(key.c_str()));
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(textOf(*found), value);
    }

    // A count byte cannot announce more than 255 fields: such a place is refused, not cut.
    written.fields.assign(256, {"k", "v"});
    // With 256 fields the list is one past the limit, the first size that would wrap to 0 in a
    // byte. The stream must still be empty afterwards, so the count has to be checked before the
    // first byte is written.
    ByteStream refused(16);
    EXPECT_EQ(PlaceFormWriter::writeRich(refused, written), PlaceFormWriter::kErrTooManyFields);
    EXPECT_EQ(refused.available(), 0);
}

TEST(PlaceFormTest, TheAnswerCountsItsPlacesAfterTheTwoLeadingValues) {
    AddressSearchAnswer answer;
    answer.totalMatches = 7;
    answer.firstIndex = 2;
    for (const int32_t kind : {1, 8}) {
        // A place is first written to a stream of its own, and its unread bytes are then handed to
        // the answer, which holds places as finished bytes and not as structures.
        ByteStream place(256);
        ASSERT_EQ(PlaceFormWriter::writePlace(place, samplePlace(kind)), ByteStream::kOk);
        answer.places.push_back(unreadBytes(place));
    }
    ByteStream out(512);
    ASSERT_EQ(answer.write(out), ByteStream::kOk);
    int32_t total = 0;
    int32_t first = 0;
    int32_t count = 0;
    ASSERT_EQ(out.readInt(total) | out.readInt(first) | out.readInt(count), ByteStream::kOk);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(first, 2);
    // The count must be right before the loop starts, or the loop would read places that are not
    // there.
    ASSERT_EQ(count, 2);
    FakeLocationContext context;
    // The places follow one another with no length between them. The second kind byte is found
    // because the first reader stopped exactly at the end of its place.
    for (const int32_t kind : {1, 8}) {
        int8_t kindByte = 0;
        ASSERT_EQ(out.readByte(kindByte), ByteStream::kOk);
        EXPECT_EQ(kindByte, kind);
        AppLocation read(context, kindByte);
        ASSERT_EQ(read.readFrom(out, false, false), ByteStream::kOk);
        expectSameLocation(read, samplePlace(kind));
    }
    EXPECT_EQ(out.available(), 0);
}

// The body of an address search, field by field as its table orders them.
std::vector<uint8_t> queryBody(bool freeText) {
    Bytes body;
    body.int32(100).int32(199);
    // A free text search carries no data set and no region code, but both fields are still
    // written, as empty texts, so the fields behind them keep their order.
    body.text(freeText ? "" : "uk").text(freeText ? "" : "GB--");
    body.text("United Kingdom").text("England").text("Kelby").text("Mill");
    body.text("12b").text("Oak").text("KE1 1AB");
    body.int32(-1).int32(-1).byte(freeText ? 1 : 0);
    return body.bytes();
}

TEST(PlaceFormTest, TheAddressSearchBodyDecodesFieldByField) {
    for (const bool freeText : {false, true}) {
        SCOPED_TRACE(freeText);
        const std::vector<uint8_t> body = queryBody(freeText);
        ByteStream in(body.data(), static_cast<int32_t>(body.size()));
        AddressSearchQuery query;
        ASSERT_EQ(query.read(in), ByteStream::kOk);
        EXPECT_EQ(query.firstResult, 100);
        EXPECT_EQ(query.lastResult, 199);
        // A text written empty reads back with no buffer, which textOf shows as "(null)".
        EXPECT_EQ(textOf(query.dataSet), freeText ? "(null)" : "uk");
        EXPECT_EQ(textOf(query.regionCode), freeText ? "(null)" : "GB--");
        EXPECT_EQ(textOf(query.countryText), "United Kingdom");
        EXPECT_EQ(textOf(query.stateText), "England");
        EXPECT_EQ(textOf(query.city), "Kelby");
        EXPECT_EQ(textOf(query.street), "Mill");
        EXPECT_EQ(textOf(query.houseNumber), "12b");
        EXPECT_EQ(textOf(query.secondStreet), "Oak");
        EXPECT_EQ(textOf(query.postalCode), "KE1 1AB");
        EXPECT_EQ(query.reservedA, -1);
        EXPECT_EQ(query.reservedB, -1);
        EXPECT_EQ(query.freeText, freeText ? 1 : 0);
    }
}

TEST(PlaceFormTest, AnAddressSearchBodyCutAnywhereOrWithBytesLeftOverIsRefused) {
    const std::vector<uint8_t> body = queryBody(false);
    // The body is cut at each length from zero to one byte short of whole. Losing just the last
    // byte, the free text flag, must already be reported as the stream running out.
    for (size_t length = 0; length < body.size(); ++length) {
        ByteStream in(body.data(), static_cast<int32_t>(length));
        AddressSearchQuery query;
        EXPECT_EQ(query.read(in), ByteStream::kErrClosed) << length;
    }
    std::vector<uint8_t> longer = body;
    // With one byte too many the fields all decode, so the refusal has to come from a check for
    // leftover bytes and carries a different status from a body cut short.
    longer.push_back(0);
    ByteStream in(longer.data(), static_cast<int32_t>(longer.size()));
    AddressSearchQuery query;
    EXPECT_EQ(query.read(in), AddressSearchQuery::kErrBadBody);
}

}  // namespace
}  // namespace kelvor
