/*
 * Pins the stream forms of StoredLocation and the rules for its texts, equality, icon and copies.
 * fill() gives an object known values and the append helpers spell out the same values as bytes,
 * so the golden tests compare writeTo() with a record built by hand. The round trip, truncation
 * and list tests feed records to readFrom(), which must give back the fields or, on failure, a
 * cleared object. The two forms differ in field order and in what they carry, so a change to
 * fill() has to be matched in the helpers and the expected values.
 */
#include "foundation/StoredLocation.h"

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "tests/support/LocationFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

constexpr int32_t kUnset = Location::kUnset;

// An address-book entry with every stored field filled.
void fill(StoredLocation& location) {
    // storedText6 is not set and stays null on a new object, which the helpers write as a null
    // text. flag gets false because a cleared object has true, so a lost flag would show.
    location.pairHigh = 5;
    location.pairLow = 9;
    location.storedText1 = "not in the stream";
    location.storedText2 = "Main St";
    location.storedText3 = "12";
    location.storedText4 = "Alice";
    location.storedText5 = "Oxford";
    location.storedText7 = "+44 1865";
    location.storedValue = 42;
    location.iconId = 11;
    location.storedKind = 8;
    location.text1 = "GB--";
    location.text7 = "Desk";
    location.latitude = 51750000;
    location.longitude = -1250000;
    location.value2 = 6;
    location.title = "Work";
    location.flag = false;
}

// Bytes of the Location part in the short form, for the values of fill(): kind, text1, five null
// texts, text7, the position, then four numbers of which the second is value2, and a last byte.
// The title and the flag have no place in it; the long form adds them, so its golden test builds
// this part itself.
void appendShortLocation(Bytes& bytes, int32_t kind) {
    bytes.byte(kind).text("GB--");
    for (int i = 0; i < 5; ++i) {
        bytes.text(nullptr);
    }
    bytes.text("Desk").int32(51750000).int32(-1250000);
    bytes.int32(kUnset).int32(6).int32(kUnset).int32(kUnset).byte(2);
}

// Both forms share this part, but the short form opens with it and the long form puts it after the
// Location part. The high half of the pair comes before the low one, and storedText7 before
// storedText6, which is the null text at the end.
void appendPairAndTexts(Bytes& bytes) {
    bytes.int32(5).int32(9).text("Main St").text("12").text("Alice").text("Oxford");
    bytes.text("+44 1865").text(nullptr);
}

// The state of a new object, and the one a failed readFrom() must leave. pairHigh and iconId clear
// to values of their own, -1 and 1. storedKind is left out since a failed read keeps the value it
// had.
void expectStoredCleared(const StoredLocation& location) {
    EXPECT_TRUE(location.text1.isNull());
    EXPECT_TRUE(location.text7.isNull());
    EXPECT_EQ(location.latitude, kUnset);
    EXPECT_EQ(location.value2, kUnset);
    EXPECT_TRUE(location.flag);
    EXPECT_TRUE(location.storedText2.isNull());
    EXPECT_TRUE(location.storedText7.isNull());
    EXPECT_EQ(location.storedValue, kUnset);
    EXPECT_EQ(location.pairLow, kUnset);
    EXPECT_EQ(location.pairHigh, -1);
    EXPECT_EQ(location.iconId, 1);
}

// The long form opens with the Location's kind byte, which the file's reader takes to pick
// the class; the short form opens with the value pair.
void skipKindByte(ByteStream& stream, bool longForm) {
    int8_t kind = 0;
    if (longForm) {
        // ASSERT_EQ in a helper returns from the helper only, so the calling test goes on after a
        // failure here.
        ASSERT_EQ(stream.readByte(kind), ByteStream::kOk);
        EXPECT_EQ(kind, Location::kKindStored);
    }
}

TEST(StoredLocationTest, NewStoredLocation) {
    FakeLocationContext context;
    const StoredLocation location(context);
    EXPECT_EQ(location.kind, Location::kKindStored);
    EXPECT_EQ(location.classTag(), Location::kClassStored);
    EXPECT_EQ(location.contextValue(), 77);
    EXPECT_EQ(location.storedKind, 12);
    EXPECT_TRUE(location.separator.equals(", "));
    expectStoredCleared(location);
}

TEST(StoredLocationTest, ShortFormGoldenBytes) {
    FakeLocationContext context;
    StoredLocation location(context);
    fill(location);
    ByteStream stream(16);
    ASSERT_EQ(location.writeTo(stream, false, false), ByteStream::kOk);
    Bytes expected;
    appendPairAndTexts(expected);
    appendShortLocation(expected, 8);  // the stored kind stands in the Location part
    expected.int32(42).int32(11).int32(0);
    EXPECT_EQ(unreadBytes(stream), expected.bytes());
}

TEST(StoredLocationTest, LongFormGoldenBytes) {
    FakeLocationContext context;
    StoredLocation location(context);
    fill(location);
    ByteStream stream(16);
    ASSERT_EQ(location.writeTo(stream, true, false), ByteStream::kOk);
    Bytes expected;
    // Here the first byte is the object's own kind; storedKind, 8, goes to the very end instead.
    // storedValue appears nowhere, so the long form loses it.
    expected.byte(13).text("GB--");
    for (int i = 0; i < 5; ++i) {
        expected.text(nullptr);
    }
    expected.text("Desk").int32(51750000).int32(-1250000).text("Work");
    expected.int32(kUnset).int32(6).int32(kUnset).int32(kUnset).byte(2).byte(0);
    appendPairAndTexts(expected);
    expected.int32(11).byte(8);
    EXPECT_EQ(unreadBytes(stream), expected.bytes());
}

TEST(StoredLocationTest, AsLocationWritesThePlainFormWithKindThree) {
    FakeLocationContext context;
    StoredLocation location(context);
    fill(location);
    AppLocation plain(context, 3);
    location.copyTo(plain);
    // Set after copyTo() so that the expected record has kind 3 whatever the copy did to it.
    plain.kind = 3;
    for (const bool longForm : {false, true}) {
        ByteStream stored(8);
        ByteStream expected(8);
        ASSERT_EQ(location.writeTo(stored, longForm, true), ByteStream::kOk);
        ASSERT_EQ(plain.writeTo(expected, longForm, false), ByteStream::kOk);
        EXPECT_EQ(unreadBytes(stored), unreadBytes(expected));
        EXPECT_EQ(location.kind, Location::kKindStored);
    }
}

TEST(StoredLocationTest, RoundTrips) {
    struct Case {
        bool longForm, withList;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        FakeLocationContext context;
        StoredLocation written(context);
        fill(written);
        ByteStream stream(8);
        ASSERT_EQ(written.writeTo(stream, c.longForm, false), ByteStream::kOk);
        skipKindByte(stream, c.longForm);

        StoredLocation read(context);
        // A marker: the short form has no title, so reading it must leave this alone, while the
        // long form replaces it with Work.
        read.title = "Kept";
        ASSERT_EQ(read.readFrom(stream, c.longForm, c.withList), ByteStream::kOk);
        // Without the list the short form's list count stays unread.
        EXPECT_EQ(stream.available(), c.longForm || c.withList ? 0 : 4);
        EXPECT_EQ(read.kind, Location::kKindStored);
        EXPECT_EQ(read.storedKind, 8);
        EXPECT_EQ(read.pairHigh, 5);
        EXPECT_EQ(read.pairLow, 9);
        EXPECT_TRUE(read.storedText1.isNull());  // no form carries it
        EXPECT_TRUE(read.storedText2.equals("Main St"));
        EXPECT_TRUE(read.storedText3.equals("12"));
        EXPECT_TRUE(read.storedText4.equals("Alice"));
        EXPECT_TRUE(read.storedText5.equals("Oxford"));
        EXPECT_TRUE(read.storedText6.isNull());
        EXPECT_TRUE(read.storedText7.equals("+44 1865"));
        EXPECT_EQ(read.iconId, 11);
        EXPECT_EQ(read.storedValue, c.longForm ? kUnset : 42);  // only the short form has it
        EXPECT_TRUE(read.text1.equals("GB--"));
        EXPECT_TRUE(read.text7.equals("Desk"));
        EXPECT_EQ(read.latitude, 51750000);
        EXPECT_EQ(read.longitude, -1250000);
        EXPECT_EQ(read.value2, 6);
        EXPECT_TRUE(read.title.equals(c.longForm ? "Work" : "Kept"));
        // Only the long form carries the flag, so it reads back false there and keeps the default
        // true in the short form.
        EXPECT_EQ(read.flag, !c.longForm);
        // Holds although storedText1 is lost in both forms, storedValue in the long one, and title
        // and flag in the short one, because equals() does not look at these.
        EXPECT_TRUE(read.equals(written));
    }
}

TEST(StoredLocationTest, NegativeLowValueMarksTheHighOneUnset) {
    for (const bool longForm : {false, true}) {
        FakeLocationContext context;
        StoredLocation written(context);
        fill(written);
        // A positive high half must not survive next to a negative low half: 1234 and -5 come back
        // as -1 and -5.
        written.pairHigh = 1234;
        written.pairLow = -5;
        ByteStream stream(8);
        ASSERT_EQ(written.writeTo(stream, longForm, false), ByteStream::kOk);
        skipKindByte(stream, longForm);
        StoredLocation read(context);
        ASSERT_EQ(read.readFrom(stream, longForm, false), ByteStream::kOk);
        EXPECT_EQ(read.pairHigh, -1);
        EXPECT_EQ(read.pairLow, -5);
    }
}

// The short form up to the list count, as a reader sees it after the kind byte.
Bytes shortRecordWithList(int32_t count, int32_t entriesPresent) {
    Bytes bytes;
    appendPairAndTexts(bytes);
    appendShortLocation(bytes, 8);
    bytes.int32(42).int32(11).int32(count);
    // An entry is two texts. Writing fewer entries than count says gives a record that ends inside
    // its list.
    for (int32_t i = 0; i < entriesPresent; ++i) {
        bytes.text("key").text("value");
    }
    return bytes;
}

TEST(StoredLocationTest, ListEntriesAreReadAndDropped) {
    struct Case {
        int32_t count, present, status;
    };
    const Case cases[] = {
        {2, 2, ByteStream::kOk},
        {3, 2, ByteStream::kErrClosed},
        {0x7FFFFFFF, 1, ByteStream::kErrClosed},  // refused before reading any entry
        {-1, 0, Location::kErrBadRecord},
    };
    for (const Case& c : cases) {
        const Bytes bytes = shortRecordWithList(c.count, c.present);
        ByteStream stream(bytes.bytes().data(), static_cast<int32_t>(bytes.bytes().size()));
        FakeLocationContext context;
        StoredLocation read(context);
        EXPECT_EQ(read.readFrom(stream, false, true), c.status) << c.count;
        if (c.status == ByteStream::kOk) {
            EXPECT_EQ(stream.available(), 0);
            EXPECT_TRUE(read.storedText4.equals("Alice"));
        } else {
            // The texts before the list were whole in the stream, yet a failure in the list must
            // clear them too.
            expectStoredCleared(read);
        }
    }
}

TEST(StoredLocationTest, TruncatedRecordsLeaveAClearedObject) {
    struct Case {
        bool longForm, withList;
    };
    // The short form is read with its list, because without it the count stays unread and a record
    // cut inside those last four bytes would still succeed.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        FakeLocationContext context;
        StoredLocation written(context);
        fill(written);
        ByteStream full(8);
        ASSERT_EQ(written.writeTo(full, c.longForm, false), ByteStream::kOk);
        const std::vector<uint8_t> bytes = unreadBytes(full);
        const size_t start = c.longForm ? 1 : 0;
        // Every proper prefix is tried, from no bytes at all to one byte missing.
        for (size_t cut = start; cut < bytes.size(); ++cut) {
            ByteStream stream(bytes.data() + start, static_cast<int32_t>(cut - start));
            StoredLocation read(context);
            // Old values must be wiped too, so the object starts filled. storedKind then gets 3,
            // which is neither the default 12 nor the 8 in the record, so a reset or a half-read
            // value would show.
            fill(read);
            read.storedKind = 3;
            EXPECT_LT(read.readFrom(stream, c.longForm, c.withList), 0) << cut;
            EXPECT_EQ(read.kind, Location::kKindStored);
            EXPECT_EQ(read.storedKind, 3);
            expectStoredCleared(read);
        }
    }
}

TEST(StoredLocationTest, TitleAndDisplayTexts) {
    struct Case {
        const char* storedText4;
        const char* storedText5;
        const char* title;
        const char* text7;
        const char* titleText;
        const char* displayText;
    };
    // titleText() takes the first non-empty of storedText4, title and storedText5. displayText()
    // takes text7, or else joins the non-empty ones of storedText4 and storedText5 with the
    // separator; it ignores the title, so the fourth row gives null. An empty text counts as
    // missing: in the third row the title text falls to Work and the display text to Oxford.
    const Case cases[] = {
        {"Alice", "Oxford", "Work", "Desk", "Alice", "Desk"},
        {nullptr, "Oxford", "Work", "Desk", "Work", "Desk"},
        {"", "Oxford", "Work", nullptr, "Work", "Oxford"},
        {nullptr, nullptr, "Work", nullptr, "Work", nullptr},
        {"Alice", "Oxford", nullptr, nullptr, "Alice", "Alice, Oxford"},
        {nullptr, "Oxford", nullptr, "", "Oxford", "Oxford"},
        {"Alice", "", nullptr, nullptr, "Alice", "Alice"},
    };
    FakeLocationContext context;
    for (const Case& c : cases) {
        StoredLocation location(context);
        location.storedText4 = c.storedText4;
        location.storedText5 = c.storedText5;
        location.title = c.title;
        location.text7 = c.text7;
        EXPECT_TRUE(location.titleText(true).equals(String(c.titleText))) << c.titleText;
        EXPECT_TRUE(location.displayText(true).equals(String(c.displayText))) << c.displayText;
    }
}

TEST(StoredLocationTest, EqualsComparesKindPairAndStoredTexts) {
    FakeLocationContext context;
    struct Case {
        const char* change;
        std::function<void(StoredLocation&)> apply;
        bool equal;
    };
    const Case cases[] = {
        {"nothing", [](StoredLocation&) {}, true},
        {"location texts",
         [](StoredLocation& l) {
             l.text1 = "FR--";
             l.text7 = "x";
         },
         true},
        {"position", [](StoredLocation& l) { l.latitude = 0; }, true},
        {"stored value and icon",
         [](StoredLocation& l) {
             l.storedValue = 1;
             l.iconId = 2;
         },
         true},
        {"kind", [](StoredLocation& l) { l.kind = 3; }, false},
        {"pairLow", [](StoredLocation& l) { l.pairLow = 10; }, false},
        {"pairHigh", [](StoredLocation& l) { l.pairHigh = -1; }, false},
        // No stream form carries it: a place equals itself after a save and load.
        {"storedText1", [](StoredLocation& l) { l.storedText1.clear(); }, true},
        {"storedText2", [](StoredLocation& l) { l.storedText2 = "Main Street"; }, false},
        {"storedText3", [](StoredLocation& l) { l.storedText3 = "13"; }, false},
        {"storedText4", [](StoredLocation& l) { l.storedText4 = "Bob"; }, false},
        {"storedText5", [](StoredLocation& l) { l.storedText5 = "Ely"; }, false},
        {"storedText6", [](StoredLocation& l) { l.storedText6 = "note"; }, false},
        {"storedText7", [](StoredLocation& l) { l.storedText7 = "+44"; }, false},
    };
    StoredLocation reference(context);
    fill(reference);
    for (const Case& c : cases) {
        StoredLocation other(context);
        fill(other);
        c.apply(other);
        EXPECT_EQ(reference.equals(other), c.equal) << c.change;
    }
    // Another class of place is never equal, whatever it holds.
    AppLocation app(context, Location::kKindStored);
    // app was made with the stored kind, so a matching kind alone does not make them equal.
    EXPECT_FALSE(reference.equals(app));
}

TEST(StoredLocationTest, IconIsTheImageOfItsIconId) {
    // Ids below 6 are the catalogue's screen pictures (1, the background, is a cleared
    // record's id): such a mark would fill an address book row, so a place has none.
    const struct {
        int32_t iconId;
        int32_t width;  // the image's width is its id; 0: no image
    } cases[] = {{0, 0}, {1, 0}, {5, 0}, {6, 6}, {26, 26}, {300, 0}};
    // 300 passes the lower bound but has no image, so icon() has to leave the reference empty.
    for (const auto& c : cases) {
        FakeLocationContext context;
        StoredLocation location(context);
        location.iconId = c.iconId;
        SharedRef<Image> image;
        location.icon(image, true);
        EXPECT_EQ(image.isEmpty() ? 0 : image->getWidth(), c.width) << c.iconId;
    }
    FakeLocationContext context;
    StoredLocation location(context);
    location.iconId = 26;
    SharedRef<Image> image;
    location.icon(image, false);
    const std::vector<FakeLocationContext::ImageRequest> asked = {{26, 1}};
    EXPECT_EQ(context.imageRequests, asked);  // variant 1, whatever the caller's flag
}

TEST(StoredLocationTest, CloneCopiesEveryField) {
    FakeLocationContext context;
    StoredLocation location(context);
    fill(location);
    // Differs from the default separator, so a copy that left it out would be noticed.
    location.separator = " / ";
    const std::unique_ptr<Location> copy = location.clone();
    const auto* stored = dynamic_cast<const StoredLocation*>(copy.get());
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->equals(location));
    EXPECT_EQ(stored->classTag(), Location::kClassStored);
    // equals() passes over storedValue, iconId, the location texts and the position, so these need
    // their own checks.
    EXPECT_EQ(stored->storedValue, 42);
    EXPECT_EQ(stored->iconId, 11);
    EXPECT_EQ(stored->storedKind, 8);
    EXPECT_TRUE(stored->separator.equals(" / "));
    EXPECT_TRUE(stored->text7.equals("Desk"));
    EXPECT_TRUE(stored->title.equals("Work"));
    EXPECT_EQ(stored->latitude, 51750000);
    EXPECT_FALSE(stored->flag);
    EXPECT_TRUE(stored->extraText().equals("+44 1865"));
    EXPECT_TRUE(stored->detailText().equals("Desk"));
}

TEST(StoredLocationTest, FitTextsCutsEveryTextItWritesToWhatItsFormHolds) {
    FakeLocationContext context;
    StoredLocation location(context);
    // One byte per character, so the lengths below can be compared with a limit in bytes.
    const String longText(std::string(70000, 'x').c_str());
    for (String* text : {&location.text1, &location.title, &location.storedText2,
                         &location.storedText3, &location.storedText4, &location.storedText5,
                         &location.storedText6, &location.storedText7}) {
        *text = longText;
    }
    location.fitTexts();
    ByteStream stream(64);
    ASSERT_EQ(location.writeTo(stream, true, false), ByteStream::kOk);
    int8_t kind = 0;
    ASSERT_EQ(stream.readByte(kind), ByteStream::kOk);
    StoredLocation back(context);
    ASSERT_EQ(back.readFrom(stream, true, true), ByteStream::kOk);
    // Both parts of the record are sampled. storedText6 is the last text of the stored part, so it
    // reads back whole only if the texts before it kept their lengths and bytes in step. Equality
    // shows that the cut goes to the limit and no further.
    EXPECT_EQ(back.storedText6.length(), ByteStream::kMaxTextBytes);
    EXPECT_EQ(back.text1.length(), ByteStream::kMaxTextBytes);
}

}  // namespace
}  // namespace kelvor
